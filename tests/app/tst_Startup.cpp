/*
 * Tests the explorer's start in-process. scanCommandLine must read -dbpath, -uname, -upass and
 * -ignoredbver, and completeFromConfiguration must fill missing values from encoded settings.
 * runExplorer must give the right outcome for missing, invalid, undecodable and complete
 * connection values. initTestCase makes one demo database for the whole run. init gives each
 * function and data row a fresh folder, points the settings locations at it and puts the key in
 * the machine-wide file, so each test writes only the per-user values it needs; message boxes are
 * recorded by MessageScript, and the login is closed by a zero-time timer.
 */
#include "app/Startup.h"
#include "auth/cripto.h"
#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "support/DemoDatabase.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Key for every encoded value here; init writes it into the machine-wide file as upper-case hex.
const QByteArray Key = QByteArray::fromHex("7D1E5A93C04B2F68E1A7953C0D8B46F2");

// The form the store keeps: the text's Latin-1 bytes encrypted with Key, ready to be written
// straight into the per-user file.
QString encoded(const QString &text)
{
    return QString::fromLatin1(cripto::encodeBytes(text.toLatin1(), Key));
}

} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void scanCommandLine_data();
    void scanCommandLine();
    void completeFromConfiguration_data();
    void completeFromConfiguration();
    void missingValuesEndSilently_data();
    void missingValuesEndSilently();
    void invalidStoredValueIsAnError();
    void undecodableStoredValueEndsAfterItsMessage();
    void connectedStartShowsTheLogin();

private:
    void writeSetting(const QString &file, const QString &section, const QString &name, const QString &value);

    QTemporaryDir m_dir;
    QString m_database;
};

// One demo database serves every test of the run; it lives in m_dir.
void tst_Startup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = testsupport::createDemoDatabase(m_dir.filePath(u"db"_s), {.lines = 20});
    QVERIFY(!m_database.isEmpty());
}

// Each function and row gets its own folder, emptied first, e.g.
// completeFromConfiguration-all_from_the_store. The three locations are the bin folder beside the
// program, the per-user file and the machine-wide file, which gets the key before the test body
// runs.
void tst_Startup::init()
{
    const QString tag = QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::fromLatin1(QTest::currentDataTag());
    const QString root = m_dir.filePath(tag).replace(u' ', u'_');
    QDir(root).removeRecursively();
    QDir().mkpath(root + u"/bin"_s);
    vlq2::setConfigLocations({root + u"/bin"_s, root + u"/user.conf"_s, root + u"/system.conf"_s});
    writeSetting(vlq2::configLocations().systemFile, u"VLQ2\\Preferences"_s, u"ConfigKey"_s,
                 QString::fromLatin1(Key.toHex().toUpper()));
}

// A failing QVERIFY here returns from this helper only; the calling test goes on.
void tst_Startup::writeSetting(const QString &file, const QString &section, const QString &name,
                               const QString &value)
{
    vlq2::IniFile ini(file);
    QVERIFY(ini.setValue(section, name, value));
    QVERIFY(ini.save());
}

void tst_Startup::scanCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ignore");

    QTest::newRow("none") << QStringList() << QString() << QString() << QString() << false;
    QTest::newRow("all three") << QStringList {u"-dbpath"_s, u"srv:/d.fdb"_s, u"-uname"_s,
                                               u"SYSDBA"_s,  u"-upass"_s,     u"pw"_s}
                               << u"srv:/d.fdb"_s << u"SYSDBA"_s << u"pw"_s << false;
    // The word after -dbpath is taken as its value even though it looks like an option, yet
    // -ignoredbver is still seen as one, so ignore is true.
    QTest::newRow("value examined as option") << QStringList {u"-dbpath"_s, u"-ignoredbver"_s}
                                              << u"-ignoredbver"_s << QString() << QString() << true;
    QTest::newRow("option without value")
        << QStringList {u"-dbpath"_s} << QString() << QString() << QString() << false;
    // Only the exact lower-case, single-dash spellings are options.
    QTest::newRow("capitals are no option")
        << QStringList {u"-DBPATH"_s, u"/x.fdb"_s} << QString() << QString() << QString() << false;
    // Neither --dbpath, /dbpath nor -dbpath=c sets the path.
    QTest::newRow("double dash, slash, equals")
        << QStringList {u"--dbpath"_s, u"a"_s, u"/dbpath"_s, u"b"_s, u"-dbpath=c"_s} << QString() << QString()
        << QString() << false;
    QTest::newRow("later wins") << QStringList {u"-dbpath"_s, u"/one.fdb"_s, u"-dbpath"_s, u"/two.fdb"_s}
                                << u"/two.fdb"_s << QString() << QString() << false;
    // -upass becomes the user name, and "-upass secret" still sets the password.
    QTest::newRow("option as value of another") << QStringList {u"-uname"_s, u"-upass"_s, u"secret"_s}
                                                << QString() << u"-upass"_s << u"secret"_s << false;
}

