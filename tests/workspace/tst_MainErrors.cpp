#include "grid/GridView.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "output/SaveDialogAnswer.h"
#include "support/DemoDatabase.h"
#include "support/FirebirdServer.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace Qt::StringLiterals;

// Failures met through the main window's own triggers, as a user meets them: each ends in what
// the user is told, the window goes on working, and nothing reaches the event loop.

namespace {

// The next block of rows of this size that a thread other than the interface's asks for is
// refused, as a machine out of memory refuses it: the result's store grows its columns in
// sizes of powers of two, and nothing else of this size is asked for while a query fetches.
std::atomic<std::size_t> refusedBlockSize {0};
std::thread::id interfaceThread;

// What reaches the application's last resort, and anything else logged as critical.
QStringList &lastResortLog()
{
    static QStringList lines;
    return lines;
}

void keepLastResortLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || qstrcmp(context.category, "vlq2.ui") == 0)
        lastResortLog().append(message);
}

enum class Failure { ServerError, OutOfMemory, ExportFailure, LostConnection };

const QString Title = u"VLQ2 - Explorador de dados"_s;

} // namespace

void *operator new(std::size_t size)
{
    std::size_t refused = refusedBlockSize.load();
    if (refused != 0 && size == refused && std::this_thread::get_id() != interfaceThread
        && refusedBlockSize.compare_exchange_strong(refused, 0))
        throw std::bad_alloc();
    if (void *block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

class tst_MainErrors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    // F9 reaches the window's shortcut only while the window is the active one, which a box
    // or dialog that closed does not give back by itself offscreen.
    static void pressF9(TfrmMain &main, const QString &sql)
    {
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.mmSQL->setText(sql);
        main.mmSQL->setFocus();
        QTest::keyClick(main.mmSQL, Qt::Key_F9);
    }

    static bool resultsShown(TfrmMain &main)
    {
        return main.pgsMain->isTabVisible(main.pgsMain->indexOf(main.tabResults));
    }

private Q_SLOTS:
    void initTestCase()
    {
        interfaceThread = std::this_thread::get_id();
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 3000});
        QVERIFY(!m_database.isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QList<ui::ShownMessage>>("expected");
        QTest::addColumn<bool>("inMessages"); // the server's words in the messages panel

        QTest::newRow("server error from F9") << Failure::ServerError << QList<ui::ShownMessage>() << true;
        QTest::newRow("out of memory while fetching")
            << Failure::OutOfMemory
            << QList<ui::ShownMessage> {{ui::MessageKind::Error, Title,
                                         u"^O resultado não cabe na memória disponível \\(foram lidos \\d+ "
                                         u"registos\\)\\. Restrinja a consulta\\.$"_s}}
            << false;
        QTest::newRow("export that cannot be written")
            << Failure::ExportFailure
            << QList<ui::ShownMessage> {{ui::MessageKind::Error, Title,
                                         u"Can't create the export output file"_s}}
            << false;
        QTest::newRow("lost connection, not restored")
            << Failure::LostConnection
            << QList<ui::ShownMessage> {{ui::MessageKind::Question, u"Erro de ligação"_s,
                                         u"A ligação ao servidor foi quebrada! \r\rDeseja voltar a "
                                         u"estabelecer a "
                                         u"ligação? Clique em Não para terminar o programa."_s},
                                        {ui::MessageKind::Error, u"Erro de ligação"_s,
                                         u"Erro ao tentar restabelecer a ligação ao servidor."_s}}
            << false;
    }

    void failures()
    {
        QFETCH(Failure, failure);
        QFETCH(QList<ui::ShownMessage>, expected);
        QFETCH(bool, inMessages);

        lastResortLog().clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLastResortLog);
        const auto restoreHandler = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // The lost connection's question is answered "Sim": wait for the server to come back.
        ui::MessageScript script({true});
        testsupport::FirebirdServer server;
        TfrmMain main;
        if (failure == Failure::LostConnection) {
            QVERIFY(server.start());
            server.stop();
            const QString database = testsupport::createDemoDatabase(m_folder.filePath(u"server"_s),
                                                                     {.lines = 30, .owner = server.user()});
            QVERIFY(!database.isEmpty());
            QVERIFY(server.start());
            workspacetest::logInThroughServer(main, database, server);
        } else {
            workspacetest::logIn(main, m_database);
        }
        main.show();

        switch (failure) {
        case Failure::ServerError:
            pressF9(main, u"select * from TABELA_QUE_NAO_EXISTE"_s);
            break;
        case Failure::OutOfMemory:
            refusedBlockSize = std::size_t(8) << 10;
            pressF9(main, u"select * from DOC_LINHAS"_s);
            QCOMPARE(refusedBlockSize.load(), std::size_t(0));
            break;
        case Failure::ExportFailure: {
            pressF9(main, u"select * from DOC_LINHAS"_s);
            QVERIFY(resultsShown(main));
            // Nobody, not even the superuser, creates files there.
            SaveDialogAnswer answer {u"/proc/vlq2-vendas.csv"_s};
            main.acExportarCSV->trigger();
            QVERIFY(answer.shown);
            break;
        }
        case Failure::LostConnection:
            server.stop();
            pressF9(main, u"select * from DOC_LINHAS"_s);
            break;
        }

        QCOMPARE(script.shown().size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(script.shown()[i].kind, expected[i].kind);
            QCOMPARE(script.shown()[i].caption, expected[i].caption);
            // A text that starts with "^" is a pattern: the rows read before memory ran out vary.
            if (expected[i].text.startsWith(u'^'))
                QVERIFY2(QRegularExpression(expected[i].text).match(script.shown()[i].text).hasMatch(),
                         qPrintable(script.shown()[i].text));
            else
                QCOMPARE(script.shown()[i].text, expected[i].text);
        }
        QCOMPARE(main.messagesVisible(), inMessages);
        QCOMPARE(main.mmError->toPlainText().contains(u"TABELA_QUE_NAO_EXISTE"_s), inMessages);
        QVERIFY2(lastResortLog().isEmpty(), qPrintable(lastResortLog().join(u'\n')));

        // The window goes on: the next query runs, or, with the server gone, the editor is
        // cleared for the next one.
        script.clear();
        if (failure == Failure::LostConnection) {
            main.acLimpar->trigger();
            QVERIFY(main.mmSQL->text().isEmpty());
        } else {
            pressF9(main, u"select ID, TOTAL from DOC_LINHAS where ID <= 5"_s);
            QVERIFY(resultsShown(main));
            QCOMPARE(main.gridResultsDBTableView1->recordCount(), 5);
            QVERIFY(!main.messagesVisible());
        }
        QVERIFY(script.shown().isEmpty());
        QVERIFY2(lastResortLog().isEmpty(), qPrintable(lastResortLog().join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    ui::Application app(argc, argv);
    tst_MainErrors test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainErrors.moc"
