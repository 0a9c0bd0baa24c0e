// "vlq2-admin configure" and "show-config", run as the installed command is run, on settings
// files in a temporary folder, read back by the explorer's own settings reader.
#include "app/Startup.h"
#include "base/Cp1252.h"
#include "base/unVLQ2Tools.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Connection values passed to every configure call. The accented path, and the password's euro
// sign and spaces, must come back unchanged through the file, show-config and the explorer's
// reader. The password is also searched for in the outputs and the file bytes, to show it is not
// kept in the clear.
const QString Database = u"/srv/vlq2/Facturação.fdb"_s;
const QString DbUser = u"SYSDBA"_s;
const QString DbPassword = u"pão com € e espaços"_s;

// Result of one run of the command; exitCode stays -1 when the process did not end normally, for
// example when it crashed.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The command from a copy in a folder of its own, so that no "vlq2.ini" beside it is read; the
// per-user settings folder and the machine-wide file are the test's own.
class Tool
{
public:
    // Makes the bin folder and copies the built command into it; every run starts that copy, and
    // useSettings names the same bin folder as the folder beside the program.
    Tool()
    {
        QDir(m_dir.path()).mkpath(u"bin"_s);
        QFile::copy(QStringLiteral(VLQ2_ADMIN_PATH), program());
    }

    // Every path the tests touch lies inside the temporary folder; userFile sits under home, the
    // folder that run gives the child as XDG_CONFIG_HOME.
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString program() const { return path(u"bin/vlq2-admin"_s); }
    QString userFile() const { return path(u"home/VLQ2/vlq2.conf"_s); }
    QString systemFile() const { return path(u"etc/vlq2/vlq2.conf"_s); }

    // Starts the copy with the test's own per-user settings folder and feeds it input. It waits
    // for the copy to end and collects both outputs, decoded as UTF-8.
    Run run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, path(u"home"_s));
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        process.write(input);
        // Closing the write channel gives the child end of input, so a command that reads its
        // password from standard input does not wait for more.
        process.closeWriteChannel();
        // No timeout: a child that never ends holds up the test.
        process.waitForFinished(-1);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // configure with the test's values, into the test's machine-wide file unless told otherwise.
    Run configure(const QStringList &more = {}, const QString &database = Database,
                  const QString &password = DbPassword) const
    {
        // Builds, for example, configure --database <Database> --db-user SYSDBA
        // --db-password-stdin --system-file <systemFile>. When --user is among the extra options
        // no --system-file is added. The password goes to standard input followed by one newline.
        return run(QStringList {u"configure"_s, u"--database"_s, database, u"--db-user"_s, DbUser,
                                u"--db-password-stdin"_s}
                       + (more.contains(u"--user"_s) ? QStringList()
                                                     : QStringList {u"--system-file"_s, systemFile()})
                       + more,
                   password.toUtf8() + '\n');
    }

    // The explorer's own reader sees the files of this tool.
    void useSettings() const { vlq2::setConfigLocations({path(u"bin"_s), userFile(), systemFile()}); }

private:
    // Removed with everything in it when the Tool is destroyed, so each test starts with no
    // settings.
    QTemporaryDir m_dir;
};

} // namespace

// Runs configure and show-config as separate processes. It checks their exit codes, messages, file
// modes and groups, and what the explorer's reader and start make of the files written.
class tst_SettingsCommands : public QObject
{
    Q_OBJECT

private slots:
    // The reader's locations are reset after each test function, because the Tool whose files they
    // named has gone, along with its temporary folder.
    void cleanup() { vlq2::setConfigLocations({}); }
    void configure_data();
    void configure();
    void existingSettingsNeedForce();
    void refused_data();
    void refused();
    void showConfig();
    void configuredStartShowsTheLogin();
};

