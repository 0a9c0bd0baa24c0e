/*
 * Tests the main window's query history. Each test logs in, opens a history for user "ANA" in a
 * file named after the test function and data tag, and runs its statements through execute. Runs,
 * including failing ones, are read back from the file with their rows, parameters, error and time.
 * F8 opens the history window with the newest entry first and a search field that filters it.
 * Choosing an entry puts its statement in the editor, after a question when the editor was
 * changed. A damaged file becomes a line in the messages panel, and the history starts over.
 */
#include "history/HistoryModel.h"
#include "history/QueryHistory.h"
#include "history/unHistory.h"
#include "params/unParams.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/Error.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "support/Idle.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_MainHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;
    QString m_file;

    // Returns true when the run ends in base::SilentAbort, as a statement with an unknown column
    // does in eachRunIsKept, and false when acExecutarExecute returns normally.
    static bool execute(TfrmMain &main, const QString &sql)
    {
        main.mmSQL->setText(sql);
        try {
            main.acExecutarExecute();
        } catch (const base::SilentAbort &) {
            return true;
        }
        return false;
    }

    // Logged in with a history of its own, the statements run one after the other.
    void start(TfrmMain &main, const QStringList &statements = {})
    {
        workspacetest::logIn(main, m_database);
        // The history is opened after the login, so every statement run afterwards is kept in
        // m_file.
        main.openHistory(u"ANA"_s, m_file);
        for (const QString &sql : statements)
            execute(main, sql);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!m_database.isEmpty());
    }

    void init()
    {
        // One file per function and data tag, removed first, so no run of one test or data row
        // shows up in another.
        m_file = m_folder.filePath(u"historico-"_s + QString::fromLatin1(QTest::currentTestFunction()) + u'-'
                                   + QString::fromLatin1(QTest::currentDataTag()) + u".sqlite"_s);
        QFile::remove(m_file);
    }

    void eachRunIsKept()
    {
        TfrmMain main;
        start(main);
        main.session().dbFirmas.setRecNo(2);
        // The built statement has the :FIRMA_ACTIVA parameter. This params window over the session
        // is made the global frmParams for the runs, and the guard sets that pointer back to null
        // before the local window is destroyed.
        TfrmParams params(main.session(), main.ParamsText);
        frmParams = &params;
        const auto forget = qScopeGuard([] { frmParams = nullptr; });
        const QString built = u"select code from sup_0010 where firma = :FIRMA_ACTIVA"_s;
        QVERIFY(!execute(main, u"select firma, code\r\nfrom sup_0010"_s));
        QVERIFY(execute(main, u"select nada from sup_0010"_s));
        QVERIFY(!execute(main, built));
        // The parameters as the run shows them are what the history must store with that run.
        const QString shownParams = main.ParamsText;

        // Read back from the file as the next start of the program reads it.
        const history::QueryHistory read(m_file, u"ANA"_s);
        // Entries come newest first: entry 0 is the built statement, and entry 2 the first run.
        const QList<history::HistoryEntry> entries = read.entries();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).sql, built);
        QCOMPARE(entries.at(0).rows, main.session().dbQuery.recordCount());
        QCOMPARE(entries.at(0).params, shownParams);
        QCOMPARE(entries.at(1).sql, u"select nada from sup_0010"_s);
        // A failed run keeps -1 rows and its error on a single line that names the column.
        QCOMPARE(entries.at(1).rows, -1);
        QVERIFY2(entries.at(1).error.contains(u"NADA"_s), qPrintable(entries.at(1).error));
        QVERIFY(!entries.at(1).error.contains(u'\n'));
        // The statement is kept exactly as run, CR and LF included.
        QCOMPARE(entries.at(2).sql, u"select firma, code\r\nfrom sup_0010"_s);
        QCOMPARE(entries.at(2).rows, 3);
        QCOMPARE(entries.at(2).params, QString());
        // The time of the run is within ten minutes of now, and its duration is not negative.
        QVERIFY(entries.at(2).ranAt.secsTo(QDateTime::currentDateTime()) < 600);
        QVERIFY(entries.at(2).durationMs >= 0);
        // The messages panel is either hidden or shows the error.
        QVERIFY(!main.messagesVisible() || main.mmError->toPlainText().contains(u"NADA"_s));
    }

    void f8ShowsTheNewestFirstAndSearches()
    {
        TfrmMain main;
        start(main,
              {u"select firma from sup_0010"_s, u"select code from sup_0010"_s,
               u"select descricao from sup_0010 where descricao like 'A%'"_s});
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.mmSQL->setFocus();
        testsupport::waitForIdle();
        // F8, sent with the editor focused, opens frmHistory and puts the focus on its search
        // field.
        QTest::keyClick(main.mmSQL, Qt::Key_F8);
        TfrmHistory *window = main.frmHistory;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), u"Histórico"_s);
        QCOMPARE(window->model()->rowCount(), 3);
        QCOMPARE(window->model()->entryAt(0).sql,
                 u"select descricao from sup_0010 where descricao like 'A%'"_s);
        QCOMPARE(QApplication::focusWidget(), window->edPesquisa);

        // "CODE" matches the lower-case "code", so only that one of the three statements stays,
        // and it becomes the current row.
        QTest::keyClicks(window->edPesquisa, u"CODE"_s);
        QCOMPARE(window->model()->rowCount(), 1);
        QCOMPARE(window->model()->entryAt(0).sql, u"select code from sup_0010"_s);
        QCOMPARE(window->gridHistorico->currentIndex().row(), 0);
        window->edPesquisa->clear();
        QCOMPARE(window->model()->rowCount(), 3);
        window->resize(720, 200);
        // Saves a picture of the window in the test folder, and also in the folder named by
        // VLQ2_SCREENSHOTS when that variable is set.
        QVERIFY(window->grab().save(m_folder.filePath(u"historico.png"_s)));
        if (!qEnvironmentVariableIsEmpty("VLQ2_SCREENSHOTS"))
            window->grab().save(qEnvironmentVariable("VLQ2_SCREENSHOTS") + u"/historico.png"_s);
    }

    // An unchanged editor is replaced without a question, by Enter or by double-click; a changed
    // one asks once, and only "Sim" replaces it.
    void choosingPutsTheStatementInTheEditor_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("byDoubleClick");
        QTest::addColumn<bool>("replaced");

        QTest::newRow("unchanged editor, Enter") << false << QList<bool> {} << false << true;
        QTest::newRow("unchanged editor, double-click") << false << QList<bool> {} << true << true;
        QTest::newRow("changed editor, Sim") << true << QList<bool> {true} << false << true;
        QTest::newRow("changed editor, Não") << true << QList<bool> {false} << false << false;
    }

    void choosingPutsTheStatementInTheEditor()
    {
        QFETCH(bool, typed);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, byDoubleClick);
        QFETCH(bool, replaced);

        ui::MessageScript script(answers);
        TfrmMain main;
        start(main, {u"select firma from sup_0010"_s, u"select code\r\nfrom sup_0010"_s});
        // Clears the editor after the runs, so that the unchanged cases have nothing to lose.
        main.acLimparExecute();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        if (typed)
            QTest::keyClicks(main.mmSQL, u"select 'meu' from rdb$database"_s);
        const QString before = main.mmSQL->text();
        main.acHistorico->trigger();
        TfrmHistory *window = main.frmHistory;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Keys sent to the search field move the grid's current row: Down goes to row 1, and Up
        // comes back to row 0, the newest entry.
        QTest::keyClick(window->edPesquisa, Qt::Key_Down);
        QCOMPARE(window->gridHistorico->currentIndex().row(), 1);
        QTest::keyClick(window->edPesquisa, Qt::Key_Up);
        if (byDoubleClick) {
            // A click on the cell of column 4 comes before the double-click on the same point.
            const QRect cell = window->gridHistorico->visualRect(window->model()->index(0, 4));
            QTest::mouseClick(window->gridHistorico->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(window->gridHistorico->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            QTest::keyClick(window->gridHistorico, Qt::Key_Return);
        }

        // Exactly one question is shown, and only when the editor was typed into.
        QCOMPARE(script.shown().size(), answers.size());
        if (typed) {
            QCOMPARE(script.shown().first().caption, u"Confirma perder as alterações"_s);
            QCOMPARE(script.shown().first().kind, ui::MessageKind::Question);
        }
        QCOMPARE(main.mmSQL->text(), replaced ? u"select code\r\nfrom sup_0010"_s : before);
        // When the statement is kept, the history window stays open.
        QCOMPARE(window->isVisible(), !replaced);
        if (replaced) {
            // A statement that was never saved: closing would ask.
            QVERIFY(main.mmSQL->isModified());
            // QueryId 0 marks a statement that was never saved; the SQL tab is brought to the
            // front.
            QCOMPARE(main.QueryId, 0);
            QCOMPARE(main.pgsMain->currentWidget(), main.tabSQL);
        }
    }

    void unusableHistoryIsALineInMensagens_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("line");

        // 300 repetitions of a text that is not a database, so the history file cannot be opened
        // as one.
        QTest::newRow("damaged") << QByteArray("não é uma base de dados").repeated(300)
                                 << u"O histórico de comandos estava danificado: foi posto de parte como «"_s;
    }

    void unusableHistoryIsALineInMensagens()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, line);

        QVERIFY(testsupport::writeFile(m_file, contents));
        TfrmMain main;
        start(main);
        // The damaged file is reported in the messages panel, not in a message box.
        QVERIFY(main.messagesVisible());
        QVERIFY2(main.mmError->toPlainText().startsWith(line), qPrintable(main.mmError->toPlainText()));
        // The explorer goes on, and keeps what it runs from now on.
        QVERIFY(!execute(main, u"select firma from sup_0010"_s));
        // The history started over keeps only the run made after it.
        QCOMPARE(main.queryHistory()->entries().size(), 1);
    }
};

QTEST_MAIN(tst_MainHistory)
#include "tst_MainHistory.moc"
