/*
 * Exercises db::Connection against a database file built once in a temporary directory through the
 * embedded engine, and against a test server that is started only when a server test first needs
 * it. Each test gets its connection from embedded() or remote(), which store it in m_connection so
 * that cleanup() destroys it after every test function. The first group checks opening, closing,
 * single-value queries, generator reads, catalogue listings, and how failures are sorted into
 * ErrorKind values and passed to onError before they propagate. The server group shares the
 * database and server state prepared by startServer() and checks password refusal, remote queries
 * and each answer to onConnectionLost.
 */
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

#include "base/Error.h"
#include "db/DbFixture.h"
#include "support/FirebirdServer.h"

#include <QTemporaryDir>
#include <QtTest>
#include <ibase.h>

#include <memory>

using namespace db;

// Registered so that both enums can be carried as QTest data columns in classifiesErrors_data and
// handlesLostConnection_data.
Q_DECLARE_METATYPE(db::ErrorKind)
Q_DECLARE_METATYPE(db::Connection::LostAction)

class tst_Connection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void opensAndCloses();
    void refusesMissingDatabase();
    void reportsUnreachableServerAsFailedOpen();
    void readsSingleValue_data();
    void readsSingleValue();
    void leavesRunningDefaultTransactionOpen();
    void endsTransactions_data();
    void endsTransactions();
    void readsGenerator();
    void listsTableNames();
    void listsFieldNames();
    void classifiesErrors_data();
    void classifiesErrors();
    void reportsSecurityError();

    void serverRefusesWrongPassword();
    void serverWorks();
    void handlesLostConnection_data();
    void handlesLostConnection();

private:
    // Holds both database files for the whole run; the directory is removed when the test object
    // is destroyed, after every test function has finished.
    QTemporaryDir m_dir;
    QString m_path;
    // Stays empty until startServer() has created the server database, and that emptiness is how
    // startServer() knows the one-time setup is still to be done.
    QString m_serverPath;
    // Shared by all server tests; handlesLostConnection stops it, so each server test goes through
    // startServer(), which restarts it when needed.
    testsupport::FirebirdServer m_server;
    // Keeps the connection alive after the helper that built it returns; a later helper call in
    // the same test replaces it, and cleanup() drops it.
    std::unique_ptr<Connection> m_connection;

    // Opens before returning, whereas remote() leaves the connection closed so that callers can
    // set handlers first or catch the error from open().
    Connection &embedded(const QString &user = QStringLiteral("SYSDBA"));
    Connection &remote(const QString &password);
    bool startServer();
};

