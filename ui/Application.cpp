/*
 * Runs every event through QApplication::notify inside a try block, so that a std::exception
 * escaping a handler is logged under "vlq2.ui" with its type, its receiver's class and its event
 * type. It is then rethrown into guarded(), which shows the same box a guarded handler would have
 * shown. The caption of those boxes lives in one function-local static string, which title() reads
 * and setTitle() replaces.
 */
#include "ui/Application.h"

#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QLoggingCategory>

#include <exception>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
Q_LOGGING_CATEGORY(lcUi, "vlq2.ui")

QString &applicationTitle()
{
    static QString title = u"VLQ2 - Explorador de dados"_s;
    return title;
}
} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{ }

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        qCCritical(lcUi, "an exception of type %s reached the event loop from %s (event %d): %s",
                   typeid(error).name(), receiver ? receiver->metaObject()->className() : "nothing",
                   event ? int(event->type()) : 0, error.what());
        // What the user sees does not depend on where the error was caught.
        guarded([caught = std::current_exception()] { std::rethrow_exception(caught); });
        // Qt takes false as "event not handled", and the loop goes on with the next event.
        return false;
    }
}

void Application::showException(const std::exception &error)
{
    MessageBox::error(QString::fromUtf8(error.what()), title());
}

QString Application::title()
{
    return applicationTitle();
}

void Application::setTitle(const QString &title)
{
    applicationTitle() = title;
}

} // namespace ui
