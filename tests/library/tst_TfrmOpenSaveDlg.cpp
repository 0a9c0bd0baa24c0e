/*
 * Drives the Open/Save dialog as a user would: each test acts on the modal dialog from a callback
 * that testsupport::WhenShown runs while the dialog is shown. Scripted message boxes, input
 * prompts and file dialogs supply the answers and record what was asked. The dialog and the main
 * window share one connection. A separate connection with its own transaction acts as a second
 * user: it seeds four records before each test, changes the table during some tests, and reads
 * back afterwards, committing after each read. The checks compare the dialog's return code, the
 * main window's query ID, name, editor text, layout and title, and the stored records.
 */
#include "library/unOpenSaveDlg.h"

#include "base/Error.h"
#include "db/Connection.h"
#include "grid/GridView.h"
#include "library/QueryFile.h"
#include "library/SavedQueries.h"
#include "support/Corpus.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "support/Modal.h"
#include "ui/Application.h"
#include "ui/FileDialog.h"
#include "ui/InputPrompt.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"
#include "workspace/unMain.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using library::SavedQuery;

namespace {

// Chooses which dialog entry point show() calls: OpenQuery or SaveQuery.
enum class Mode { Open, Save };

// A double click on the list, in place of a key.
constexpr int DoubleClick = -1;

// The whole text of the information box expected when the database has no saved-query table; it is
// compared as a whole.
const QString TableMissing
    = u"Para poder consultar ou guardar comandos SQL é necesário que a base de dados esteja "
      u"preparada para tal. Para mais informações contacte o apoio técnico do VLQ2."_s;

} // namespace

// Registers Mode with the meta-type system so it can be used as a QTest data column through
// addColumn<Mode>.
Q_DECLARE_METATYPE(Mode)

// The Open/Save dialog over the demo database's saved queries, with the main window as the
// window whose query it opens and saves, and a second user of the same database.
class tst_TfrmOpenSaveDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the product database created once in initTestCase and reused by every test.
    QString m_database;
    // Made in init before the dialog, which is built over the main window's connection and the
    // window itself; cleanup releases the dialog first.
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmOpenSaveDlg> m_dialog;
    // The other user.
    std::unique_ptr<db::Connection> m_other;
    // The second user's transaction, bound to m_other; released before its connection in cleanup.
    std::unique_ptr<db::Transaction> m_otherTransaction;
    // The records every test starts with, listed in this order (NULLs first).
    qint64 m_unnamed = 0;
    // IDs returned by the inserts in init; tests compare the main window's QueryId against them.
    qint64 m_alfa = 0;
    qint64 m_beta = 0;
    qint64 m_gama = 0;

    // A fresh SavedQueries over the second user's connection and transaction on each call, so no
    // state is carried from one call to the next.
    library::SavedQueries others() { return library::SavedQueries(*m_other, *m_otherTransaction); }

    // What the other user reads now.
    std::optional<SavedQuery> stored(qint64 id)
    {
        // The commit ends the second user's transaction after the read, so the next read runs in a
        // new one instead of a transaction left open across the dialog's writes.
        const std::optional<SavedQuery> query = others().byId(id);
        m_otherTransaction->commit();
        return query;
    }
    // Same as stored(), for the whole list in the store's listing order.
    QList<SavedQuery> storedList()
    {
        const QList<SavedQuery> queries = others().list();
        m_otherTransaction->commit();
        return queries;
    }

    // The helper is set up before the modal call so that interact runs once the dialog appears.
    // Each callback ends the dialog, directly through acCancelar or through the action it
    // triggers, and the modal code is returned for comparison with ModalOk or ModalCancel.
    int show(Mode mode, const std::function<void()> &interact)
    {
        testsupport::WhenShown user(m_dialog.get(), interact);
        return mode == Mode::Open ? m_dialog->OpenQuery() : m_dialog->SaveQuery();
    }

    // Reads column 1 of each row, which the modes test shows is the only visible column and holds
    // the description; an unnamed record gives an empty string.
    QStringList listed() const
    {
        QStringList descriptions;
        const QAbstractItemModel *model = m_dialog->gridSQLs->model();
        for (int row = 0; row < model->rowCount(); ++row)
            descriptions.append(model->index(row, 1).data().toString());
        return descriptions;
    }

    // With no current row the index is invalid and the result is an empty string, which is also
    // what the first row, the unnamed record, gives.
    QString selected() const
    {
        return m_dialog->gridSQLs->currentIndex().siblingAtColumn(1).data().toString();
    }

    // Takes the first row whose description matches; listed() reads rows in model order, so its
    // index is the model row.
    void select(const QString &description) const
    {
        const int row = int(listed().indexOf(description));
        QVERIFY(row >= 0);
        m_dialog->gridSQLs->setCurrentIndex(m_dialog->gridSQLs->model()->index(row, 1));
    }

    // DoubleClick aims at the centre of the current row. When there is no visible current row, as
    // with an empty list, a fixed point near the top-left of the viewport is used, so the click
    // still lands on the list.
    void press(int key) const
    {
        if (key == DoubleClick) {
            QWidget *list = m_dialog->gridSQLs->viewport();
            const QRect row = m_dialog->gridSQLs->visualRect(m_dialog->gridSQLs->currentIndex());
            QTest::mouseDClick(list, Qt::LeftButton, {}, row.isValid() ? row.center() : QPoint(20, 10));
        } else {
            // Keys arrive from the data tables as int and are cast back to Qt::Key for the key
            // event.
            QTest::keyClick(m_dialog->gridSQLs, Qt::Key(key));
        }
    }

    // The main window with a query of its own in the editor, typed and not saved.
    void typeQuery(const QString &text)
    {
        // An ID of 0 marks a query that has not been saved under any record.
        m_main->QueryId = 0;
        m_main->QueryName = u"Minha consulta"_s;
        m_main->ParamsText = u"(Cliente: 12)"_s;
        // Refreshes the title, so that later title checks start from this query's name.
        m_main->UpdateCaption();
        // As typed: text put in by the program leaves the editor not modified.
        m_main->mmSQL->setText(QString());
        m_main->mmSQL->insert(text);
        // Checked here so that tests expecting the modified flag to be cleared know it was set
        // beforehand.
        QVERIFY(m_main->mmSQL->isModified());
        // A recognisable old layout: tests check that it is kept when nothing is opened or saved
        // over it, and replaced when something is opened.
        m_main->setLayoutBytes(QByteArray("anterior"));
    }

