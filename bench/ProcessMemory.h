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

// The peak resident size from here on (Linux: writing 5 to clear_refs resets it).
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// A program run to its end as a process of its own, its output to a file.
struct ProcessRun
{
    int status = -1; // the exit status; -1 when it did not end normally
    double seconds = 0; // wall-clock time
    double cpuSeconds = 0; // user and system time
    qint64 peakKiB = 0; // its peak resident size
};

inline ProcessRun runProcess(const QString &program, const QStringList &arguments, const QString &output)
{
    std::vector<QByteArray> bytes {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray outputName = QFile::encodeName(output);
    // What this process printed so far is not the child's to write again.
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen(outputName.constData(), "wb", stdout))
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    ProcessRun run;
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    return run;
}
