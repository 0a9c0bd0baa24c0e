#include "support/FirebirdServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtDebug>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

const QString ServerProgram = QStringLiteral("/usr/sbin/firebird");
const QString SecurityDatabase = QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb");
constexpr int Port = 3050;

bool portAccepts()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(Port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

// A zombie counts as ended: the server is not our child, and whoever adopted it may be slow
// to reap it.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state > 1 && state < line.size() && line[state] != 'Z' && line[state] != 'X';
}

QString randomText(int length, const char *alphabet)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return text;
}

// The security database is locked by a running server, so users are made and dropped
// through the embedded engine while it is stopped. An embedded engine (this process's own,
// after its attachments) may hold the file a moment longer: a few tries, then a warning.
bool runSecuritySql(const QString &sql)
{
    QByteArray output;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0)
            QThread::msleep(250);
        QProcess isql;
        isql.start(QStringLiteral("isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                    QStringLiteral("SYSDBA"), SecurityDatabase});
        if (!isql.waitForStarted())
            return false;
        isql.write(sql.toUtf8());
        isql.closeWriteChannel();
        isql.waitForFinished(60000);
        if (isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0)
            return true;
        output = isql.readAllStandardError() + isql.readAllStandardOutput();
    }
    qWarning().noquote() << "isql-fb:" << output;
    return false;
}

// Each server a test starts is noted with the test's pid, so that a server outliving a test
// that was killed (a watchdog, a crash) is stopped by the next test instead of keeping the
// port from every test after it.
QString noteOf(qint64 owner)
{
    return QDir::temp().filePath(QStringLiteral("vlq2-test-firebird-%1.pid").arg(owner));
}

void stopServersOfEndedTests()
{
    const QStringList notes
        = QDir::temp().entryList({QStringLiteral("vlq2-test-firebird-*.pid")}, QDir::Files);
    for (const QString &name : notes) {
        const qint64 owner = name.section(u'-', 3, 3).section(u'.', 0, 0).toLongLong();
        if (owner <= 0 || processAlive(owner))
            continue;
        QFile note(QDir::temp().filePath(name));
        if (note.open(QIODevice::ReadOnly)) {
            const qint64 server = note.readAll().trimmed().toLongLong();
            const QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(server));
            if (server > 0 && program == ServerProgram && processAlive(server)) {
                qWarning() << "Stopping the Firebird server left by an ended test, pid" << server;
                ::kill(pid_t(server), SIGKILL);
                QDeadlineTimer ended(15000);
                while (processAlive(server) && !ended.hasExpired())
                    QThread::msleep(50);
            }
        }
        note.remove();
    }
}

} // namespace

FirebirdServer::FirebirdServer() = default;

FirebirdServer::~FirebirdServer()
{
    stop();
    if (!m_user.isEmpty())
        runSecuritySql(QStringLiteral("drop user %1 using plugin Srp;\ncommit;\n").arg(m_user));
}

bool FirebirdServer::start()
{
    if (isRunning())
        return true;
    stopServersOfEndedTests();
    // Another program's server may be finishing its run; wait for the port to come free.
    QDeadlineTimer portFree(120000);
    while (portAccepts() && !portFree.hasExpired())
        QThread::msleep(200);
    if (portAccepts()) {
        qWarning() << "Another Firebird server keeps 127.0.0.1:3050 busy";
        return false;
    }
    if (m_user.isEmpty()) {
        m_user = QStringLiteral("VLQ2T_") + randomText(8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        m_password = randomText(16, "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
        const QString sql
            = QStringLiteral("create or alter user %1 password '%2' using plugin Srp;\ncommit;\n")
                  .arg(m_user, m_password);
        if (!runSecuritySql(sql)) {
            m_user.clear();
            return false;
        }
    }
    // The server's own chatter ("connection shutdown") would land in the test's output.
    QProcess server;
    server.setProgram(ServerProgram);
    server.setWorkingDirectory(QStringLiteral("/"));
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    if (!server.startDetached(&m_pid)) {
        qWarning() << "Cannot start" << ServerProgram;
        m_pid = 0;
        return false;
    }
    QFile note(noteOf(QCoreApplication::applicationPid()));
    if (note.open(QIODevice::WriteOnly))
        note.write(QByteArray::number(m_pid));
    QDeadlineTimer listening(30000);
    while (!portAccepts()) {
        if (listening.hasExpired() || !processAlive(m_pid)) {
            qWarning() << "The Firebird server did not start listening on 127.0.0.1:3050";
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

void FirebirdServer::stop()
{
    if (!m_pid)
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    QDeadlineTimer ended(15000);
    while (processAlive(m_pid) && !ended.hasExpired())
        QThread::msleep(50);
    if (processAlive(m_pid)) {
        ::kill(pid_t(m_pid), SIGKILL);
        QDeadlineTimer killed(15000);
        while (processAlive(m_pid) && !killed.hasExpired())
            QThread::msleep(50);
    }
    m_pid = 0;
    QFile::remove(noteOf(QCoreApplication::applicationPid()));
}

bool FirebirdServer::isRunning() const
{
    return m_pid != 0 && processAlive(m_pid);
}

QString FirebirdServer::user() const
{
    return m_user;
}

QString FirebirdServer::password() const
{
    return m_password;
}

QString FirebirdServer::remotePath(const QString &databasePath)
{
    return QStringLiteral("127.0.0.1:") + databasePath;
}

} // namespace testsupport
