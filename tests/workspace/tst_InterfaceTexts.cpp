/*
 * Audits the program's windows, menus and dialogs for English text left over from Qt. Each test
 * opens a window as the program does, and Audit walks its widgets, actions and submenus. Any text
 * holding a word from englishWords is reported, unless its entry is listed in allowed.
 * initTestCase builds a demo database, logs the main window in and shows it, and later tests reuse
 * that window. Modal dialogs are audited through whenModalShows, whose handler walks each dialog
 * while it is showing.
 */
#include "workspace/InterfaceTexts.h"
#include "workspace/Toolbars.h"
#include "workspace/unMain.h"

#include "auth/unLogin.h"
#include "grid/CustomFilterDialog.h"
#include "grid/FilterBuilderDialog.h"
#include "grid/Grid.h"
#include "grid/GridFooter.h"
#include "grid/GridView.h"
#include "grid/GroupByBox.h"
#include "grid/HeaderMenu.h"
#include "library/unOpenSaveDlg.h"
#include "params/unCustomersDlg.h"
#include "params/unParams.h"
#include "params/unProductsDlg.h"
#include "support/DemoDatabase.h"
#include "support/Modal.h"
#include "ui/DateEdit.h"
#include "ui/FileDialog.h"
#include "ui/InputPrompt.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Words of Qt's English interface that are no Portuguese words.
const QSet<QString> &englishWords()
{
    // looksEnglish lower-cases each word before the lookup, so the set holds lower-case forms
    // only. It includes month and weekday names, full and short, for the calendar.
    static const QSet<QString> words = {
        u"print"_s,    u"page"_s,        u"pages"_s,     u"cancel"_s,      u"file"_s,      u"files"_s,
        u"look"_s,     u"save"_s,        u"open"_s,      u"options"_s,     u"close"_s,     u"setup"_s,
        u"zoom"_s,     u"portrait"_s,    u"landscape"_s, u"size"_s,        u"margins"_s,   u"margin"_s,
        u"name"_s,     u"type"_s,        u"date"_s,      u"modified"_s,    u"folder"_s,    u"directory"_s,
        u"back"_s,     u"forward"_s,     u"parent"_s,    u"new"_s,         u"view"_s,      u"detail"_s,
        u"list"_s,     u"yes"_s,         u"apply"_s,     u"reset"_s,       u"help"_s,      u"undo"_s,
        u"redo"_s,     u"cut"_s,         u"copy"_s,      u"paste"_s,       u"delete"_s,    u"select"_s,
        u"all"_s,      u"show"_s,        u"hide"_s,      u"details"_s,     u"printer"_s,   u"properties"_s,
        u"location"_s, u"preview"_s,     u"output"_s,    u"copies"_s,      u"collate"_s,   u"reverse"_s,
        u"color"_s,    u"grayscale"_s,   u"selection"_s, u"current"_s,     u"range"_s,     u"width"_s,
        u"height"_s,   u"paper"_s,       u"source"_s,    u"orientation"_s, u"top"_s,       u"left"_s,
        u"right"_s,    u"bottom"_s,      u"layout"_s,    u"order"_s,       u"custom"_s,    u"fit"_s,
        u"first"_s,    u"last"_s,        u"next"_s,      u"previous"_s,    u"sidebar"_s,   u"computer"_s,
        u"drive"_s,    u"step"_s,        u"up"_s,        u"down"_s,        u"scroll"_s,    u"edit"_s,
        u"insert"_s,   u"find"_s,        u"replace"_s,   u"clear"_s,       u"sort"_s,      u"group"_s,
        u"filter"_s,   u"footer"_s,      u"header"_s,    u"remove"_s,      u"ascending"_s, u"descending"_s,
        u"column"_s,   u"columns"_s,     u"enter"_s,     u"value"_s,       u"the"_s,       u"of"_s,
        u"to"_s,       u"and"_s,         u"or"_s,        u"settings"_s,    u"ignore"_s,    u"abort"_s,
        u"retry"_s,    u"discard"_s,     u"restore"_s,   u"defaults"_s,    u"status"_s,    u"advanced"_s,
        u"job"_s,      u"immediately"_s, u"none"_s,      u"today"_s,       u"sum"_s,       u"count"_s,
        u"average"_s,  u"blank"_s,       u"contains"_s,  u"equals"_s,      u"customize"_s, u"toolbar"_s,
        u"january"_s,  u"february"_s,    u"march"_s,     u"april"_s,       u"may"_s,       u"june"_s,
        u"july"_s,     u"august"_s,      u"september"_s, u"october"_s,     u"november"_s,  u"december"_s,
        u"monday"_s,   u"tuesday"_s,     u"wednesday"_s, u"thursday"_s,    u"friday"_s,    u"saturday"_s,
        u"sunday"_s,   u"mon"_s,         u"tue"_s,       u"wed"_s,         u"thu"_s,       u"fri"_s,
        u"sat"_s,      u"sun"_s,
    };
    return words;
}

