/*
 * Checks ui::KeyState::current, which reads the lock keys from the platform unless a
 * ui::KeyStateOverride is alive. Overrides stack, and destroying one brings back the state that
 * was in force before it.
 */
#include "ui/KeyState.h"

#include <QGuiApplication>
#include <QTest>

class tst_KeyState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offscreenReadsEverythingOff()
    {
        // Under the offscreen platform every flag reads false.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        const ui::KeyboardState state = ui::KeyState::current();
        QVERIFY(!state.capsLock);
        QVERIFY(!state.numLock);
        QVERIFY(!state.scrollLock);
        QVERIFY(!state.capsLockKeyDown);
    }

    void capsLockWarning_data()
    {
        QTest::addColumn<bool>("capsLock");
        QTest::addColumn<bool>("keyDown");
        QTest::addColumn<bool>("warning");

        // The warning shows only while Caps Lock is on and its key is not held down.
        QTest::newRow("on, key up") << true << false << true;
        QTest::newRow("on, key held") << true << true << false;
        QTest::newRow("off, key up") << false << false << false;
        QTest::newRow("off, key held") << false << true << false;
    }

    void capsLockWarning()
    {
        QFETCH(bool, capsLock);
        QFETCH(bool, keyDown);
        QFETCH(bool, warning);

        ui::KeyboardState state;
        state.capsLock = capsLock;
        state.capsLockKeyDown = keyDown;
        ui::KeyStateOverride override(state);
        QCOMPARE(ui::KeyState::current().capsLockWarning(), warning);
    }

    void overridesNestAndRestore()
    {
        ui::KeyboardState numOn;
        numOn.numLock = true;
        ui::KeyStateOverride outer(numOn);
        {
            ui::KeyboardState scrollOn;
            scrollOn.scrollLock = true;
            ui::KeyStateOverride inner(scrollOn);
            QVERIFY(ui::KeyState::current().scrollLock);
            // The inner override replaces the whole state rather than merging with the outer one,
            // so numLock reads false here.
            QVERIFY(!ui::KeyState::current().numLock);
        }
        QVERIFY(ui::KeyState::current().numLock);
    }
};

QTEST_MAIN(tst_KeyState)
#include "tst_KeyState.moc"
