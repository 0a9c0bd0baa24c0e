#pragma once

#include <QApplication>

#include <exception>

namespace ui {

// The application object. Slots and handlers run their work through ui::guarded(), so no
// exception should reach the event loop; one that does anyway (a handler that forgot to) is
// logged as a fault under "vlq2.ui", handled as guarded() would have handled it, and the loop
// goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the error box for an exception caught outside the event loop.
    static void showException(const std::exception &error);

    // The title that captions the error box; "VLQ2 - Explorador de dados" until set. It is not
    // the application's display name, which the platform would append to every window caption.
    static QString title();
    static void setTitle(const QString &title);
};

} // namespace ui
