/*
 * Qt Test suite for the main explorer window: each slot builds a fresh TfrmMain, logs it in to a
 * demo database when it needs data, drives its actions, keys and dialogs, and checks captions,
 * enabled states, results, messages and toolbars. initTestCase makes one temporary folder, points
 * the window-state file into it and creates the demo database there once for the whole run, while
 * init deletes the state file before every slot so each starts with no saved state. A
 * ui::MessageScript created before the window supplies the answers to any message boxes and
 * records what was shown, which lets tests prove that a step asked nothing. The helpers logIn,
 * execute and resultsShown give every slot the same way to connect, run the editor's SQL and read
 * whether the results page is on.
 */
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/Error.h"
#include "base/IniFile.h"
#include "support/DemoDatabase.h"
#include "support/Idle.h"
#include "ui/ActionList.h"
#include "ui/KeyStatePanel.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The items of a toolbar: action names, "|" for a separator, "+" after an item that shows its
// caption beside its icon, the menu's title for a menu.
QStringList toolbarItems(QToolBar *bar)
{
    QStringList items;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            items.append(u"|"_s);
            continue;
        }
        // Menus are named by their title because the test data writes "Exportar" and "Mostrar" for
        // them, while plain actions are named by objectName.
        QString item = action->menu() ? action->menu()->title() : action->objectName();
        // Only a tool button can carry the text-beside-icon style; a widget of any other kind, or
        // a null one, leaves the item without "+".
        const auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
        if (button && button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            item += u'+';
        items.append(item);
    }
    return items;
}

} // namespace

