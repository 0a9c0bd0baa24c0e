#include "ui/Application.h"

#include "ui/Abort.h"
#include "ui/MessageBox.h"

using namespace Qt::StringLiterals;

namespace ui {

namespace {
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
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &error) {
        showException(error);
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
