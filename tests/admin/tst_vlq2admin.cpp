/*
 * Runs a copy of the admin command in a temporary folder and checks three of its commands:
 * hash-password against HashPassword, encode-setting and decode-setting against
 * cripto::decodeBytes and Windows-1252 encoding, and the exit codes and first error lines of
 * refused calls. Each test makes a fresh Tool and may write a vlq2.ini beside the copy, or a
 * per-user file under the home folder that run passes as XDG_CONFIG_HOME. It then starts the copy
 * and compares the exit code, standard output and standard error. Usage errors end with 2, and bad
 * keys or values end with 1.
 */
#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "support/Files.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Hex key that the tests write into settings files and pass with --key; encoded output is checked
// in-process with the same key after fromHex.
const QByteArray ShippedKeyHex = "7D1E5A93C04B2F68E1A7953C0D8B46F2";

struct Run
{
    // Stays -1 when the process did not exit normally.
    int exitCode = -1;
    QString out;
    QString err;
};

// The tool runs from a copy in a folder of its own, so that the settings beside it are the
// test's own; the per-user settings folder is the test's too, and the machine-wide file is
// never reached when there is a portable file.
class Tool
{
public:
    // The copy sits directly in the temporary folder, so a vlq2.ini written there is the file
    // beside the program; home/VLQ2 is made ready for the per-user file.
    Tool()
    {
        m_program = m_dir.filePath(u"vlq2-admin"_s);
        QFile::copy(QStringLiteral(VLQ2_ADMIN_PATH), m_program);
        QDir(m_dir.path()).mkpath(u"home/VLQ2"_s);
    }

    QString folder() const { return m_dir.path(); }

    // Runs the copy with home as XDG_CONFIG_HOME and writes nothing to its input. It waits with no
    // timeout and returns the exit code and both outputs, decoded as UTF-8.
    Run run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"home"_s));
        process.setProcessEnvironment(environment);
        process.start(m_program, arguments);
        process.waitForFinished(-1);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};

} // namespace

