/*
 * Checks the saved-query store against a real database file, with two connections acting as two
 * users. One user writes through SavedQueries and commits, and the other user, with its own
 * transaction, reads back, so each check sees only what was committed. init empties the table
 * through the first user and commits before each test body runs. The tests cover the round trip of
 * description, SQL and layout bytes, listing order, exact lookup by description, updates, deletes
 * by ID, and the error raised when updating a record that the other user has already deleted.
 */
#include "library/SavedQueries.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "support/DemoDatabase.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using library::SavedQueries;
using library::SavedQuery;

// The saved-query table read and written by its ID, as two users of one database see it.
class tst_SavedQueries : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the database created once per run in initTestCase; each connect() opens its own
    // connection to it.
    QString m_database;

    // Members are built in declaration order, so the connection exists before the transaction
    // takes its address and before queries is given both. They are destroyed in reverse order, so
    // queries and the transaction go before the connection.
    struct User
    {
        db::Connection connection;
        db::Transaction transaction {&connection};
        SavedQueries queries {connection, transaction};
    };
    // The user that writes in each test.
    std::unique_ptr<User> m_user;
    // The second user, who reads what the first one committed.
    std::unique_ptr<User> m_other;

    // The User is created on the heap and never moved, because its transaction was given the
    // address of its own connection member.
    std::unique_ptr<User> connect() const
    {
        auto user = std::make_unique<User>();
        user->connection.setDatabaseName(m_database);
        user->connection.setUserName(u"SYSDBA"_s);
        user->connection.open();
        return user;
    }

