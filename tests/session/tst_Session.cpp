/*
 * Tests session::Session against real Firebird databases. The cases cover ConnectDatabase's checks
 * on whether a database belongs to the product and which schema version it carries, and the error
 * text for failed attachments. They also cover the question asked when a server connection breaks
 * and the read-only transaction used for the user's own SQL. ui::MessageScript records every
 * message shown while it is alive and, when given answers, replies to questions with them, so each
 * case asserts on exact captions and texts. FirebirdServer starts a server for the cases that need
 * a remote attachment; the others attach embedded.
 */
#include "session/Session.h"

#include "base/Error.h"
#include "db/DatabaseError.h"
#include "support/DemoDatabase.h"
#include "support/FirebirdServer.h"
#include "ui/MessageBox.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Expected texts of the messages Session shows; they must match character for character.
const QString ConnectCaption = u"Ocorreu um erro ao tentar ligar à base de dados"_s;
const QString Advice
    = u"Tente iniciar o programa novamente e se o problema persistir contacte o apoio técnico do VLQ2."_s;
const QString NotProduct
    = u"A base de dados à qual está a tentar aceder não está preparada para a execução desta "
      u"aplicação. Para mais informações contacte o apoio técnico do VLQ."_s;

const QString UnknownSchema
    = u"A base de dados não indica a versão do seu esquema, pelo que não é possível confirmar que esta "
      u"versão do programa (que lê até à versão 1) a suporta. Contacte o apoio técnico do VLQ2."_s;

// found is the version read from the database; the supported version, 1, is fixed in the text.
QString newerSchema(const QString &found)
{
    return u"A versão da base de dados (%1) é mais recente do que a suportada por esta versão do programa "
           u"(1). "
           u"Actualize o programa ou contacte o apoio técnico do VLQ2."_s.arg(found);
}

} // namespace

class tst_Session : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void connectDatabase_data();
    void connectDatabase();
    void connectionFailures_data();
    void connectionFailures();
    void lostConnection_data();
    void lostConnection();
    void restoreAskedAgainOnceServerIsBack();
    void fileHeldByAnotherProcess();
    void queryOnlyReads_data();
    void queryOnlyReads();
    void openResultHoldsBackNoGarbage_data();
    void openResultHoldsBackNoGarbage();

private:
    // A demo database, made once for the tests that leave it as they found it.
    QString demoDatabase();

    QTemporaryDir m_dir;
    QString m_product;
    QString m_demo;
};

void tst_Session::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_product = testsupport::createEmptyProductDatabase(m_dir.filePath(u"product"_s));
    QVERIFY(!m_product.isEmpty());
}

QString tst_Session::demoDatabase()
{
    // An empty path means no demo database has been made yet. A failed creation leaves it empty,
    // so the next call tries again.
    if (m_demo.isEmpty())
        m_demo = testsupport::createDemoDatabase(m_dir.filePath(u"demo"_s), {.lines = 10});
    return m_demo;
}

void tst_Session::connectDatabase_data()
{
    QTest::addColumn<QString>("setup"); // SQL run on a copy of the product database; "foreign" for none
    QTest::addColumn<bool>("ignoreDbVersion");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("caption"); // of the one message shown; empty for none
    QTest::addColumn<QString>("text");

    QTest::newRow("product database") << QString() << false << true << QString() << QString();
    QTest::newRow("current schema version")
        << u"set generator DATABASE_VERSION to 1;"_s << false << true << QString() << QString();
    QTest::newRow("newer schema") << u"set generator DATABASE_VERSION to 7;"_s << false << false
                                  << u"Base de dados "_s << newerSchema(u"7"_s);
    // With the check switched off a newer schema connects, but a foreign database is still
    // refused.
    QTest::newRow("newer schema, check switched off")
        << u"set generator DATABASE_VERSION to 7;"_s << true << true << QString() << QString();
    QTest::newRow("no schema version")
        << u"drop generator DATABASE_VERSION;"_s << false << false << u"Base de dados "_s << UnknownSchema;
    QTest::newRow("not the product's") << u"foreign"_s << false << false << u"Base de dados "_s << NotProduct;
    QTest::newRow("not the product's, check switched off")
        << u"foreign"_s << true << false << u"Base de dados "_s << NotProduct;
    // After the foreign: prefix comes SQL run on the foreign database. A product table named in
    // lower case is expected to give the missing-version message rather than NotProduct.
    QTest::newRow("product table in lower case") << u"foreign:create table \"sup_0001\" (firma integer);"_s
                                                 << false << false << u"Base de dados "_s << UnknownSchema;
}

