#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

#include "DbFixture.h"
#include "support/FirebirdServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace db;
using namespace Qt::StringLiterals;

namespace {

// Runs for hours: every cancel test stops it.
const QString Endless = u"select count(*) from RDB$RELATION_FIELDS a cross join RDB$RELATION_FIELDS b "
                        u"cross join RDB$RELATION_FIELDS c cross join RDB$RELATION_FIELDS d"_s;
// Some hundred thousand small rows.
const QString Large
    = u"select a.RDB$FIELD_POSITION, b.RDB$FIELD_NAME from RDB$RELATION_FIELDS a cross join RDB$RELATION_FIELDS b"_s;
const QString Small = u"select a.RDB$FIELD_POSITION from RDB$RELATION_FIELDS a cross join RDB$RELATIONS b"_s;

// The work of a worker thread on the connection: a dataset's fetch, its error kept for the
// test's thread as the program keeps it for the interface thread.
class Worker
{
public:
    explicit Worker(std::function<void()> work)
        : m_thread([this, work = std::move(work)] {
            const Connection::HeldErrors held;
            try {
                work();
            } catch (const DatabaseError &error) {
                m_error = std::make_unique<DatabaseError>(error);
            }
            m_done = true;
        })
    { }
    ~Worker() { join(); }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done; }
    const DatabaseError *error() const { return m_error.get(); }

private:
    std::unique_ptr<DatabaseError> m_error;
    std::atomic_bool m_done {false};
    std::thread m_thread;
};

} // namespace