// The two CLIENTES rows are what the counting tests expect, so any test that writes must remove
// its rows again; the view, procedure, computed column and quoted lowercase table are there for
// the catalogue and query tests.
void tst_Connection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("connection.fdb"));
    QVERIFY(dbtest::createDatabase(m_path, QStringLiteral(R"(
create sequence G_NUMEROS;
create table CLIENTES (ID integer not null primary key, NOME varchar(30), NOTAS blob sub_type text,
  IDADE integer check (IDADE >= 0), NOME_GRANDE computed by (upper(NOME)), CIDADE varchar(20));
create table ENCOMENDAS (ID integer not null primary key, CLIENTE integer references CLIENTES (ID));
create unique index UQ_NOME on CLIENTES (NOME);
create view V_CLIENTES as select ID, NOME from CLIENTES;
create exception E_RECUSADO 'Recusado pelo sistema';
create table "tabela minúscula" (X integer);
set term ^;
create procedure P_DOBRO (X integer) returns (Y integer) as begin Y = X * 2; end^
set term ;^
commit;
insert into CLIENTES (ID, NOME, NOTAS) values (1, 'Ana', 'Notas da Ana');
insert into CLIENTES (ID, NOME) values (2, null);
)")));
}

void tst_Connection::cleanup()
{
    // A fresh attachment for every test function means that a connection left open by a failed
    // check cannot leak into the next test.
    m_connection.reset();
}

Connection &tst_Connection::embedded(const QString &user)
{
    // Assigning here destroys any connection made earlier in the same test function.
    m_connection = std::make_unique<Connection>();
    m_connection->setDatabaseName(m_path);
    m_connection->setUserName(user);
    m_connection->open();
    return *m_connection;
}

Connection &tst_Connection::remote(const QString &password)
{
    m_connection = std::make_unique<Connection>();
    // The helper turns the file path into the form a remote attachment needs, so the server opens
    // the same file that was created locally.
    m_connection->setDatabaseName(testsupport::FirebirdServer::remotePath(m_serverPath));
    m_connection->setUserName(m_server.user());
    m_connection->setPassword(password);
    return *m_connection;
}

// The server's database belongs to the server's test user, and is made through the embedded
// engine before the server runs, since the server holds its files exclusively.
bool tst_Connection::startServer()
{
    // The setup runs only on the first call; a failed first start returns false at once, so every
    // server test fails its QVERIFY instead of working with a database that does not exist.
    if (m_serverPath.isEmpty()) {
        if (!m_server.start())
            return false;
        m_server.stop();
        m_serverPath = m_dir.filePath(QStringLiteral("server.fdb"));
        if (!dbtest::createDatabase(m_serverPath,
                                    QStringLiteral("create table T (ID integer);\ninsert into T values (1);"),
                                    m_server.user()))
            return false;
    }
    // Later calls only restart the server if an earlier test, such as handlesLostConnection, left
    // it stopped.
    return m_server.isRunning() || m_server.start();
}

void tst_Connection::opensAndCloses()
{
    Connection &connection = embedded();
    QVERIFY(connection.isOpen());
    // The character set is checked twice: once as the connection reports it, and once as the
    // server records it for this attachment in the monitoring tables.
    QCOMPARE(connection.characterSet(), QStringLiteral("ISO8859_1"));
    QCOMPARE(connection
                 .queryValueAsText(QStringLiteral(
                     "select cs.RDB$CHARACTER_SET_NAME from MON$ATTACHMENTS a join RDB$CHARACTER_SETS cs "
                     "on cs.RDB$CHARACTER_SET_ID = a.MON$CHARACTER_SET_ID where a.MON$ATTACHMENT_ID = "
                     "current_connection"))
                 .trimmed(),
             QStringLiteral("ISO8859_1"));
    Transaction transaction(&connection);
    Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(QStringLiteral("select * from CLIENTES"));
    dataset.open();
    QVERIFY(transaction.isActive());
    // Closing the connection is expected to end the transaction and to unprepare the dataset that
    // uses it, not just to detach.
    connection.close();
    QVERIFY(!connection.isOpen());
    QVERIFY(!transaction.isActive());
    QVERIFY(!dataset.isActive());
    QVERIFY(!dataset.isPrepared());
    // A second close on a connection that is already closed must not throw.
    connection.close();
    connection.open();
    // The earlier close unprepared the dataset, so this open has to prepare it again against the
    // new attachment and still find the two rows.
    dataset.open();
    QCOMPARE(dataset.recordCount(), 2);
}

void tst_Connection::refusesMissingDatabase()
{
    Connection connection;
    connection.setDatabaseName(m_dir.filePath(QStringLiteral("nao-existe.fdb")));
    connection.setUserName(QStringLiteral("SYSDBA"));
    int handled = 0;
    // The handler leaves raise as it is, so the error still propagates; the counter shows the
    // handler ran exactly once for the failed attach.
    connection.onError = [&](const DatabaseError &, bool &) {
        ++handled;
    };
    try {
        connection.open();
        QFAIL("opened a missing database");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.call(), QStringLiteral("isc_attach_database"));
        QVERIFY2(error.message().contains(QStringLiteral("nao-existe.fdb")), qPrintable(error.message()));
        QCOMPARE(error.kind(), ErrorKind::Other);
        QVERIFY(!error.codes().isEmpty());
        // gdsCode() is expected to be the first entry of the status codes, which must not be
        // empty.
        QCOMPARE(error.gdsCode(), error.codes().first());
    }
    QCOMPARE(handled, 1);
    QVERIFY(!connection.isOpen());
}

