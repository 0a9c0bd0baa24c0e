#pragma once

// Small databases for the access layer's tests, made with isql-fb through the embedded
// engine.

#include <QProcess>
#include <QString>
#include <QtTest>

namespace dbtest {

// Runs an isql-fb script (which names its own database) as the given user; false and a
// warning with isql's output on failure.
inline bool runScript(const QString &script, const QString &user = QStringLiteral("SYSDBA"))
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"), user});
    if (!isql.waitForStarted())
        return false;
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    isql.waitForFinished(120000);
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        qWarning().noquote() << "isql-fb:" << isql.readAllStandardError() << isql.readAllStandardOutput();
        return false;
    }
    return true;
}

// Creates a database at path owned by owner and runs the script's statements in it.
inline bool createDatabase(const QString &path, const QString &statements,
                           const QString &owner = QStringLiteral("SYSDBA"))
{
    const QString script = QStringLiteral("set names UTF8;\ncreate database '%1' user '%2' "
                                          "default character set ISO8859_1;\n%3\ncommit;\n")
                               .arg(path, owner, statements);
    return runScript(script, owner);
}

} // namespace dbtest
