#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// Plays the user's part in a modal dialog: once the dialog shows and is active, `interact` runs
// from inside its modal loop. A dialog that `interact` leaves open (a failed check returns early)
// is then closed with -1, so that a failing test ends instead of waiting. Declare it before the
// call that shows the dialog; it does nothing when the dialog never shows.
class WhenShown
{
public:
    WhenShown(QDialog *dialog, std::function<void()> interact)
        : m_dialog(dialog)
        , m_interact(std::move(interact))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(0);
    }
    ~WhenShown() { m_timer.stop(); }
    WhenShown(const WhenShown &) = delete;
    WhenShown &operator=(const WhenShown &) = delete;

    bool ran() const { return m_ran; }

private:
    void poll()
    {
        if (!m_dialog || !m_dialog->isVisible())
            return;
        m_timer.stop();
        m_ran = true;
        if (!QTest::qWaitForWindowActive(m_dialog))
            qWarning("The dialog did not become active.");
        m_interact();
        if (m_dialog && m_dialog->isVisible())
            m_dialog->done(-1);
    }

    QPointer<QDialog> m_dialog;
    std::function<void()> m_interact;
    QTimer m_timer;
    bool m_ran = false;
};

// Plays the user's part in a modal dialog of type T that the code under test creates itself:
// `interact` runs from inside its modal loop once it is the active modal window, and a dialog it
// leaves open is then rejected. Call it before the call that shows the dialog; after 30 seconds
// without one it gives up.
template<typename T>
void whenModalShows(const std::function<void(T *)> &interact, QDeadlineTimer deadline = QDeadlineTimer(30000))
{
    QTimer::singleShot(10, [interact, deadline] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (!deadline.hasExpired())
                whenModalShows<T>(interact, deadline);
            return;
        }
        interact(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

} // namespace testsupport
