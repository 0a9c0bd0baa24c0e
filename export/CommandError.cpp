/*
 * Builds a command failure from its exit status and its message.
 */
#include "export/CommandError.h"

namespace exportcli {

CommandError::CommandError(ExitCode code, const QString &message)
    : base::Error(message)
    , m_code(code)
{ }

} // namespace exportcli
