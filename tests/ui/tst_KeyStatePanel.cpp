/*
 * Checks ui::KeyStatePanel, a 124-pixel-wide strip of four labels: CAPS, NUM, SCRL and INS or OVR.
 * It lights the lock labels from ui::KeyState::current when refresh is called or a key is pressed
 * in its window. It counts Insert presses itself to switch between insert and overwrite. Each test
 * installs a KeyStateOverride first, so the lock readings come from the test.
 */
#include "ui/KeyStatePanel.h"

#include "ui/KeyState.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class tst_KeyStatePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void locksLight_data()
    {
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("scroll");

        QTest::newRow("all off") << false << false << false;
        QTest::newRow("caps only") << true << false << false;
        QTest::newRow("num and scroll") << false << true << true;
        QTest::newRow("all on") << true << true << true;
    }

    void locksLight()
    {
        QFETCH(bool, caps);
        QFETCH(bool, num);
        QFETCH(bool, scroll);

        // The override starts all off and is changed with set after the panel exists, so the lit
        // labels reflect what refresh read.
        ui::KeyStateOverride keyboard({});
        ui::KeyStatePanel panel;
        QCOMPARE(panel.width(), 124);
        keyboard.set({.capsLock = caps, .numLock = num, .scrollLock = scroll});
        panel.refresh();
        QCOMPARE(panel.isLit(ui::KeyStatePanel::Caps), caps);
        QCOMPARE(panel.isLit(ui::KeyStatePanel::Num), num);
        QCOMPARE(panel.isLit(ui::KeyStatePanel::Scroll), scroll);
        const QStringList texts = [&panel] {
            QStringList found;
            for (const QLabel *label : panel.findChildren<QLabel *>())
                found.append(label->text());
            return found;
        }();
        // The labels come in the order of the panel's children: CAPS, NUM, SCRL, then INS.
        QCOMPARE(texts, (QStringList {u"CAPS"_s, u"NUM"_s, u"SCRL"_s, u"INS"_s}));
    }

    void keyPressesRefresh()
    {
        ui::KeyStateOverride keyboard({});
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        auto *panel = new ui::KeyStatePanel(&window);
        layout->addWidget(edit);
        layout->addWidget(panel);
        window.show();
        // The key press has to reach a focused edit in an active window for the panel to see it.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        keyboard.set({.capsLock = true});
        // The panel picks up the new Caps Lock state from the key press alone, with no refresh
        // call.
        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(panel->isLit(ui::KeyStatePanel::Caps));
    }

    void insertToggles_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("text");

        QTest::newRow("never pressed") << 0 << u"INS"_s;
        QTest::newRow("pressed once") << 1 << u"OVR"_s;
        QTest::newRow("pressed twice") << 2 << u"INS"_s;
        QTest::newRow("pressed three times") << 3 << u"OVR"_s;
    }

    void insertToggles()
    {
        QFETCH(int, presses);
        QFETCH(QString, text);

        ui::KeyStateOverride keyboard({});
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        auto *panel = new ui::KeyStatePanel(&window);
        layout->addWidget(edit);
        layout->addWidget(panel);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // Checked so that the Insert presses below go to the edit.
        QCOMPARE(QApplication::focusWidget(), edit);

        for (int i = 0; i < presses; ++i)
            QTest::keyClick(edit, Qt::Key_Insert);
        QCOMPARE(panel->insertText(), text);
        // Each press flips the mode: an odd count such as 1 or 3 gives overwrite and OVR, an even
        // count such as 0 or 2 gives INS.
        QCOMPARE(panel->overwrite(), presses % 2 == 1);
    }
};

QTEST_MAIN(tst_KeyStatePanel)
#include "tst_KeyStatePanel.moc"