void tst_Connection::reportsUnreachableServerAsFailedOpen()
{
    Connection connection;
    // Nothing is expected to listen on port 3059 at the loopback address, so the attach fails with
    // a network error.
    connection.setDatabaseName(QStringLiteral("127.0.0.1/3059:") + m_path);
    connection.setUserName(QStringLiteral("SYSDBA"));
    connection.setPassword(QStringLiteral("x"));
    bool asked = false;
    // A first open that fails must be reported as an ordinary error: this handler must never be
    // called, whatever it would answer.
    connection.onConnectionLost = [&] {
        asked = true;
        return Connection::LostAction::WaitForRestore;
    };
    try {
        connection.open();
        QFAIL("reached a server where none listens");
    } catch (const DatabaseError &error) {
        // Kind Other, not LostConnection, even though the status codes include isc_network_error.
        QCOMPARE(error.kind(), ErrorKind::Other);
        QVERIFY(error.codes().contains(isc_network_error));
    }
    QVERIFY(!asked);
}

void tst_Connection::readsSingleValue_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QVariant>("expected");
    // The text column holds what queryValueAsText must return; both a null value and a missing row
    // read as Null.
    QTest::addColumn<QString>("text");

    QTest::newRow("integer") << "select count(*) from CLIENTES" << QVariantList {} << QVariant(2) << "2";
    QTest::newRow("bound parameter") << "select NOME from CLIENTES where ID = ?" << QVariantList {1}
                                     << QVariant(QStringLiteral("Ana")) << "Ana";
    QTest::newRow("text blob as text") << "select NOTAS from CLIENTES where ID = 1" << QVariantList {}
                                       << QVariant(QStringLiteral("Notas da Ana")) << "Notas da Ana";
    // A null column comes back as a null QVariant of type QString, which is not the same as the
    // invalid QVariant of the no-row case.
    QTest::newRow("null") << "select NOME from CLIENTES where ID = 2" << QVariantList {}
                          << QVariant(QMetaType::fromType<QString>()) << "Null";
    QTest::newRow("null literal") << "select null from RDB$DATABASE" << QVariantList {}
                                  << QVariant(QMetaType::fromType<QString>()) << "Null";
    QTest::newRow("procedure output")
        << "execute procedure P_DOBRO(?)" << QVariantList {21} << QVariant(42) << "42";
    QTest::newRow("no row") << "select NOME from CLIENTES where ID = ?" << QVariantList {99} << QVariant()
                            << "Null";
    // The quote-laden text is bound as a value, so it matches no NOME and the count stays 0
    // instead of becoming a condition that is always true.
    QTest::newRow("input cannot change the statement")
        << "select count(*) from CLIENTES where NOME = ?" << QVariantList {QStringLiteral("x' or '1'='1")}
        << QVariant(0) << "0";
}

void tst_Connection::readsSingleValue()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QVariant, expected);
    QFETCH(QString, text);

    Connection &connection = embedded();
    const QVariant value = connection.queryValue(sql, params);
    // Validity and nullness are compared one by one, because a null expected value has no payload
    // to compare.
    QCOMPARE(value.isValid(), expected.isValid());
    QCOMPARE(value.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(value, expected);
    QCOMPARE(connection.queryValueAsText(sql, params), text);
    // No default transaction was set, so queryValue runs in the connection's own one and must
    // leave it ended.
    QVERIFY(!connection.defaultTransaction()->isActive());
}

void tst_Connection::leavesRunningDefaultTransactionOpen()
{
    Connection &connection = embedded();
    Transaction transaction(&connection);
    // The default transaction is already running because of the open dataset, so queryValue must
    // use it without ending it, on success and on failure alike.
    connection.setDefaultTransaction(&transaction);
    Dataset firms(&connection, &transaction);
    firms.setSelectSql(QStringLiteral("select ID from CLIENTES"));
    firms.open();
    QCOMPARE(connection.queryValue(QStringLiteral("select count(*) from CLIENTES")).toInt(), 2);
    QVERIFY(transaction.isActive());
    QVERIFY(firms.isActive());
    // The bad column name makes this query throw; the asserts that follow show the error did not
    // roll back the shared transaction.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             connection.queryValue(QStringLiteral("select nada from CLIENTES")));
    QVERIFY(transaction.isActive());
    QVERIFY(firms.isActive());
}

