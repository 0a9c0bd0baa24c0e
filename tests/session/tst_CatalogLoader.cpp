/*
 * Tests CatalogLoader, which reads a database's tables and their columns on a second attachment.
 * It hands the result over through the loaded signal as a shared catalog, or hands a message
 * through failed. initTestCase builds one database of 200 three-column tables that every case
 * reads. The cases cover the interface connection staying usable during a load, a later load
 * replacing a pending one, a failing load, and a load through a server with a password.
 */
#include "session/CatalogLoader.h"

#include "db/Connection.h"
#include "db/DbFixture.h"
#include "support/FirebirdServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// Declared so that QVariant, and therefore QSignalSpy, can hold the catalog the loaded signal
// carries.
Q_DECLARE_METATYPE(std::shared_ptr<const db::Catalog>)

namespace {

// Formats each relation of the first loaded emission as its name followed by its column count,
// e.g. T000(3). The spy must hold at least one emission.
QStringList namesOf(const QSignalSpy &loaded)
{
    QStringList names;
    const auto catalog = loaded.first().first().value<std::shared_ptr<const db::Catalog>>();
    for (const db::CatalogRelation &relation : catalog->relations)
        names.append(relation.name + u'(' + QString::number(relation.columns.size()) + u')');
    return names;
}

} // namespace

class tst_CatalogLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

private Q_SLOTS:
    void initTestCase()
    {
        // Registered at run time as well, so the type can be passed by queued signals.
        qRegisterMetaType<std::shared_ptr<const db::Catalog>>();
        QVERIFY(m_folder.isValid());
        m_database = m_folder.filePath(u"catalogo.fdb"_s);
        QString schema;
        // arg pads i to three digits with zeros, so 7 gives T007 and the names sort in the same
        // order as their numbers.
        for (int i = 0; i < 200; ++i)
            schema += u"create table T%1 (A integer, B varchar(10), C date);\n"_s.arg(i, 3, 10,
                                                                                      QLatin1Char('0'));
        QVERIFY(dbtest::createDatabase(m_database, schema));
    }

    // The interface thread goes on using its own attachment while the names are read.
    void readsBesideTheMainAttachment()
    {
        db::Connection main;
        main.setDatabaseName(m_database);
        main.setUserName(u"SYSDBA"_s);
        main.open();
        session::CatalogLoader loader;
        QSignalSpy loaded(&loader, &session::CatalogLoader::loaded);
        QSignalSpy failed(&loader, &session::CatalogLoader::failed);
        loader.load(main);
        QVERIFY(loader.isLoading());
        int queries = 0;
        // Keeps the main attachment busy with queries and events while the loader works, up to
        // 100000 rounds.
        while (loader.isLoading() && queries < 100000) {
            QCOMPARE(main.queryValue(u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?"_s,
                                     {u"T007"_s})
                         .toInt(),
                     1);
            ++queries;
            // Processing events lets the loader's signals be delivered inside the loop.
            QCoreApplication::processEvents();
        }
        // The signal may already have been caught during processEvents. In that case wait finds no
        // new one, so the count is checked instead.
        QVERIFY(loaded.wait(60000) || loaded.size() == 1);
        QCOMPARE(failed.size(), 0);
        const QStringList names = namesOf(loaded);
        QCOMPARE(names.size(), 200);
        QCOMPARE(names.first(), u"T000(3)"_s);
        QCOMPARE(names.last(), u"T199(3)"_s);
        QVERIFY(main.isOpen());
    }

    // A load asked for while one runs is made after it, and only its names are handed over.
    void aLoadAskedMeanwhileWins()
    {
        db::Connection main;
        main.setDatabaseName(m_database);
        main.setUserName(u"SYSDBA"_s);
        session::CatalogLoader loader;
        QSignalSpy loaded(&loader, &session::CatalogLoader::loaded);
        QSignalSpy failed(&loader, &session::CatalogLoader::failed);
        db::Connection wrong;
        wrong.setDatabaseName(m_folder.filePath(u"nao-existe.fdb"_s));
        wrong.setUserName(u"SYSDBA"_s);
        // The wrong load is asked for first and the right one straight after; no failure may be
        // reported for the first.
        loader.load(wrong);
        loader.load(main);
        QVERIFY(loaded.wait(60000));
        // Gives time for any second loaded signal to arrive before counting.
        QTest::qWait(200);
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(namesOf(loaded).size(), 200);
    }

    void failureIsReported()
    {
        db::Connection wrong;
        wrong.setDatabaseName(m_folder.filePath(u"nao-existe.fdb"_s));
        wrong.setUserName(u"SYSDBA"_s);
        session::CatalogLoader loader;
        QSignalSpy loaded(&loader, &session::CatalogLoader::loaded);
        QSignalSpy failed(&loader, &session::CatalogLoader::failed);
        loader.load(wrong);
        QVERIFY(failed.wait(60000));
        QCOMPARE(loaded.size(), 0);
        const QString message = failed.first().first().toString();
        // The failure message must be a single non-empty line.
        QVERIFY2(!message.isEmpty() && !message.contains(u'\n'), qPrintable(message));
    }

    // Through a server the second attachment logs in as the first did, password and all.
    void throughTheServer()
    {
        testsupport::FirebirdServer server;
        QVERIFY(server.start());
        db::Connection main;
        // remotePath turns the file path into one the started server can reach.
        main.setDatabaseName(testsupport::FirebirdServer::remotePath(m_database));
        main.setUserName(server.user());
        main.setPassword(server.password());
        main.open();
        session::CatalogLoader loader;
        QSignalSpy loaded(&loader, &session::CatalogLoader::loaded);
        QSignalSpy failed(&loader, &session::CatalogLoader::failed);
        loader.load(main);
        QVERIFY(loaded.wait(60000));
        QCOMPARE(failed.size(), 0);
        QCOMPARE(namesOf(loaded).size(), 200);
        main.close();
    }
};

QTEST_GUILESS_MAIN(tst_CatalogLoader)
#include "tst_CatalogLoader.moc"
