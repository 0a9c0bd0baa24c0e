#pragma once

#include <QProcess>
#include <QString>

// Runs an SQL script through isql-fb as SYSDBA through the embedded engine (the script creates
// its own database); true when it ran to the end without an error.
inline bool runIsqlScript(const QString &sql, int timeoutMs)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA")});
    isql.write(sql.toUtf8());
    isql.closeWriteChannel();
    return isql.waitForFinished(timeoutMs) && isql.exitCode() == 0;
}