void tst_Connection::endsTransactions_data()
{
    QTest::addColumn<QString>("action");
    // active tells whether the transaction and the reader are still active after the action; kept
    // tells whether another attachment can see the inserted row.
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("kept");

    QTest::newRow("commit") << "commit" << false << true;
    QTest::newRow("commit retaining") << "commitRetaining" << true << true;
    QTest::newRow("rollback") << "rollback" << false << false;
    QTest::newRow("set inactive") << "setActive(false)" << false << false;
}

void tst_Connection::endsTransactions()
{
    QFETCH(QString, action);
    QFETCH(bool, active);
    QFETCH(bool, kept);

    Connection &connection = embedded();
    Transaction transaction(&connection);
    Dataset insert(&connection, &transaction);
    insert.setSelectSql(QStringLiteral("insert into CLIENTES (ID, NOME) values (50, 'Temporário')"));
    insert.execute();
    Dataset reader(&connection, &transaction);
    reader.setSelectSql(QStringLiteral("select ID from CLIENTES"));
    reader.open();
    // Three rows: the two from initTestCase plus the uncommitted insert, which the reader sees
    // because it shares the transaction.
    QCOMPARE(reader.recordCount(), 3);

    const QMap<QString, std::function<void()>> actions {
        {"commit",
         [&] {
             transaction.commit();
         }},
        {"commitRetaining",
         [&] {
             transaction.commitRetaining();
         }},
        {"rollback",
         [&] {
             transaction.rollback();
         }},
        {"setActive(false)",
         [&] {
             transaction.setActive(false);
         }},
    };
    actions.value(action)();
    QCOMPARE(transaction.isActive(), active);
    QCOMPARE(reader.isActive(), active);

    // A separate attachment with its own default transaction only sees committed data, so its
    // count shows whether the insert survived.
    Connection other;
    other.setDatabaseName(m_path);
    other.setUserName(QStringLiteral("SYSDBA"));
    other.open();
    QCOMPARE(other.queryValue(QStringLiteral("select count(*) from CLIENTES where ID = 50")).toInt(),
             kept ? 1 : 0);
    // Removing row 50 gives back the two-row table that the other tests count on.
    if (kept) {
        Transaction cleaning(&other);
        Dataset remove(&other, &cleaning);
        remove.setSelectSql(QStringLiteral("delete from CLIENTES where ID = 50"));
        // In the commitRetaining case the first transaction is still running; it is committed
        // before the delete so that no transaction of this test stays open over the row.
        if (transaction.isActive())
            transaction.commit();
        remove.execute();
        cleaning.commit();
    }
}

void tst_Connection::readsGenerator()
{
    Connection &connection = embedded();
    // An increment of 1 both advances the generator and returns the new value; the later calls are
    // measured from it.
    const qint64 first = connection.generatorValue(QStringLiteral("G_NUMEROS"), 1);
    // An increment of 0 only reads, so it gives back first unchanged.
    QCOMPARE(connection.generatorValue(QStringLiteral("G_NUMEROS"), 0), first);
    // The lowercase name must find the same generator; after the read with 0 the value is still
    // first, so +5 gives first + 5.
    QCOMPARE(connection.generatorValue(QStringLiteral("g_numeros"), 5), first + 5);
    // The increment does not fit in 32 bits, so it checks that 64-bit values pass through: first +
    // 5 + 5000000000 = first + 5000000005.
    QCOMPARE(connection.generatorValue(QStringLiteral("G_NUMEROS"), 5000000000LL), first + 5000000005LL);
    // A name that would change the statement if pasted into SQL must end in a DatabaseError
    // instead of running as extra SQL.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             connection.generatorValue(QStringLiteral("G_NUMEROS, 1) from "
                                                                      "CLIENTES --"),
                                                       1));
}

void tst_Connection::listsTableNames()
{
    Connection &connection = embedded();
    // Only user tables are listed: the view V_CLIENTES and the system tables are left out, and the
    // quoted lowercase name comes back exactly as stored.
    QCOMPARE(connection.tableNames(), (QStringList {"CLIENTES", "ENCOMENDAS", "tabela minúscula"}));
}

