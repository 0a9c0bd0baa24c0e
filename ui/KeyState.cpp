/*
 * Reports the keyboard's lock toggles and whether the Caps Lock key is held. The state comes from
 * a test override when one is alive, otherwise from the X server when the platform is xcb,
 * otherwise every toggle reads off. Overrides stack through activeOverride and each one's
 * m_previous, so they must be destroyed in reverse order of creation.
 */
#include "ui/KeyState.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
// Xlib defines macros (Bool, None, Status...) that clash with Qt's names: include it last.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

using namespace Qt::StringLiterals;

namespace ui {

namespace {

KeyStateOverride *activeOverride = nullptr;

#if QT_CONFIG(xcb)
bool indicatorOn(Display *display, const char *name)
{
    // Passing True asks only for an atom that already exists. An indicator name the server does
    // not know gives 0, which reads as off, instead of creating a new atom.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0)
        return false;
    int on = 0;
    if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
        return false;
    return on != 0;
}

bool keyDown(Display *display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0)
        return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    // The keymap holds one bit per keycode, eight to a byte. For example, keycode 66 is bit 66 % 8
    // = 2 of byte 66 / 8 = 8.
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

KeyboardState readX11()
{
    KeyboardState state;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return state;
    state.capsLock = indicatorOn(display, "Caps Lock");
    state.numLock = indicatorOn(display, "Num Lock");
    state.scrollLock = indicatorOn(display, "Scroll Lock");
    state.capsLockKeyDown = keyDown(display, XK_Caps_Lock);
    return state;
}
#endif

} // namespace

KeyboardState KeyState::current()
{
    if (activeOverride)
        return activeOverride->state();
#if QT_CONFIG(xcb)
    // The X reading is used only when the program actually runs on xcb, even if xcb support is
    // built in.
    if (QGuiApplication::platformName() == "xcb"_L1)
        return readX11();
#endif
    return {};
}

KeyStateOverride::KeyStateOverride(const KeyboardState &state)
    : m_state(state)
    , m_previous(activeOverride)
{
    activeOverride = this;
}

KeyStateOverride::~KeyStateOverride()
{
    activeOverride = m_previous;
}

} // namespace ui
