/*
 * Checks ui::DateEdit and ui::TimeEdit, masked fields where typed digits fill dd-MM-yyyy or
 * HH:mm:ss around fixed separators. value() is an empty optional unless the text is a complete
 * valid date or time, and isEmpty() holds only when no digit is present. The date edit's calendar
 * popup opens by Alt+Down, F4 or the button and starts on the current value. Choosing a date, or
 * pressing its Hoje or Limpar buttons, closes the popup and sets or clears the value.
 */
#include "ui/DateEdit.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

// Needed so std::optional values can be QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QDate>)
Q_DECLARE_METATYPE(std::optional<QTime>)

namespace {

// Finds a popup push button by its text, returning nullptr when none matches, which popupButtons
// checks before clicking.
QPushButton *popupButton(ui::DateEdit &edit, const QString &text)
{
    for (QPushButton *button : edit.calendarPopup()->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

class tst_DateEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<std::optional<QDate>>("value");

        // With nothing typed only the separators remain, and the edit counts as empty. The rows
        // with invalid or partial input are not empty, yet they still have no value.
        QTest::newRow("nothing") << u""_s << u"--"_s << true << std::optional<QDate>();
        // Digits fill day, month, then year, with the dashes placed by the edit, so 25122024 reads
        // as 25 December 2024.
        QTest::newRow("digits only") << u"25122024"_s << u"25-12-2024"_s << false
                                     << std::optional(QDate(2024, 12, 25));
        QTest::newRow("with the dashes")
            << u"01-01-2008"_s << u"01-01-2008"_s << false << std::optional(QDate(2008, 1, 1));
        QTest::newRow("leap day") << u"29022024"_s << u"29-02-2024"_s << false
                                  << std::optional(QDate(2024, 2, 29));
        QTest::newRow("no such day") << u"31022024"_s << u"31-02-2024"_s << false << std::optional<QDate>();
        // 2023 is not a leap year, so 29-02-2023 is shown but gives no value.
        QTest::newRow("no leap day") << u"29022023"_s << u"29-02-2023"_s << false << std::optional<QDate>();
        QTest::newRow("month 13") << u"01132024"_s << u"01-13-2024"_s << false << std::optional<QDate>();
        QTest::newRow("incomplete") << u"0101"_s << u"01-01-"_s << false << std::optional<QDate>();
        // Letters are dropped as typed, so 1a2b122024 keeps the digits 12122024, read as
        // 12-12-2024.
        QTest::newRow("letters refused")
            << u"1a2b122024"_s << u"12-12-2024"_s << false << std::optional(QDate(2024, 12, 12));
    }

    void typingDates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QFETCH(std::optional<QDate>, value);

        ui::DateEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        // Home puts the cursor at the start, so typing fills the field from its first position.
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.isEmpty(), empty);
        QCOMPARE(edit.value(), value);
    }

    void showsAndClearsValues()
    {
        ui::DateEdit edit;
        edit.setValue(QDate(2008, 1, 1));
        QCOMPARE(edit.displayText(), u"01-01-2008"_s);
        QCOMPARE(edit.value(), std::optional(QDate(2008, 1, 1)));
        edit.setValue(std::nullopt);
        QVERIFY(edit.isEmpty());
        QCOMPARE(edit.value(), std::optional<QDate>());
    }

    void calendarOpens_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");

        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        // A zero key picks the mouse-click branch below.
        QTest::newRow("button") << 0 << 0;
    }

    void calendarOpens()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);

        ui::DateEdit edit;
        edit.resize(200, edit.sizeHint().height());
        edit.setValue(QDate(2024, 3, 15));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        if (key)
            QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else
            QTest::mouseClick(edit.button(), Qt::LeftButton);
        QWidget *popup = edit.calendarPopup();
        QVERIFY(popup->isVisible());
        auto *calendar = popup->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 15));

        calendar->setSelectedDate(QDate(2024, 3, 20));
        // Emitted directly, as the calendar does when a date is chosen; the popup must close and
        // the edit must take the date.
        Q_EMIT calendar->activated(calendar->selectedDate());
        QVERIFY(!popup->isVisible());
        QCOMPARE(edit.value(), std::optional(QDate(2024, 3, 20)));
    }

    void popupButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<QDate>>("value");

        QTest::newRow("Hoje") << u"Hoje"_s << std::optional(QDate::currentDate());
        // Hoje sets today's date and Limpar clears the value, and both close the popup. The
        // starting 1999 date differs from both outcomes, so a change is visible.
        QTest::newRow("Limpar") << u"Limpar"_s << std::optional<QDate>();
    }

    void popupButtons()
    {
        QFETCH(QString, button);
        QFETCH(std::optional<QDate>, value);

        ui::DateEdit edit;
        edit.setValue(QDate(1999, 9, 9));
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.showCalendar();
        QPushButton *pushButton = popupButton(edit, button);
        QVERIFY(pushButton);
        QTest::mouseClick(pushButton, Qt::LeftButton);
        QVERIFY(!edit.calendarPopup()->isVisible());
        QCOMPARE(edit.value(), value);
        QCOMPARE(edit.isEmpty(), !value.has_value());
    }

    void typingTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<std::optional<QTime>>("value");

        QTest::newRow("nothing") << u""_s << u"::"_s << true << std::optional<QTime>();
        QTest::newRow("digits only") << u"134530"_s << u"13:45:30"_s << false
                                     << std::optional(QTime(13, 45, 30));
        QTest::newRow("with the colons")
            << u"08:05:00"_s << u"08:05:00"_s << false << std::optional(QTime(8, 5, 0));
        // Midnight is a valid time, so a zero time is told apart from an empty field.
        QTest::newRow("midnight") << u"000000"_s << u"00:00:00"_s << false << std::optional(QTime(0, 0));
        // Hours run 0 to 23 and minutes 0 to 59, so these rows show their text but give no value.
        QTest::newRow("hour 24") << u"240000"_s << u"24:00:00"_s << false << std::optional<QTime>();
        QTest::newRow("minute 60") << u"126000"_s << u"12:60:00"_s << false << std::optional<QTime>();
        QTest::newRow("incomplete") << u"12"_s << u"12::"_s << false << std::optional<QTime>();
    }

    void typingTimes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(bool, empty);
        QFETCH(std::optional<QTime>, value);

        ui::TimeEdit edit;
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClick(&edit, Qt::Key_Home);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.isEmpty(), empty);
        QCOMPARE(edit.value(), value);
    }
};

QTEST_MAIN(tst_DateEdit)
#include "tst_DateEdit.moc"