void tst_Connection::listsFieldNames()
{
    Connection &connection = embedded();
    // The computed column NOME_GRANDE must be absent, and the order follows the table definition.
    QCOMPARE(connection.fieldNames(QStringLiteral("CLIENTES")),
             (QStringList {"ID", "NOME", "NOTAS", "IDADE", "CIDADE"}));
    QCOMPARE(connection.fieldNames(QStringLiteral("tabela minúscula")), QStringList {"X"});
    // An unknown table gives an empty list, not an error.
    QCOMPARE(connection.fieldNames(QStringLiteral("NADA")), QStringList {});
}

void tst_Connection::classifiesErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<ErrorKind>("kind");

    // One row per kind: the primary key ID 1 and the unique index on 'Ana' both give
    // UniqueViolation, CLIENTE 99 has no parent row, IDADE -1 breaks the check, and the misspelt
    // select is a plain syntax error.
    QTest::newRow("unique violation")
        << "insert into CLIENTES (ID, NOME) values (1, 'Outra')" << ErrorKind::UniqueViolation;
    QTest::newRow("unique index") << "insert into CLIENTES (ID, NOME) values (3, 'Ana')"
                                  << ErrorKind::UniqueViolation;
    QTest::newRow("foreign key") << "insert into ENCOMENDAS (ID, CLIENTE) values (1, 99)"
                                 << ErrorKind::ForeignKey;
    QTest::newRow("check") << "insert into CLIENTES (ID, IDADE) values (5, -1)" << ErrorKind::Check;
    QTest::newRow("exception") << "execute block as begin exception E_RECUSADO; end" << ErrorKind::Exception;
    QTest::newRow("syntax") << "selec 1 from RDB$DATABASE" << ErrorKind::Other;
}

void tst_Connection::classifiesErrors()
{
    QFETCH(QString, sql);
    QFETCH(ErrorKind, kind);

    Connection &connection = embedded();
    Transaction transaction(&connection);
    Dataset statement(&connection, &transaction);
    statement.setSelectSql(sql);
    QList<ErrorKind> handled;
    // Records every kind the handler receives, so that it can be shown to run exactly once; raise
    // must come in true, which is what makes the error propagate.
    connection.onError = [&](const DatabaseError &error, bool &raise) {
        handled.append(error.kind());
        QVERIFY(raise);
    };
    try {
        statement.execute();
        QFAIL("the statement ran");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.kind(), kind);
        QVERIFY(!error.message().isEmpty());
        // Every one of these failures must carry a negative SQL code.
        QVERIFY(error.sqlCode() < 0);
    }
    QCOMPARE(handled, QList<ErrorKind> {kind});
}

void tst_Connection::reportsSecurityError()
{
    // The user OUTRO is given no rights on CLIENTES, so the attach succeeds but reading the table
    // fails.
    Connection &connection = embedded(QStringLiteral("OUTRO"));
    try {
        connection.queryValue(QStringLiteral("select count(*) from CLIENTES"));
        QFAIL("read without rights");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.kind(), ErrorKind::Security);
        QVERIFY2(error.message().contains(QStringLiteral("CLIENTES")), qPrintable(error.message()));
    }
}

void tst_Connection::serverRefusesWrongPassword()
{
    QVERIFY(startServer());
    // Adding a character to the server's password makes sure the password is wrong.
    Connection &connection = remote(m_server.password() + QStringLiteral("x"));
    try {
        connection.open();
        QFAIL("opened with a wrong password");
    } catch (const DatabaseError &error) {
        QCOMPARE(error.kind(), ErrorKind::Security);
        // The message must name the password problem, and open() must leave the connection closed.
        QVERIFY2(error.message().contains(QStringLiteral("password")), qPrintable(error.message()));
    }
    QVERIFY(!connection.isOpen());
}

