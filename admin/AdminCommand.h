#pragma once

#include <QString>
#include <QStringList>

class QIODevice;
class QTextStream;

namespace admincli {

enum ExitCode {
    Success = 0,
    BadValue = 1,
    BadArguments = 2,
    SettingsExist = 3, // configure would replace connection settings without --force
    CannotWrite = 4, // the settings file could not be written or given its group
};

QString usageText();

// Runs one vlq2-admin command on the arguments after the program name and returns the exit
// status. Results go to out, messages to err; input is standard input, read by
// "configure --db-password-stdin" only.
int runAdminCommand(const QStringList &arguments, QIODevice &input, QTextStream &out, QTextStream &err);

} // namespace admincli
