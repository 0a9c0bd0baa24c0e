#pragma once

#include "base/Error.h"
#include <QString>

namespace exportcli {

// The exit status of vlq2-export; each failure has its own, listed in --help.
enum ExitCode {
    Success = 0,
    UnexpectedError = 1,
    BadArguments = 2,
    DatabaseUnavailable = 3,
    LoginRefused = 4,
    AccountDisabled = 5,
    UnknownCompany = 6,
    QueryUnavailable = 7,
    BadParameters = 8,
    QueryFailed = 9,
    BadLayout = 10,
    OutputFailed = 11,
    ResultTooLarge = 12,
};

// A failure of the command: the message for standard error and the exit status it ends with.
class CommandError : public base::Error
{
public:
    CommandError(ExitCode code, const QString &message);

    ExitCode code() const { return m_code; }

private:
    ExitCode m_code;
};

} // namespace exportcli
