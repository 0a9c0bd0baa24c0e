/*
 * Tests the SQL editor's completion as the main window feeds it. After the login, loadCatalog
 * reads the database's names in the background, and the test waits for the loader's loaded signal
 * before typing. The editor then offers table names after FROM and an alias's columns after "s.".
 * A fields window that is shown twice makes the main window read the names twice. Without a
 * connection nothing is read. Every test builds its own TfrmMain on the one 10-line demo database
 * that initTestCase creates in the temporary folder.
 */
#include "params/unFields.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "support/DemoDatabase.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets QVariant, and so QSignalSpy, hold this pointer type; initTestCase also registers it at run
// time.
Q_DECLARE_METATYPE(std::shared_ptr<const db::Catalog>)

// The editor's completion as the main window feeds it: the names read in the background after
// the login, and again when the fields window reads its lists.
class tst_MainCompletion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<std::shared_ptr<const db::Catalog>>();
        QVERIFY(m_folder.isValid());
        // Keeps the window state that TfrmMain writes inside the temporary folder, which is
        // removed with the test.
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!m_database.isEmpty());
    }

    void namesOfTheDatabaseAfterTheLogin()
    {
        TfrmMain main;
        workspacetest::logIn(main, m_database);
        // The spy is made before loadCatalog so that a loaded signal sent early is still counted.
        QSignalSpy loaded(&main.catalogLoader(), &session::CatalogLoader::loaded);
        main.loadCatalog();
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(loaded.wait(60000));
        QVERIFY(main.mmSQL->completion().hasCatalog());

        main.mmSQL->setFocus();
        // The typed prefix is lower case, yet the first entry and the accepted text are the
        // table's upper-case name.
        QTest::keyClicks(main.mmSQL, u"select * from sup_001"_s);
        QVERIFY2(!main.mmSQL->completionEntries().isEmpty(), "no list after FROM");
        QVERIFY(main.mmSQL->completionEntries().first().startsWith(u"SUP_0010"_s));
        QTest::keyClick(main.mmSQL, Qt::Key_Return);
        QCOMPARE(main.mmSQL->text(), u"select * from SUP_0010"_s);
        QTest::keyClicks(main.mmSQL, u" s where s."_s);
        // Ctrl+Space asks for the list at once after the alias and its dot.
        QTest::keyClick(main.mmSQL, Qt::Key_Space, Qt::ControlModifier);
        // The columns of the aliased table, in their order.
        QStringList names;
        // Each entry starts with the column name; only its first word is kept.
        for (const QString &entry : main.mmSQL->completionEntries())
            names.append(entry.section(u' ', 0, 0));
        QCOMPARE(names.mid(0, 2), (QStringList {u"FIRMA"_s, u"CODE"_s}));
        // Down moves from the first entry, FIRMA, to CODE, and Return puts it in place of the
        // cursor.
        QTest::keyClick(main.mmSQL, Qt::Key_Down);
        QTest::keyClick(main.mmSQL, Qt::Key_Return);
        QCOMPARE(main.mmSQL->text(), u"select * from SUP_0010 s where s.CODE"_s);
    }

    void fieldsWindowReadsThemAgain()
    {
        TfrmMain main;
        workspacetest::logIn(main, m_database);
        TfrmFields fields(main.session().dbConnection, main, *main.pgsMain, [&main] { return main.mmSQL; });
        // With the fields window watched, each show of it starts a read: show, hide and show again
        // give exactly two loaded signals.
        main.watchFieldsWindow(fields);
        QSignalSpy loaded(&main.catalogLoader(), &session::CatalogLoader::loaded);
        fields.show();
        QVERIFY(loaded.wait(60000));
        fields.hide();
        fields.show();
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.size(), 2);
    }

    // Without a connection there is nothing to read, and nothing is asked of the server.
    void notConnected()
    {
        TfrmMain main;
        // No logIn was made, so the loader must not start.
        main.loadCatalog();
        QVERIFY(!main.catalogLoader().isLoading());
        QVERIFY(!main.messagesVisible());
    }
};

QTEST_MAIN(tst_MainCompletion)
#include "tst_MainCompletion.moc"
