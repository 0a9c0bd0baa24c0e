/*
 * Tests reading and writing settings across three stores: a portable "vlq2.ini" in the program
 * folder, a user file and a system file. The Stores helper builds them in a temporary folder and
 * points vlq2::setConfigLocations at it. It resets the locations on destruction, so each test
 * starts with no store. The rows fix the precedence. A portable file, even an empty one, is the
 * only store read. Without it, each value is looked up in the user file and then the system file.
 * Writes go to the portable file if there is one, otherwise to the user file, and never to the
 * system file.
 */
#include "base/unVLQ2Tools.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A null content leaves the file out.
void writeIfGiven(const QString &path, const QByteArray &content)
{
    // A null QByteArray means no file, while QByteArray("") writes an empty file. The "empty
    // portable file" row depends on that difference.
    if (content.isNull())
        return;
    QVERIFY(testsupport::writeFile(path, content));
}

// The three stores in one temporary folder: "program/vlq2.ini", "home/vlq2.conf" and
// "etc/vlq2.conf".
class Stores
{
public:
    Stores()
    {
        QDir(m_dir.path()).mkdir(u"program"_s);
        QDir(m_dir.path()).mkdir(u"etc"_s);
        // Passed in order: the program folder (not a file), then the user file path, then the
        // system file path.
        vlq2::setConfigLocations({m_dir.filePath(u"program"_s), user(), system()});
    }
    // Runs before the QTemporaryDir member is destroyed, so the locations are cleared while the
    // folder still exists and no later call reaches it.
    ~Stores() { vlq2::setConfigLocations({}); }

    QString portable() const { return m_dir.filePath(u"program/vlq2.ini"_s); }
    QString user() const { return m_dir.filePath(u"home/vlq2.conf"_s); }
    QString system() const { return m_dir.filePath(u"etc/vlq2.conf"_s); }

