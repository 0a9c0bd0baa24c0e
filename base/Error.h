#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace base {

// An error the user caused or must be told of: a Portuguese message, and the caption of the
// box that shows it (empty: the application's title). A programming error is never one of
// these: misuse throws std::logic_error or fails a Q_ASSERT.
class Error : public std::exception
{
public:
    explicit Error(const QString &message, const QString &caption = {});

    const QString &message() const { return m_message; }
    const QString &caption() const { return m_caption; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_caption;
    QByteArray m_what;
};

// Ends the current operation without any further message: what has to be said was said
// already (an error in the messages panel, a refused connection).
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

[[noreturn]] inline void abort()
{
    throw SilentAbort();
}

} // namespace base
