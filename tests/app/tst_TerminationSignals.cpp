/*
 * Checks how the explorer ends on SIGTERM, SIGINT and SIGHUP, and what the next start does with
 * the text kept then. For the signal tests the program starts itself again with --explorer as a
 * child process, and main hands that case to runChild. runChild points the settings at the row's
 * own folder and plays the start up to the stage the row names. It then prints a ready line and
 * stays in runExplorer. The parent waits for that line, sends the signal and checks the exit, the
 * window-state file and the recovery file; nextStartOffersTheText runs in-process and checks the
 * question asked and the editor's contents.
 */
#include "app/Startup.h"
#include "auth/cripto.h"
#include "auth/unLogin.h"
#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"
#include "workspace/unMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QByteArray Key = QByteArray::fromHex("7D1E5A93C04B2F68E1A7953C0D8B46F2");
// Put in the editor as unsaved text; it must come back as UTF-8 in the recovery file and then in
// the next start's editor.
const QString UnsavedText = u"select NOME from CLIENTES -- ainda por gravar"_s;

// A start's configuration under `root`: the connection's user and password in the per-user
// store, the key machine-wide, the window state in a file of its own.
void useSettingsUnder(const QString &root)
{
    // The machine-wide file gets the key as upper-case hex, and the per-user file gets the encoded
    // user and password; the results of these writes are not checked.
    vlq2::setConfigLocations({root + u"/bin"_s, root + u"/user/vlq2.conf"_s, root + u"/system.conf"_s});
    TfrmMain::setWindowStateFile(root + u"/state.ini"_s);
    const auto write
        = [](const QString &file, const QString &section, const QString &name, const QString &value) {
              vlq2::IniFile ini(file);
              ini.setValue(section, name, value);
              ini.save();
          };
    const auto encoded = [](const QString &text) {
        return QString::fromLatin1(cripto::encodeBytes(text.toLatin1(), Key));
    };
    write(vlq2::configLocations().systemFile, u"VLQ2\\Preferences"_s, u"ConfigKey"_s,
          QString::fromLatin1(Key.toHex().toUpper()));
    write(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabaseUser"_s, encoded(u"SYSDBA"_s));
    write(vlq2::configLocations().userFile, u"VLQ2"_s, u"DatabasePass"_s, encoded(u"demo"_s));
}

// Plays the user through the start: at the login it waits or logs in as ADMIN; once the main
// window shows, `arrived` runs once.
void driveStart(QObject *owner, bool logIn, const std::function<void()> &arrived)
{
    // Polls every 20 ms; it is parented to owner, so it is destroyed with it.
    auto *timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, logIn, arrived] {
        if (frmMain && frmMain->isVisible()) {
            timer->stop();
            arrived();
        } else if (frmLogin && frmLogin->isVisible() && frmLogin->btnOk->isVisible()) {
            // At the login stage the login window itself is the place to stop.
            if (!logIn) {
                timer->stop();
                arrived();
                return;
            }
            // When logging in, every tick that finds the login showing its OK button fills in
            // ADMIN and the password and clicks OK.
            frmLogin->edUname->setText(u"ADMIN"_s);
            frmLogin->edUpass->setText(u"vlq2demo"_s);
            frmLogin->btnOk->click();
        }
    });
    timer->start();
}