void tst_Session::connectDatabase()
{
    QFETCH(QString, setup);
    QFETCH(bool, ignoreDbVersion);

    // Each row gets its own folder named from its tag, with spaces turned to underscores, e.g.
    // newer_schema.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QString path;
    if (setup.startsWith(u"foreign"_s)) {
        path = testsupport::createForeignDatabase(folder);
        QVERIFY(!path.isEmpty());
        if (setup.startsWith(u"foreign:"_s))
            QVERIFY(testsupport::runIsql(path, setup.mid(8)));
    } else {
        path = testsupport::createEmptyProductDatabase(folder);
        QVERIFY(!path.isEmpty());
        if (!setup.isEmpty())
            QVERIFY(testsupport::runIsql(path, setup + u"\ncommit;"_s));
    }

    session::Session main;
    main.IgnoreDbVersion = ignoreDbVersion;
    // Created before ConnectDatabase so it catches every message shown during the call.
    ui::MessageScript script;
    // QTEST compares with the row's connected column, and the next line requires the connection to
    // be open exactly when the call succeeds.
    QTEST(main.ConnectDatabase(main.dbConnection, path, u"SYSDBA"_s, u"x"_s, QString()), "connected");
    QTEST(main.dbConnection.isOpen(), "connected");
    QFETCH(QString, caption);
    if (caption.isEmpty()) {
        QVERIFY(script.shown().isEmpty());
    } else {
        QCOMPARE(script.shown().size(), 1);
        // Refusals on version or product are shown as information, not as errors.
        QCOMPARE(script.shown().first().kind, ui::MessageKind::Information);
        QCOMPARE(script.shown().first().caption, caption);
        QTEST(script.shown().first().text, "text");
    }
}

void tst_Session::connectionFailures_data()
{
    QTest::addColumn<QString>("where"); // "server", "no server" or "embedded"
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("serverSays"); // a piece of the server's own message

    QTest::newRow("wrong password") << u"server"_s << u"errada"_s << QString() << u"password"_s;
    QTest::newRow("server down") << u"no server"_s << u"x"_s << QString() << u"127.0.0.1"_s;
    QTest::newRow("missing file") << u"embedded"_s << u"x"_s << u"missing/none.fdb"_s << u"none.fdb"_s;
}

void tst_Session::connectionFailures()
{
    QFETCH(QString, where);
    QFETCH(QString, password);
    QFETCH(QString, file);

    testsupport::FirebirdServer server;
    // Rows without a file use the product database; the embedded row points at a file under a
    // folder that is never created.
    QString path = file.isEmpty() ? m_product : m_dir.filePath(file);
    QString user = u"SYSDBA"_s;
    if (where != u"embedded"_s) {
        QVERIFY(server.start());
        path = server.remotePath(path);
        user = server.user();
        // For server rows the row's text is appended to the server's password, so the
        // wrong-password row sends the real password followed by errada.
        password = server.password() + password;
        // Stopping the server after starting it leaves a remote path that nothing answers.
        if (where == u"no server"_s)
            server.stop();
    }

    session::Session main;
    ui::MessageScript script;
    QVERIFY(!main.ConnectDatabase(main.dbConnection, path, user, password, QString()));
    QVERIFY(!main.dbConnection.isOpen());
    QCOMPARE(script.shown().size(), 1);
    const ui::ShownMessage shown = script.shown().first();
    QCOMPARE(shown.kind, ui::MessageKind::Error);
    QCOMPARE(shown.caption, ConnectCaption);
    // The message is framed as a header, two carriage returns, the server's text, two more
    // carriage returns and the advice.
    QVERIFY2(shown.text.startsWith(u"Mensagem de erro:\r\r"_s), qPrintable(shown.text));
    QVERIFY2(shown.text.endsWith(u"\r\r"_s + Advice), qPrintable(shown.text));
    QFETCH(QString, serverSays);
    QVERIFY2(shown.text.contains(serverSays), qPrintable(shown.text));
}

