/*
 * Checks ui::ButtonEdit, a line edit with a "…" tool button at its right edge. Both the bare F10
 * key and a click on the button emit buttonClicked. The text margins keep typing clear of the
 * button.
 */
#include "ui/ButtonEdit.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class tst_ButtonEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("clicks");

        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << true;
        // Only bare F10 clicks; any modifier or another key leaves the signal quiet.
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+F10") << int(Qt::Key_F10) << int(Qt::ControlModifier) << false;
        QTest::newRow("F9") << int(Qt::Key_F9) << int(Qt::NoModifier) << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, clicks);

        ui::ButtonEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy clicked(&edit, &ui::ButtonEdit::buttonClicked);
        QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked.count(), clicks ? 1 : 0);
    }

    void buttonAtTheRightClicks()
    {
        ui::ButtonEdit edit;
        // A 200-pixel width gives the right-edge check meaning. rect().right() is 199, so a button
        // whose right edge exceeds 180 lies in the last 19 pixels.
        edit.resize(200, edit.sizeHint().height());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy clicked(&edit, &ui::ButtonEdit::buttonClicked);

        QToolButton *button = edit.button();
        QCOMPARE(button->text(), u"…"_s);
        QVERIFY(button->isVisible());
        QVERIFY(button->geometry().right() > 180);
        QVERIFY(edit.rect().contains(button->geometry()));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void typingStaysClearOfTheButton()
    {
        ui::ButtonEdit edit;
        edit.resize(200, edit.sizeHint().height());
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClicks(&edit, u"12345"_s);
        QCOMPARE(edit.text(), u"12345"_s);
        // The right text margin covers at least the button's width, so typed text never runs under
        // it.
        QVERIFY(edit.textMargins().right() >= edit.button()->width());
    }
};

QTEST_MAIN(tst_ButtonEdit)
#include "tst_ButtonEdit.moc"