class tst_Cancel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    QString m_serverPath;
    testsupport::FirebirdServer m_server;
    std::unique_ptr<Connection> m_connection;
    QStringList m_hooks; // the connection's hooks called, which a held error never reaches

    Connection &connect(bool server)
    {
        m_hooks.clear();
        m_connection = std::make_unique<Connection>();
        if (server) {
            m_connection->setDatabaseName(testsupport::FirebirdServer::remotePath(m_serverPath));
            m_connection->setUserName(m_server.user());
            m_connection->setPassword(m_server.password());
        } else {
            m_connection->setDatabaseName(m_path);
            m_connection->setUserName(u"SYSDBA"_s);
        }
        m_connection->onConnectionLost = [this] {
            m_hooks.append(u"lost"_s);
            return Connection::LostAction::Ignore;
        };
        m_connection->onError = [this](const DatabaseError &, bool &) {
            m_hooks.append(u"error"_s);
        };
        m_connection->open();
        return *m_connection;
    }

    // Asks for a cancel again and again until the work has ended, as the progress window
    // does: one that reaches a call the server cannot stop (a prepare) is spent there. True
    // when some request reached a call of the work.
    static bool cancelWhileRunning(Connection &connection, const Worker &worker)
    {
        bool reached = false;
        while (!worker.done()) {
            reached = connection.cancelOperation() || reached;
            QThread::msleep(5);
        }
        return reached;
    }

    static void addServerColumn()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"cancel.fdb"_s);
        QVERIFY(dbtest::createDatabase(m_path, u"create table T (ID integer);\ninsert into T values (1);"_s));
        // The server's database belongs to the server's test user; it is made through the
        // embedded engine before the server runs, since the server holds its files.
        QVERIFY(m_server.start());
        m_server.stop();
        m_serverPath = m_dir.filePath(u"server.fdb"_s);
        QVERIFY(dbtest::createDatabase(
            m_serverPath, u"create table T (ID integer);\ninsert into T values (1);"_s, m_server.user()));
        QVERIFY(m_server.start());
    }

    void cleanup() { m_connection.reset(); }

    void nothingToCancel_data() { addServerColumn(); }
    void nothingToCancel()
    {
        QFETCH(bool, server);
        Connection &connection = connect(server);
        QVERIFY(!connection.cancelOperation());
        QCOMPARE(connection.queryValue(u"select count(*) from T"_s).toInt(), 1);
    }

    void cancelDuringExecution_data() { addServerColumn(); }
    void cancelDuringExecution()
    {
        QFETCH(bool, server);
        Connection &connection = connect(server);
        Transaction transaction(&connection);
        Dataset dataset(&connection, &transaction);
        dataset.setSelectSql(Endless);
        Worker worker([&] { dataset.fetchRows(); });
        QVERIFY(cancelWhileRunning(connection, worker));
        worker.join();

        QVERIFY(worker.error());
        QCOMPARE(worker.error()->kind(), ErrorKind::Cancelled);
        QVERIFY(m_hooks.isEmpty());
        QVERIFY(!dataset.isActive());
        QVERIFY(connection.isOpen());
        // The same dataset and transaction go on working.
        dataset.setSelectSql(u"select ID from T"_s);
        dataset.open();
        QCOMPARE(dataset.recordCount(), 1);
        QVERIFY(!dataset.isIncomplete());
    }

    void stopDuringFetch_data() { addServerColumn(); }
    void stopDuringFetch()
    {
        QFETCH(bool, server);
        Connection &connection = connect(server);
        Transaction transaction(&connection);
        Dataset dataset(&connection, &transaction);
        dataset.setSelectSql(Large);
        const int total = connection.queryValue(u"select count(*) from ("_s + Large + u')').toInt();
        QVERIFY(total > 100000);

        std::atomic_bool stop {false};
        std::atomic_int seen {0};
        bool serverAsked = false;
        Worker worker([&] {
            dataset.fetchRows(
                [&](int rows) {
                    seen = rows;
                    if (rows >= 1000 && !stop) {
                        // Rows flow: stopping is the flag's business, the server is not asked.
                        serverAsked = connection.cancelOperation();
                        stop = true;
                    }
                },
                &stop);
        });
        worker.join();
        QVERIFY2(!worker.error(), worker.error() ? qPrintable(worker.error()->message()) : "");
        QVERIFY(!serverAsked);

        dataset.open();
        QVERIFY(dataset.isIncomplete());
        QVERIFY(dataset.recordCount() >= 1000);
        QVERIFY(dataset.recordCount() < total);
        QCOMPARE(seen.load(), dataset.recordCount());
        QVERIFY(m_hooks.isEmpty());

        // The next open fetches the whole result.
        dataset.close();
        QVERIFY(!dataset.isIncomplete());
        dataset.open();
        QCOMPARE(dataset.recordCount(), total);
        QVERIFY(!dataset.isIncomplete());
    }

    // Cancels land wherever the work happens to be, the very end included; each run ends
    // whole, stopped short and marked so, or cancelled, and the connection stays usable.
    // Through the embedded engine only: a Firebird 3 server that receives a cancel just as a
    // call ends may ignore every cancel of the next statement.
    void cancelsAtAnyMoment()
    {
        Connection &connection = connect(false);
        const int total = connection.queryValue(u"select count(*) from ("_s + Small + u')').toInt();
        Transaction transaction(&connection);
        Dataset dataset(&connection, &transaction);
        for (int run = 0; run < 20; ++run) {
            dataset.setSelectSql(run % 2 ? Small : Endless);
            Worker worker([&] { dataset.fetchRows(); });
            // A few microseconds more each run, so the cancel meets the work at ever other points.
            QThread::usleep(run * 300);
            cancelWhileRunning(connection, worker);
            worker.join();
            if (worker.error()) {
                QCOMPARE(worker.error()->kind(), ErrorKind::Cancelled);
                continue;
            }
            dataset.open();
            if (dataset.isIncomplete()) {
                QVERIFY(dataset.recordCount() < total);
            } else {
                QCOMPARE(dataset.recordCount(), run % 2 ? total : 1);
            }
        }
        QVERIFY(m_hooks.isEmpty());
        QCOMPARE(connection.queryValue(u"select count(*) from T"_s).toInt(), 1);
        dataset.setSelectSql(Small);
        dataset.open();
        QCOMPARE(dataset.recordCount(), total);
    }

    // A cancel asked for after the work has ended never reaches later calls.
    void cancelAfterTheEnd_data() { addServerColumn(); }
    void cancelAfterTheEnd()
    {
        QFETCH(bool, server);
        Connection &connection = connect(server);
        Transaction transaction(&connection);
        Dataset dataset(&connection, &transaction);
        dataset.setSelectSql(u"select ID from T"_s);
        for (int run = 0; run < 20; ++run) {
            Worker worker([&] { dataset.fetchRows(); });
            worker.join();
            QVERIFY(!connection.cancelOperation());
            dataset.open();
            QCOMPARE(dataset.recordCount(), 1);
            QVERIFY(!dataset.isIncomplete());
            dataset.close();
        }
    }

    // A connection that goes away while a worker waits on it: the error reaches the worker's
    // caller held back, as a lost connection, and the hooks run only when handed to raise().
    void lostDuringWork()
    {
        Connection &connection = connect(true);
        Transaction transaction(&connection);
        Dataset dataset(&connection, &transaction);
        dataset.setSelectSql(Endless);
        Worker worker([&] { dataset.fetchRows(); });
        m_server.stop();
        worker.join();
        QVERIFY(worker.error());
        QCOMPARE(worker.error()->kind(), ErrorKind::LostConnection);
        QVERIFY(m_hooks.isEmpty());
        try {
            connection.raise(*worker.error());
        } catch (const DatabaseError &error) {
            QCOMPARE(error.kind(), ErrorKind::LostConnection);
        }
        QCOMPARE(m_hooks, QStringList({u"lost"_s, u"error"_s}));
        QVERIFY(m_server.start());
    }
};

QTEST_GUILESS_MAIN(tst_Cancel)
#include "tst_Cancel.moc"