void tst_Session::lostConnection_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<bool>("serverBack");
    QTest::addColumn<QStringList>("captions"); // every message after the question
    QTest::addColumn<bool>("terminated");

    QTest::newRow("wait, server back") << true << true << QStringList {u"Ligação restabelecida"_s} << false;
    QTest::newRow("wait, server gone") << true << false << QStringList {u"Erro de ligação"_s} << false;
    QTest::newRow("end the program") << false << false << QStringList() << true;
}

void tst_Session::lostConnection()
{
    QFETCH(bool, wait);
    QFETCH(bool, serverBack);

    testsupport::FirebirdServer server;
    QVERIFY(server.start());
    // Owned by the server's test user, which then reads everything in it.
    const QString database = testsupport::createEmptyProductDatabase(
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')), server.user());
    QVERIFY(!database.isEmpty());
    session::Session main;
    bool terminated = false;
    // Records termination in a flag instead of ending the test program.
    main.dbConnection.onTerminate = [&terminated] {
        terminated = true;
    };
    // Three restore attempts 200 ms apart keep the server-gone row short.
    main.dbConnection.restoreAttempts = 3;
    main.dbConnection.restoreIntervalMs = 200;
    {
        // A separate script swallows the messages shown while connecting; on failure its first
        // text explains why.
        ui::MessageScript quiet;
        const bool connected = main.ConnectDatabase(main.dbConnection, server.remotePath(database),
                                                    server.user(), server.password(), QString());
        QVERIFY2(connected, qPrintable(quiet.shown().isEmpty() ? QString() : quiet.shown().first().text));
    }
    QCOMPARE(main.dbConnection.queryValueAsText(u"select 1 from rdb$database"_s), u"1"_s);

    // The server goes down after a working query, and comes back at once only in the rows where
    // serverBack is set.
    server.stop();
    if (serverBack)
        QVERIFY(server.start());

    // The script answers the connection question with wait: true asks to reconnect, false to end
    // the program.
    ui::MessageScript script({wait});
    // The interrupted call throws SilentAbort in every row, whether the link came back, stayed
    // down or the program ended.
    QVERIFY_THROWS_EXCEPTION(base::SilentAbort,
                             main.dbConnection.queryValue(u"select 2 from rdb$database"_s));
    QVERIFY(!script.shown().isEmpty());
    const ui::ShownMessage question = script.shown().first();
    QCOMPARE(question.kind, ui::MessageKind::Question);
    QCOMPARE(question.caption, u"Erro de ligação"_s);
    QCOMPARE(question.text,
             u"A ligação ao servidor foi quebrada! \r\rDeseja voltar a estabelecer a ligação? "
             u"Clique em Não para terminar o programa."_s);
    QStringList captions;
    // Index 0 is the question; what follows tells how the restore went.
    for (qsizetype i = 1; i < script.shown().size(); ++i)
        captions << script.shown().at(i).caption;
    QTEST(captions, "captions");
    QTEST(terminated, "terminated");
    if (serverBack)
        QCOMPARE(main.dbConnection.queryValueAsText(u"select 3 from rdb$database"_s), u"3"_s);
}

// A restore that failed leaves no dead connection: the next call asks again, and once the
// server is back the work goes on.
void tst_Session::restoreAskedAgainOnceServerIsBack()
{
    testsupport::FirebirdServer server;
    QVERIFY(server.start());
    const QString database
        = testsupport::createEmptyProductDatabase(m_dir.filePath(u"again"_s), server.user());
    QVERIFY(!database.isEmpty());
    session::Session main;
    // A single attempt 10 ms apart makes each failed restore end quickly.
    main.dbConnection.restoreAttempts = 1;
    main.dbConnection.restoreIntervalMs = 10;
    {
        ui::MessageScript quiet;
        QVERIFY(main.ConnectDatabase(main.dbConnection, server.remotePath(database), server.user(),
                                     server.password(), QString()));
    }
    server.stop();

    const QString select = u"select 1 from rdb$database"_s;
    // Two rounds in a row must each show the question and then the restore error.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ui::MessageScript script({true});
        QVERIFY_THROWS_EXCEPTION(base::SilentAbort, main.dbConnection.queryValue(select));
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.shown().at(0).kind, ui::MessageKind::Question);
        QCOMPARE(script.shown().at(1).text, u"Erro ao tentar restabelecer a ligação ao servidor."_s);
    }

    QVERIFY(server.start());
    ui::MessageScript script({true});
    // Even when the restore succeeds the interrupted query still throws; only later calls run.
    QVERIFY_THROWS_EXCEPTION(base::SilentAbort, main.dbConnection.queryValue(select));
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).kind, ui::MessageKind::Question);
    QCOMPARE(script.shown().at(1).caption, u"Ligação restabelecida"_s);
    QVERIFY(main.dbConnection.isOpen());
    QCOMPARE(main.dbConnection.queryValueAsText(select), u"1"_s);
}