// The child process: the explorer as the program runs it, brought to the stage the test
// names, which then says "pronto" on its output and waits for the signal.
int runChild(int argc, char *argv[])
{
    ui::Application application(argc, argv);
    const QStringList arguments = application.arguments();
    // After the program name and --explorer come the stage, the settings folder and the database
    // path.
    const QString stage = arguments.value(2);
    useSettingsUnder(arguments.value(3));
    // Only the login stage stays at the login window; the other stages log in and go on to the
    // main window.
    driveStart(&application, stage != u"login"_s, [stage] {
        if (stage == u"unsaved"_s) {
            frmMain->mmSQL->setUnsavedText(UnsavedText);
        }
        // Flushed at once because standard output is a pipe to the parent and would otherwise stay
        // buffered while the parent waits for the line.
        std::fputs("pronto\n", stdout);
        std::fflush(stdout);
    });
    // The path goes on the command line; user and password come from the per-user store.
    return app::runExplorer({u"-dbpath"_s, arguments.value(4)});
}

} // namespace

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_database = testsupport::createDemoDatabase(m_dir.filePath(u"db"_s), {.lines = 20});
        QVERIFY(!m_database.isEmpty());
    }

    void endsInOrder_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<QString>("stage");
        // Nine rows: each signal at the login, in the main window, and with unsaved text in the
        // editor.
        const QList<std::pair<int, QString>> signalNames
            = {{SIGTERM, u"SIGTERM"_s}, {SIGINT, u"SIGINT"_s}, {SIGHUP, u"SIGHUP"_s}};
        for (const auto &[number, name] : signalNames) {
            QTest::addRow("%s at the login", qPrintable(name)) << number << u"login"_s;
            QTest::addRow("%s in the main window", qPrintable(name)) << number << u"main"_s;
            QTest::addRow("%s with unsaved text", qPrintable(name)) << number << u"unsaved"_s;
        }
    }

    // Nobody may be there: the program ends at once, asks nothing, and keeps what it would
    // keep on a close, plus the text that was not saved.
    void endsInOrder()
    {
        QFETCH(int, signalNumber);
        QFETCH(QString, stage);
        const QString root = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        QVERIFY(QDir().mkpath(root + u"/bin"_s));

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child needs no display.
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same test program, which main sends to runChild.
        child.start(QCoreApplication::applicationFilePath(), {u"--explorer"_s, stage, root, m_database});
        QVERIFY(child.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        // Waits up to 60 s for the ready line and stops early if the child ends; without the line
        // the comparison below fails.
        while (!child.canReadLine() && child.state() == QProcess::Running && waited.elapsed() < 60000)
            child.waitForReadyRead(100);
        QCOMPARE(child.readLine(), QByteArray("pronto\n"));

        QElapsedTimer ending;
        ending.start();
        QCOMPARE(::kill(pid_t(child.processId()), signalNumber), 0);
        QVERIFY2(child.waitForFinished(2000), "still running 2 s after the signal");
        // A signal left to its default action would end the process as a crash, so a normal exit
        // with code 0 shows the program handled it.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(ending.elapsed() < 2000);

        // The window state is kept only by a window that showed.
        const QByteArray state = testsupport::readFile(root + u"/state.ini"_s);
        // The window state is written only when the main window showed.
        QCOMPARE(state.contains("[frmMain]"), stage != u"login"_s);
        // The recovery file lies in the per-user settings folder and exists only when there was
        // unsaved text.
        const QString recovery = root + u"/user/vlq2-recuperado.sql"_s;
        QCOMPARE(QFile::exists(recovery), stage == u"unsaved"_s);
        if (stage == u"unsaved"_s)
            QCOMPARE(QString::fromUtf8(testsupport::readFile(recovery)), UnsavedText);
    }

    void nextStartOffersTheText_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }

    // The kept text is offered once, after the login and before the window shows; accepted,
    // it is a new query that is not saved yet.
    void nextStartOffersTheText()
    {
        QFETCH(bool, accepted);
        // Each row gets a folder of its own, e.g. next-accepted.
        const QString root = m_dir.filePath(u"next-"_s + QString::fromLatin1(QTest::currentDataTag()));
        useSettingsUnder(root);
        // The recovery file's path follows the per-user settings file that useSettingsUnder set.
        const QString recovery = TfrmMain::recoveryFile();
        QCOMPARE(recovery, root + u"/user/vlq2-recuperado.sql"_s);
        QVERIFY(testsupport::writeFile(recovery, UnsavedText.toUtf8()));

        QString text;
        bool modified = false;
        QString caption;
        bool fileLeft = true;
        QObject owner;
        driveStart(&owner, true, [&] {
            text = frmMain->mmSQL->text();
            modified = frmMain->mmSQL->isModified();
            caption = frmMain->windowTitle();
            fileLeft = QFile::exists(recovery);
            // Cleared before closing, so the close finds no unsaved query.
            frmMain->mmSQL->setModified(false);
            frmMain->close();
        });
        // The scripted answer to the first question is the row's accepted value.
        ui::MessageScript script({accepted});
        QCOMPARE(app::runExplorer({u"-dbpath"_s, m_database}), 0);

        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::MessageKind::Question);
        QCOMPARE(script.shown().first().text,
                 u"Foi recuperado o texto de uma consulta que não tinha sido guardada. Deseja abri-lo?"_s);
        // Once offered, the recovery file is gone, whether the text was taken or not.
        QVERIFY(!fileLeft);
        QCOMPARE(text, accepted ? UnsavedText : QString());
        QCOMPARE(modified, accepted);
        // Accepted text opens as a new query, and the caption says so.
        if (accepted)
            QCOMPARE(caption, u"VLQ2 - Explorador de dados [Nova consulta]"_s);
    }

private:
    QTemporaryDir m_dir;
    QString m_database;
};

int main(int argc, char *argv[])
{
    // The child branch comes before any QApplication is made, because runChild makes its own
    // application object and only one can exist per process.
    if (argc > 1 && qstrcmp(argv[1], "--explorer") == 0)
        return runChild(argc, argv);
    QApplication application(argc, argv);
    tst_TerminationSignals test;
    // Sets the source path used to find test data, as QTEST_MAIN would.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TerminationSignals.moc"
