/*
 * Tests cancelling a long query and losing the server while one runs, in the main window, against
 * a demo database with DemoLines lines that initTestCase creates once. Each test builds a
 * TfrmMain, logs in, and runs SQL through execute, which reports whether the run ended with
 * base::SilentAbort. A CancelPresser is given whether to use Esc and, optionally, a condition on
 * the progress dialog; the tests then check its pressed flag. ui::MessageScript records every
 * message box shown. After each interrupted run, a plain query is run and verifyWhole checks that
 * the window shows a whole result again.
 */
#include "grid/Grid.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/Error.h"
#include "support/CancelPresser.h"
#include "support/DemoDatabase.h"
#include "support/FirebirdServer.h"
#include "ui/MessageBox.h"
#include "ui/ProgressDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;

using testsupport::CancelPresser;
using testsupport::shownProgress;

namespace {

// The error memo must hold exactly this text after a cancelled execution, while its results tab
// stays hidden.
const QString Cancelled = u"A execução da consulta foi cancelada."_s;
// Rows in DOC_LINHAS. Large thus yields 3000 × 3000 = 9,000,000 rows, and Counted counts 3000 ×
// 1000 = 3,000,000 pairs, the figure cancelsInARow expects.
constexpr int DemoLines = 3000;
// Runs for hours on the demo database: every test that runs it stops it.
const QString Endless
    = u"select count(*) from DOC_LINHAS a cross join DOC_LINHAS b cross join DOC_LINHAS c"_s;
// DemoLines squared rows.
const QString Large = u"select a.ID, b.ID as ID2 from DOC_LINHAS a cross join DOC_LINHAS b"_s;
// A second or so of counting: a third of DemoLines squared.
const QString Counted = u"select count(*) from DOC_LINHAS a cross join DOC_LINHAS b where a.ID <= 1000"_s;

} // namespace