// Another program's embedded engine holds the file alone: the message says how both can work.
void tst_Session::fileHeldByAnotherProcess()
{
    const QString path = demoDatabase();
    QVERIFY(!path.isEmpty());
    QProcess holder;
    holder.start(u"isql-fb"_s, {u"-user"_s, u"SYSDBA"_s, path});
    QVERIFY(holder.waitForStarted());
    holder.write("select 1 from rdb$database;\n");
    // Waiting for the query's output makes sure the file is held before Session tries to open it.
    QVERIFY(holder.waitForReadyRead(20000));
    // Closing isql's input lets it exit; it is killed if it has not finished within ten seconds.
    const auto stop = qScopeGuard([&holder] {
        holder.closeWriteChannel();
        if (!holder.waitForFinished(10000))
            holder.kill();
    });

    session::Session main;
    ui::MessageScript script;
    QVERIFY(!main.ConnectDatabase(main.dbConnection, path, u"SYSDBA"_s, u"x"_s, QString()));
    QCOMPARE(script.shown().size(), 1);
    const QString text = script.shown().first().text;
    QVERIFY2(text.startsWith(u"Mensagem de erro:\r\rOutro programa tem o ficheiro da base de dados aberto"_s),
             qPrintable(text));
    // The message must name the database as localhost: followed by the file path.
    QVERIFY2(text.contains(u"localhost:"_s + path + u"\r\r"_s), qPrintable(text));
}

void tst_Session::queryOnlyReads_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("refused");

    QTest::newRow("select") << u"select NOME from SUP_0001"_s << false;
    QTest::newRow("update") << u"update SUP_0001 set NOME = 'ALTERADO'"_s << true;
    QTest::newRow("insert") << u"insert into SUP_0001 (FIRMA, NOME) values (99, 'NOVA')"_s << true;
    QTest::newRow("delete") << u"delete from SUP_0010"_s << true;
    QTest::newRow("table created") << u"create table NOVA_TABELA (ID integer)"_s << true;
    QTest::newRow("block that writes")
        << u"execute block as begin update SUP_0001 set NOME = 'ALTERADO'; end"_s << true;
}