// The temporary folder lives as long as the test object, so the state file and the database stay
// valid across all slots and are removed when the run ends.
class tst_TfrmMain : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Deleted before each slot by init, so whether it exists after a slot shows whether that
    // slot's window wrote its state.
    QString m_stateFile;
    // Path returned by createDemoDatabase; initTestCase fails the run when it comes back empty.
    QString m_database;

    // Connected to the demo database, logged in to its second company row: FIRMA 1, LOCAL 2.
    void logIn(TfrmMain &main)
    {
        workspacetest::logIn(main, m_database);
        main.session().dbFirmas.setRecNo(2);
    }

    // Runs the editor's text as F9 does; true when a server error ended it.
    static bool execute(TfrmMain &main, const QString &sql)
    {
        main.mmSQL->setText(sql);
        try {
            // Called directly rather than through trigger so that the base::SilentAbort it throws
            // reaches this catch; any other exception leaves the helper and fails the slot.
            main.acExecutarExecute();
        } catch (const base::SilentAbort &) {
            return true;
        }
        // False only means no SilentAbort: the caller still checks the query, the messages and the
        // pages itself.
        return false;
    }

    static bool resultsShown(TfrmMain &main)
    {
        // The results tab stays in pgsMain while it is off, so visibility is read from its index
        // rather than from currentWidget.
        return main.pgsMain->isTabVisible(main.pgsMain->indexOf(main.tabResults));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Set before any TfrmMain is constructed, so every window in the run reads and writes this
        // file.
        m_stateFile = m_folder.filePath(u"vlq2.ini"_s);
        TfrmMain::setWindowStateFile(m_stateFile);
        // Ten lines are asked for; sup_0010 still returns three rows in the slots below, which
        // they rely on.
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!m_database.isEmpty());
    }

    // Runs before every slot, so closeQuestion and initialState can tell from the file's existence
    // whether their own window wrote it.
    void init() { QFile::remove(m_stateFile); }

    void initialState()
    {
        // Constructed but never shown: the checks below describe the window as built, with no
        // login and no stored state.
        TfrmMain main;
        QCOMPARE(main.objectName(), u"frmMain"_s);
        QCOMPARE(main.windowTitle(), u"VLQ2 - Explorador de dados"_s);
        QVERIFY(!main.isVisible());
        QCOMPARE(main.size(), QSize(810, 552));
        QVERIFY(!main.testAttribute(Qt::WA_Moved));
        QCOMPARE(main.QueryId, 0);
        QCOMPARE(main.QueryName, QString());
        QCOMPARE(main.ParamsText, QString());
        QVERIFY(!main.session().IgnoreDbVersion);
        QVERIFY(main.LayoutStream.isOpen());
        // Both read and write bits must be set; a stream opened for only one of them fails this
        // comparison.
        QCOMPARE(main.LayoutStream.openMode() & QIODevice::ReadWrite, QIODevice::ReadWrite);
        QCOMPARE(main.LayoutStream.size(), 0);
        QVERIFY(main.mmSQL);
        QVERIFY(!main.mmSQL->isModified());
        QCOMPARE(main.mmSQL->text(), QString());
        QCOMPARE(main.pgsMain->currentWidget(), main.tabSQL);
        QCOMPARE(main.pgsMain->tabText(main.pgsMain->indexOf(main.tabSQL)), u"Editar"_s);
        QCOMPARE(main.pgsMain->tabText(main.pgsMain->indexOf(main.tabResults)), u"Resultados"_s);
        QVERIFY(!main.pgsMain->isTabVisible(main.pgsMain->indexOf(main.tabResults)));
        QCOMPARE(main.lComandosSQL->text(), u" Comandos SQL"_s);
        // Building the window alone must not write the state file.
        QVERIFY(!QFile::exists(m_stateFile));
    }

    void closeQuestion_data()
    {
        // typed: keys go into the editor; answer: the scripted reply to the question; closes: what
        // close() must return.
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closes");

        // An unmodified editor closes without a question, so the scripted answer is never used.
        QTest::newRow("unmodified closes without asking") << false << false << true;
        QTest::newRow("modified, answered Não, stays open") << true << false << false;
        QTest::newRow("modified, answered Sim, closes") << true << true << true;
    }

    void closeQuestion()
    {
        QFETCH(bool, typed);
        QFETCH(bool, answer);
        QFETCH(bool, closes);

        // Created before the window so the reply is queued when close asks; a row that asks
        // nothing leaves it unread.
        ui::MessageScript script({answer});
        TfrmMain main;
        main.show();
        // The keys below need a window that is exposed, not just constructed.
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        if (typed)
            QTest::keyClicks(main.mmSQL, u"select 1 from rdb$database"_s);
        QCOMPARE(main.mmSQL->isModified(), typed);

        // A successful close also destroys the editor, so mmSQL reads as null afterwards, and it
        // writes the state file; a refused close leaves both untouched.
        QCOMPARE(main.close(), closes);
        QCOMPARE(main.isVisible(), !closes);
        QCOMPARE(main.mmSQL == nullptr, closes);
        QCOMPARE(QFile::exists(m_stateFile), closes);
        if (!typed) {
            QVERIFY(script.shown().isEmpty());
            return;
        }
        // A modified editor asks exactly once, whatever the answer.
        QCOMPARE(script.shown().size(), 1);
        const ui::ShownMessage &question = script.shown().first();
        QCOMPARE(question.kind, ui::MessageKind::Question);
        QCOMPARE(question.caption, u"Confirma perder as alterações"_s);
        // The question's lines are separated by "\r\r", not by "\n".
        QCOMPARE(question.text,
                 u"O comando SQL da consulta foi alterado.\r\rTem a certeza de que deseja sair e "
                 u"perder as alterações efectuadas?"_s);
    }

    void layout()
    {
        TfrmMain main;
        // A QTabWidget places its pages inside an internal stacked widget, so pgsMain is the
        // page's grandparent, not its parent.
        QCOMPARE(main.tabSQL->parentWidget()->parentWidget(), main.pgsMain);
        QVERIFY(!main.messagesVisible());
        QCOMPARE(main.pgsBottom->tabText(0), u"Mensagens"_s);
        QVERIFY(main.mmError->isReadOnly());
        QCOMPARE(main.sliptter1->widget(1), main.pgsBottom);
        // Fixed sizes: a status bar 20 pixels high and a key-state panel 124 pixels wide.
        QCOMPARE(main.statusBar()->height(), 20);
        QCOMPARE(main.keyStatePanel->width(), 124);
        QCOMPARE(main.gridResults->objectName(), u"gridResults"_s);
        // The splitter's handle comes and goes with the panel.
        for (bool visible : {true, false}) {
            main.setMessagesVisible(visible);
            QCOMPARE(main.messagesVisible(), visible);
            QCOMPARE(main.pgsBottom->isHidden(), !visible);
            QCOMPARE(main.sliptter1->handle(1)->isHidden(), !visible);
        }
    }

    void resetGridForgetsTheStoredLayout()
    {
        TfrmMain main;
        logIn(main);
        // Opens a three-row result so the reset can be seen to leave the query untouched.
        QVERIFY(!execute(main, u"select firma from sup_0010"_s));
        // Puts bytes into the layout stream so its emptying can be seen.
        main.LayoutStream.write("layout");
        main.acResetGrid->trigger();
        // The stream is emptied but stays open, ready for the next layout to be written.
        QCOMPARE(main.LayoutStream.size(), 0);
        QVERIFY(main.LayoutStream.isOpen());
        QVERIFY(main.session().dbQuery.isActive());
        QCOMPARE(main.session().dbQuery.recordCount(), 3);
    }

    // Items are written in toolbarItems' notation: "+" for a caption beside the icon, "|" for a
    // separator, a menu by its title.
    void toolbars_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");

        QTest::newRow("Principal") << u"barPrincipal"_s << u"Principal"_s
                                   << QStringList {u"acAbrir+"_s, u"acGuardar+"_s, u"|"_s,
                                                   u"acCopiar"_s, u"acCortar"_s,   u"acColar"_s};
        QTest::newRow("Ajuda") << u"barAjuda"_s << u"Ajuda"_s << QStringList {u"acAcercaDe"_s};
        QTest::newRow("Editar") << u"barEditar"_s << u"Editar"_s
                                << QStringList {u"acExecutar+"_s, u"|"_s, u"acLimpar+"_s,   u"|"_s,
                                                u"acCampos+"_s,   u"|"_s, u"acHistorico+"_s};
        QTest::newRow("Resultados") << u"barResultados"_s << u"Resultados"_s
                                    << QStringList {u"acPrimeiro"_s,
                                                    u"acAnterior"_s,
                                                    u"acSeguinte"_s,
                                                    u"acUltimo"_s,
                                                    u"|"_s,
                                                    u"acImprimir+"_s,
                                                    u"Exportar"_s,
                                                    u"|"_s,
                                                    u"Mostrar"_s,
                                                    u"|"_s,
                                                    u"acContarRegistos+"_s,
                                                    u"|"_s,
                                                    u"acFullExpand"_s,
                                                    u"acFullCollapse"_s};
    }

    void toolbars()
    {
        QFETCH(QString, bar);
        QFETCH(QString, title);
        QFETCH(QStringList, items);

        TfrmMain main;
        // Bars are found by object name among all children, so a bar renamed or no longer a child
        // of the window fails here.
        auto *toolbar = main.findChild<QToolBar *>(bar);
        QVERIFY(toolbar);
        QCOMPARE(toolbar->windowTitle(), title);
        QVERIFY(toolbar->isMovable());
        QCOMPARE(toolbarItems(toolbar), items);
        // The two menus are checked on every row, whichever bar the row names.
        const QList<QAction *> exportar = main.mnuExportar->actions();
        // Five export formats, then a separator, then the chart export as the seventh and last
        // entry.
        QCOMPARE(exportar.mid(0, 5),
                 (QList<QAction *> {main.acExportarHTML, main.acExportarXML, main.acExportarCSV,
                                    main.acExportarXLS, main.acExportarXLSX}));
        QVERIFY(exportar.at(5)->isSeparator());
        QCOMPARE(exportar.mid(6), QList<QAction *> {main.acExportarGrafico});
        const QList<QAction *> mostrar = main.mnuMostrar->actions();
        // Exactly four entries: group box, chart, a separator, and reset.
        QCOMPARE(mostrar.size(), 4);
        QCOMPARE(mostrar.at(0), main.acGroupByBox);
        QCOMPARE(mostrar.at(1), main.acGrafico);
        QVERIFY(mostrar.at(2)->isSeparator());
        QCOMPARE(mostrar.at(3), main.acResetGrid);
    }

    void actions_data()
    {
        // name: objectName; caption: text; hint: status tip; key: shortcut, empty for none; icon:
        // whether the action has one.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<bool>("icon");

        // Each row is named after the action so a failure report points to it.
        const auto row = [](const QString &name, const QString &caption, const QString &hint,
                            const QKeySequence &key, bool icon) {
            QTest::newRow(qPrintable(name)) << name << caption << hint << key << icon;
        };
        row(u"acAbrir"_s, u"Abrir"_s, u"Abrir um comando de SQL existente"_s, {}, true);
        row(u"acGuardar"_s, u"Guardar"_s, u"Guardar o comando de SQL"_s, {}, true);
        row(u"acCortar"_s, u"Cortar"_s, u"Cortar"_s, QKeySequence(u"Ctrl+X"_s), true);
        row(u"acCopiar"_s, u"Copiar"_s, u"Copiar"_s, QKeySequence(u"Ctrl+C"_s), true);
        row(u"acColar"_s, u"Colar"_s, u"Colar"_s, QKeySequence(u"Ctrl+V"_s), true);
        row(u"acExecutar"_s, u"Executar"_s, u"Executar o comando SQL"_s, QKeySequence(u"F9"_s), true);
        row(u"acExecutarComando"_s, u"Executar comando"_s,
            u"Executar o texto seleccionado ou o comando onde está o cursor"_s,
            QKeySequence(u"Ctrl+Return"_s), true);
        row(u"acLimpar"_s, u"Limpar"_s, u"Limpar o comando SQL"_s, {}, true);
        row(u"acPrimeiro"_s, u"Primeiro"_s, u"Primeiro"_s, {}, true);
        row(u"acAnterior"_s, u"Anterior"_s, u"Anterior"_s, {}, true);
        row(u"acSeguinte"_s, u"Seguinte"_s, u"Seguinte"_s, {}, true);
        row(u"acUltimo"_s, u"Último"_s, u"Último"_s, {}, true);
        row(u"acExportarHTML"_s, u"Exportar para HTML"_s, u"Exportar os resultados para HTML"_s, {}, true);
        row(u"acExportarXML"_s, u"Exportar para XML"_s, u"Exportar os resultados para XML"_s, {}, true);
        row(u"acExportarCSV"_s, u"Exportar para texto (CSV)"_s,
            u"Exportar os resultados para um ficheiro de texto"_s, {}, true);
        row(u"acExportarXLS"_s, u"Exportar para Excel (XLS)"_s, u"Exportar os resultados para Excel"_s, {},
            true);
        row(u"acExportarXLSX"_s, u"Exportar para Excel (XLSX)"_s,
            u"Exportar os resultados para Excel (XLSX)"_s, {}, true);
        row(u"acImprimir"_s, u"Imprimir"_s, u"Imprimir os resultados"_s, {}, true);
        row(u"acContarRegistos"_s, u"Contar Registos"_s, u"Contar o número de registos dos resultados"_s, {},
            true);
        row(u"acCampos"_s, u"Campos e variáveis"_s,
            u"Mostrar ou ocultar a janela de tabelas, campos e variáveis"_s, {}, true);
        row(u"acHistorico"_s, u"Histórico"_s, u"Mostrar o histórico dos comandos executados"_s,
            QKeySequence(u"F8"_s), true);
        row(u"acGroupByBox"_s, u"Caixa de Agrupar"_s, u"Mostrar ou ocultar a caixa para agrupar os dados"_s,
            {}, false);
        row(u"acAcercaDe"_s, u"Acerca de VLQ2"_s, u"Acerda do VLQ2"_s, {}, true);
        // These two have no status tip, so an empty hint is expected.
        row(u"acFullExpand"_s, u"Expandir Todos"_s, QString(), {}, false);
        row(u"acFullCollapse"_s, u"Fechar Todos"_s, QString(), {}, false);
        row(u"acResetGrid"_s, u"Repor Colunas"_s, u"Repor as colunas na forma original"_s, {}, false);
        row(u"acGrafico"_s, u"Gráfico"_s, u"Mostrar ou ocultar o gráfico dos grupos ao lado da grelha"_s, {},
            false);
        row(u"acExportarGrafico"_s, u"Exportar gráfico…"_s,
            u"Guardar o gráfico numa imagem PNG ou SVG, ou num PDF"_s, {}, true);
    }

    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QKeySequence, key);
        QFETCH(bool, icon);

        TfrmMain main;
        auto *action = main.findChild<QAction *>(name);
        QVERIFY(action);
        // Every action must also be registered in actionsMain, not just be a child of the window.
        QVERIFY(main.actionsMain->actions().contains(action));
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        QCOMPARE(action->shortcut(), key);
        // icon is compared against a non-null icon, so a row with false requires the action to
        // have none at all.
        QCOMPARE(!action->icon().isNull(), icon);
        // The export actions and their menu share one picture; the others have one each.
        const QImage picture = action->icon().pixmap(16, 16).toImage();
        const QImage exportPicture = main.mnuExportar->icon().pixmap(16, 16).toImage();
        // The left side is true only when the action has an icon equal to the menu's; it must be
        // true exactly for names starting with acExportar, acExportarGrafico included. acAbrir has
        // an icon of its own, so both sides are false; acGroupByBox has none, so the left side is
        // false.
        QCOMPARE(icon && picture == exportPicture, name.startsWith(u"acExportar"_s));
    }

    void enabledStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");

        // Only an empty editor disables the text actions; a bare line break or blanks already
        // count as text.
        QTest::newRow("no line at all") << QString() << false;
        QTest::newRow("one empty line") << u"\r\n"_s << true;
        QTest::newRow("blanks") << u"   "_s << true;
        QTest::newRow("a query") << u"select 1 from rdb$database"_s << true;
    }

    void enabledStates()
    {
        QFETCH(QString, text);
        QFETCH(bool, enabled);

        TfrmMain main;
        // The clipboard actions start disabled in a window that was never shown or focused.
        QVERIFY(!main.acCortar->isEnabled());
        QVERIFY(!main.acCopiar->isEnabled());
        main.mmSQL->setText(text);
        // Enabled states are read only after idle processing has run, where the window refreshes
        // them from the editor.
        testsupport::waitForIdle();
        QCOMPARE(main.acExecutar->isEnabled(), enabled);
        QCOMPARE(main.acGuardar->isEnabled(), enabled);
        QCOMPARE(main.acLimpar->isEnabled(), enabled);
        for (QAction *always :
             {main.acAbrir, main.acImprimir, main.acExportarHTML, main.acExportarXML, main.acExportarCSV,
              main.acExportarXLS, main.acExportarXLSX, main.acContarRegistos, main.acAcercaDe,
              main.acResetGrid, main.acGroupByBox, main.acCampos})
            QVERIFY2(always->isEnabled(), qPrintable(always->objectName()));
        // No result: no navigation, and nothing grouped to expand.
        for (QAction *move : {main.acPrimeiro, main.acAnterior, main.acSeguinte, main.acUltimo})
            QVERIFY2(!move->isEnabled(), qPrintable(move->objectName()));
        // The group actions are hidden, not merely disabled, while nothing is grouped.
        QVERIFY(!main.acFullExpand->isVisible());
        QVERIFY(!main.acFullCollapse->isVisible());
    }

    void editActionsFollowTheFocusedControl_data()
    {
        QTest::addColumn<bool>("inMessages");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<bool>("paste");

        // In the editor paste follows the clipboard, which holds text here, while cut and copy
        // need a selection.
        QTest::newRow("editor, nothing selected") << false << false << false << false << true;
        QTest::newRow("editor, text selected") << false << true << true << true << true;
        // The read-only messages never allow cut or paste; copy still follows the selection.
        QTest::newRow("read-only messages, nothing selected") << true << false << false << false << false;
        QTest::newRow("read-only messages, text selected") << true << true << false << true << false;
    }

    void editActionsFollowTheFocusedControl()
    {
        QFETCH(bool, inMessages);
        QFETCH(bool, selected);
        QFETCH(bool, cut);
        QFETCH(bool, copy);
        QFETCH(bool, paste);

        // Put on the clipboard before the window exists, so paste has text when the states are
        // first computed.
        QApplication::clipboard()->setText(u"rdb$database"_s);
        TfrmMain main;
        main.show();
        // Focus only moves to a control in an active window, and the states follow the focused
        // control.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.mmSQL->setText(u"select 1 from "_s);
        main.mmError->setPlainText(u"Dynamic SQL Error"_s);
        // The messages panel must be shown for its text box to take focus.
        main.setMessagesVisible(true);
        if (inMessages) {
            main.mmError->setFocus();
            if (selected)
                main.mmError->selectAll();
        } else {
            main.mmSQL->setFocus();
            if (selected)
                main.mmSQL->selectAll();
        }
        testsupport::waitForIdle();
        QCOMPARE(main.acCortar->isEnabled(), cut);
        QCOMPARE(main.acCopiar->isEnabled(), copy);
        QCOMPARE(main.acColar->isEnabled(), paste);

        if (copy) {
            // Cleared first, so the text found afterwards can only have come from this copy.
            QApplication::clipboard()->clear();
            main.acCopiar->trigger();
            // Every row that reaches this point had selectAll, so the whole text of the focused
            // control is copied.
            QCOMPARE(QApplication::clipboard()->text(),
                     inMessages ? u"Dynamic SQL Error"_s : u"select 1 from "_s);
        }
        if (paste) {
            // Column 14 is the end of "select 1 from " (six letters, space, "1", space, four
            // letters, space), so the paste lands after it.
            main.mmSQL->setCursorPosition(0, 14);
            QApplication::clipboard()->setText(u"rdb$database"_s);
            // Only editor rows allow paste, so the text always goes into mmSQL here.
            main.acColar->trigger();
            QVERIFY(main.mmSQL->text().endsWith(u"rdb$database"_s));
        }
    }

    void modifiedFlag_data()
    {
        QTest::addColumn<bool>("type");
        QTest::addColumn<bool>("setByCode");
        QTest::addColumn<bool>("limpar");
        QTest::addColumn<bool>("modified");

        // Typing sets the flag, text set by code neither sets nor clears it, and only Limpar
        // clears it after typing.
        QTest::newRow("typing sets it") << true << false << false << true;
        QTest::newRow("text from the program leaves it clear") << false << true << false << false;
        QTest::newRow("text from the program keeps it set") << true << true << false << true;
        QTest::newRow("Limpar clears it") << true << false << true << false;
    }

    void modifiedFlag()
    {
        QFETCH(bool, type);
        QFETCH(bool, setByCode);
        QFETCH(bool, limpar);
        QFETCH(bool, modified);

        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Keys reach the editor only when it has focus in an active window.
        main.mmSQL->setFocus();
        if (type)
            QTest::keyClicks(main.mmSQL, u"select"_s);
        if (setByCode)
            main.mmSQL->setText(u"select 1 from rdb$database"_s);
        if (limpar)
            main.acLimpar->trigger();
        QCOMPARE(main.mmSQL->isModified(), modified);
    }

    // The editor scrolled for a long line; after Limpar there is no line to scroll to.
    void limparDropsTheScrollBar()
    {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QScrollBar *bar = main.mmSQL->horizontalScrollBar();
        main.mmSQL->setFocus();
        // A line of more than 200 characters is wider than the editor, which brings up the
        // horizontal bar.
        QTest::keyClicks(main.mmSQL, u"select "_s + QString(200, u'x') + u" from rdb$database"_s);
        // Repaint makes the editor lay out the new text; QTRY_VERIFY then waits until the bar
        // appears.
        main.mmSQL->repaint();
        QTRY_VERIFY(bar->isVisible());

        main.acLimpar->trigger();
        main.mmSQL->repaint();
        // Lets the editor finish reacting to the cleared text before the bar's range is read.
        QCoreApplication::processEvents();
        // With no text the range collapses to zero and the bar goes away.
        QCOMPARE(bar->maximum(), 0);
        QVERIFY(!bar->isVisible());
    }

    void limpar()
    {
        // No answers are scripted: any message box would be recorded and fail the checks below.
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        QVERIFY(!execute(main, u"select firma from sup_0010"_s));
        // Every piece of state Limpar must reset is given a value first.
        main.QueryId = 12;
        main.QueryName = u"Vendas"_s;
        main.ParamsText = u"(Cliente: 1)"_s;
        main.LayoutStream.write("layout");
        main.setMessagesVisible(true);
        main.mmError->setPlainText(u"erro"_s);

        main.acLimpar->trigger();
        // The title gains the new query name, "Nova consulta", in brackets.
        QCOMPARE(main.windowTitle(), u"VLQ2 - Explorador de dados [Nova consulta]"_s);
        QCOMPARE(main.QueryId, 0);
        QCOMPARE(main.QueryName, u"Nova consulta"_s);
        QCOMPARE(main.ParamsText, QString());
        QCOMPARE(main.LayoutStream.size(), 0);
        QVERIFY(main.LayoutStream.isOpen());
        QCOMPARE(main.mmSQL->text(), QString());
        QVERIFY(!resultsShown(main));
        QVERIFY(!main.messagesVisible());
        QCOMPARE(main.mmError->toPlainText(), QString());
        // It leaves the result open and asks nothing.
        QVERIFY(main.session().dbQuery.isActive());
        QVERIFY(script.shown().isEmpty());

        QVERIFY(!execute(main, u"select 1 from rdb$database"_s));
        // The result level caption built after Limpar uses the new name, with a trailing space.
        QCOMPARE(main.resultLevelCaption(), u"Nova consulta "_s);
        // The editor's text came from code inside execute, so it is unmodified and closing asks
        // nothing.
        QVERIFY(main.close());
        QVERIFY(script.shown().isEmpty());
    }

    void writeIsRefusedInMessages_data()
    {
        QTest::addColumn<QString>("sql");
        // One data change and one schema change; both must be refused.
        QTest::newRow("update") << u"update SUP_0001 set NOME = 'ALTERADO' where FIRMA = 1"_s;
        QTest::newRow("DDL") << u"create table T_EXPLORADOR (A integer)"_s;
    }

    // The editor's SQL only reads: a statement that would write says so before the server's
    // words, and changes nothing.
    void writeIsRefusedInMessages()
    {
        QFETCH(QString, sql);
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        // True means the run ended by base::SilentAbort, here after the refusal.
        QVERIFY(execute(main, sql));
        // The messages are split on "\n"; the first line is the window's own refusal.
        const QStringList lines = main.mmError->toPlainText().split(u'\n');
        QCOMPARE(lines.first(),
                 u"O explorador só lê dados: este comando alteraria a base de dados e não foi executado."_s);
        // The server's own words follow.
        QVERIFY2(lines.size() > 1 && lines.constLast().contains(u"read-only"_s),
                 qPrintable(lines.join(u'|')));
        // The refusal shows the messages panel but no message box.
        QVERIFY(main.messagesVisible());
        QVERIFY(script.shown().isEmpty());
        // Counting rows that would have been changed proves the update was not applied.
        QVERIFY(!execute(main, u"select count(*) from SUP_0001 where NOME = 'ALTERADO'"_s));
        QCOMPARE(main.session().dbQuery.value(0).toInt(), 0);
        // Looking the table up in the system catalogue proves the DDL was not applied.
        QVERIFY(
            !execute(main, u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'T_EXPLORADOR'"_s));
        QCOMPARE(main.session().dbQuery.value(0).toInt(), 0);
    }

    void serverErrorGoesToMessages_data()
    {
        QTest::addColumn<QString>("sql");

        QTest::newRow("syntax error") << u"selec 1 from rdb$database"_s;
        QTest::newRow("unknown table") << u"select * from NAO_EXISTE"_s;
        QTest::newRow("error while fetching") << u"select 1 / 0 from rdb$database"_s;
    }

    void serverErrorGoesToMessages()
    {
        QFETCH(QString, sql);

        // The server's own words, from a statement of the same text.
        QString expected;
        {
            TfrmMain other;
            logIn(other);
            try {
                other.session().dbQuery.setSelectSql(sql);
                other.session().dbQuery.open();
            } catch (const db::DatabaseError &error) {
                // For the division row the error must be raised inside open(); otherwise expected
                // stays empty and the check below fails.
                expected = error.message();
            }
        }
        QVERIFY(!expected.isEmpty());

        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        // A good result with its count caption is built first, so the failure can be seen to take
        // both away.
        QVERIFY(!execute(main, u"select firma from sup_0010"_s));
        main.acContarRegistos->trigger();
        QVERIFY(resultsShown(main));

        QVERIFY(execute(main, sql));
        // The messages show the server's text and nothing else.
        QCOMPARE(main.mmError->toPlainText(), expected);
        QVERIFY(main.messagesVisible());
        QVERIFY(!resultsShown(main));
        // The failed run leaves no open query, no results page, and the count caption back to its
        // plain text.
        QVERIFY(!main.session().dbQuery.isActive());
        QCOMPARE(main.acContarRegistos->text(), u"Contar Registos"_s);
        QVERIFY(script.shown().isEmpty());

        // The next execution starts by taking the message away.
        QVERIFY(!execute(main, u"select 1 from rdb$database"_s));
        QVERIFY(!main.messagesVisible());
        QCOMPARE(main.mmError->toPlainText(), QString());
    }

    void statementsRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows");

        QTest::newRow("select") << u"select firma, code from sup_0010"_s << 3;
        QTest::newRow("select without rows") << u"select firma from sup_0010 where 1 = 0"_s << 0;
        // The statement keeps its "\r\n" when run; selectSql must equal the editor text exactly.
        QTest::newRow("two lines as they stand") << u"select firma\r\nfrom sup_0010 where firma = 2"_s << 1;
    }

    void statementsRun()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);

        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        // Shown so the switch to the results page can be observed.
        main.show();
        QVERIFY(!execute(main, sql));
        QVERIFY(main.session().dbQuery.isActive());
        QCOMPARE(main.session().dbQuery.selectSql(), sql);
        QCOMPARE(main.session().dbQuery.recordCount(), rows);
        // Running a select also leaves its transaction active.
        QVERIFY(main.session().transQuery.isActive());
        QVERIFY(resultsShown(main));
        QCOMPARE(main.pgsMain->currentWidget(), main.tabResults);
        QVERIFY(!main.messagesVisible());
        QVERIFY(script.shown().isEmpty());
        // The print title takes the query name, and the left page header the NOME field of the
        // chosen company.
        QCOMPARE(main.PrintReportTitle, main.QueryName);
        QCOMPARE(main.PrintPageHeaderLeft, main.session().dbFirmas.asText(u"NOME"_s));
        // Rolled back here, so the transaction is closed when the window goes away.
        main.session().transQuery.rollback();
    }

    void f9RunsFromEitherPage_data()
    {
        // fromResults: F9 is pressed with focus on the tab widget, otherwise on the editor.
        QTest::addColumn<bool>("fromResults");

        QTest::newRow("from the editor") << false;
        QTest::newRow("from the results") << true;
    }

    void f9RunsFromEitherPage()
    {
        QFETCH(bool, fromResults);

        TfrmMain main;
        logIn(main);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The first run switches pgsMain to the results page, so a row that starts from the editor
        // switches back.
        QVERIFY(!execute(main, u"select firma from sup_0010"_s));
        // New text set by code; only F9 can make the query pick it up.
        main.mmSQL->setText(u"select code from sup_0010 where firma = 2"_s);
        if (!fromResults)
            main.pgsMain->setCurrentWidget(main.tabSQL);
        // The cast gives the two branches of the conditional one common pointer type.
        QWidget *focus = fromResults ? static_cast<QWidget *>(main.pgsMain) : main.mmSQL;
        focus->setFocus();
        testsupport::waitForIdle();
        // The shortcut must fire whichever page holds the focus.
        QTest::keyClick(focus, Qt::Key_F9);
        QCOMPARE(main.session().dbQuery.selectSql(), main.mmSQL->text());
        // Firma 2 has one row in sup_0010, unlike the three of the first run.
        QCOMPARE(main.session().dbQuery.recordCount(), 1);
    }

    // "|" marks the caret, "[" and "]" a selection.
    void ctrlEnterRunsTheStatementUnderTheCaret_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<int>("rows");

        const QString two
            = u"select firma from sup_0010;\r\nselect code from sup_0010 where firma = 2;\r\n"_s;
        // The statement runs without its trailing semicolon.
        QTest::newRow("first statement") << u"select fi|rma from sup_0010;\r\nselect code from sup_0010;"_s
                                         << int(Qt::Key_Return) << u"select firma from sup_0010"_s << 3;
        // Keypad Enter works like Return, with Ctrl held.
        QTest::newRow("second statement, keypad Enter")
            << u"select firma from sup_0010;\r\nselect code from sup_0010 where fi|rma = 2;"_s
            << int(Qt::Key_Enter) << u"select code from sup_0010 where firma = 2"_s << 1;
        // The editor counts positions in UTF-8 bytes: 'ação' takes six bytes, not four, so a caret
        // placed by character would land elsewhere.
        QTest::newRow("accented text before the caret")
            << u"select 'ação' from sup_0010 where firma = 2;\r\n\r\nselect code| from sup_0010"_s
            << int(Qt::Key_Return) << u"select code from sup_0010"_s << 3;
        // Only the selected part runs; it is not a statement by itself, so -1 rows stands for an
        // expected server error.
        QTest::newRow("the selection") << u"select firma from sup_0010 where [firma = 2 or firma = 1]"_s
                                       << int(Qt::Key_Return) << u"firma = 2 or firma = 1"_s << -1;
    }

    void ctrlEnterRunsTheStatementUnderTheCaret()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, ran);
        QFETCH(int, rows);

        TfrmMain main;
        logIn(main);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // Looked up in the marked text, before any marker is removed, so '[' is the selection's
        // start in plain text too.
        const qsizetype from = text.indexOf(u'[');
        QString plain = text;
        plain.remove(u'[').remove(u']');
        // Found after the brackets are gone but before '|' is removed, so it is the caret's index
        // in plain text.
        const qsizetype caret = plain.indexOf(u'|');
        plain.remove(u'|');
        main.mmSQL->setText(plain);
        // Converts a character index in plain text to the editor's byte offset by measuring the
        // UTF-8 length of the text before it.
        const auto position = [&](qsizetype at) {
            return long(plain.left(at).toUtf8().size());
        };
        // The ']' index is shifted back by one for the '[' removed before it; for "x[ab]" that
        // gives plain indices 1 to 3.
        if (from >= 0)
            main.mmSQL->SendScintilla(QsciScintillaBase::SCI_SETSEL, position(from),
                                      position(text.indexOf(u']') - 1));
        else
            main.mmSQL->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position(caret));
        main.mmSQL->setFocus();
        testsupport::waitForIdle();
        // Keypad Enter arrives with KeypadModifier, as a real keypad key does; Return gets no
        // extra modifier.
        QTest::keyClick(main.mmSQL, Qt::Key(key),
                        Qt::ControlModifier | (key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier));
        QCOMPARE(main.session().dbQuery.selectSql(), ran);
        // The editor is left as it was.
        QCOMPARE(main.mmSQL->text(), plain);
        if (rows >= 0)
            QCOMPARE(main.session().dbQuery.recordCount(), rows);
        else
            QVERIFY(main.messagesVisible()); // a part of a statement is the server's to refuse
    }

    void contarRegistos_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("caption");

        QTest::newRow("three rows") << u"select * from sup_0010"_s << u"3 registo(s)"_s;
        QTest::newRow("no rows") << u"select * from sup_0010 where 1 = 0"_s << u"0 registo(s)"_s;
    }

    void contarRegistos()
    {
        QFETCH(QString, sql);
        QFETCH(QString, caption);

        TfrmMain main;
        logIn(main);
        QVERIFY(!execute(main, sql));
        // A fresh result shows the plain caption until a count is asked for.
        QCOMPARE(main.acContarRegistos->text(), u"Contar Registos"_s);
        main.acContarRegistos->trigger();
        // The count replaces the caption with "N registo(s)", 0 included.
        QCOMPARE(main.acContarRegistos->text(), caption);
        QVERIFY(!execute(main, sql));
        // Running again puts the plain caption back.
        QCOMPARE(main.acContarRegistos->text(), u"Contar Registos"_s);
    }

    void navigation_data()
    {
        // A comma-separated list of action names triggered in order; empty means none.
        QTest::addColumn<QString>("move"); // the action triggered after the execution
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("backward"); // first and prior enabled
        QTest::addColumn<bool>("forward"); // next and last enabled

        // The result has three records, numbered from 1, and a new result starts on the first.
        QTest::newRow("just executed") << QString() << 1 << false << true;
        QTest::newRow("next") << u"acSeguinte"_s << 2 << true << true;
        QTest::newRow("last") << u"acUltimo"_s << 3 << true << false;
        QTest::newRow("first after last") << u"acUltimo,acPrimeiro"_s << 1 << false << true;
        QTest::newRow("prior after last") << u"acUltimo,acAnterior"_s << 2 << true << true;
    }

    void navigation()
    {
        QFETCH(QString, move);
        QFETCH(int, recNo);
        QFETCH(bool, backward);
        QFETCH(bool, forward);

        TfrmMain main;
        logIn(main);
        QVERIFY(!execute(main, u"select code from sup_0010 order by firma, code"_s));
        // QAction::trigger does nothing while the action is disabled, so each trigger waits for
        // idle processing to refresh the states first.
        for (const QString &name : move.split(u',', Qt::SkipEmptyParts)) {
            testsupport::waitForIdle();
            main.findChild<QAction *>(name)->trigger();
        }
        testsupport::waitForIdle();
        QCOMPARE(main.session().dbQuery.recNo(), recNo);
        // The grid's current row is the current record.
        const QModelIndex current = main.gridResultsDBTableView1->currentIndex();
        QVERIFY(current.isValid());
        // The grid's row is mapped back to its source row, which counts from 0: record 2 must be
        // source row 1.
        QCOMPARE(main.gridResultsDBTableView1->gridModel()->sourceRow(current.row()), recNo - 1);
        QCOMPARE(main.acPrimeiro->isEnabled(), backward);
        QCOMPARE(main.acAnterior->isEnabled(), backward);
        QCOMPARE(main.acSeguinte->isEnabled(), forward);
        QCOMPARE(main.acUltimo->isEnabled(), forward);
    }

    void tableNamesFilledOnShow()
    {
        TfrmMain main;
        logIn(main);
        // Logging in alone does not fill the editor's table names; showing the window does.
        QVERIFY(main.mmSQL->sqlLexer()->tableNames().isEmpty());
        main.show();
        const QStringList names = main.mmSQL->sqlLexer()->tableNames();
        QVERIFY(names.contains(u"SUP_0001"_s));
        QVERIFY(names.contains(u"SQL01"_s));
        // Only some tables are offered: V_CLIENTES and RDB$RELATIONS are left out.
        QVERIFY(!names.contains(u"V_CLIENTES"_s));
        QVERIFY(!names.contains(u"RDB$RELATIONS"_s));
    }

    void hintsReachTheStatusBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");

        // Rows cover a bar on the editor page, the top dock, the results page and a menu entry.
        QTest::newRow("Executar, on its own page") << u"acExecutar"_s << u"Executar o comando SQL"_s;
        QTest::newRow("Acerca de, on the top dock") << u"acAcercaDe"_s << u"Acerda do VLQ2"_s;
        QTest::newRow("Contar Registos, on the results page")
            << u"acContarRegistos"_s << u"Contar o número de registos dos resultados"_s;
        QTest::newRow("an export, in its menu")
            << u"acExportarCSV"_s << u"Exportar os resultados para um ficheiro de texto"_s;
    }

    void hintsReachTheStatusBar()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);

        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto *action = main.findChild<QAction *>(name);
        // What the toolbar button, or the menu item, does when the mouse rests on it: a menu
        // item sends the hint to the button that opened its menu.
        QWidget *button = nullptr;
        // When an action sits on several bars, the last button found is used.
        for (QToolBar *bar : main.findChildren<QToolBar *>()) {
            for (QAction *item : bar->actions()) {
                if (item == action || (item->menu() && item->menu()->actions().contains(action)))
                    button = bar->widgetForAction(item);
            }
        }
        QVERIFY(button);
        // Sends the action's status tip from the button, as hovering over it would.
        action->showStatusText(button);
        // The hint lands in lHint, not as a status bar message, and the key-state panel stays in
        // view.
        QCOMPARE(main.lHint->text(), hint);
        QVERIFY(main.statusBar()->currentMessage().isEmpty());
        QVERIFY(main.keyStatePanel->isVisible());
    }

    void acercaDe()
    {
        ui::MessageScript script;
        TfrmMain main;
        int opened = 0;
        // Replaces the about handler with a counter, so no dialog opens during the test.
        main.onAbout = [&opened] {
            ++opened;
        };
        main.acAcercaDe->trigger();
        QCOMPARE(opened, 1);
        // Acerca de asks nothing through message boxes.
        QVERIFY(script.shown().isEmpty());
    }

    // The docks' menu and "Personalizar" tell the same of every bar, the results bar included
    // before its page was ever shown.
    void toolbarMenuAgreesWithPersonalizar_data()
    {
        // Rows follow toolbarHomes: 0 Principal, 1 Ajuda, 2 Editar, 3 Resultados.
        QTest::addColumn<int>("hiddenRow"); // -1: none
        QTest::addColumn<bool>("fromMenu"); // hidden with the menu, else with "Personalizar"

        QTest::newRow("every bar on") << -1 << false;
        QTest::newRow("Editar off from the menu") << 2 << true;
        QTest::newRow("Resultados off from the menu") << 3 << true;
        QTest::newRow("Resultados off from Personalizar") << 3 << false;
    }

    void toolbarMenuAgreesWithPersonalizar()
    {
        QFETCH(int, hiddenRow);
        QFETCH(bool, fromMenu);

        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // The bars and their host windows, in the order both the menu and the dialog list them.
        const QList<ToolbarHome> homes = main.toolbarHomes();
        if (hiddenRow >= 0 && fromMenu) {
            // createPopupMenu gives the caller a new menu to own, so unique_ptr deletes it.
            std::unique_ptr<QMenu> menu(main.createPopupMenu());
            menu->actions().at(hiddenRow)->trigger();
        } else if (hiddenRow >= 0) {
            // Unchecking a bar in the dialog hides it at once; the dialog itself is dropped at the
            // end of this block.
            ToolbarsDialog dialog(homes, &main);
            dialog.listBars->item(hiddenRow)->setCheckState(Qt::Unchecked);
        }

        // Both are built after the change, so each reads the bars' current state, not cached
        // state.
        std::unique_ptr<QMenu> menu(main.createPopupMenu());
        ToolbarsDialog dialog(homes, &main);
        for (int row = 0; row < homes.size(); ++row) {
            const bool on = row != hiddenRow;
            QCOMPARE(menu->actions().at(row)->text(), homes.at(row).bar->windowTitle());
            QCOMPARE(menu->actions().at(row)->isChecked(), on);
            QCOMPARE(dialog.listBars->item(row)->checkState(), on ? Qt::Checked : Qt::Unchecked);
        }

        // Shown again from the menu, a bar is on in both.
        if (hiddenRow >= 0) {
            // Triggering the checked entry again toggles the bar back on.
            menu->actions().at(hiddenRow)->trigger();
            std::unique_ptr<QMenu> after(main.createPopupMenu());
            QVERIFY(after->actions().at(hiddenRow)->isChecked());
            // A dialog built anew for the check, to show it reads the bar as on.
            QCOMPARE(ToolbarsDialog(homes, &main).listBars->item(hiddenRow)->checkState(), Qt::Checked);
        }
    }

    void customizeToolbars_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("answer");

        // answer is the scripted reply to the reset question; a refused reset leaves the bar as it
        // was left.
        QTest::newRow("Principal reset") << 0 << true;
        QTest::newRow("Editar reset") << 2 << true;
        QTest::newRow("Resultados, reset refused") << 3 << false;
    }

    void customizeToolbars()
    {
        QFETCH(int, row);
        QFETCH(bool, answer);

        // One reply queued for the single reset question.
        ui::MessageScript script({answer});
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QList<ToolbarHome> homes = main.toolbarHomes();
        QToolBar *bar = homes.at(row).bar;

        ToolbarsDialog dialog(homes, &main);
        QCOMPARE(dialog.windowTitle(), u"Personalizar"_s);
        // Four bars: Principal, Ajuda, Editar, Resultados.
        QCOMPARE(dialog.listBars->count(), 4);
        QCOMPARE(dialog.listBars->item(row)->text(), bar->windowTitle());
        QCOMPARE(dialog.btnReset->text(), u"&Repor..."_s);
        QCOMPARE(dialog.btnClose->text(), u"Fechar"_s);

        // Unchecking hides the bar; it is then moved to the bottom area, giving the reset
        // something to undo.
        dialog.listBars->item(row)->setCheckState(Qt::Unchecked);
        QVERIFY(bar->isHidden());
        homes.at(row).host->addToolBar(Qt::BottomToolBarArea, bar);
        dialog.listBars->setCurrentRow(row);
        // resetSelected returns the answer given to its question and acts on the current row only.
        QCOMPARE(dialog.resetSelected(), answer);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text,
                 u"Tem a certeza de que deseja repor a barra '%1'?"_s.arg(bar->windowTitle()));
        // A reset shows the bar again, checks its item and returns it to the top area; a refusal
        // keeps it hidden at the bottom.
        QCOMPARE(bar->isHidden(), !answer);
        QCOMPARE(dialog.listBars->item(row)->checkState(), answer ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(homes.at(row).host->toolBarArea(bar), answer ? Qt::TopToolBarArea : Qt::BottomToolBarArea);

        QMenu *menu = main.createPopupMenu();
        QStringList items;
        for (QAction *action : menu->actions())
            items.append(action->text());
        // The docks' menu lists the four bars, a separator with empty text, and the Personalizar
        // entry.
        QCOMPARE(items,
                 (QStringList {u"Principal"_s, u"Ajuda"_s, u"Editar"_s, u"Resultados"_s, QString(),
                               u"Personali&zar..."_s}));
        // The menu from createPopupMenu belongs to the caller and is freed here.
        delete menu;
    }
};

// Q_OBJECT in this .cpp needs the moc output included below for the test class to build.
QTEST_MAIN(tst_TfrmMain)
#include "tst_TfrmMain.moc"