void tst_SettingsCommands::configure_data()
{
    QTest::addColumn<QStringList>("arguments"); // beside database, user and password
    QTest::addColumn<QByteArray>("passwordFile"); // null: the password comes on standard input
    // True when the machine-wide file is the one that should be written; the other file must then
    // not exist.
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("group");

    // With neither --system nor --user the machine-wide file is written, and it gets group root
    // when no --group is given.
    QTest::newRow("machine-wide by default, root's group")
        << QStringList() << QByteArray() << true << u"root"_s;
    // The file holds the password, a CRLF and a second line. The reader must get back the password
    // alone, so only the first line counts and its CR is dropped.
    QTest::newRow("machine-wide for a group, password from a file")
        << QStringList {u"--system"_s, u"--group"_s, u"daemon"_s}
        << (DbPassword.toUtf8() + "\r\nsegunda linha\n") << true << u"daemon"_s;
    QTest::newRow("per-user") << QStringList {u"--user"_s} << QByteArray() << false << QString();
}

void tst_SettingsCommands::configure()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, passwordFile);
    QFETCH(bool, system);
    QFETCH(QString, group);
    // Giving the machine-wide file its group needs root, so these rows are skipped for other
    // users; the per-user row always runs.
    if (system && geteuid() != 0)
        QSKIP("giving the machine-wide file its group needs root");

    const Tool tool;
    Run run;
    if (passwordFile.isNull()) {
        run = tool.configure(arguments);
    } else {
        QVERIFY(testsupport::writeFile(tool.path(u"senha"_s), passwordFile));
        // A password file takes the place of --db-password-stdin here, and the machine-wide file
        // is redirected as in Tool::configure.
        run = tool.run(QStringList {u"configure"_s, u"--database"_s, Database, u"--db-user"_s, DbUser,
                                    u"--db-password-file"_s, tool.path(u"senha"_s), u"--system-file"_s,
                                    tool.systemFile()}
                       + arguments);
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString file = system ? tool.systemFile() : tool.userFile();
    // Standard output must name the file that was written.
    QVERIFY2(run.out.contains(file), qPrintable(run.out));
    QVERIFY(!QFileInfo::exists(system ? tool.userFile() : tool.systemFile()));

    // The password is in no output and not in the clear in the file.
    QVERIFY(!run.out.contains(DbPassword) && !run.err.contains(DbPassword));
    const QByteArray bytes = testsupport::readFile(file);
    // Both the Windows-1252 and the UTF-8 bytes are searched, because the euro sign is encoded
    // differently in the two.
    QVERIFY(!bytes.contains(cp1252::encode(DbPassword)) && !bytes.contains(DbPassword.toUtf8()));

    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    // Masking with 07777 keeps the permission, set-id and sticky bits. The machine-wide file must
    // be readable by its group (0640), and the per-user file by its owner only (0600).
    QCOMPARE(info.st_mode & 07777, system ? 0640u : 0600u);
    if (system) {
        QCOMPARE(QString::fromLocal8Bit(getgrgid(info.st_gid)->gr_name), group);
        // The folder holding the machine-wide file must be searchable by others, so group members
        // who do not own the folder can reach the 0640 file.
        QCOMPARE(QFileInfo(QFileInfo(file).path()).permissions() & QFile::ExeOther, QFile::ExeOther);
    }

    // The explorer's reader, pointed at this Tool's files, must return the values in the clear,
    // with the password decoded.
    tool.useSettings();
    app::CommandLine values;
    app::completeFromConfiguration(values);
    QCOMPARE(values.dbPath, Database);
    QCOMPARE(values.userName, DbUser);
    QCOMPARE(values.password, DbPassword);
}