    void fill(const QByteArray &portableContent, const QByteArray &userContent,
              const QByteArray &systemContent)
    {
        // "home" is made only when a user file is written. Without one, the write test can check
        // that writing creates the folder itself.
        if (!userContent.isNull())
            QDir(m_dir.path()).mkdir(u"home"_s);
        writeIfGiven(portable(), portableContent);
        writeIfGiven(user(), userContent);
        writeIfGiven(system(), systemContent);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class tst_unVLQ2Tools : public QObject
{
    Q_OBJECT

private slots:
    void readString_data()
    {
        QTest::addColumn<QByteArray>("portable");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        // Null, so writeIfGiven leaves that store out.
        const QByteArray none;
        // The portable file uses CRLF line ends and the others use LF, matching what the write
        // test expects each store to be written with.
        const QByteArray pathP = "[VLQ2]\r\nDatabasePath=portable\r\n";
        const QByteArray pathU = "[VLQ2]\nDatabasePath=user\n";
        const QByteArray pathS = "[VLQ2]\nDatabasePath=system\n";
        const QByteArray userOnly = "[VLQ2]\nLastUser=ANA\n";

        QTest::newRow("portable file wins")
            << pathP << pathU << pathS << QString() << u"DatabasePath"_s << u"portable"_s;
        // A portable file is present but lacks the key. The default is returned and the user and
        // system values are never consulted.
        QTest::newRow("portable file lacking the value: no fallback")
            << QByteArray("[VLQ2]\r\nLastUser=RUI\r\n") << pathU << pathS << QString() << u"DatabasePath"_s
            << u"default"_s;
        QTest::newRow("empty portable file still the only store")
            << QByteArray("") << pathU << pathS << QString() << u"DatabasePath"_s << u"default"_s;
        QTest::newRow("user over system")
            << none << pathU << pathS << QString() << u"DatabasePath"_s << u"user"_s;
        QTest::newRow("system when the user file lacks the value")
            << none << userOnly << pathS << QString() << u"DatabasePath"_s << u"system"_s;
        QTest::newRow("system when there is no user file")
            << none << none << pathS << QString() << u"DatabasePath"_s << u"system"_s;
        QTest::newRow("no store at all")
            << none << none << none << QString() << u"DatabasePath"_s << u"default"_s;
        QTest::newRow("suffix names its own section")
            << none << QByteArray("[VLQ2]\nShowLastUser=1\n[VLQ2\\Preferences]\nShowLastUser=0\n") << none
            << u"\\Preferences"_s << u"ShowLastUser"_s << u"0"_s;
        // A suffix reads only the section "VLQ2" plus the suffix. The same key in the plain [VLQ2]
        // section is not a fallback.
        QTest::newRow("suffix section missing: base section not used")
            << none << QByteArray("[VLQ2]\nShowLastUser=1\n") << none << u"\\Preferences"_s
            << u"ShowLastUser"_s << u"default"_s;
        // Section and key names match without regard to case.
        QTest::newRow("section and name in other case")
            << QByteArray("[vlq2\\PREFERENCES]\r\nshowlastuser=0\r\n") << none << none << u"\\Preferences"_s
            << u"ShowLastUser"_s << u"0"_s;
        // An empty value still counts as found. The result is an empty string, and neither the
        // default nor the system's "system" is used.
        QTest::newRow("empty value is not the default")
            << none << QByteArray("[VLQ2]\nDatabasePath=\n") << pathS << QString() << u"DatabasePath"_s
            << QString();
    }
    void readString()
    {
        QFETCH(QByteArray, portable);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(QString, suffix);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Stores stores;
        stores.fill(portable, user, system);
        // UseIniFile is true exactly when a portable file exists, including an empty one.
        QCOMPARE(UseIniFile(), !portable.isNull());
        QCOMPARE(ReadConfigString(suffix, name, u"default"_s), expected);
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("portable");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("system");
        QTest::addColumn<int>("expected");

        const QByteArray none;
        QTest::newRow("portable number") << QByteArray("[VLQ2]\r\nLastFirma=12\r\n") << none << none << 12;
        // "doze" does not parse as a number, so the default -7 is returned.
        QTest::newRow("portable not a number")
            << QByteArray("[VLQ2]\r\nLastFirma=doze\r\n") << none << none << -7;
        // The portable file exists, so the user's 3 is never read, even though the portable file
        // has no LastFirma.
        QTest::newRow("portable lacks it, user has it")
            << QByteArray("[VLQ2]\r\n") << QByteArray("[VLQ2]\nLastFirma=3\n") << none << -7;
        QTest::newRow("user number over system")
            << none << QByteArray("[VLQ2]\nLastFirma=3\n") << QByteArray("[VLQ2]\nLastFirma=4\n") << 3;
        // The user file has the key, so the lookup stops there. "3x" fails to parse, and the
        // result is the default rather than the system's 4.
        QTest::newRow("user not a number: default, not the system's")
            << none << QByteArray("[VLQ2]\nLastFirma=3x\n") << QByteArray("[VLQ2]\nLastFirma=4\n") << -7;
        QTest::newRow("system not a number") << none << none << QByteArray("[VLQ2]\nLastFirma=\n") << -7;
        QTest::newRow("system negative") << none << none << QByteArray("[VLQ2]\nLastFirma=-2\n") << -2;
        // 4294967296 is 2^32, beyond int, so it is treated as not a number and -7 comes back.
        QTest::newRow("beyond 32 bits") << none << QByteArray("[VLQ2]\nLastFirma=4294967296\n") << none << -7;
    }
    void readInteger()
    {
        QFETCH(QByteArray, portable);
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, system);
        QFETCH(int, expected);
        Stores stores;
        stores.fill(portable, user, system);
        QCOMPARE(ReadConfigInteger(QString(), u"LastFirma"_s, -7), expected);
    }

    void write_data()
    {
        QTest::addColumn<bool>("portable");
        QTest::addColumn<bool>("userExists");
        QTest::newRow("portable file present: it is written") << true << false;
        QTest::newRow("no portable file: user file written, folder made") << false << false;
        QTest::newRow("no portable file: existing user file written") << false << true;
    }
    void write()
    {
        QFETCH(bool, portable);
        QFETCH(bool, userExists);
        Stores stores;
        // This is compared byte for byte afterwards, to show that no write reaches the system
        // file.
        const QByteArray systemBefore = "[VLQ2]\nLastUser=SYS\nLastFirma=1\n";
        const QByteArray userBefore = "[VLQ2]\nLastUser=OLD\n";
        stores.fill(portable ? QByteArray("[VLQ2]\r\n") : QByteArray(),
                    userExists ? userBefore : QByteArray(), systemBefore);

        WriteConfigString(QString(), u"LastUser"_s, u"JOSÉ"_s);
        WriteConfigInteger(QString(), u"LastFirma"_s, 42);
        // A non-empty suffix writes into its own section, "[VLQ2\Preferences]", created after the
        // base section.
        WriteConfigInteger(u"\\Preferences"_s, u"ShowLastUser"_s, 0);

        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"JOSÉ"_s);
        QCOMPARE(ReadConfigInteger(QString(), u"LastFirma"_s, 0), 42);
        QCOMPARE(ReadConfigInteger(u"\\Preferences"_s, u"ShowLastUser"_s, 1), 0);
        QCOMPARE(testsupport::readFile(stores.system()), systemBefore);
        if (portable) {
            // The portable file keeps CRLF line ends, and keys and sections appear in write order.
            // No user file is created alongside it.
            QCOMPARE(testsupport::readFile(stores.portable()),
                     QByteArray("[VLQ2]\r\nLastUser=JOS\xc9\r\nLastFirma=42\r\n[VLQ2\\Preferences]\r\n"
                                "ShowLastUser=0\r\n"));
            QVERIFY(!QFile::exists(stores.user()));
        } else {
            // The user file uses LF line ends. When it existed, LastUser=OLD is replaced in place
            // rather than repeated.
            QCOMPARE(
                testsupport::readFile(stores.user()),
                QByteArray("[VLQ2]\nLastUser=JOS\xc9\nLastFirma=42\n[VLQ2\\Preferences]\nShowLastUser=0\n"));
        }
    }

