#pragma once

#include <functional>
#include <utility>

namespace ui {

// The one place where the work of a slot, an action or an event handler ends when it fails, so
// that no exception ever unwinds through Qt's own frames (which are built without the tables
// that would make that safe). A base::SilentAbort ends the work quietly; a base::Error shows
// its message under its caption (the application's title when it has none); running out of
// memory and any other std::exception show the error box under the application's title.
// Returns true when the work ran to its end.
bool guarded(const std::function<void()> &work);

// The work as a slot to connect: every call runs through guarded(), with as many of the
// signal's arguments as the work takes. The call's type names what it forwards to, so that
// connect() can still find out how many arguments that is.
template<typename Work> auto guard(Work work)
{
    return [work = std::move(work)](
               auto &&...arguments) mutable -> decltype(work(std::forward<decltype(arguments)>(arguments)...),
                                                        void()) {
        guarded([&] { work(std::forward<decltype(arguments)>(arguments)...); });
    };
}

// A member function of `object` as such a slot.
template<typename Object, typename Result, typename... Parameters>
auto guard(Object *object, Result (Object::*method)(Parameters...))
{
    return guard([object, method](Parameters... arguments) { (object->*method)(arguments...); });
}

} // namespace ui
