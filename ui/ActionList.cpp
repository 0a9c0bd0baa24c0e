#include "ui/ActionList.h"

#include "ui/ErrorBoundary.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

namespace ui {

ActionList::ActionList(QObject *parent)
    : QObject(parent)
{
    // aboutToBlock is emitted once the queue is empty and the loop is about to sleep: events
    // that arrive together are all handled before it, so the rules run once for them.
    if (auto *dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                ui::guard(this, &ActionList::update));
}

ActionList::~ActionList() = default;

QAction *ActionList::add(QAction *action, UpdateRule rule)
{
    m_actions.append(action);
    m_rules.append(std::move(rule));
    return action;
}

void ActionList::update()
{
    // A rule that opens a box would spin a nested loop and come back here.
    if (m_updating)
        return;
    m_updating = true;
    const auto done = qScopeGuard([this] { m_updating = false; });
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_rules.at(i))
            m_rules.at(i)(m_actions.at(i));
    }
}

} // namespace ui