class tst_LongQuery : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the shared demo database; initTestCase treats an empty path as a failed creation.
    QString m_database;

    // Every test except lostConnectionDuringWork logs into this shared database; that test uses
    // its own server.
    void logIn(TfrmMain &main) { workspacetest::logIn(main, m_database); }

    // Runs the editor's text as F9 does; true when it ended with the silent abort.
    static bool execute(TfrmMain &main, const QString &sql)
    {
        // The query comes from the editor's text, so this text is what acExecutarExecute runs.
        main.mmSQL->setText(sql);
        try {
            // Only SilentAbort is caught; any other exception escapes and fails the test.
            main.acExecutarExecute();
        } catch (const base::SilentAbort &) {
            return true;
        }
        // False also covers a fetch that was cancelled part way: cancelDuringFetch expects false
        // and keeps the rows already fetched.
        return false;
    }

    static QString resultsTabText(TfrmMain &main)
    {
        // The tab's caption carries the "(incompleto)" suffix, so tests compare it directly.
        return main.pgsMain->tabText(main.pgsMain->indexOf(main.tabResults));
    }

    static bool resultsShown(TfrmMain &main)
    {
        // This checks whether the tab is visible at all, not whether it is the current tab.
        return main.pgsMain->isTabVisible(main.pgsMain->indexOf(main.tabResults));
    }

    // A whole result says nothing of being incomplete anywhere.
    static void verifyWhole(TfrmMain &main, int rows)
    {
        QVERIFY(resultsShown(main));
        QVERIFY(!main.messagesVisible());
        QCOMPARE(resultsTabText(main), u"Resultados"_s);
        QCOMPARE(main.acContarRegistos->text(), u"Contar Registos"_s);
        QVERIFY(!main.resultLevelCaption().contains(u"incompleto"_s));
        // Counting replaces the action's caption with the count, e.g. "3000 registo(s)" after
        // selecting every DemoLines row.
        main.acContarRegistos->trigger();
        QCOMPARE(main.acContarRegistos->text(), QString::number(rows) + u" registo(s)"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // Windows built in these tests read and write their state in the temporary folder.
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = DemoLines});
        QVERIFY(!m_database.isEmpty());
    }

    void cancelDuringExecution_data()
    {
        // Two rows: false presses the Cancel button and true presses Esc.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("Esc") << true;
    }

    void cancelDuringExecution()
    {
        QFETCH(bool, escape);
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        // The name shows up later in resultLevelCaption as "Vendas " once a whole result is shown.
        main.QueryName = u"Vendas"_s;

        // No condition is passed here, unlike the fetch and in-a-row tests.
        CancelPresser presser(escape);
        // Endless never finishes on its own, so only the press can end it, and it ends with the
        // silent abort.
        QVERIFY(execute(main, Endless));
        QVERIFY(presser.pressed);
        QVERIFY(!shownProgress());
        // A cancellation opens no message box; it writes Cancelled into the messages pane instead.
        QVERIFY(script.shown().isEmpty());
        QVERIFY(main.messagesVisible());
        QCOMPARE(main.mmError->toPlainText(), Cancelled);
        QVERIFY(!resultsShown(main));
        // The session's query must not stay active after the cancel, or the next execution would
        // meet it.
        QVERIFY(!main.session().dbQuery.isActive());

        // The same window is reused to show that a cancel leaves it able to run again.
        QVERIFY(!execute(main, u"select ID from DOC_LINHAS"_s));
        verifyWhole(main, DemoLines);
        QCOMPARE(main.resultLevelCaption(), u"Vendas "_s);
    }

    void cancelDuringFetch()
    {
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.QueryName = u"Pares"_s;

        // The condition holds once the dialog reports any fetched row, so the press lands while
        // rows are being fetched rather than while the statement executes.
        CancelPresser presser(
            false, [](ui::ProgressDialog *dialog) { return dialog->lRegistos->text() != u"Registos: 0"_s; });
        QVERIFY(!execute(main, Large));
        QVERIFY(presser.pressed);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(!main.messagesVisible());
        QVERIFY(resultsShown(main));
        QVERIFY(main.session().dbQuery.isIncomplete());
        const int rows = main.resultRecordCount();
        QVERIFY(rows > 0);
        // Some rows but fewer than the 9,000,000 the query would give, which shows the fetch
        // really stopped early.
        QVERIFY(rows < DemoLines * DemoLines);
        QCOMPARE(resultsTabText(main), u"Resultados (incompleto)"_s);
        // Two spaces sit between the name and the suffix: the name's own trailing space plus the
        // suffix's.
        QCOMPARE(main.resultLevelCaption(), u"Pares  (incompleto)"_s);
        QCOMPARE(main.acContarRegistos->text(), u"Contar Registos (incompleto)"_s);
        main.acContarRegistos->trigger();
        // For example, 1234 fetched rows read "1234 registo(s) (incompleto)".
        QCOMPARE(main.acContarRegistos->text(), QString::number(rows) + u" registo(s) (incompleto)"_s);

        // The next execution is whole again, and says so.
        QVERIFY(!execute(main, u"select ID from DOC_LINHAS"_s));
        verifyWhole(main, DemoLines);
        // The query name survives the new execution, with the incomplete suffix dropped.
        QCOMPARE(main.resultLevelCaption(), u"Pares "_s);
    }

    // "Cancelar" pressed ever later while a count runs: sooner or later the press meets the
    // query's end. Each run is either cancelled and says so, or whole and right; the window
    // works normally after all of them.
    void cancelsInARow()
    {
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        // Expected count of Counted: 3,000,000.
        const int pairs = DemoLines * 1000;
        int cancelled = 0;
        // Run n presses n × 100 ms after the condition is first polled, so the delays go from 0 to
        // 1900 ms, past the second or so that Counted takes.
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer shown;
            CancelPresser presser(false, [&](ui::ProgressDialog *) {
                // The clock starts on the first poll, that is once a progress dialog exists, not
                // when execution starts.
                if (!shown.isValid())
                    shown.start();
                return shown.elapsed() >= run * 100;
            });
            // Either outcome is accepted, because timing alone decides whether the press or the
            // query's end comes first.
            const bool aborted = execute(main, Counted);
            if (aborted) {
                ++cancelled;
                QCOMPARE(main.mmError->toPlainText(), Cancelled);
                QVERIFY(!resultsShown(main));
            } else {
                QVERIFY(!main.messagesVisible());
                // A whole run must hold the exact count, not a partial one.
                QCOMPARE(main.session().dbQuery.value(0).toLongLong(), qint64(pairs));
                QCOMPARE(resultsTabText(main), u"Resultados"_s);
            }
        }
        // The number cancelled is only reported, not asserted, since it depends on timing.
        qInfo("%d of 20 runs cancelled, the others whole", cancelled);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(!execute(main, u"select ID from DOC_LINHAS"_s));
        verifyWhole(main, DemoLines);
    }

    // The server goes away while the worker waits on it: the interface thread asks the
    // lost-connection question, as it always did, and the execution ends silently.
    void lostConnectionDuringWork()
    {
        // The server is started once and stopped, the database is created with the server's user
        // as owner, and the server is then started again for the login.
        testsupport::FirebirdServer server;
        QVERIFY(server.start());
        server.stop();
        const QString folder = m_folder.filePath(u"server"_s);
        const QString database
            = testsupport::createDemoDatabase(folder, {.lines = 300, .owner = server.user()});
        QVERIFY(!database.isEmpty());
        QVERIFY(server.start());

        // One scripted answer, true, goes to the reconnect question; the server stays stopped, so
        // the reconnection fails and an error box follows.
        ui::MessageScript script({true});
        TfrmMain main;
        workspacetest::logInThroughServer(main, database, server);

        // Polls every 10 ms and stops the server the first time a progress dialog shows; the
        // stopped flag keeps it from stopping it twice.
        QTimer poll;
        bool stopped = false;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (shownProgress() && !stopped) {
                stopped = true;
                server.stop();
            }
        });
        poll.start(10);
        // The execution ends with the silent abort, not with a result or a cancelled message.
        QVERIFY(execute(main, Endless));
        QVERIFY(stopped);
        // Exactly two boxes appear, in order: the question, then the error.
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.shown().at(0).kind, ui::MessageKind::Question);
        QCOMPARE(script.shown().at(0).caption, u"Erro de ligação"_s);
        QCOMPARE(script.shown().at(0).text,
                 u"A ligação ao servidor foi quebrada! \r\rDeseja voltar a estabelecer a ligação? "
                 u"Clique em Não para terminar o programa."_s);
        QCOMPARE(script.shown().at(1).kind, ui::MessageKind::Error);
        QCOMPARE(script.shown().at(1).text, u"Erro ao tentar restabelecer a ligação ao servidor."_s);
        // The loss is reported only through the boxes: the messages pane and error memo stay empty
        // and no results appear.
        QVERIFY(!main.messagesVisible());
        QVERIFY(main.mmError->toPlainText().isEmpty());
        QVERIFY(!resultsShown(main));
    }
};

// QTEST_MAIN provides main(); the moc include is needed because the Q_OBJECT class lives in this
// .cpp.
QTEST_MAIN(tst_LongQuery)
#include "tst_LongQuery.moc"
