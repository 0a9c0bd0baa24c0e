/*
 * Runs work on a worker thread while the interface thread waits in a local event loop. It waits
 * first for ProgressDelayMs with user input held back, then, if the work still runs, behind a
 * ProgressDialog refreshed every RefreshMs. The worker and the window share a Progress, the done
 * flag and the failure slot, and the worker ends the wait by queuing a quit to the loop.
 * Cancelling sets the progress flag and calls interrupt: again at each refresh until a request
 * reaches the work's call, then at most once per ReachedRetryMs.
 */
#include "ui/ProgressDialog.h"

#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

constexpr int RefreshMs = 100;
// A request that reached the work's call is repeated only after this long: repeated at once,
// it could arrive as the call ends, which some servers take badly.
constexpr int ReachedRetryMs = 1000;

QString elapsedText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // For example, 3,725,000 ms is 3725 s: 62 minutes wrap to "02", 5 seconds give "05", and past
    // an hour the hours lead, giving "1:02:05". 65,000 ms gives "01:05".
    const QString minutesAndSeconds = u"%1:%2"_s.arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return seconds >= 3600 ? u"%1:%2"_s.arg(seconds / 3600).arg(minutesAndSeconds) : minutesAndSeconds;
}

} // namespace

ProgressDialog::ProgressDialog(const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmProgress"_s);
    setWindowTitle(caption);
    setFont(Fonts::window());
    setWindowModality(Qt::ApplicationModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    lTempo = new QLabel(this);
    lTempo->setObjectName(u"lTempo"_s);
    lRegistos = new QLabel(this);
    lRegistos->setObjectName(u"lRegistos"_s);
    btnCancelar = new QPushButton(u"Cancelar"_s, this);
    btnCancelar->setObjectName(u"btnCancelar"_s);
    btnCancelar->setDefault(true);
    layout->addWidget(lTempo);
    layout->addWidget(lRegistos);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancelar);
    layout->addLayout(buttons);
    setMinimumWidth(260);
    connect(btnCancelar, &QPushButton::clicked, this, ui::guard(this, &ProgressDialog::reject));
    showProgress(0, 0);
}

void ProgressDialog::showProgress(qint64 elapsedMs, qint64 count)
{
    lTempo->setText(u"Tempo decorrido: "_s + elapsedText(elapsedMs));
    lRegistos->setText(u"Registos: "_s + QLocale(QLocale::Portuguese, QLocale::Portugal).toString(count));
}

void ProgressDialog::showCancelling()
{
    btnCancelar->setEnabled(false);
    btnCancelar->setText(u"A cancelar..."_s);
}

bool ProgressDialog::isCancelling() const
{
    // The cancelling state is the button's enabled flag, and only showCancelling clears it.
    return !btnCancelar->isEnabled();
}

void ProgressDialog::reject()
{
    // QDialog::reject is never called, so the window does not close itself before the work ends.
    // Presses after the first emit nothing more.
    if (!isCancelling())
        Q_EMIT cancelRequested();
}

bool runWithProgress(QWidget *parent, const QString &caption, const std::function<void(Progress &)> &work,
                     const std::function<bool()> &interrupt)
{
    Progress progress;
    std::exception_ptr failure;
    std::atomic_bool done {false};
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    // The lambda captures locals by reference. They outlive it because the thread is waited for
    // before this function returns.
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->start();

    // Short work ends before anyone could press anything: the input waits, as behind a busy
    // window, and no window flashes.
    QTimer::singleShot(ProgressDelayMs, &loop, &QEventLoop::quit);
    // Timers and painting carry on, but the user's input waits until this loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!done) {
        ProgressDialog dialog(caption, parent);
        // A request to stop that fails (the server gone) leaves the work to end on its own,
        // which it then reports; the window must keep waiting for it either way.
        QElapsedTimer reached;
        const auto askToStop = [&] {
            // Until interrupt first reports success, reached stays invalid and every refresh asks
            // again. After a success at 0 ms, refreshes before 1000 ms skip the request.
            if (!interrupt || (reached.isValid() && reached.elapsed() < ReachedRetryMs))
                return;
            try {
                if (interrupt())
                    reached.start();
            } catch (const std::exception &) { }
        };
        QObject::connect(&dialog, &ProgressDialog::cancelRequested, &dialog, ui::guard([&] {
            // The flag is set before interrupt is called, so the work sees it even if interrupt
            // throws.
            progress.cancel();
            dialog.showCancelling();
            askToStop();
        }));
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, &dialog, ui::guard([&] {
            dialog.showProgress(elapsed.elapsed(), progress.count());
            if (progress.isCancelled())
                askToStop();
        }));
        refresh.start(RefreshMs);
        dialog.showProgress(elapsed.elapsed(), progress.count());
        dialog.show();
        if (!done)
            loop.exec();
    }
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
    // A cancel press makes the result false even when the work then runs to its end.
    return !progress.isCancelled();
}

} // namespace ui
