#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

// The export command run as a scheduled job runs it: its own process, no display, its settings
// and temporary files in the test's folder.
namespace testsupport {

// What a run of the command did; exitCode is -1 when it did not end by itself.
struct CommandRun
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray bytes; // standard output as it was written
};

// Where the command's standard output goes.
enum class Into {
    Pipe, // read by the test
    FullDevice, // /dev/full: every write fails
    ClosedPipe, // a reader that ends without reading
};

// The demo's login: the database as SYSDBA, then the product's administrator.
inline QStringList demoLogIn(const QString &database)
{
    return {QStringLiteral("-dbpath"),    database,
            QStringLiteral("-uname"),     QStringLiteral("SYSDBA"),
            QStringLiteral("-upass"),     QStringLiteral("masterkey"),
            QStringLiteral("--user"),     QStringLiteral("admin"),
            QStringLiteral("--password"), QStringLiteral("vlq2demo")};
}

// Settings under `folder`/home, temporary files (an Excel workbook's sheets) under `folder`/tmp
// when the test made that folder, and no display.
inline QProcessEnvironment commandEnvironment(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir dir(folder);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("home")));
    if (dir.exists(QStringLiteral("tmp")))
        environment.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

inline CommandRun runCommand(const QString &program, const QStringList &arguments, const QString &folder,
                             const QByteArray &input = {}, Into into = Into::Pipe)
{
    QProcess process;
    process.setProcessEnvironment(commandEnvironment(folder));
    switch (into) {
    case Into::Pipe:
        process.start(program, arguments);
        break;
    case Into::FullDevice:
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(program, arguments);
        break;
    case Into::ClosedPipe:
        // The shell ends with the command's exit status.
        process.start(QStringLiteral("bash"),
                      QStringList {QStringLiteral("-c"),
                                   QStringLiteral("\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}"), program}
                          + arguments);
        break;
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray bytes = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(bytes),
            QString::fromUtf8(process.readAllStandardError()), bytes};
}

} // namespace testsupport