private Q_SLOTS:
    // Points the window state file into the temporary folder, so state written by the main window
    // during the run goes there.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createEmptyProductDatabase(m_folder.path());
        QVERIFY(!m_database.isEmpty());
    }

    void cleanupTestCase()
    {
        // Passes the .vlq files left in the temporary folder to testsupport::keepFilesForFuzzing
        // under the name query-files before the folder goes away.
        testsupport::keepFilesForFuzzing(u"query-files"_s, m_folder.path(), {u"*.vlq"_s});
    }

    // The second user empties the table and inserts Gama, Beta, Alfa and an unnamed record in that
    // order. IDs therefore rise in that order, while the listing puts the unnamed record (NULL
    // description) first, then Alfa, Beta and Gama.
    void init()
    {
        m_other = std::make_unique<db::Connection>();
        m_other->setDatabaseName(m_database);
        m_other->setUserName(u"SYSDBA"_s);
        m_other->open();
        m_otherTransaction = std::make_unique<db::Transaction>(m_other.get());
        library::SavedQueries queries = others();
        for (const SavedQuery &query : queries.list())
            queries.remove(query.id);
        // Gama has neither SQL nor a layout.
        m_gama = queries.insert(u"Gama"_s);
        // The explicit length of 11 keeps the bytes after the embedded zero byte, which the
        // QByteArray constructor would otherwise stop at.
        m_beta = queries.insert(u"Beta"_s, u"select FIRMA, CODE\nfrom SUP_0010"_s,
                                QByteArray("BETA\0layout", 11));
        m_alfa = queries.insert(u"Alfa"_s, u"select 1 as UM from RDB$DATABASE"_s);
        // An empty description is stored as NULL.
        m_unnamed = queries.insert(QString(), u"select 2 as DOIS from RDB$DATABASE"_s);
        // Committed before the main window connects, so that the dialog's first read sees all four
        // records.
        m_otherTransaction->commit();

        m_main = std::make_unique<TfrmMain>();
        m_main->session().dbConnection.setDatabaseName(m_database);
        m_main->session().dbConnection.setUserName(u"SYSDBA"_s);
        m_main->session().dbConnection.open();
        // The dialog gets the main window's connection and the main window itself, which is the
        // window whose query it opens and saves.
        m_dialog = std::make_unique<TfrmOpenSaveDlg>(m_main->session().dbConnection, *m_main);
    }

    // Released in reverse order of use: the dialog before the main window it refers to, and the
    // second user's transaction before its connection.
    void cleanup()
    {
        m_dialog.reset();
        m_main.reset();
        m_otherTransaction.reset();
        m_other.reset();
    }

    void missingTable_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::newRow("open") << Mode::Open;
        QTest::newRow("save") << Mode::Save;
    }

    // The main window's connection is moved to a foreign database. Both modes must then show one
    // information box and abort with SilentAbort before the dialog appears, leaving the main
    // window's query as typed.
    void missingTable()
    {
        QFETCH(Mode, mode);
        const QString foreign = testsupport::createForeignDatabase(m_folder.path());
        QVERIFY(!foreign.isEmpty());
        m_main->session().dbConnection.close();
        m_main->session().dbConnection.setDatabaseName(foreign);
        m_main->session().dbConnection.open();
        typeQuery(u"select 1 from RDB$DATABASE"_s);

        ui::MessageScript script;
        bool shown = false;
        // The callback flag proves the dialog was never shown.
        QVERIFY_THROWS_EXCEPTION(base::SilentAbort, show(mode, [&shown] { shown = true; }));
        QVERIFY(!shown);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown()[0].kind, ui::MessageKind::Information);
        QCOMPARE(script.shown()[0].caption, u"Tabela não encontrada"_s);
        QCOMPARE(script.shown()[0].text, TableMissing);
        QCOMPARE(m_main->QueryName, u"Minha consulta"_s);
        QCOMPARE(m_main->mmSQL->text(), u"select 1 from RDB$DATABASE"_s);
    }

    void modes_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("shownActions");

        // Open shows only its three buttons; Save adds a separator, shown as "|", followed by Novo
        // and Apagar.
        QTest::newRow("open") << Mode::Open << u"Abrir"_s
                              << QStringList {u"Abrir"_s, u"Abrir do ficheiro..."_s, u"Cancelar"_s};
        QTest::newRow("save") << Mode::Save << u"Guardar"_s
                              << QStringList {u"Guardar"_s,  u"Guardar para ficheiro..."_s,
                                              u"Cancelar"_s, u"|"_s,
                                              u"Novo"_s,     u"Apagar"_s};
    }

    void modes()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, caption);
        QFETCH(QStringList, shownActions);

        const int result = show(mode, [&] {
            QCOMPARE(m_dialog->windowTitle(), caption);
            // What the bar shows: the buttons' texts, "..." included, and "|" for a separator.
            QStringList captions;
            // Actions whose widgets are hidden are skipped, so buttons that one mode hides do not
            // count.
            for (QAction *action : m_dialog->barPrincipal->actions()) {
                QWidget *shown = m_dialog->barPrincipal->widgetForAction(action);
                if (!shown->isVisible())
                    continue;
                // Every visible action that is not a separator is expected to be shown as a
                // QToolButton, whose text is taken.
                captions.append(action->isSeparator() ? u"|"_s : qobject_cast<QToolButton *>(shown)->text());
            }
            QCOMPARE(captions, shownActions);
            // The unnamed record lists first with an empty description.
            QCOMPARE(listed(), (QStringList {QString(), u"Alfa"_s, u"Beta"_s, u"Gama"_s}));
            // Only the description shows, without a header.
            grid::GridView *list = m_dialog->gridSQLs;
            QVERIFY(list->horizontalHeader()->isHidden());
            for (int column = 0; column < list->model()->columnCount(); ++column)
                QCOMPARE(list->isColumnHidden(column), column != 1);
            // The description column is as wide as the viewport, so it fills the list.
            QCOMPARE(list->horizontalHeader()->sectionSize(1), list->viewport()->width());
            QCOMPARE(list->palette().color(QPalette::Base), QColor(240, 240, 240));
            QCOMPARE(list->palette().color(QPalette::AlternateBase), QColor(Qt::white));
            QVERIFY(list->hasFocus());
            // The dialog reads its list inside a transaction that stays open while it is shown.
            QVERIFY(m_dialog->transOpenSaveDlg.isActive());
            m_dialog->acCancelar->trigger();
        });
        // Cancel in either mode gives ModalCancel, and the transaction and query are closed once
        // the modal call returns.
        QCOMPARE(result, TfrmOpenSaveDlg::ModalCancel);
        // The list's transaction ends with the dialog.
        QVERIFY(!m_dialog->transOpenSaveDlg.isActive());
        QVERIFY(!m_dialog->qSQL01.isActive());
    }

    void startsOnTheQuery_data()
    {
        QTest::addColumn<int>("query"); // 0 none, 1 Beta, 2 a deleted one
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved query") << 1 << u"Beta"_s;
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("deleted query") << 2 << QString();
    }

    // The main window's QueryId decides the starting row. An empty expectation holds both when
    // there is no current row and when the first row, the unnamed record, is current.
    void startsOnTheQuery()
    {
        QFETCH(int, query);
        QFETCH(QString, expected);
        // 1 selects Beta's ID, 2 an ID a thousand past Beta's, which no seeded record has, and 0
        // none.
        m_main->QueryId = query == 1 ? m_beta : query == 2 ? m_beta + 1000 : 0;
        // Starts as "?" so that a callback that never ran cannot pass.
        QString current = u"?"_s;
        show(Mode::Open, [&] { current = selected(); });
        QCOMPARE(current, expected);
    }

    void abrir_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("layout");

        QTest::newRow("with layout") << u"Beta"_s << u"select FIRMA, CODE\nfrom SUP_0010"_s
                                     << QByteArray("BETA\0layout", 11);
        QTest::newRow("REPORT NULL") << u"Alfa"_s << u"select 1 as UM from RDB$DATABASE"_s << QByteArray();
        QTest::newRow("SQL NULL") << u"Gama"_s << QString() << QByteArray();
        QTest::newRow("DESIGN NULL") << QString() << u"select 2 as DOIS from RDB$DATABASE"_s << QByteArray();
    }

    // Opening a record must copy its ID, description, SQL and layout into the main window, clear
    // the parameter summary, and leave the editor marked not modified. Gama's NULL SQL becomes
    // empty editor text, and the unnamed record gives an empty name in the title brackets.
    void abrir()
    {
        QFETCH(QString, record);
        QFETCH(QString, sql);
        QFETCH(QByteArray, layout);
        typeQuery(u"select 3 from RDB$DATABASE"_s);

        const int result = show(Mode::Open, [&] {
            select(record);
            m_dialog->acAbrir->trigger();
        });
        QCOMPARE(result, TfrmOpenSaveDlg::ModalOk);
        // An empty record name stands for the unnamed record.
        const qint64 id = record == u"Beta"_s ? m_beta
            : record == u"Alfa"_s             ? m_alfa
            : record == u"Gama"_s             ? m_gama
                                              : m_unnamed;
        QCOMPARE(m_main->QueryId, id);
        QCOMPARE(m_main->QueryName, record);
        QCOMPARE(m_main->ParamsText, QString());
        QCOMPARE(m_main->windowTitle(), u"VLQ2 - Explorador de dados ["_s + record + u']');
        QCOMPARE(m_main->mmSQL->text(), sql);
        QVERIFY(!m_main->mmSQL->isModified());
        QCOMPARE(m_main->LayoutStream.data(), layout);
        // The layout stream is rewound to 0 so that its next reader starts at the first byte.
        QCOMPARE(m_main->LayoutStream.pos(), 0);
    }

    void emptyList()
    {
        for (const SavedQuery &query : storedList())
            others().remove(query.id);
        m_otherTransaction->commit();
        typeQuery(u"select 3 from RDB$DATABASE"_s);

        // With no records, Open is disabled and neither Enter nor a double click closes the
        // dialog.
        const int result = show(Mode::Open, [&] {
            QVERIFY(listed().isEmpty());
            QVERIFY(!m_dialog->acAbrir->isEnabled());
            press(Qt::Key_Return);
            press(DoubleClick);
            QVERIFY(m_dialog->isVisible());
            m_dialog->acCancelar->trigger();
        });
        QCOMPARE(result, TfrmOpenSaveDlg::ModalCancel);
        QCOMPARE(m_main->QueryName, u"Minha consulta"_s);
        QCOMPARE(m_main->mmSQL->text(), u"select 3 from RDB$DATABASE"_s);
    }

    // Enter opens or saves as the mode says, Insert makes a record only in the save mode, a
    // double click does what Enter does.
    void keysPerMode_data()
    {
        // In the columns, queryId 1 means the main window must end with Alfa's ID and 0 means it
        // keeps 0; questions and prompts count the message boxes and input prompts expected.
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("queryId");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("prompts");

        QTest::newRow("Enter, open") << Mode::Open << int(Qt::Key_Return) << 1 << qint64(1) << 0 << 0;
        QTest::newRow("Enter, save") << Mode::Save << int(Qt::Key_Return) << 1 << qint64(1) << 1 << 0;
        QTest::newRow("keypad Enter, save") << Mode::Save << int(Qt::Key_Enter) << 1 << qint64(1) << 1 << 0;
        QTest::newRow("double click, open") << Mode::Open << DoubleClick << 1 << qint64(1) << 0 << 0;
        QTest::newRow("double click, save") << Mode::Save << DoubleClick << 1 << qint64(1) << 1 << 0;
        QTest::newRow("Insert, open") << Mode::Open << int(Qt::Key_Insert) << 2 << qint64(0) << 0 << 0;
        QTest::newRow("Insert, save") << Mode::Save << int(Qt::Key_Insert) << 2 << qint64(0) << 0 << 1;
    }

    void keysPerMode()
    {
        QFETCH(Mode, mode);
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(qint64, queryId);
        QFETCH(int, questions);
        QFETCH(int, prompts);
        typeQuery(u"select 3 from RDB$DATABASE"_s);

        // Answers the overwrite question with yes, so Enter and double click in save mode go
        // through to the save.
        ui::MessageScript messages({true});
        ui::InputPromptScript promptScript;
        const int answer = show(mode, [&] {
            select(u"Alfa"_s);
            press(key);
            // Insert leaves the dialog open, so the callback cancels it to end the modal call.
            if (m_dialog->isVisible())
                m_dialog->acCancelar->trigger();
        });
        QCOMPARE(answer, result);
        QCOMPARE(m_main->QueryId, queryId == 0 ? 0 : m_alfa);
        QCOMPARE(messages.shown().size(), questions);
        QCOMPARE(promptScript.shown().size(), prompts);
    }

    // Gama has no SQL, so saving over it asks nothing. An empty record means the table is emptied
    // first and the save goes into the empty list.
    void guardar_data()
    {
        QTest::addColumn<QString>("record"); // "" for an empty list
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");

        QTest::newRow("over a saved query, Sim") << u"Alfa"_s << QList<bool> {true} << true << true;
        QTest::newRow("over a saved query, Não") << u"Alfa"_s << QList<bool> {false} << true << false;
        QTest::newRow("over a record made empty") << u"Gama"_s << QList<bool>() << false << true;
        QTest::newRow("into an empty list") << QString() << QList<bool>() << false << true;
    }

    void guardar()
    {
        QFETCH(QString, record);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        // Every record is removed by the second user before the dialog opens.
        if (record.isEmpty()) {
            for (const SavedQuery &query : storedList())
                others().remove(query.id);
            m_otherTransaction->commit();
        }
        typeQuery(u"select FIRMA\nfrom SUP_0010\nwhere FIRMA = 1"_s);
        // Unix line ends make the editor's text use LF, which the stored SQL is compared against.
        m_main->mmSQL->setEolMode(QsciScintilla::EolUnix);
        // Snapshot for the case where the save is declined: the store must then be unchanged.
        const QList<SavedQuery> before = storedList();

        ui::MessageScript messages(answers);
        bool stayed = false;
        const int result = show(Mode::Save, [&] {
            if (!record.isEmpty())
                select(record);
            m_dialog->acGuardar->trigger();
            // Read right after Guardar: a completed save closes the dialog, while a declined
            // question leaves it open.
            stayed = m_dialog->isVisible();
            if (stayed)
                m_dialog->acCancelar->trigger();
        });

        QCOMPARE(messages.shown().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(messages.shown()[0].kind, ui::MessageKind::Question);
            QCOMPARE(messages.shown()[0].caption, u"Confirma guardar sobre o registo existente"_s);
            QCOMPARE(messages.shown()[0].text,
                     u"Tem a certeza de que deseja guardar a consulta sobre o registo existente '"_s + record
                         + u"'?"_s);
        }
        QCOMPARE(stayed, !saved);
        QCOMPARE(result, saved ? TfrmOpenSaveDlg::ModalOk : TfrmOpenSaveDlg::ModalCancel);
        if (!saved) {
            QCOMPARE(storedList(), before);
            QCOMPARE(m_main->QueryId, 0);
            return;
        }
        // Found through the main window's QueryId, which the save sets to the record it wrote.
        const std::optional<SavedQuery> written = stored(m_main->QueryId);
        QVERIFY(written);
        QCOMPARE(written->description, record);
        QCOMPARE(written->sql, std::optional(u"select FIRMA\nfrom SUP_0010\nwhere FIRMA = 1"_s));
        // The stored layout is the window's current layout, not the old "anterior" bytes held in
        // LayoutStream.
        QCOMPARE(written->layout, std::optional(m_main->currentLayout()));
        // A save into the empty list makes one record; a save over a record overwrites it and
        // keeps the count.
        QCOMPARE(storedList().size(), record.isEmpty() ? 1 : before.size());
        // Only the ID follows the save.
        QCOMPARE(m_main->QueryName, u"Minha consulta"_s);
        QCOMPARE(m_main->windowTitle(), u"VLQ2 - Explorador de dados [Minha consulta]"_s);
        QCOMPARE(m_main->LayoutStream.data(), QByteArray("anterior"));
        QVERIFY(m_main->mmSQL->isModified());
    }

    void novo_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::newRow("description") << std::optional(u"Vendas à medida"_s);
        QTest::newRow("empty description") << std::optional(QString());
        QTest::newRow("Cancel") << std::optional<QString>();
    }

    // Novo asks for a description, makes a new record and selects it; Guardar then writes the
    // query into it without the overwrite question. Cancelling the prompt makes nothing and leaves
    // Beta selected.
    void novo()
    {
        QFETCH(std::optional<QString>, typed);
        typeQuery(u"select 4 from RDB$DATABASE"_s);

        // The prompt answers with typed; an empty optional stands for the prompt being cancelled.
        ui::InputPromptScript prompts({typed});
        ui::MessageScript messages;
        QString current;
        bool stayed = false;
        const int result = show(Mode::Save, [&] {
            select(u"Beta"_s);
            m_dialog->acNovo->trigger();
            stayed = m_dialog->isVisible();
            current = selected();
            // A new record takes the query without a question.
            if (typed)
                m_dialog->acGuardar->trigger();
            else
                m_dialog->acCancelar->trigger();
        });

        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].caption, u"Criar novo registo SQL"_s);
        QCOMPARE(prompts.shown()[0].prompt, u"Indique a descrição para o novo registo:"_s);
        QCOMPARE(prompts.shown()[0].initialValue, QString());
        QVERIFY(stayed);
        QVERIFY(messages.shown().isEmpty());
        const QList<SavedQuery> after = storedList();
        if (!typed) {
            QCOMPARE(result, TfrmOpenSaveDlg::ModalCancel);
            QCOMPARE(current, u"Beta"_s);
            QCOMPARE(after.size(), 4);
            return;
        }
        QCOMPARE(current, *typed);
        QCOMPARE(result, TfrmOpenSaveDlg::ModalOk);
        QCOMPARE(after.size(), 5);
        const std::optional<SavedQuery> made = stored(m_main->QueryId);
        QVERIFY(made);
        QVERIFY(made->id != m_beta);
        QCOMPARE(made->description, *typed);
        QCOMPARE(made->sql, std::optional(u"select 4 from RDB$DATABASE"_s));
        // Two NULL descriptions: the seeded unnamed record and the new one.
        if (typed->isEmpty())
            QCOMPARE(m_other->queryValue(u"select count(*) from SQL01 where DESIGN is null"_s).toInt(), 2);
    }

    void apagar_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Sim") << true;
        QTest::newRow("Não") << false;
    }

    // Apagar asks first: yes deletes Beta and drops it from the list, no keeps both. The main
    // window keeps Beta's ID either way.
    void apagar()
    {
        QFETCH(bool, answer);
        m_main->QueryId = m_beta;
        ui::MessageScript messages({answer});
        QStringList shownAfter;
        bool stayed = false;
        show(Mode::Save, [&] {
            select(u"Beta"_s);
            m_dialog->acApagar->trigger();
            stayed = m_dialog->isVisible();
            shownAfter = listed();
            m_dialog->acCancelar->trigger();
        });
        QVERIFY(stayed);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].caption, u"Confirma apagar a consulta"_s);
        QCOMPARE(messages.shown()[0].text, u"Tem a certeza de que deseja apagar a consulta 'Beta'?"_s);
        QCOMPARE(bool(stored(m_beta)), !answer);
        QCOMPARE(shownAfter.contains(u"Beta"_s), !answer);
        QCOMPARE(storedList().size(), answer ? 3 : 4);
        QCOMPARE(m_main->QueryId, m_beta);

        // The next call opens on the first row when the query is gone.
        QString current = u"?"_s;
        // With Beta gone, the dialog starts on the first row, the unnamed record, whose
        // description is empty.
        show(Mode::Open, [&] { current = selected(); });
        QCOMPARE(current, answer ? QString() : u"Beta"_s);
    }

    // Alfa is deleted and committed by the second user while the dialog still lists it. Saving
    // over it, with the question answered yes, must call the connection's error handler once,
    // throw DatabaseError, keep the dialog open, and leave QueryId at 0.
    void recordDeletedByAnotherUser()
    {
        typeQuery(u"select 5 from RDB$DATABASE"_s);
        QStringList handled;
        m_main->session().dbConnection.onError = [&handled](const db::DatabaseError &error, bool &) {
            handled.append(error.message());
        };
        ui::MessageScript messages({true});
        bool failed = false;
        bool stayed = false;
        show(Mode::Save, [&] {
            select(u"Alfa"_s);
            QVERIFY(others().remove(m_alfa));
            m_otherTransaction->commit();
            try {
                // Called directly rather than through the action, so the DatabaseError it throws
                // reaches this try.
                m_dialog->acGuardarExecute();
            } catch (const db::DatabaseError &) {
                failed = true;
            }
            stayed = m_dialog->isVisible();
            m_dialog->acCancelar->trigger();
        });
        QVERIFY(failed);
        QVERIFY(stayed);
        QCOMPARE(handled.size(), 1);
        QCOMPARE(m_main->QueryId, 0);
        QVERIFY(!stored(m_alfa));
    }

    // Every call reads the table as it is now.
    void readsAfresh()
    {
        show(Mode::Open, [&] { m_dialog->acCancelar->trigger(); });
        others().insert(u"Delta"_s, u"select 6 from RDB$DATABASE"_s);
        m_otherTransaction->commit();
        QStringList shown;
        show(Mode::Open, [&] {
            shown = listed();
            m_dialog->acCancelar->trigger();
        });
        QCOMPARE(shown, (QStringList {QString(), u"Alfa"_s, u"Beta"_s, u"Delta"_s, u"Gama"_s}));
    }

    // The proposed file name is the query name plus .vlq, or the untitled name when the query has
    // no name.
    void saveToFile_data()
    {
        QTest::addColumn<QString>("queryName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("named") << u"Vendas à ordem"_s << u"Vendas à ordem.vlq"_s;
        QTest::newRow("untitled") << QString() << u"Sem título.vlq"_s;
    }

    // The chosen file already exists and is overwritten without any message. The editor's CR LF
    // text is stored with line break CrLf, reads back with LF, and keeps CR LF in the raw bytes;
    // the window's ID and name stay as they were.
    void saveToFile()
    {
        QFETCH(QString, queryName);
        QFETCH(QString, proposed);
        typeQuery(u"select FIRMA\r\nfrom SUP_0010"_s);
        m_main->QueryName = queryName;
        m_main->QueryId = m_beta;
        const QString fileName = m_folder.filePath(u"consulta.vlq"_s);
        // Existing contents, so the test also covers writing over a file.
        QVERIFY(testsupport::writeFile(fileName, "an older file"));

        // The scripted file dialog returns this path as the user's choice.
        ui::FileDialogScript files({fileName});
        ui::MessageScript messages;
        const int result = show(Mode::Save, [&] { m_dialog->acGuardarFicheiro->trigger(); });

        QCOMPARE(result, TfrmOpenSaveDlg::ModalOk);
        QVERIFY(messages.shown().isEmpty());
        QCOMPARE(files.shown().size(), 1);
        QVERIFY(files.shown()[0].save);
        QCOMPARE(files.shown()[0].proposedName, proposed);
        QCOMPARE(files.shown()[0].filter, u"Consulta VLQ (*.vlq)|*.vlq"_s);
        QCOMPARE(files.shown()[0].defaultExtension, u"*.vlq"_s);
        const library::QueryFileContents written = library::readQueryFile(fileName);
        QCOMPARE(written.title, queryName);
        QCOMPARE(written.sql, u"select FIRMA\nfrom SUP_0010"_s);
        QCOMPARE(written.lineBreak, library::LineBreak::CrLf);
        QCOMPARE(written.layout, m_main->currentLayout());
        QVERIFY(testsupport::readFile(fileName).contains("select FIRMA\r\nfrom SUP_0010"));
        QCOMPARE(m_main->QueryId, m_beta);
        QCOMPARE(m_main->QueryName, queryName);
    }

    void saveToFileFails_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("told");
        QTest::newRow("cancelled") << QString() << false;
        QTest::newRow("folder missing") << u"sem pasta/consulta.vlq"_s << true;
    }

    // An empty path stands for a cancelled file dialog and shows nothing; a path in a missing
    // folder shows one error naming the path. In both cases the dialog stays open and no file is
    // created in the folder.
    void saveToFileFails()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, told);
        const QString path = fileName.isEmpty() ? QString() : m_folder.filePath(fileName);
        typeQuery(u"select 1 from RDB$DATABASE"_s);
        // Snapshot of the folder's entries, compared at the end to show nothing was written.
        const QStringList before = QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        ui::FileDialogScript files({path});
        ui::MessageScript messages;
        bool stayed = false;
        show(Mode::Save, [&] {
            m_dialog->acGuardarFicheiro->trigger();
            stayed = m_dialog->isVisible();
            m_dialog->acCancelar->trigger();
        });
        QVERIFY(stayed);
        QCOMPARE(messages.shown().size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(messages.shown()[0].kind, ui::MessageKind::Error);
            QCOMPARE(messages.shown()[0].caption, ui::Application::title());
            QVERIFY(messages.shown()[0].text.contains(QDir::toNativeSeparators(path)));
        }
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }

    void openFromFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes"); // written to the file when not empty
        QTest::addColumn<QString>("errorCaption"); // of the box shown; empty for none
        QTest::addColumn<QString>("errorText");

        const library::QueryFileContents query {
            .title = u"Do ficheiro"_s,
            .sql = u"select 1 as UM\nfrom RDB$DATABASE"_s,
            .lineBreak = library::LineBreak::Cr,
            .layout = QByteArray("LAYOUT"),
        };
        // A file written by writeQueryFile with CR line breaks; its bytes are the base for the
        // other rows.
        const QString probe = m_folder.filePath(u"probe.vlq"_s);
        library::writeQueryFile(probe, query);
        const QByteArray written = testsupport::readFile(probe);
        QByteArray newer = written;
        // The newer and damaged rows each change one byte of the written file; each row's expected
        // error says how the dialog must treat that change.
        newer[120] = 2;
        QByteArray damaged = written;
        damaged[111] = char(0x40); // an SQL section of exabytes

        QTest::newRow("written file") << u"ficheiro.vlq"_s << written << QString() << QString();
        QTest::newRow("newer version")
            << u"nova.vlq"_s << newer << u"Versão do ficheiro incompatível"_s
            << u"A versão do ficheiro que está a tentar ler é mais recente que a aplicação. Para mais "
               u"informações contacte o apoio técnico."_s;
        QTest::newRow("damaged") << u"danificado.vlq"_s << damaged << ui::Application::title()
                                 << QDir::toNativeSeparators(m_folder.filePath(u"danificado.vlq"_s));
        // Rows with no bytes write no file: the missing file names a path that does not exist, and
        // the cancelled row passes an empty path. Neither expects a message.
        QTest::newRow("missing file") << u"nenhum.vlq"_s << QByteArray() << QString() << QString();
        QTest::newRow("cancelled") << QString() << QByteArray() << QString() << QString();
    }

    void openFromFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, errorCaption);
        QFETCH(QString, errorText);
        const QString path = fileName.isEmpty() ? QString() : m_folder.filePath(fileName);
        if (!bytes.isEmpty())
            QVERIFY(testsupport::writeFile(path, bytes));
        // Opening succeeds only when a file was written and no error box is expected.
        const bool opens = !bytes.isEmpty() && errorCaption.isEmpty();
        typeQuery(u"select 3 from RDB$DATABASE"_s);
        // A saved query's ID, so the test can show that opening from a file resets it to 0 while a
        // failed open keeps it.
        m_main->QueryId = m_alfa;

        ui::FileDialogScript files({path});
        ui::MessageScript messages;
        const int result = show(Mode::Open, [&] {
            m_dialog->acAbrirFicheiro->trigger();
            // A successful open closes the dialog; otherwise the callback cancels it.
            if (m_dialog->isVisible())
                m_dialog->acCancelar->trigger();
        });

        QCOMPARE(files.shown().size(), 1);
        QVERIFY(!files.shown()[0].save);
        QCOMPARE(files.shown()[0].proposedName, QString());
        QCOMPARE(files.shown()[0].filter, u"Consulta VLQ (*.vlq)|*.vlq"_s);
        QCOMPARE(result, opens ? TfrmOpenSaveDlg::ModalOk : TfrmOpenSaveDlg::ModalCancel);
        QCOMPARE(messages.shown().size(), errorCaption.isEmpty() ? 0 : 1);
        if (!errorCaption.isEmpty()) {
            QCOMPARE(messages.shown()[0].kind, ui::MessageKind::Error);
            QCOMPARE(messages.shown()[0].caption, errorCaption);
            // The text is only required to contain the expected part, and is printed if the check
            // fails.
            QVERIFY2(messages.shown()[0].text.contains(errorText), qPrintable(messages.shown()[0].text));
        }
        // The parameter summary stays: the file's query may ask for the same values.
        QCOMPARE(m_main->ParamsText, u"(Cliente: 12)"_s);
        if (!opens) {
            QCOMPARE(m_main->QueryId, m_alfa);
            QCOMPARE(m_main->QueryName, u"Minha consulta"_s);
            QCOMPARE(m_main->mmSQL->text(), u"select 3 from RDB$DATABASE"_s);
            QCOMPARE(m_main->LayoutStream.data(), QByteArray("anterior"));
            return;
        }
        QCOMPARE(m_main->QueryId, 0);
        QCOMPARE(m_main->QueryName, u"Do ficheiro"_s);
        QCOMPARE(m_main->windowTitle(), u"VLQ2 - Explorador de dados [Do ficheiro]"_s);
        // The editor keeps the file's CR line breaks as they are, and the window records Cr as the
        // query's line break.
        QCOMPARE(m_main->mmSQL->text(), u"select 1 as UM\rfrom RDB$DATABASE"_s);
        QCOMPARE(m_main->queryLineBreak(), library::LineBreak::Cr);
        QVERIFY(!m_main->mmSQL->isModified());
        QCOMPARE(m_main->LayoutStream.data(), QByteArray("LAYOUT"));
        QCOMPARE(m_main->LayoutStream.pos(), 0);
    }
};

// Runs under a full application, since the tests show widgets.
QTEST_MAIN(tst_TfrmOpenSaveDlg)
#include "tst_TfrmOpenSaveDlg.moc"