void tst_Connection::serverWorks()
{
    QVERIFY(startServer());
    Connection &connection = remote(m_server.password());
    connection.open();
    QCOMPARE(connection.queryValue(QStringLiteral("select count(*) from T")).toInt(), 1);
    // The server database holds only table T with its one row, as created in startServer().
    QCOMPARE(connection.tableNames(), QStringList {"T"});
}

void tst_Connection::handlesLostConnection_data()
{
    QTest::addColumn<Connection::LostAction>("action");
    QTest::addColumn<bool>("serverBack"); // restarted while the question is asked
    QTest::addColumn<bool>("silent"); // the error handler clears raise
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("openAfter");

    using A = Connection::LostAction;
    // events lists the handlers in the order they must run. With WaitForRestore the error is still
    // reported after a restore; a failed restore closes the connection, TerminateApplication
    // leaves it open, and CloseConnection closes it without any other event.
    QTest::newRow("wait, restored") << A::WaitForRestore << true << false << "lost restored error" << true;
    QTest::newRow("wait, restored, silent")
        << A::WaitForRestore << true << true << "lost restored error" << true;
    QTest::newRow("wait, restore fails")
        << A::WaitForRestore << false << true << "lost failed error" << false;
    QTest::newRow("terminate") << A::TerminateApplication << false << false << "lost terminate error" << true;
    QTest::newRow("close") << A::CloseConnection << false << false << "lost error" << false;
}

void tst_Connection::handlesLostConnection()
{
    QFETCH(Connection::LostAction, action);
    QFETCH(bool, serverBack);
    QFETCH(bool, silent);
    QFETCH(QString, events);
    QFETCH(bool, openAfter);

    QVERIFY(startServer());
    Connection &connection = remote(m_server.password());
    // Keeps the failing-restore case short: at most three attempts, 100 ms apart, are requested.
    connection.restoreAttempts = 3;
    connection.restoreIntervalMs = 100;
    QStringList seen;
    connection.onConnectionLost = [&] {
        seen.append(QStringLiteral("lost"));
        // Restarting the server here means it is back before the handler returns its answer.
        if (serverBack)
            m_server.start();
        return action;
    };
    connection.onAfterRestore = [&] {
        seen.append(QStringLiteral("restored"));
    };
    connection.onRestoreFailed = [&] {
        seen.append(QStringLiteral("failed"));
    };
    connection.onTerminate = [&] {
        seen.append(QStringLiteral("terminate"));
    };
    connection.onError = [&](const DatabaseError &error, bool &raise) {
        seen.append(QStringLiteral("error"));
        QCOMPARE(error.kind(), ErrorKind::LostConnection);
        // Clearing raise makes the failure arrive as base::SilentAbort instead of a DatabaseError;
        // the catch blocks below tell the two apart.
        raise = !silent;
    };
    connection.open();
    Transaction transaction(&connection);
    Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(QStringLiteral("select ID from T"));
    dataset.open();

    // Stopping the server under an open attachment makes the next statement fail with a lost
    // connection.
    m_server.stop();
    bool abortedSilently = false;
    bool raised = false;
    try {
        connection.queryValue(QStringLiteral("select count(*) from T"));
    } catch (const base::SilentAbort &) {
        abortedSilently = true;
    } catch (const DatabaseError &error) {
        raised = true;
        QCOMPARE(error.kind(), ErrorKind::LostConnection);
    }
    QCOMPARE(abortedSilently, silent);
    QCOMPARE(raised, !silent);
    QCOMPARE(seen.join(u' '), events);
    QCOMPARE(connection.isOpen(), openAfter);
    // The transaction and the dataset belonged to the dropped attachment, so after waiting for a
    // restore both must be inactive.
    if (action == Connection::LostAction::WaitForRestore) {
        QVERIFY(!transaction.isActive());
        QVERIFY(!dataset.isActive());
    }
    // When the server is back, the same objects must work again: the connection can query, and the
    // dataset reopens on the restored attachment.
    if (serverBack) {
        QCOMPARE(connection.queryValue(QStringLiteral("select count(*) from T")).toInt(), 1);
        dataset.open();
        QCOMPARE(dataset.recordCount(), 1);
    }
    connection.close();
}

QTEST_GUILESS_MAIN(tst_Connection)
#include "tst_Connection.moc"