// Texts that stay English on purpose, with why.
const QSet<QString> &allowed()
{
    // Entries use the same "kind: text" form that check builds, so an allowed text is tied to the
    // widget class that shows it.
    static const QSet<QString> texts = {
        // The input prompt's two buttons keep the platform's English texts, as the saved-query
        // library asks for them.
        u"QPushButton: Cancel"_s,
    };
    return texts;
}

bool looksEnglish(QString text)
{
    // Any run of non-letters separates words. The '&' is removed first so that a mnemonic inside a
    // word, as in "Can&cel", still yields the whole word cancel.
    static const QRegularExpression separators(u"[^\\p{L}]+"_s);
    text.remove(u'&');
    for (const QString &word : text.split(separators, Qt::SkipEmptyParts)) {
        if (englishWords().contains(word.toLower()))
            return true;
    }
    return false;
}

// Collects the English texts a window shows: its own widgets and every action and menu it offers.
class Audit
{
public:
    // Children hidden from the window are skipped. Every visible action found among the window's
    // children is still walked, along with its menu.
    void walk(QWidget *window)
    {
        check(u"window title"_s, window->windowTitle());
        walkWidget(window);
        for (QWidget *child : window->findChildren<QWidget *>()) {
            if (child->isVisibleTo(window))
                walkWidget(child);
        }
        for (QAction *action : window->findChildren<QAction *>())
            walkAction(action);
    }

    void walkMenu(QMenu *menu)
    {
        // m_menus stops a menu reached from several actions, or from one of its own actions, from
        // being walked again. A null menu is what walkAction passes for actions with no submenu.
        if (!menu || m_menus.contains(menu))
            return;
        m_menus.insert(menu);
        check(u"menu"_s, menu->title());
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions)
            walkAction(action);
    }

    QStringList found() const { return m_found; }

private:
    void check(const QString &kind, const QString &text)
    {
        const QString entry = kind + u": "_s + text;
        // Each entry is kept once, so a text shown by many widgets of one class appears a single
        // time in the report.
        if (looksEnglish(text) && !allowed().contains(entry) && !m_found.contains(entry))
            m_found.append(entry);
    }

    void walkAction(QAction *action)
    {
        // Hidden actions and separators are skipped, so their texts are not checked.
        if (!action->isVisible() || action->isSeparator())
            return;
        check(u"action"_s, action->text());
        check(u"action tip"_s, action->toolTip());
        check(u"status tip"_s, action->statusTip());
        walkMenu(action->menu());
    }

    void walkWidget(QWidget *widget)
    {
        // The class name goes into the entry so the report tells which widget showed the text, and
        // allowed can name that class.
        const QString kind = QString::fromLatin1(widget->metaObject()->className());
        check(kind + u" tip"_s, widget->toolTip());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(kind, button->text());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(kind, label->text());
        if (auto *box = qobject_cast<QGroupBox *>(widget))
            check(kind, box->title());
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            check(kind + u" placeholder"_s, edit->placeholderText());
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(kind, tabs->tabText(i));
                check(kind + u" tip"_s, tabs->tabToolTip(i));
            }
        }
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                check(kind, combo->itemText(i));
        }
        // Header texts come from the model, in the header's own orientation; hidden sections are
        // not checked.
        if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
            for (int i = 0; i < header->count(); ++i) {
                if (!header->isSectionHidden(i))
                    check(kind, header->model()->headerData(i, header->orientation()).toString());
            }
        }
        // The menu bar's menus are walked through its actions, so menus that were never opened are
        // audited too.
        if (auto *menuBar = qobject_cast<QMenuBar *>(widget)) {
            for (QAction *action : menuBar->actions())
                walkMenu(action->menu());
        }
    }

    QStringList m_found;
    QSet<QMenu *> m_menus;
};

