/*
 * Checks ui::NumericEdit, a line edit for numbers written with a decimal comma and an optional
 * leading minus. Keys that break that form are dropped as they are typed. value parses the text to
 * an optional double that is empty when there is no number. setValue writes a number back with the
 * set decimals, where -1 means as many as needed.
 */
#include "ui/NumericEdit.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// Registered so optional doubles can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<double>)

class tst_NumericEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typing_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("value");

        // Rows with decimals -1 put no limit on decimal places.
        const std::optional<double> none;
        QTest::newRow("nothing") << -1 << u""_s << u""_s << none;
        QTest::newRow("integer") << -1 << u"1234"_s << u"1234"_s << std::optional(1234.0);
        QTest::newRow("decimal comma") << -1 << u"12,5"_s << u"12,5"_s << std::optional(12.5);
        QTest::newRow("negative") << -1 << u"-0,25"_s << u"-0,25"_s << std::optional(-0.25);
        QTest::newRow("comma first") << -1 << u",5"_s << u",5"_s << std::optional(0.5);
        QTest::newRow("minus and comma first") << -1 << u"-,75"_s << u"-,75"_s << std::optional(-0.75);
        // A lone minus sign stays in the text but has no value yet.
        QTest::newRow("minus alone") << -1 << u"-"_s << u"-"_s << none;
        QTest::newRow("trailing comma") << -1 << u"7,"_s << u"7,"_s << std::optional(7.0);
        // Refused characters vanish and the rest join up: in "1,2,3" the second comma is dropped,
        // giving "1,23" and 1.23.
        QTest::newRow("second comma refused") << -1 << u"1,2,3"_s << u"1,23"_s << std::optional(1.23);
        QTest::newRow("letters refused") << -1 << u"1a2b"_s << u"12"_s << std::optional(12.0);
        QTest::newRow("point refused") << -1 << u"3.5"_s << u"35"_s << std::optional(35.0);
        QTest::newRow("minus only at the start") << -1 << u"5-3"_s << u"53"_s << std::optional(53.0);
        // With 2 decimals the third decimal digit is refused; with 0 the comma itself is refused,
        // so "4,5" becomes 45.
        QTest::newRow("two decimals at most") << 2 << u"9,999"_s << u"9,99"_s << std::optional(9.99);
        QTest::newRow("no decimals") << 0 << u"4,5"_s << u"45"_s << std::optional(45.0);
    }

    void typing()
    {
        QFETCH(int, decimals);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, value);

        ui::NumericEdit edit;
        edit.setDecimals(decimals);
        edit.show();
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.isEmpty(), text.isEmpty());
        QCOMPARE(edit.value(), value);
    }

    void keypadPointTypesComma()
    {
        ui::NumericEdit edit;
        edit.show();
        QTest::keyClicks(&edit, u"3"_s);
        // The keypad point, told apart by KeypadModifier, types a comma.
        QTest::keyClick(&edit, Qt::Key_Period, Qt::KeypadModifier);
        QTest::keyClick(&edit, Qt::Key_5, Qt::KeypadModifier);
        QCOMPARE(edit.text(), u"3,5"_s);
        QCOMPARE(edit.value(), std::optional(3.5));
    }

    void showsValues_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("text");

        QTest::newRow("no value empties") << -1 << std::optional<double>() << u""_s;
        QTest::newRow("as many decimals as needed") << -1 << std::optional(1234.5) << u"1234,5"_s;
        QTest::newRow("whole number") << -1 << std::optional(-20.0) << u"-20"_s;
        QTest::newRow("fixed decimals") << 2 << std::optional(0.5) << u"0,50"_s;
        // 2.26 at one decimal rounds to "2,3", and 0.5 at two decimals pads to "0,50".
        QTest::newRow("rounded to the decimals") << 1 << std::optional(2.26) << u"2,3"_s;
    }

    void showsValues()
    {
        QFETCH(int, decimals);
        QFETCH(std::optional<double>, value);
        QFETCH(QString, text);

        ui::NumericEdit edit;
        edit.setDecimals(decimals);
        // Text is set first so the empty-value row shows that setValue clears it.
        edit.setText(u"99"_s);
        edit.setValue(value);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.isEmpty(), !value.has_value());
    }
};

QTEST_MAIN(tst_NumericEdit)
#include "tst_NumericEdit.moc"
