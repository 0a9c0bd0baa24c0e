#pragma once

#include <exception>

namespace ui {

// Ends the current operation without any further message: the application's event handling
// swallows it and the event loop goes on.
class SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

[[noreturn]] inline void Abort()
{
    throw SilentAbort();
}

} // namespace ui