class tst_vlq2admin : public QObject
{
    Q_OBJECT

private slots:
    // Expected hashes are made in-process from the values the login would use. For example, "
    // admin\t" and "  segredo " hash as ADMIN and segredo, accented letters are upper-cased too,
    // and inner blanks stay.
    void hashPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed and upper case as the login does")
            << u" admin\t"_s << u"  segredo "_s << HashPassword(u"ADMIN"_s, u"segredo"_s);
        QTest::newRow("accented letters upper case")
            << u"josé"_s << u"pão€123"_s << HashPassword(u"JOSÉ"_s, u"pão€123"_s);
        QTest::newRow("inner blanks kept")
            << u"ANA MARIA"_s << u"a b"_s << HashPassword(u"ANA MARIA"_s, u"a b"_s);
    }
    void hashPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const Tool tool;
        const Run run = tool.run({u"hash-password"_s, user, password});
        QCOMPARE(run.exitCode, 0);
        // Exactly the hash followed by one newline.
        QCOMPARE(run.out, expected + u'\n');
    }

    void settingRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("portableIni"); // null: settings in the per-user file
        QTest::addColumn<bool>("keyOption");
        // Portable settings holding the key, written with CRLF line ends.
        const QByteArray withKey = "[VLQ2\\Preferences]\r\nConfigKey=" + ShippedKeyHex + "\r\n";
        // Rows cover a key given with --key, a key read from the file beside the program, a key
        // read from the per-user file, and an empty text.
        QTest::newRow("key given") << u"/srv/vlq2/Facturação.fdb"_s << QByteArray() << true;
        QTest::newRow("key from the file beside the program") << u"SYSDBA"_s << withKey << false;
        QTest::newRow("key from the per-user settings") << u"masterkey"_s << QByteArray() << false;
        QTest::newRow("empty text") << QString() << withKey << false;
    }
    void settingRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, portableIni);
        QFETCH(bool, keyOption);
        const Tool tool;
        // A portable file takes the place of the per-user file; the per-user file is written, with
        // LF line ends, only in the other rows.
        if (!portableIni.isNull())
            QVERIFY(testsupport::writeFile(tool.folder() + u"/vlq2.ini"_s, portableIni));
        else
            QVERIFY(testsupport::writeFile(tool.folder() + u"/home/VLQ2/vlq2.conf"_s,
                                           "[VLQ2\\Preferences]\nConfigKey=" + ShippedKeyHex + "\n"));
        QStringList key;
        if (keyOption)
            key << u"--key"_s << QString::fromLatin1(ShippedKeyHex);

        const Run encoded = tool.run(QStringList {u"encode-setting"_s, text} + key);
        QCOMPARE(encoded.exitCode, 0);
        // The printed value, decrypted in-process with the same key, must equal the text's
        // Windows-1252 bytes, with one byte for each accented letter of the path.
        const QByteArray stored = encoded.out.trimmed().toLatin1();
        QCOMPARE(cripto::decodeBytes(stored, QByteArray::fromHex(ShippedKeyHex)), cp1252::encode(text));

        // decode-setting with the same key source must print the original text and a newline.
        const Run decoded = tool.run(QStringList {u"decode-setting"_s, QString::fromLatin1(stored)} + key);
        QCOMPARE(decoded.exitCode, 0);
        QCOMPARE(decoded.out, text + u'\n');
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // start of the first line written to stderr
        const QString key = QString::fromLatin1(ShippedKeyHex);
        // Malformed command lines end with 2 and the usage text; keys and values that are refused
        // end with 1 and a message of their own.
        QTest::newRow("no arguments") << QStringList() << 2 << u"Utilização:"_s;
        QTest::newRow("unknown command") << QStringList {u"hash"_s, u"a"_s, u"b"_s} << 2 << u"Utilização:"_s;
        QTest::newRow("password missing")
            << QStringList {u"hash-password"_s, u"ADMIN"_s} << 2 << u"Utilização:"_s;
        QTest::newRow("text missing")
            << QStringList {u"encode-setting"_s, u"--key"_s, key} << 2 << u"Utilização:"_s;
        QTest::newRow("key option without key")
            << QStringList {u"decode-setting"_s, u"AAAA"_s, u"--key"_s} << 2 << u"Utilização:"_s;
        QTest::newRow("two texts") << QStringList {u"encode-setting"_s, u"a"_s, u"b"_s} << 2
                                   << u"Utilização:"_s;
        // Four hex digits are too few for a key.
        QTest::newRow("key too short")
            << QStringList {u"encode-setting"_s, u"a"_s, u"--key"_s, u"7D1E"_s} << 1 << u"Chave inválida"_s;
        QTest::newRow("key not hex") << QStringList {u"decode-setting"_s, u"AAAA"_s, u"--key"_s,
                                                     QString(32, u'G')}
                                     << 1 << u"Chave inválida"_s;
        // Without --key the key is read from settings, and the portable file that failures writes
        // holds none.
        QTest::newRow("no key in the settings")
            << QStringList {u"encode-setting"_s, u"a"_s} << 1 << u"Falta a chave"_s;
        // A space is not a Base64 character.
        QTest::newRow("not Base64") << QStringList {u"decode-setting"_s, u"AA AA"_s, u"--key"_s, key} << 1
                                    << u"Valor inválido"_s;
        // Four Base64 characters give three bytes, which is less than one cipher block.
        QTest::newRow("shorter than a block")
            << QStringList {u"decode-setting"_s, u"AAAA"_s, u"--key"_s, key} << 1
            << u"Impossível executar o procedimento de decriptação dos dados."_s;
        QTest::newRow("text outside Windows-1252")
            << QStringList {u"encode-setting"_s, u"中"_s, u"--key"_s, key} << 1
            << u"O texto tem caracteres"_s;
    }
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Tool tool;
        // A portable file without a key, so that no other settings on the machine are read.
        QVERIFY(testsupport::writeFile(tool.folder() + u"/vlq2.ini"_s, "[VLQ2]\r\nLastUser=ADMIN\r\n"));
        const Run run = tool.run(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // Failures write nothing to standard output.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    }
};

// No widgets are needed, so no GUI application is made.
QTEST_GUILESS_MAIN(tst_vlq2admin)
#include "tst_vlq2admin.moc"
