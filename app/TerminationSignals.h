#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

// SIGTERM, SIGINT and SIGHUP, delivered as a Qt signal on the thread that made the object: the
// handler only writes the signal's number into a pipe that the event loop watches, so that the
// program can end in order. While the object lives the signals no longer end the process.
//
// The Firebird client puts handlers of its own on SIGTERM and SIGINT at the process's first
// attach, which take them over and never end the program: install() must run again after it.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Puts this program's handlers back on the three signals.
    static void install();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier;
};

} // namespace app