// A second configure into a file that already has connection values is refused with exit code 3
// unless --force is given. --force replaces those values and keeps whatever else the file holds.
void tst_SettingsCommands::existingSettingsNeedForce()
{
    const Tool tool;
    QCOMPARE(tool.configure({u"--user"_s}).exitCode, 0);
    // What the explorer writes after a login stays through a replacement.
    tool.useSettings();
    // Written by the explorer's own writer into the per-user file, as happens after a login.
    WriteConfigString(QString(), u"LastUser"_s, u"MARIA"_s);
    // A byte snapshot, so the refused run can be shown to have left the file untouched.
    const QByteArray before = testsupport::readFile(tool.userFile());

    // A different database, so that a replacement would show in what the reader returns.
    const Run refused = tool.configure({u"--user"_s}, u"outro:/base.fdb"_s);
    QCOMPARE(refused.exitCode, 3);
    QCOMPARE(refused.err,
             u"O ficheiro %1 já tem definições de ligação; para as substituir indique --force.\n"_s.arg(
                 tool.userFile()));
    QCOMPARE(testsupport::readFile(tool.userFile()), before);

    const Run forced = tool.configure({u"--user"_s, u"--force"_s}, u"outro:/base.fdb"_s);
    QCOMPARE(forced.exitCode, 0);
    tool.useSettings();
    app::CommandLine values;
    app::completeFromConfiguration(values);
    QCOMPARE(values.dbPath, u"outro:/base.fdb"_s);
    // The password is unchanged because configure sends the same one each time; the database is
    // the new one.
    QCOMPARE(values.password, DbPassword);
    QCOMPARE(ReadConfigString(QString(), u"LastUser"_s, QString()), u"MARIA"_s);
}

// Exit codes as the rows give them: 2 with the usage text for malformed command lines, 1 for
// values the command rejects, and 4 when the file cannot be written.
void tst_SettingsCommands::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // start of what is written on standard error

    // A command line with no password source and no file choice; each row adds what it tests.
    const QStringList base {u"configure"_s, u"--database"_s, Database, u"--db-user"_s, DbUser};
    const QByteArray password = "segredo\n";
    QTest::newRow("password on the command line")
        << base + QStringList {u"--db-password"_s, u"segredo"_s} << password << 2 << u"Utilização:"_s;
    // One of the password options is required.
    QTest::newRow("no password") << base << password << 2 << u"Utilização:"_s;
    QTest::newRow("two password sources")
        << base + QStringList {u"--db-password-stdin"_s, u"--db-password-file"_s, u"/dev/null"_s} << password
        << 2 << u"Utilização:"_s;
    QTest::newRow("no database") << QStringList {u"configure"_s, u"--db-user"_s, DbUser,
                                                 u"--db-password-stdin"_s}
                                 << password << 2 << u"Utilização:"_s;
    // --system and --user exclude each other.
    QTest::newRow("both files") << base + QStringList {u"--db-password-stdin"_s, u"--system"_s, u"--user"_s}
                                << password << 2 << u"Utilização:"_s;
    // --group applies only to the machine-wide file.
    QTest::newRow("group of the per-user file")
        << base + QStringList {u"--db-password-stdin"_s, u"--user"_s, u"--group"_s, u"daemon"_s} << password
        << 2 << u"Utilização:"_s;
    // An option given twice is a usage error even when the command line is otherwise complete.
    QTest::newRow("option twice") << base + QStringList {u"--db-password-stdin"_s, u"--db-user"_s, u"OUTRO"_s}
                                  << password << 2 << u"Utilização:"_s;
    QTest::newRow("unknown group") << base
            + QStringList {u"--db-password-stdin"_s, u"--group"_s, u"vlq2-grupo-inexistente"_s}
                                   << password << 1 << u"O grupo vlq2-grupo-inexistente não existe."_s;
    // A lone newline on standard input gives an empty password.
    QTest::newRow("empty password") << base + QStringList {u"--db-password-stdin"_s} << QByteArray("\n") << 1
                                    << u"A palavra passe da base de dados está vazia."_s;
    QTest::newRow("no password file")
        << base + QStringList {u"--db-password-file"_s, u"/nao/existe"_s} << password << 1
        << u"Não foi possível ler o ficheiro da palavra passe /nao/existe"_s;
    // A user name with a character Windows-1252 cannot hold is refused before anything is written.
    QTest::newRow("user outside Windows-1252")
        << QStringList {u"configure"_s, u"--database"_s, Database,
                        u"--db-user"_s, u"中"_s,         u"--db-password-stdin"_s}
        << password << 1 << u"O caminho, o utilizador ou a palavra passe têm caracteres"_s;
    // No folder can be made under /proc, so the write fails with exit code 4.
    QTest::newRow("folder that cannot be made")
        << base + QStringList {u"--db-password-stdin"_s, u"--system-file"_s, u"/proc/vlq2/vlq2.conf"_s}
        << password << 4 << u"Não foi possível escrever as definições em /proc/vlq2/vlq2.conf."_s;
}

