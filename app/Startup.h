#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The values the command line gives; empty when not given.
struct CommandLine
{
    QString dbPath;
    QString userName;
    QString password;
    bool ignoreDbVersion = false;
};

// Scans the arguments after the program name. Options are matched exactly; each option's value
// is the next argument, which is itself examined as an option too.
CommandLine scanCommandLine(const QStringList &arguments);

// Completes the empty values from the configuration store, decoding them.
void completeFromConfiguration(CommandLine &values);

// Start-up through the end of the main loop, on an existing application object. Returns the
// process exit status: 0 after the main loop or a refused start, 1 when an error escaped.
int runExplorer(const QStringList &arguments);

} // namespace app