    // The store is chosen again at each call and not cached. Creating, changing or removing the
    // portable file alters the next read at once.
    void storeChosenAtEveryCall()
    {
        Stores stores;
        stores.fill(QByteArray(), QByteArray("[VLQ2]\nLastUser=USER\n"), QByteArray());
        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"USER"_s);

        writeIfGiven(stores.portable(), "[VLQ2]\r\nLastUser=PORTABLE\r\n");
        QVERIFY(UseIniFile());
        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"PORTABLE"_s);

        writeIfGiven(stores.portable(), "[VLQ2]\r\nLastUser=CHANGED\r\n");
        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"CHANGED"_s);

        QVERIFY(QFile::remove(stores.portable()));
        QVERIFY(!UseIniFile());
        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"USER"_s);
    }

    void noLocationsTouchesNoFile()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile ini(u"vlq2.ini"_s);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[VLQ2]\r\nLastUser=HERE\r\n");
        ini.close();
        vlq2::setConfigLocations({});

        // With empty locations, a vlq2.ini in the current folder is not treated as a portable
        // file.
        QVERIFY(!UseIniFile());
        QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, u"none"_s), u"none"_s);
        WriteConfigString(QString(), u"LastUser"_s, u"X"_s);
        // The write touched nothing: the file is unchanged and no other entry appeared in the
        // folder.
        QCOMPARE(testsupport::readFile(u"vlq2.ini"_s), QByteArray("[VLQ2]\r\nLastUser=HERE\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList {u"vlq2.ini"_s});
        QVERIFY(QDir::setCurrent(previous));
    }

    void defaultLocations()
    {
        const vlq2::ConfigLocations locations = vlq2::defaultConfigLocations();
        // By default the program folder is the executable's folder, the user file ends in
        // "/VLQ2/vlq2.conf", and the system file is a fixed path.
        QCOMPARE(locations.programDir, QCoreApplication::applicationDirPath());
        QVERIFY(locations.userFile.endsWith(u"/VLQ2/vlq2.conf"_s));
        QCOMPARE(locations.systemFile, u"/etc/vlq2/vlq2.conf"_s);
        vlq2::setConfigLocations(locations);
        // The portable path is the program folder plus "/vlq2.ini".
        QCOMPARE(vlq2::iniFilePath(), QCoreApplication::applicationDirPath() + u"/vlq2.ini"_s);
        vlq2::setConfigLocations({});
    }
};

QTEST_GUILESS_MAIN(tst_unVLQ2Tools)
#include "tst_unVLQ2Tools.moc"
