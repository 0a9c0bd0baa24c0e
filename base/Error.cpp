/*
 * Builds the error and keeps a UTF-8 copy of the message, which what() returns.
 */
#include "base/Error.h"

namespace base {

Error::Error(const QString &message, const QString &caption)
    : m_message(message)
    , m_caption(caption)
    , m_what(message.toUtf8())
{ }

} // namespace base
