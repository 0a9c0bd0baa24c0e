#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace testsupport {

// Delivers what is waiting, then runs the event loop until it is about to wait for more, as the
// program's loop does after each of the user's actions: the handlers of that moment (the
// action lists' update rules) have run on return.
inline void waitForIdle()
{
    QCoreApplication::sendPostedEvents();
    QEventLoop loop;
    auto *dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    const auto connection
        = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
}

} // namespace testsupport