void tst_Startup::scanCommandLine()
{
    QFETCH(QStringList, arguments);
    const app::CommandLine values = app::scanCommandLine(arguments);
    QTEST(values.dbPath, "path");
    QTEST(values.userName, "user");
    QTEST(values.password, "password");
    QTEST(values.ignoreDbVersion, "ignore");
}

void tst_Startup::completeFromConfiguration_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("portableIni");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    // The per-user store holds all three settings, encoded.
    QTest::newRow("all from the store")
        << QStringList() << false << u"/var/db/vlq2.fdb"_s << u"SYSDBA"_s << u"chave"_s;
    // Values from the command line are used as given and not decoded; only the missing password is
    // read and decoded from the store.
    QTest::newRow("command line undecoded, password from the store")
        << QStringList {u"-dbpath"_s, u"/cli.fdb"_s, u"-uname"_s, u"OUTRO"_s} << false << u"/cli.fdb"_s
        << u"OUTRO"_s << u"chave"_s;
    QTest::newRow("capital option falls back to the store")
        << QStringList {u"-DBPATH"_s, u"/cli.fdb"_s} << false << u"/var/db/vlq2.fdb"_s << u"SYSDBA"_s
        << u"chave"_s;
    // A portable vlq2.ini without the values hides the per-user store completely.
    QTest::newRow("portable ini without the values")
        << QStringList() << true << QString() << QString() << QString();
}

// The per-user file gets the three encoded values, and for the last row a portable file holding
// only the key is written beside the program.
void tst_Startup::completeFromConfiguration()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, portableIni);
    const QString user = vlq2::configLocations().userFile;
    writeSetting(user, u"VLQ2"_s, u"DatabasePath"_s, encoded(u"/var/db/vlq2.fdb"_s));
    writeSetting(user, u"VLQ2"_s, u"DatabaseUser"_s, encoded(u"SYSDBA"_s));
    writeSetting(user, u"VLQ2"_s, u"DatabasePass"_s, encoded(u"chave"_s));
    if (portableIni)
        writeSetting(vlq2::iniFilePath(), u"VLQ2\\Preferences"_s, u"ConfigKey"_s,
                     QString::fromLatin1(Key.toHex()));

    app::CommandLine values = app::scanCommandLine(arguments);
    app::completeFromConfiguration(values);
    QTEST(values.dbPath, "path");
    QTEST(values.userName, "user");
    QTEST(values.password, "password");
}

void tst_Startup::missingValuesEndSilently_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing anywhere") << QStringList();
    QTest::newRow("password missing") << QStringList {u"-dbpath"_s, m_database, u"-uname"_s, u"SYSDBA"_s};
}

void tst_Startup::missingValuesEndSilently()
{
    QFETCH(QStringList, arguments);
    ui::MessageScript script;
    // With no connection values, or no password, the explorer returns 0 and leaves no message and
    // no active window.
    QCOMPARE(app::runExplorer(arguments), 0);
    QVERIFY(script.shown().isEmpty());
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeWindow());
}

void tst_Startup::invalidStoredValueIsAnError()
{
    // The space makes the stored path invalid Base64, so runExplorer returns 1 after a single
    // error message with that text.
    writeSetting(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabasePath"_s, u"abc d=="_s);
    ui::MessageScript script;
    QCOMPARE(app::runExplorer({}), 1);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
    QCOMPARE(script.shown().first().text, u"Invalid Base64 Character"_s);
}

void tst_Startup::undecodableStoredValueEndsAfterItsMessage()
{
    // Three bytes of cipher text: shorter than one block.
    writeSetting(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabasePath"_s, u"QUJD"_s);
    ui::MessageScript script;
    // User and password come from the command line, so only the path is read from the store. It
    // fails to decrypt, one message with this caption and text is shown, and the start still ends
    // with 0.
    QCOMPARE(app::runExplorer({u"-uname"_s, u"SYSDBA"_s, u"-upass"_s, u"x"_s}), 0);
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().caption, u"Falha ao decriptar"_s);
    QCOMPARE(script.shown().first().text, u"Impossível executar o procedimento de decriptação dos dados."_s);
}

void tst_Startup::connectedStartShowsTheLogin()
{
    // Path on the command line; user and password from the store, decoded.
    writeSetting(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabaseUser"_s, encoded(u"SYSDBA"_s));
    writeSetting(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabasePass"_s, encoded(u"demo"_s));
    QString loginCaption;
    // Closes the login window once it is the active modal widget, keeping its caption.
    QTimer::singleShot(0, [&loginCaption] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog) {
            loginCaption = dialog->windowTitle();
            dialog->close();
        }
    });
    ui::MessageScript script;
    // A path on the command line, with user and password from the store, reaches the login with no
    // message.
    QCOMPARE(app::runExplorer({u"-dbpath"_s, m_database}), 0);
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(loginCaption, u"Acesso condicionado"_s);
}

QTEST_MAIN(tst_Startup)
#include "tst_Startup.moc"
