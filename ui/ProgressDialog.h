#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>

class QLabel;
class QPushButton;

namespace ui {

// What long work tells the window that waits for it, and what that window tells it back. The
// work runs on a thread of its own; every member is safe from either thread.
class Progress
{
public:
    void setCount(qint64 count) { m_count.store(count, std::memory_order_relaxed); }
    qint64 count() const { return m_count.load(std::memory_order_relaxed); }
    // Set once the user has pressed "Cancelar" (or Esc): the work ends as soon as it can.
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    const std::atomic_bool &cancelledFlag() const { return m_cancelled; }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_count {0};
    std::atomic_bool m_cancelled {false};
};

// The small modal window of long work: the time it has taken, the records handled so far and
// "Cancelar". Esc and closing the window ask to cancel too; the window stays until the work
// has ended.
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(const QString &caption, QWidget *parent = nullptr);

    void showProgress(qint64 elapsedMs, qint64 count);
    // After "Cancelar": the button is spent and the window says the work is being stopped.
    void showCancelling();
    bool isCancelling() const;

    QLabel *lTempo;
    QLabel *lRegistos;
    QPushButton *btnCancelar;

Q_SIGNALS:
    void cancelRequested();

public Q_SLOTS:
    void reject() override;
};

// How long work runs before its window shows: shorter work never flashes a window.
inline constexpr int ProgressDelayMs = 500;

// Runs work on a thread of its own and waits for it on this (the interface) thread, whose
// windows go on painting. Until the window shows, the user's input waits as it would behind a
// busy window; then the modal ProgressDialog takes it. "Cancelar" sets the progress's flag and
// calls interrupt on this thread, for work that waits inside a call only another thread can
// stop (a server's): interrupt says whether its request reached such a call. One that did not
// (the work was between two calls) is made again at the next refresh, one that did after a
// second more, until the work ends. An exception thrown by work is thrown again here, once it
// has ended. True when the work ended without the user asking to cancel it.
bool runWithProgress(QWidget *parent, const QString &caption, const std::function<void(Progress &)> &work,
                     const std::function<bool()> &interrupt = {});

} // namespace ui
