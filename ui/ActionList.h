#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;

namespace ui {

// A window's actions and the rules that decide their enabled, visible and checked states. The
// rules run together when the event loop has nothing left to do, so a burst of events costs
// one pass over them, and the states are right whenever the user can see them.
class ActionList : public QObject
{
    Q_OBJECT
public:
    using UpdateRule = std::function<void(QAction *action)>;

    explicit ActionList(QObject *parent = nullptr);
    ~ActionList() override;

    // The action belongs to the list's owner; a rule may be empty (a state that never changes).
    QAction *add(QAction *action, UpdateRule rule = {});
    const QList<QAction *> &actions() const { return m_actions; }

    // Runs every rule now.
    void update();

private:
    QList<QAction *> m_actions;
    QList<UpdateRule> m_rules;
    bool m_updating = false;
};

} // namespace ui