// The user's SQL runs in a transaction that only reads: a statement that would write is
// refused by the server, and nothing of the database changes.
void tst_Session::queryOnlyReads()
{
    QFETCH(QString, sql);
    QFETCH(bool, refused);

    const QString path = demoDatabase();
    QVERIFY(!path.isEmpty());
    session::Session main;
    QVERIFY(main.ConnectDatabase(main.dbConnection, path, u"SYSDBA"_s, u"x"_s, QString()));
    // The state joins the names in SUP_0001, the row count of SUP_0010 and whether NOVA_TABELA
    // exists, covering every kind of statement the rows try.
    const auto state = [&main] {
        return main.dbConnection.queryValueAsText(u"select list(NOME, '|') from SUP_0001"_s)
            + main.dbConnection.queryValueAsText(u"select count(*) from SUP_0010"_s)
            + main.dbConnection.queryValueAsText(
                u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'NOVA_TABELA'"_s);
    };
    const QString before = state();

    // dbQuery runs the user's SQL; open is used even for statements that return no rows.
    main.dbQuery.setSelectSql(sql);
    try {
        main.dbQuery.open();
        // Reaching this line for a row that should be refused fails the case.
        QVERIFY2(!refused, "the statement was not refused");
    } catch (const db::DatabaseError &error) {
        // The error must be recognised as a read-only refusal. Its shown text is the explorer's
        // explanation followed, on a new line, by the server's message.
        QVERIFY2(refused && error.isReadOnlyRefusal(), qPrintable(error.message()));
        QCOMPARE(session::Session::executionErrorText(error),
                 u"O explorador só lê dados: este comando alteraria a base de dados e não foi executado.\n"_s
                     + error.message());
    }
    // Rolling back ends the query's transaction before the state is read again.
    main.transQuery.rollback();
    QCOMPARE(state(), before);
}

void tst_Session::openResultHoldsBackNoGarbage_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("heldBack");

    QTest::newRow("the explorer's") << true << false;
    QTest::newRow("a transaction that may write") << false << true;
}

// While a result is open its transaction stays open; others' committed work must still let the
// oldest active transaction move on, or the server keeps every old record version meanwhile.
void tst_Session::openResultHoldsBackNoGarbage()
{
    QFETCH(bool, readOnly);

    const QString path = demoDatabase();
    QVERIFY(!path.isEmpty());
    session::Session main;
    QVERIFY(main.ConnectDatabase(main.dbConnection, path, u"SYSDBA"_s, u"x"_s, QString()));
    // Only the transaction's read-only flag differs between the two rows.
    main.transQuery.setReadOnly(readOnly);
    // current_transaction gives the number of the transaction that holds the open result.
    main.dbQuery.setSelectSql(u"select current_transaction as ID from RDB$DATABASE"_s);
    main.dbQuery.open();
    const qint64 resultTransaction = main.dbQuery.value(u"ID"_s).toLongLong();
    QVERIFY(resultTransaction > 0);

    db::Connection other;
    other.setDatabaseName(path);
    other.setUserName(u"SYSDBA"_s);
    other.open();
    // Three committed updates from a second attachment start newer transactions, giving the oldest
    // active transaction a chance to move.
    for (int i = 0; i < 3; ++i) {
        db::Transaction work(&other);
        db::Dataset update(&other, &work);
        update.setSelectSql(u"update SUP_0001 set NOME = NOME"_s);
        update.execute();
        work.commit();
    }
    const qint64 oldestActive
        = other.queryValue(u"select MON$OLDEST_ACTIVE from MON$DATABASE"_s).toLongLong();
    QVERIFY(main.dbQuery.isActive());
    QFETCH(bool, heldBack);
    // heldBack means the oldest active is still at or below the result's transaction. With a
    // result transaction of 100, an oldest active of 100 counts as held back and 103 does not.
    QCOMPARE(oldestActive <= resultTransaction, heldBack);
}

QTEST_MAIN(tst_Session)
#include "tst_Session.moc"
