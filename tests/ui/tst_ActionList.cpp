/*
 * Checks that ui::ActionList runs each action's rule once the event loop goes idle rather than on
 * every event, and that update() runs every rule at once. A rule is a callable given the action.
 * add() takes an action with or without such a rule, and actions() lists them in the order added.
 * The tests reach idleness through testsupport::waitForIdle, and they flood the queue with user
 * events through Receiver to show that a busy queue holds the rules back.
 */
#include "ui/ActionList.h"

#include "support/Idle.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Counts the events it receives and ends a loop at the last one.
class Receiver : public QObject
{
public:
    // How many User events must arrive before the loop is quit. received counts them, and loop may
    // stay null, in which case events are only counted.
    int expected = 0;
    int received = 0;
    QEventLoop *loop = nullptr;

protected:
    // Only QEvent::User is taken and marked handled; every other type goes to QObject, so the
    // object's ordinary events still behave as usual.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (++received == expected && loop)
            loop->quit();
        return true;
    }
};

} // namespace

class tst_ActionList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rulesRunWhenIdle_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("checked");

        QTest::newRow("disabled, hidden, unchecked") << false << false << false;
        QTest::newRow("enabled, visible, checked") << true << true << true;
        QTest::newRow("disabled, visible, checked") << false << true << true;
    }

    void rulesRunWhenIdle()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        QFETCH(bool, checked);

        ui::ActionList list;
        QAction action(u"Executar"_s);
        action.setCheckable(true);
        QAction fixed(u"Abrir"_s);
        // These start opposite to the row's enabled and checked, so the second idle run must
        // visibly flip them. For the all-true row, the first run disables and unchecks the action;
        // wanted then becomes all true, and only the later idle turns it back on.
        bool wanted[3] = {!enabled, true, !checked};
        // The rule captures wanted by reference, so changing the array later changes what the next
        // run applies.
        list.add(&action, [&wanted](QAction *a) {
            a->setEnabled(wanted[0]);
            a->setVisible(wanted[1]);
            a->setChecked(wanted[2]);
        });
        list.add(&fixed);
        QCOMPARE(list.actions(), (QList<QAction *> {&action, &fixed}));

        testsupport::waitForIdle();
        QCOMPARE(action.isEnabled(), !enabled);

        wanted[0] = enabled;
        wanted[1] = visible;
        wanted[2] = checked;
        // Nothing changes until the loop goes idle.
        QCOMPARE(action.isEnabled(), !enabled);
        testsupport::waitForIdle();
        QCOMPARE(action.isEnabled(), enabled);
        QCOMPARE(action.isVisible(), visible);
        QCOMPARE(action.isChecked(), checked);
        // fixed was added without a rule, so it keeps QAction's default enabled state.
        QVERIFY(fixed.isEnabled());
    }

    void oneRunForAStormOfEvents_data()
    {
        QTest::addColumn<int>("events");

        QTest::newRow("one event") << 1;
        QTest::newRow("a thousand events") << 1000;
        QTest::newRow("fifty thousand events") << 50000;
    }

    void oneRunForAStormOfEvents()
    {
        QFETCH(int, events);

        ui::ActionList list;
        QAction action(u"Executar"_s);
        int runs = 0;
        list.add(&action, [&runs](QAction *) { ++runs; });
        testsupport::waitForIdle();

        Receiver receiver;
        QEventLoop loop;
        receiver.expected = events;
        receiver.loop = &loop;
        // Counts only the runs during and after the flood, not the ones before it.
        runs = 0;
        // All events are posted before the loop starts, so the queue stays full until the last is
        // handled and the Receiver quits.
        for (int i = 0; i < events; ++i)
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        loop.exec();
        QCOMPARE(receiver.received, events);
        // The queue was never empty while the events came: the rules did not run per event.
        QVERIFY2(runs <= 2, qPrintable(u"%1 runs"_s.arg(runs)));
        // After the flood the queue empties and at least one run must be counted; with one event
        // there may be no run during it but one now.
        testsupport::waitForIdle();
        QVERIFY(runs >= 1);
    }

    void updateRunsEveryRuleNow()
    {
        ui::ActionList list;
        QAction first(u"Primeiro"_s);
        QAction last(u"Último"_s);
        list.add(&first, [](QAction *a) { a->setEnabled(false); });
        list.add(&last, [](QAction *a) { a->setVisible(false); });
        list.update();
        QVERIFY(!first.isEnabled());
        QVERIFY(!last.isVisible());
    }
};

QTEST_MAIN(tst_ActionList)
#include "tst_ActionList.moc"
