#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// The one place where the work of a slot, an action or an event handler ends when it fails, so
// that no exception ever unwinds through Qt's own frames (which are built without the tables
// that would make that safe). A base::SilentAbort ends the work quietly; a base::Error shows
// its message under its caption (the application's title when it has none); running out of
// memory and any other std::exception show the error box under the application's title.
// Returns true when the work ran to its end.
bool guarded(const std::function<void()> &work);

// The work's result, or `fallback` when it failed: for handlers that answer Qt, such as event
// filters.
template<typename Result, typename Work> Result guardedOr(Result fallback, Work &&work)
{
    Result result = fallback;
    guarded([&] { result = work(); });
    return result;
}

// The work as a slot to connect: every call runs through guarded(), with as many of the
// signal's arguments as the work takes. The call's type names what it forwards to, so that
// connect() can still find out how many arguments that is.
template<typename Work> class Guarded
{
public:
    explicit Guarded(Work work)
        : m_work(std::move(work))
    { }

    template<typename... Arguments>
    auto operator()(Arguments &&...arguments)
        -> decltype(std::declval<Work &>()(std::forward<Arguments>(arguments)...), void())
    {
        guarded([&] { m_work(std::forward<Arguments>(arguments)...); });
    }

private:
    Work m_work;
};

template<typename Work> Guarded<Work> guard(Work work)
{
    return Guarded<Work>(std::move(work));
}

// A member function of `object` (or of a class it derives from) as such a slot.
template<typename Object, typename Class, typename Result, typename... Parameters>
auto guard(Object *object, Result (Class::*method)(Parameters...))
{
    return guard([object, method](Parameters... arguments) { (object->*method)(arguments...); });
}

} // namespace ui