private Q_SLOTS:
    // Runs once per run: an empty path from createEmptyProductDatabase means the database could
    // not be made, and every later test would fail.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_database = testsupport::createEmptyProductDatabase(m_folder.path());
        QVERIFY(!m_database.isEmpty());
    }

    // Both users connect before the table is cleared. The deletes are committed so that the test
    // body starts from an empty table and its ID and count checks do not depend on earlier tests.
    void init()
    {
        m_user = connect();
        m_other = connect();
        for (const SavedQuery &query : m_user->queries.list())
            m_user->queries.remove(query.id);
        m_user->transaction.commit();
    }

    // The other user is released first, then the writing user; each User tears down its queries,
    // transaction and connection in that order.
    void cleanup()
    {
        m_other.reset();
        m_user.reset();
    }

    // Compares the product database, which has the table, with a foreign database that the support
    // code builds without it.
    void tableExists()
    {
        QVERIFY(SavedQueries::tableExists(m_user->connection));
        const QString foreign = testsupport::createForeignDatabase(m_folder.path());
        QVERIFY(!foreign.isEmpty());
        db::Connection connection;
        connection.setDatabaseName(foreign);
        connection.setUserName(u"SYSDBA"_s);
        connection.open();
        QVERIFY(!SavedQueries::tableExists(connection));
    }

    // Rows cover non-ASCII text, a CR LF line break, a layout holding every byte value, SQL and
    // layout absent (nullopt), a missing description, and SQL present but empty, which must stay
    // distinct from absent.
    void insertAndReadBack_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<std::optional<QString>>("sql");
        QTest::addColumn<std::optional<QByteArray>>("layout");

        // 256 bytes, each value from 0 to 255 once, so the layout column must keep embedded zero
        // bytes and high bytes unchanged.
        QByteArray everyByte;
        for (int b = 0; b < 256; ++b)
            everyByte += char(b);
        QTest::newRow("query and layout")
            << u"Vendas à ordem"_s << std::optional(u"select 1\r\nfrom RDB$DATABASE"_s)
            << std::optional(everyByte);
        QTest::newRow("made empty") << u"Nova"_s << std::optional<QString>() << std::optional<QByteArray>();
        QTest::newRow("no description, no layout")
            << QString() << std::optional(u"select 'ção' from RDB$DATABASE"_s) << std::optional<QByteArray>();
        QTest::newRow("empty query text")
            << u"Vazia"_s << std::optional(QString()) << std::optional(QByteArray("x"));
    }

    void insertAndReadBack()
    {
        QFETCH(QString, description);
        QFETCH(std::optional<QString>, sql);
        QFETCH(std::optional<QByteArray>, layout);

        // The same values are inserted twice: insert must not merge duplicates, and it must hand
        // out a new ID each time.
        const qint64 first = m_user->queries.insert(description, sql, layout);
        const qint64 second = m_user->queries.insert(description, sql, layout);
        m_user->transaction.commit();
        QVERIFY(first > 0);
        QVERIFY(second != first);

        // Read through the other connection after the commit, so the values come from the stored
        // rows.
        const std::optional<SavedQuery> read = m_other->queries.byId(first);
        QVERIFY(read);
        QCOMPARE(read->id, first);
        QCOMPARE(read->description, description);
        QCOMPARE(read->sql, sql);
        QCOMPARE(read->layout, layout);
        // An empty description is NULL in the table.
        QCOMPARE(m_other->connection.queryValue(u"select count(*) from SQL01 where DESIGN is null"_s).toInt(),
                 description.isEmpty() ? 2 : 0);
    }

    // Four inserts, with Alfa twice, check that list keeps duplicates and sorts by description,
    // for example Gama, Alfa, Beta, Alfa coming back as Alfa, Alfa, Beta, Gama.
    void listsByDescription()
    {
        for (const QString &description : {u"Gama"_s, u"Alfa"_s, u"Beta"_s, u"Alfa"_s})
            m_user->queries.insert(description, u"select 1 from RDB$DATABASE"_s);
        m_user->transaction.commit();

        QStringList listed;
        for (const SavedQuery &query : m_other->queries.list())
            listed.append(query.description);
        QCOMPARE(listed, (QStringList {u"Alfa"_s, u"Alfa"_s, u"Beta"_s, u"Gama"_s}));

        const QList<SavedQuery> alfa = m_other->queries.byDescription(u"Alfa"_s);
        QCOMPARE(alfa.size(), 2);
        // Records with the same description come back in ascending ID order, which here is
        // insertion order.
        QVERIFY(alfa[0].id < alfa[1].id);
        // Lookup is exact: a lowercase spelling finds nothing.
        QVERIFY(m_other->queries.byDescription(u"alfa"_s).isEmpty());
        // A description holding quotes is matched as literal text, so it finds nothing instead of
        // matching every row.
        QVERIFY(m_other->queries.byDescription(u"Alfa' or ''='"_s).isEmpty());
        // An ID that no record has gives an empty optional, not an exception.
        QVERIFY(!m_other->queries.byId(-1));
    }

    // The record is inserted with only a description; the update must fill SQL and layout and
    // leave the description as it was.
    void updateWritesQueryAndLayout()
    {
        const qint64 id = m_user->queries.insert(u"Alfa"_s);
        m_user->queries.update(id, u"select 2 from RDB$DATABASE"_s, QByteArray("layout", 6));
        m_user->transaction.commit();

        const std::optional<SavedQuery> read = m_other->queries.byId(id);
        QVERIFY(read);
        QCOMPARE(read->description, u"Alfa"_s);
        QCOMPARE(read->sql, std::optional(u"select 2 from RDB$DATABASE"_s));
        QCOMPARE(read->layout, std::optional(QByteArray("layout", 6)));
    }

    // The other user's delete is committed before the write: the write finds no record, and
    // says so through the connection's error handling instead of losing the query silently.
    void updateOfADeletedRecord()
    {
        // The record is committed first so that the other user can see it and delete it.
        const qint64 id = m_user->queries.insert(u"Alfa"_s, u"select 1 from RDB$DATABASE"_s);
        m_user->transaction.commit();
        QVERIFY(m_other->queries.remove(id));
        m_other->transaction.commit();

        QStringList handled;
        // The handler collects each message it is given and leaves the bool argument untouched;
        // exactly one call is expected before update throws.
        m_user->connection.onError = [&handled](const db::DatabaseError &error, bool &) {
            handled.append(error.message());
        };
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError,
                                 m_user->queries.update(id, u"select 2 from RDB$DATABASE"_s, QByteArray()));
        QCOMPARE(handled.size(), 1);
        QVERIFY(handled[0].contains(u"outro utilizador"_s));
        // The failed update's transaction is committed before the other user checks that nothing
        // reappeared.
        m_user->transaction.commit();
        QVERIFY(!m_other->queries.byId(id));
        QCOMPARE(m_other->queries.list().size(), 0);
    }

    // Two records share a description, so a delete that went by description instead of ID would
    // remove both.
    void removeByIdOnly()
    {
        const qint64 kept = m_user->queries.insert(u"Alfa"_s);
        const qint64 gone = m_user->queries.insert(u"Alfa"_s);
        QVERIFY(m_user->queries.remove(gone));
        // A second delete of the same ID reports false, because nothing is left to remove.
        QVERIFY(!m_user->queries.remove(gone));
        m_user->transaction.commit();
        const QList<SavedQuery> left = m_other->queries.list();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].id, kept);
    }
};

// Runs without a widget application, since these tests use only the database.
QTEST_GUILESS_MAIN(tst_SavedQueries)
#include "tst_SavedQueries.moc"
