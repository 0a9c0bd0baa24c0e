#pragma once

namespace ui {

// The keyboard's lock toggles and whether the Caps Lock key itself is held down.
struct KeyboardState
{
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
    bool capsLockKeyDown = false;

    // Caps Lock on and its key not held: the state in which typing gives capitals.
    bool capsLockWarning() const { return capsLock && !capsLockKeyDown; }
};

// Reads the keyboard state from the X server when the program runs on X11; elsewhere no state
// can be read and every toggle reads off.
class KeyState
{
public:
    static KeyboardState current();
};

// While alive, KeyState::current() returns the state set here instead of the keyboard's. Used
// by tests.
class KeyStateOverride
{
public:
    explicit KeyStateOverride(const KeyboardState &state);
    ~KeyStateOverride();
    KeyStateOverride(const KeyStateOverride &) = delete;
    KeyStateOverride &operator=(const KeyStateOverride &) = delete;

    void set(const KeyboardState &state) { m_state = state; }
    const KeyboardState &state() const { return m_state; }

private:
    KeyboardState m_state;
    KeyStateOverride *m_previous;
};

} // namespace ui