void tst_SettingsCommands::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const Tool tool;
    // Redirects the machine-wide file into the temporary folder, unless the row names its own file
    // or asks for the per-user one. This way no refused run can touch the machine's real file.
    if (!arguments.contains(u"--system-file"_s) && !arguments.contains(u"--user"_s))
        arguments << u"--system-file"_s << tool.systemFile();
    const Run run = tool.run(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
    // Every refusal writes only to standard error and creates neither settings file.
    QCOMPARE(run.out, QString());
    QVERIFY(!QFileInfo::exists(tool.systemFile()));
    QVERIFY(!QFileInfo::exists(tool.userFile()));
}

void tst_SettingsCommands::showConfig()
{
    const Tool tool;
    // As root the command can give the file the root group and ends with 0, while other users get
    // 4. The listing below expects the connection values from the machine-wide file in both cases.
    QCOMPARE(tool.configure({u"--group"_s, u"root"_s}).exitCode, geteuid() == 0 ? 0 : 4);
    tool.useSettings();
    // Values that only the per-user file holds, to show that each value is credited to its own
    // file.
    WriteConfigString(QString(), u"LastUser"_s, u"MARIA"_s);
    WriteConfigInteger(QString(), u"LastFirma"_s, 2);

    const Run run = tool.run({u"show-config"_s, u"--system-file"_s, tool.systemFile()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QString system = tool.systemFile();
    const QString user = tool.userFile();
    // %1 is the per-user file and %2 the machine-wide one. Files are listed in the order they are
    // read, and each value is shown with the file it came from. Password and key are shown only as
    // set, and unset keys are marked as not set with no file.
    const QString expected = u"Ficheiros de definições, pela ordem em que são lidos:\n"
                             "  %1\n"
                             "  %2\n"
                             "Definições:\n"
                             "  DatabasePath = /srv/vlq2/Facturação.fdb  [%2]\n"
                             "  DatabaseUser = SYSDBA  [%2]\n"
                             "  DatabasePass = definida  [%2]\n"
                             "  ConfigKey = definida  [%2]\n"
                             "  LastUser = MARIA  [%1]\n"
                             "  LastFirma = 2  [%1]\n"
                             "  LastLocal = não definida\n"
                             "  ShowLastUser = não definida\n"_s.arg(user, system);
    QCOMPARE(run.out, expected);
}

// What an administrator does after installing: configure, then start the explorer, which reads
// the file and opens its login window on a real database.
void tst_SettingsCommands::configuredStartShowsTheLogin()
{
    const Tool tool;
    // A real demo database of 20 lines under db, so the explorer can connect.
    const QString database = testsupport::createDemoDatabase(tool.path(u"db"_s), {.lines = 20});
    QVERIFY(!database.isEmpty());
    // The embedded engine takes any password; this one reaches it through the client unchanged.
    const Run configured = tool.configure({u"--user"_s}, database, u"masterkey"_s);
    QVERIFY2(configured.exitCode == 0, qPrintable(configured.err));
    tool.useSettings();

    QString loginCaption;
    // Runs when runExplorer first processes events. If a modal dialog is active then, its caption
    // is kept, it is grabbed to show it can be drawn, and it is closed so runExplorer can return.
    QTimer::singleShot(0, [&loginCaption] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            loginCaption = dialog->windowTitle();
            QVERIFY(!dialog->grab().isNull());
            dialog->close();
        }
    });
    // Records message boxes instead of showing them; any message shown fails the test, and the
    // first one's text is printed.
    ui::MessageScript script;
    QCOMPARE(app::runExplorer({}), 0);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.shown().value(0).text));
    QCOMPARE(loginCaption, u"Acesso condicionado"_s);
}

// A full QApplication, because the explorer opens windows.
QTEST_MAIN(tst_SettingsCommands)
#include "tst_SettingsCommands.moc"
