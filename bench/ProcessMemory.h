#pragma once

#include <QByteArray>
#include <QFile>

// A value of /proc/self/status in KiB, such as "VmHWM:" (the peak resident size); 0 when it
// cannot be read.
inline qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}
