// vlq2-export: writes the result of a query, arranged as its saved grid layout says, to a
// CSV, HTML, XML, Excel or PDF file, without a window. "vlq2-export --help" tells how.

#include "base/unVLQ2Tools.h"
#include "export/ExportCommand.h"

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

namespace {

// Standard error carries the command's own messages, for the scripts and the cron mail that
// read it; the platform's notes on what an offscreen screen lacks are not among them.
void seriousMessagesOnly(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char *argv[])
{
    // No window is ever shown, so no display is needed: the offscreen platform still gives the
    // fonts that measure the columns and draw the PDF, the same wherever the command runs.
    qInstallMessageHandler(seriousMessagesOnly);
    // "--out -" into a pipe that closed: the write fails (exit status 11 with a message)
    // instead of the signal ending the command silently.
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VLQ2"));
    vlq2::setConfigLocations(vlq2::defaultConfigLocations());
    QTextStream out(stdout);
    QTextStream errors(stderr);
    return exportcli::runExportCommand(application.arguments().mid(1), out, errors);
}
