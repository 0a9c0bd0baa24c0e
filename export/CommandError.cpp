#include "export/CommandError.h"

namespace exportcli {

CommandError::CommandError(ExitCode code, const QString &message)
    : std::runtime_error(message.toStdString())
    , m_code(code)
    , m_message(message)
{ }

} // namespace exportcli