QString report(const QStringList &found)
{
    // Puts each found entry on its own indented line under a heading.
    return u"English texts left:\n  "_s + found.join(u"\n  "_s);
}

} // namespace

class tst_InterfaceTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the demo database that initTestCase builds inside m_folder.
    QString m_database;
    // Main window shared by all the tests; cleanupTestCase destroys it.
    std::unique_ptr<TfrmMain> m_main;

    // Walks the modal dialog of type T that `show` opens, and the dialogs `inside` opens from it.
    template<typename T>
    QStringList auditModal(const std::function<void()> &show,
                           const std::function<void(T *, Audit &)> &inside = {})
    {
        // The handler is registered before show is called, so it is in place when the dialog
        // opens.
        Audit audit;
        bool shown = false;
        testsupport::whenModalShows<T>([&](T *dialog) {
            shown = true;
            audit.walk(dialog);
            if (inside)
                inside(dialog, audit);
        });
        show();
        // If no dialog of type T showed, this single entry makes the caller's check fail with a
        // reason, instead of passing on an empty list.
        if (!shown)
            return {u"the dialog did not show"_s};
        return audit.found();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The window state goes to a file in the temporary folder, so the tests use their own
        // state file.
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        // A demo database with 40 lines gives the grid rows for the tests that run a query.
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 40});
        QVERIFY(!m_database.isEmpty());
        m_main = std::make_unique<TfrmMain>();
        m_main->session().dbConnection.setDatabaseName(m_database);
        m_main->session().dbConnection.setUserName(u"SYSDBA"_s);
        m_main->session().dbConnection.open();
        m_main->session().dbFirmas.open();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void cleanupTestCase() { m_main.reset(); }

    // Installing twice keeps one table; Qt's buttons read the table's texts, empty ones empty.
    void installedOnce_data()
    {
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("expected");

        // The rows cover a source text the table translates, one it maps to an empty text, and one
        // missing from it, which translate returns unchanged.
        QTest::newRow("message box button") << "QPlatformTheme"_ba
                                            << "&Yes"_ba << u"&Sim"_s;
        QTest::newRow("copies group, empty") << "QPrintSettingsOutput"_ba
                                             << "Copies"_ba << u""_s;
        QTest::newRow("not in the table") << "QPrintDialog"_ba
                                          << "Unknown text"_ba << u"Unknown text"_s;
    }
    void installedOnce()
    {
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, source);
        QFETCH(QString, expected);

        // install runs again in every row; finding exactly one InterfaceTexts child of qApp shows
        // that a repeated call adds none.
        InterfaceTexts::install();
        QCOMPARE(qApp->findChildren<InterfaceTexts *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        const QString text = QCoreApplication::translate(context.constData(), source.constData());
        QCOMPARE(text, expected);
    }

    void mainWindow()
    {
        // A query runs first, so the results grid and the actions that depend on it are populated
        // when the window is walked.
        m_main->mmSQL->setText(u"select id, artigo, total from doc_linhas order by id"_s);
        m_main->acExecutarExecute();
        Audit audit;
        audit.walk(m_main.get());
        // createPopupMenu hands back a new menu that the caller must delete, hence the unique_ptr.
        std::unique_ptr<QMenu> popup(m_main->createPopupMenu());
        audit.walkMenu(popup.get());
        QVERIFY2(audit.found().isEmpty(), qPrintable(report(audit.found())));

        // The toolbars' own dialog, opened from the toolbar area's menu.
        QAction *customize = nullptr;
        for (QAction *action : popup->actions()) {
            // The text is compared with its '&' mnemonic, as the popup holds it.
            if (action->text() == u"Personali&zar..."_s)
                customize = action;
        }
        QVERIFY(customize);
        // The Customize action is triggered inside auditModal, so the toolbars dialog is walked
        // while it is showing.
        const QStringList found = auditModal<ToolbarsDialog>([customize] { customize->trigger(); });
        QVERIFY2(found.isEmpty(), qPrintable(report(found)));
    }

    // The context menus of the editors: the SQL editor, line and text edits, spin boxes.
    // Our own windows, shown as the program shows them.
    void ownWindows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("login") << u"login"_s;
        QTest::newRow("parameters") << u"params"_s;
        QTest::newRow("products picker") << u"products"_s;
        QTest::newRow("customers picker") << u"customers"_s;
        QTest::newRow("open and save") << u"library"_s;
        QTest::newRow("custom filter") << u"custom filter"_s;
        QTest::newRow("filter builder") << u"filter builder"_s;
    }
    void ownWindows()
    {
        QFETCH(QString, window);
        QString paramsText;
        std::unique_ptr<QWidget> shown;
        // Each window is built with what its constructor takes from the logged-in main window: its
        // session, its connection or the window itself.
        if (window == u"login"_s)
            shown = std::make_unique<TfrmLogin>(m_main->session());
        else if (window == u"params"_s)
            shown = std::make_unique<TfrmParams>(m_main->session(), paramsText);
        else if (window == u"products"_s)
            shown = std::make_unique<TfrmProductsDlg>(m_main->session());
        else if (window == u"customers"_s)
            shown = std::make_unique<TfrmCustomersDlg>(m_main->session());
        else if (window == u"library"_s)
            shown = std::make_unique<TfrmOpenSaveDlg>(m_main->session().dbConnection, *m_main);
        else if (window == u"custom filter"_s)
            shown = std::make_unique<grid::CustomFilterDialog>();
        else
            shown = std::make_unique<grid::FilterBuilderDialog>();
        shown->show();
        // walk skips children not visible to the window, so the window is exposed before the walk.
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        Audit audit;
        audit.walk(shown.get());
        QVERIFY2(audit.found().isEmpty(), qPrintable(report(audit.found())));
    }

    // The results grid's menus: a column header's, the grouping box's and the two footers'.
    void gridMenus()
    {
        m_main->mmSQL->setText(u"select id, artigo, total from doc_linhas order by id"_s);
        m_main->acExecutarExecute();
        grid::GridView *view = m_main->gridResultsDBTableView1;
        Audit audit;
        // The header menu for column 0 must have actions; walking an empty menu would prove
        // nothing.
        grid::HeaderMenu header(view, 0);
        QVERIFY(!header.actions().isEmpty());
        audit.walkMenu(&header);
        // createMenu(-1) builds the grouping box's menu with no column index.
        std::unique_ptr<QMenu> grouping = m_main->gridResults->groupByBox()->createMenu(-1);
        audit.walkMenu(grouping.get());

        // Both summary targets feed the same audit, so text shared by the two menus is reported
        // once.
        for (const auto target : {grid::SummaryTarget::Footer, grid::SummaryTarget::GroupFooter}) {
            std::unique_ptr<QMenu> summary = grid::createSummaryMenu(view, 0, target, nullptr);
            audit.walkMenu(summary.get());
        }
        QVERIFY2(audit.found().isEmpty(), qPrintable(report(audit.found())));
    }

    void editorMenus_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("SQL editor") << u"sql"_s;
        QTest::newRow("line edit") << u"line"_s;
        QTest::newRow("text edit") << u"text"_s;
    }
    void editorMenus()
    {
        QFETCH(QString, editor);
        QLineEdit line(u"abc"_s);
        QPlainTextEdit text(u"abc"_s);
        // The SQL editor's menu comes from the main window's mmSQL; the line and text edits are
        // plain Qt widgets built here, so their menus hold only Qt's own texts.
        std::unique_ptr<QMenu> menu(editor == u"sql"_s        ? m_main->mmSQL->createStandardContextMenu()
                                        : editor == u"line"_s ? line.createStandardContextMenu()
                                                              : text.createStandardContextMenu());
        QVERIFY(menu);
        QVERIFY(!menu->actions().isEmpty());
        Audit audit;
        audit.walkMenu(menu.get());
        QVERIFY2(audit.found().isEmpty(), qPrintable(report(audit.found())));
    }

    void qtDialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("message box") << u"message"_s;
        QTest::newRow("date box") << u"date"_s;
    }
    void qtDialogs()
    {
        QFETCH(QString, dialog);
        std::unique_ptr<QWidget> window;
        if (dialog == u"message"_s) {
            // Five standard buttons plus detailed text make the box show most of its stock texts,
            // including the button that shows the details.
            auto *box = new QMessageBox(QMessageBox::Question, u"Pergunta"_s, u"Continuar?"_s,
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok
                                            | QMessageBox::Cancel | QMessageBox::Close);
            box->setDetailedText(u"Pormenores"_s);
            window.reset(box);
        } else {
            window = std::make_unique<ui::DateEdit>();
        }
        window->show();
        // walk checks only children visible to the window, so the window must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Audit audit;
        audit.walk(window.get());
        // The date box's calendar drops down as a window of its own.
        if (auto *calendar = window->findChild<QCalendarWidget *>())
            audit.walk(calendar);
        QVERIFY2(audit.found().isEmpty(), qPrintable(report(audit.found())));
    }

    void fileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void fileDialogs()
    {
        QFETCH(bool, save);
        const QString filter = u"Consulta VLQ (*.vlq)|*.vlq"_s;
        // The dialog is walked twice: once by auditModal in the view it opens with, then again in
        // detail view, where the column headers show. The shared Audit keeps each entry once.
        const QStringList found = auditModal<QFileDialog>(
            [&] {
                if (save)
                    ui::FileDialog::save(u"consulta.vlq"_s, filter, u"vlq"_s, m_main.get());
                else
                    ui::FileDialog::open(filter, u"vlq"_s, m_main.get());
            },
            [](QFileDialog *dialog, Audit &audit) {
                dialog->setViewMode(QFileDialog::Detail);
                audit.walk(dialog);
            });
        QVERIFY2(found.isEmpty(), qPrintable(report(found)));
    }

    void inputPrompt()
    {
        // The prompt is a plain QDialog, so T is QDialog.
        const QStringList found = auditModal<QDialog>([] {
            ui::InputPrompt::ask(u"Criar novo registo SQL"_s, u"Indique a descrição:"_s, QString(), 100);
        });
        QVERIFY2(found.isEmpty(), qPrintable(report(found)));
    }

    // The print preview of the results, and the page setup and print dialogs it opens.
    void printing()
    {
        m_main->mmSQL->setText(u"select id, artigo, total from doc_linhas order by id"_s);
        m_main->acExecutarExecute();
        QStringList inner;
        const QStringList found = auditModal<QPrintPreviewDialog>(
            [this] { m_main->acImprimir->trigger(); },
            [&inner, this](QPrintPreviewDialog *preview, Audit &) {
                // Only the three actions named here are triggered; the dialog each one opens is
                // audited separately, and its findings go to inner.
                for (QAction *action : preview->findChildren<QAction *>()) {
                    const QString text = action->text().remove(u'&');
                    if (text != u"Configurar página..."_s && text != u"Imprimir..."_s
                        && text != u"Opções..."_s)
                        continue;
                    // The print dialog keeps its copies and page range under "Opções".
                    inner += auditModal<QDialog>([action] { action->trigger(); },
                                                 [](QDialog *dialog, Audit &audit) {
                                                     for (auto *button :
                                                          dialog->findChildren<QPushButton *>()) {
                                                         // Clicking "&Opções >>" expands the print dialog, so
                                                         // the copies and page range controls are visible
                                                         // before the walk, which skips hidden widgets.
                                                         if (button->text() == u"&Opções >>"_s)
                                                             button->click();
                                                     }
                                                     audit.walk(dialog);
                                                 });
                }
            });
        QVERIFY2(found.isEmpty(), qPrintable(report(found)));
        // inner is checked apart from found, so the failure message shows whether the text was in
        // the preview or in a dialog opened from it.
        QVERIFY2(inner.isEmpty(), qPrintable(report(inner)));
    }
};

QTEST_MAIN(tst_InterfaceTexts)
#include "tst_InterfaceTexts.moc"
