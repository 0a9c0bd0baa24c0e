/*
 * Tests the text parsers and formatters in base::pt, which read and write numbers with a comma as
 * the decimal mark and dates as day-month-year. Each parser has a data table whose rows hold the
 * input text, the expected value (an invalid QVariant when the text must be refused) and the exact
 * message shown to the user, and every slot sends its row through the shared check helper. The
 * parsers return pt::Parsed<T>, which holds either a value or a message; asking a refused result
 * for value() throws base::Error. The formatting slots also parse their output back, so what is
 * shown always reads back as the same value.
 */
#include "base/PtText.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;
namespace pt = base::pt;

// Lets pt::Decimal travel inside a QVariant, so the decimal rows can share the "expected" column
// and the check helper with every other parser.
Q_DECLARE_METATYPE(pt::Decimal)

namespace {

// Shared message for text that would be a number but for a point among its digits ("1.5", "1.500",
// ".5"); a point inside a word such as "a.b" gets the ordinary not-a-number message instead.
const QString UseComma = u"Use a vírgula como separador decimal."_s;

// Every parser over one table: the value read, or none and the message the user gets.
template<typename T> void check(const pt::Parsed<T> &parsed, const QVariant &expected, const QString &message)
{
    // An invalid expected value means the text must be refused: the result is not ok, its message
    // is the one in the table, and value() throws rather than handing back a default.
    if (!expected.isValid()) {
        QVERIFY2(!parsed.ok(), qPrintable(u"read as "_s + QVariant::fromValue(*parsed).toString()));
        QCOMPARE(parsed.message(), message);
        QVERIFY_THROWS_EXCEPTION(base::Error, parsed.value());
        return;
    }
    // On failure the parser's own message is printed, so a wrongly refused row shows why it was
    // refused.
    QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
    // Comparing through QVariant lets one template serve qint64, Decimal, double, QDate, QTime,
    // QDateTime and bool.
    QCOMPARE(QVariant::fromValue(*parsed), expected);
}

// Refusal rows shared by parseWhole, parseDecimal and parseFloat; notNumber carries a %1 that each
// row fills with its own text, so each parser keeps its own wording for "not a number".
void addRefusedNumbers(const QString &notNumber)
{
    // Empty text and text made only of blanks get the request for a value, not the not-a-number
    // message.
    QTest::newRow("empty") << u""_s << QVariant() << u"Indique um valor."_s;
    QTest::newRow("blanks") << u"   "_s << QVariant() << u"Indique um valor."_s;
    QTest::newRow("point as decimal mark") << u"1.5"_s << QVariant() << UseComma;
    QTest::newRow("point as thousands") << u"1.500"_s << QVariant() << UseComma;
    QTest::newRow("point and comma") << u"1.500,25"_s << QVariant() << UseComma;
    QTest::newRow("point alone before digits") << u".5"_s << QVariant() << UseComma;
    QTest::newRow("word") << u"doze"_s << QVariant() << notNumber.arg(u"doze"_s);
    QTest::newRow("point in a word") << u"a.b"_s << QVariant() << notNumber.arg(u"a.b"_s);
    QTest::newRow("sign alone") << u"-"_s << QVariant() << notNumber.arg(u"-"_s);
    QTest::newRow("comma alone") << u","_s << QVariant() << notNumber.arg(u","_s);
    QTest::newRow("two commas") << u"1,2,3"_s << QVariant() << notNumber.arg(u"1,2,3"_s);
    QTest::newRow("blank inside") << u"1 000"_s << QVariant() << notNumber.arg(u"1 000"_s);
    QTest::newRow("two signs") << u"--1"_s << QVariant() << notNumber.arg(u"--1"_s);
    QTest::newRow("exponent without digits") << u"1e"_s << QVariant() << notNumber.arg(u"1e"_s);
    QTest::newRow("unit after") << u"12€"_s << QVariant() << notNumber.arg(u"12€"_s);
    // A five-digit exponent is reported as out of limits rather than as malformed; parseFloat
    // reads "1e-9999" (four digits) as 0.0, so the limit falls on the exponent's size.
    QTest::newRow("exponent of five digits")
        << u"1e10000"_s << QVariant() << u"O valor '1e10000' está fora dos limites."_s;
}

} // namespace

class tst_PtText : public QObject
{
    Q_OBJECT

private slots:
    // Whole numbers: the text may carry decimals or an exponent as long as the value comes out
    // whole and fits qint64.
    void parseWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("digits") << u"42"_s << QVariant(qint64(42)) << QString();
        QTest::newRow("blanks around") << u"  42 \t"_s << QVariant(qint64(42)) << QString();
        QTest::newRow("plus") << u"+7"_s << QVariant(qint64(7)) << QString();
        QTest::newRow("minus") << u"-7"_s << QVariant(qint64(-7)) << QString();
        QTest::newRow("leading zeros") << u"007"_s << QVariant(qint64(7)) << QString();
        // Zero decimals still give a whole number: "12,00" is 12.
        QTest::newRow("zero decimals") << u"12,00"_s << QVariant(qint64(12)) << QString();
        // The exponent is applied before the check for wholeness: "1,5e3" is 1,5 × 10^3 = 1500.
        QTest::newRow("exponent") << u"1,5e3"_s << QVariant(qint64(1500)) << QString();
        QTest::newRow("negative zero") << u"-0"_s << QVariant(qint64(0)) << QString();
        QTest::newRow("largest") << u"9223372036854775807"_s << QVariant(std::numeric_limits<qint64>::max())
                                 << QString();
        QTest::newRow("lowest") << u"-9223372036854775808"_s << QVariant(std::numeric_limits<qint64>::min())
                                << QString();
        // One past qint64's largest, 2^63, is out of limits and never wraps to the lowest value.
        QTest::newRow("above largest") << u"9223372036854775808"_s << QVariant()
                                       << u"O valor '9223372036854775808' está fora dos limites."_s;
        QTest::newRow("below lowest") << u"-9223372036854775809"_s << QVariant()
                                      << u"O valor '-9223372036854775809' está fora dos limites."_s;
        QTest::newRow("twenty digits") << u"12345678901234567890"_s << QVariant()
                                       << u"O valor '12345678901234567890' está fora dos limites."_s;
        // A value with a nonzero fraction is refused as not whole instead of being truncated;
        // "1e-1" is 0,1 and is refused the same way.
        QTest::newRow("fraction") << u"12,5"_s << QVariant() << u"'12,5' não é um número inteiro válido."_s;
        QTest::newRow("tiny exponent")
            << u"1e-1"_s << QVariant() << u"'1e-1' não é um número inteiro válido."_s;
        // The shared refusals use the whole-number wording.
        addRefusedNumbers(u"'%1' não é um número inteiro válido."_s);
    }
    void parseWhole()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseWhole(text), expected, message);
    }

    void parseDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        // A Decimal is units / 10^scale: {125, 1} is 12,5 and {-5, 2} is -0,05.
        const auto decimal = [](qint64 units, int scale) {
            return QVariant::fromValue(pt::Decimal {units, scale});
        };
        QTest::newRow("whole") << u"12"_s << decimal(12, 0) << QString();
        QTest::newRow("comma") << u"12,5"_s << decimal(125, 1) << QString();
        // Ending zeros are dropped, so "12,500" compares equal to {125, 1}, not {12500, 3}.
        QTest::newRow("ending zeros dropped") << u"12,500"_s << decimal(125, 1) << QString();
        QTest::newRow("comma first") << u",5"_s << decimal(5, 1) << QString();
        QTest::newRow("minus comma first") << u"-,05"_s << decimal(-5, 2) << QString();
        QTest::newRow("comma last") << u"5,"_s << decimal(5, 0) << QString();
        // Zero is kept as {0, 0} whatever its decimals.
        QTest::newRow("zero with decimals") << u"0,000"_s << decimal(0, 0) << QString();
        QTest::newRow("exponent") << u"1,25e1"_s << decimal(125, 1) << QString();
        // A negative exponent raises the scale: -15 × 10^-4 is {-15, 4}.
        QTest::newRow("negative exponent") << u"-15E-4"_s << decimal(-15, 4) << QString();
        QTest::newRow("eighteen decimals")
            << u"0,123456789012345678"_s << decimal(123456789012345678, 18) << QString();
        // The lowest qint64 fits exactly as units at scale 4: -9223372036854775808 / 10^4.
        QTest::newRow("all digits of the lowest")
            << u"-922337203685477,5808"_s << decimal(std::numeric_limits<qint64>::min(), 4) << QString();
        // Twenty significant digits do not fit 64 bits, while eighteen do (the row above).
        QTest::newRow("too many digits") << u"0,12345678901234567891"_s << QVariant()
                                         << u"O valor '0,12345678901234567891' está fora dos limites."_s;
        addRefusedNumbers(u"'%1' não é um valor numérico válido."_s);
    }
    void parseDecimal()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseDecimal(text), expected, message);
    }

    // A number at a column's scale is exact or nothing: decimals beyond the scale are never
    // rounded away, digits beyond 64 bits never wrap.
    void unitsAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("whole at 0") << u"12"_s << 0 << QVariant(qint64(12));
        // The units are the value times 10^scale: 12 at scale 2 is 1200.
        QTest::newRow("whole at 2") << u"12"_s << 2 << QVariant(qint64(1200));
        QTest::newRow("one decimal at 1") << u"-12,5"_s << 1 << QVariant(qint64(-125));
        QTest::newRow("one decimal at 4") << u"12,5"_s << 4 << QVariant(qint64(125000));
        QTest::newRow("two decimals at 3") << u"0,25"_s << 3 << QVariant(qint64(250));
        QTest::newRow("zeros beyond the scale") << u"12,5000"_s << 1 << QVariant(qint64(125));
        // 12,5 at scale 0 would need rounding, so there is no value at all.
        QTest::newRow("decimal beyond scale 0") << u"12,5"_s << 0 << QVariant();
        QTest::newRow("decimals beyond scale 2") << u"0,125"_s << 2 << QVariant();
        QTest::newRow("largest at 4")
            << u"922337203685477,5807"_s << 4 << QVariant(qint64(9223372036854775807));
        // 922337203685478 × 10^4 is above qint64's largest (…477,5807 in the row above), so
        // nothing is returned.
        QTest::newRow("too large at 4") << u"922337203685478"_s << 4 << QVariant();
        QTest::newRow("lowest at 4") << u"-922337203685477,5808"_s << 4
                                     << QVariant(std::numeric_limits<qint64>::min());
        // 10^19 and beyond do not fit 64 bits: found by fuzzing the grid layouts.
        QTest::newRow("nineteen decimals at 0") << u"0,1000000000000000000"_s << 0 << QVariant();
        // The zero decimals are dropped when parsing, so the value is {0, 0} and fits at any
        // scale.
        QTest::newRow("nineteen zero decimals at 0")
            << u"0,0000000000000000000"_s << 0 << QVariant(qint64(0));
    }
    void unitsAt()
    {
        QFETCH(QString, text);
        QFETCH(int, scale);
        QFETCH(QVariant, expected);
        // Every row here parses, so value() does not throw; unitsAt gives an empty optional when
        // the number is not exact at that scale.
        const std::optional<qint64> units = pt::parseDecimal(text).value().unitsAt(scale);
        QCOMPARE(units.has_value(), expected.isValid());
        if (units)
            QCOMPARE(*units, expected.toLongLong());
    }

    // truncated() cuts toward zero (-12,9 gives -12); plain() writes a point as the decimal mark
    // and no exponent, so 1e-20 comes out with twenty decimals.
    void decimalForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("truncated");
        QTest::addColumn<QString>("plain");
        QTest::newRow("whole") << u"1500"_s << qint64(1500) << u"1500"_s;
        QTest::newRow("positive") << u"12,9"_s << qint64(12) << u"12.9"_s;
        QTest::newRow("negative") << u"-12,9"_s << qint64(-12) << u"-12.9"_s;
        QTest::newRow("below one") << u"-,05"_s << qint64(0) << u"-0.05"_s;
        QTest::newRow("twenty decimals") << u"1e-20"_s << qint64(0) << u"0.00000000000000000001"_s;
    }
    void decimalForms()
    {
        QFETCH(QString, text);
        QFETCH(qint64, truncated);
        QFETCH(QString, plain);
        const pt::Decimal decimal = pt::parseDecimal(text).value();
        QCOMPARE(decimal.truncated(), truncated);
        QCOMPARE(decimal.plain(), plain);
    }

    // Floating point: the nearest double is accepted, underflow quietly becomes 0.0, overflow past
    // the double range is out of limits, and words such as "inf" are refused.
    void parseFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole") << u"12"_s << QVariant(12.0) << QString();
        QTest::newRow("comma") << u"-12,25"_s << QVariant(-12.25) << QString();
        QTest::newRow("nearest double") << u"0,1"_s << QVariant(0.1) << QString();
        QTest::newRow("comma first") << u",5"_s << QVariant(0.5) << QString();
        QTest::newRow("comma last") << u"5,"_s << QVariant(5.0) << QString();
        // Both "e" and "E" are read as the exponent mark, with or without a sign and with leading
        // zeros ("1E-06").
        QTest::newRow("exponent") << u"1,5e+20"_s << QVariant(1.5e20) << QString();
        QTest::newRow("negative exponent") << u"1E-06"_s << QVariant(1e-6) << QString();
        QTest::newRow("many digits") << u"0,12345678901234567890"_s << QVariant(0.12345678901234567890)
                                     << QString();
        QTest::newRow("underflow") << u"1e-9999"_s << QVariant(0.0) << QString();
        QTest::newRow("overflow") << u"1e400"_s << QVariant() << u"O valor '1e400' está fora dos limites."_s;
        QTest::newRow("infinity") << u"inf"_s << QVariant() << u"'inf' não é um valor numérico válido."_s;
        addRefusedNumbers(u"'%1' não é um valor numérico válido."_s);
    }
    void parseFloat()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseFloat(text), expected, message);
    }

    // Dates are day, month, four-digit year, with one kind of separator (dash or slash) used in
    // both places; day and month take one or two digits.
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("dashes") << u"31-12-2024"_s << QVariant(QDate(2024, 12, 31)) << QString();
        QTest::newRow("slashes") << u"31/12/2024"_s << QVariant(QDate(2024, 12, 31)) << QString();
        QTest::newRow("short day and month") << u"1-2-2024"_s << QVariant(QDate(2024, 2, 1)) << QString();
        QTest::newRow("blanks around") << u" 01-02-2024 "_s << QVariant(QDate(2024, 2, 1)) << QString();
        // Leap years follow the Gregorian rule: 2024 and 2000 have 29 February, 2023 and 1900 do
        // not.
        QTest::newRow("leap day") << u"29-02-2024"_s << QVariant(QDate(2024, 2, 29)) << QString();
        QTest::newRow("leap day of 2000") << u"29-02-2000"_s << QVariant(QDate(2000, 2, 29)) << QString();
        QTest::newRow("no leap day") << u"29-02-2023"_s << QVariant()
                                     << u"'29-02-2023' não é uma data válida."_s;
        QTest::newRow("no leap day of 1900")
            << u"29-02-1900"_s << QVariant() << u"'29-02-1900' não é uma data válida."_s;
        QTest::newRow("31 of a short month")
            << u"31-04-2024"_s << QVariant() << u"'31-04-2024' não é uma data válida."_s;
        QTest::newRow("month 13") << u"01-13-2024"_s << QVariant()
                                  << u"'01-13-2024' não é uma data válida."_s;
        QTest::newRow("day 0") << u"00-01-2024"_s << QVariant() << u"'00-01-2024' não é uma data válida."_s;
        QTest::newRow("year of two digits")
            << u"01-01-24"_s << QVariant() << u"'01-01-24' não é uma data válida."_s;
        QTest::newRow("year first") << u"2024-12-31"_s << QVariant()
                                    << u"'2024-12-31' não é uma data válida."_s;
        QTest::newRow("mixed separators")
            << u"31-12/2024"_s << QVariant() << u"'31-12/2024' não é uma data válida."_s;
        QTest::newRow("points") << u"31.12.2024"_s << QVariant() << u"'31.12.2024' não é uma data válida."_s;
        QTest::newRow("with a time") << u"31-12-2024 10:00"_s << QVariant()
                                     << u"'31-12-2024 10:00' não é uma data válida."_s;
        QTest::newRow("three digit day")
            << u"031-12-2024"_s << QVariant() << u"'031-12-2024' não é uma data válida."_s;
        QTest::newRow("empty") << u""_s << QVariant() << u"Indique um valor."_s;
        QTest::newRow("blanks") << u"  "_s << QVariant() << u"Indique um valor."_s;
    }
    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseDate(text), expected, message);
    }

    // Times are hour:minute with optional seconds, each part one or two digits; hour 24, minute 60
    // and fractions of a second are refused.
    void parseTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("seconds") << u"23:59:59"_s << QVariant(QTime(23, 59, 59)) << QString();
        QTest::newRow("no seconds") << u"23:59"_s << QVariant(QTime(23, 59)) << QString();
        QTest::newRow("short parts") << u"8:5:3"_s << QVariant(QTime(8, 5, 3)) << QString();
        QTest::newRow("midnight") << u"00:00:00"_s << QVariant(QTime(0, 0)) << QString();
        QTest::newRow("hour 24") << u"24:00:00"_s << QVariant() << u"'24:00:00' não é uma hora válida."_s;
        QTest::newRow("minute 60") << u"10:60"_s << QVariant() << u"'10:60' não é uma hora válida."_s;
        QTest::newRow("hour alone") << u"10"_s << QVariant() << u"'10' não é uma hora válida."_s;
        QTest::newRow("milliseconds")
            << u"10:00:00,5"_s << QVariant() << u"'10:00:00,5' não é uma hora válida."_s;
        QTest::newRow("points") << u"10.30"_s << QVariant() << u"'10.30' não é uma hora válida."_s;
        QTest::newRow("empty") << u""_s << QVariant() << u"Indique um valor."_s;
    }
    void parseTime()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseTime(text), expected, message);
    }

    // A date and time separated by blanks (two are accepted), or a date alone meaning midnight; a
    // time alone is refused.
    void parseTimestamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole") << u"31-12-2024 23:59:59"_s
                               << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59))) << QString();
        QTest::newRow("no seconds") << u"31/12/2024  8:30"_s
                                    << QVariant(QDateTime(QDate(2024, 12, 31), QTime(8, 30))) << QString();
        QTest::newRow("date alone") << u"29-02-2024"_s << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)))
                                    << QString();
        QTest::newRow("no leap day") << u"29-02-2023 10:00"_s << QVariant()
                                     << u"'29-02-2023 10:00' não é uma data e hora válida."_s;
        QTest::newRow("bad time") << u"31-12-2024 25:00"_s << QVariant()
                                  << u"'31-12-2024 25:00' não é uma data e hora válida."_s;
        QTest::newRow("time alone") << u"10:00"_s << QVariant() << u"'10:00' não é uma data e hora válida."_s;
        QTest::newRow("empty") << u" "_s << QVariant() << u"Indique um valor."_s;
    }
    void parseTimestamp()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseTimestamp(text), expected, message);
    }

    // Booleans ignore letter case and surrounding blanks but need the exact word: "Nao" without
    // its accent and a beginning such as "Verd" are refused.
    void parseBoolean_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        const auto refused = [](const QString &text) {
            return u"'%1' não é um valor lógico: escreva Verdadeiro ou Falso (ou Sim/Não, true/false, 1/0)."_s
                .arg(text);
        };
        QTest::newRow("Verdadeiro") << u"Verdadeiro"_s << QVariant(true) << QString();
        QTest::newRow("verdadeiro in capitals") << u" VERDADEIRO "_s << QVariant(true) << QString();
        QTest::newRow("Falso") << u"Falso"_s << QVariant(false) << QString();
        QTest::newRow("falso in small letters") << u"falso"_s << QVariant(false) << QString();
        QTest::newRow("Sim") << u"Sim"_s << QVariant(true) << QString();
        QTest::newRow("sim in capitals") << u" SIM "_s << QVariant(true) << QString();
        QTest::newRow("Não") << u"Não"_s << QVariant(false) << QString();
        QTest::newRow("NÃO in capitals") << u"NÃO"_s << QVariant(false) << QString();
        QTest::newRow("true") << u"true"_s << QVariant(true) << QString();
        QTest::newRow("FALSE") << u"FALSE"_s << QVariant(false) << QString();
        QTest::newRow("one") << u"1"_s << QVariant(true) << QString();
        QTest::newRow("zero") << u"0"_s << QVariant(false) << QString();
        QTest::newRow("without accent") << u"Nao"_s << QVariant() << refused(u"Nao"_s);
        QTest::newRow("a word begun") << u"Verd"_s << QVariant() << refused(u"Verd"_s);
        QTest::newRow("English yes") << u"yes"_s << QVariant() << refused(u"yes"_s);
        QTest::newRow("two") << u"2"_s << QVariant() << refused(u"2"_s);
        QTest::newRow("empty") << u""_s << QVariant() << u"Indique um valor."_s;
    }
    void parseBoolean()
    {
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        check(pt::parseBoolean(text), expected, message);
    }

    // What is shown reads back as the same value.
    void formatNumbers_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << qint64(1234) << 0 << u"1234"_s;
        QTest::newRow("negative scale as whole") << qint64(-5) << -1 << u"-5"_s;
        QTest::newRow("all decimals") << qint64(1250) << 2 << u"12,50"_s;
        QTest::newRow("below one") << qint64(-5) << 3 << u"-0,005"_s;
        QTest::newRow("scale 4") << qint64(10000) << 4 << u"1,0000"_s;
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << 4 << u"-922337203685477,5808"_s;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << 0 << u"9223372036854775807"_s;
    }
    void formatNumbers()
    {
        QFETCH(qint64, units);
        QFETCH(int, scale);
        QFETCH(QString, text);
        QCOMPARE(pt::formatScaled(units, scale), text);
        // Reading the text back at the same scale gives the same units; a negative scale is read
        // at 0, so -5 at scale -1 reads back as -5.
        QCOMPARE(pt::parseDecimal(text).value().unitsAt(std::max(scale, 0)), std::optional(units));
    }

    // A significant count of 0 and decimals of -1 ask for the shortest form that reads back as the
    // same double.
    void formatFloats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("significant");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("general");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("fraction") << 12.5 << 15 << 2 << u"12,5"_s << u"12,50"_s;
        QTest::newRow("shortest") << 0.1 << 0 << -1 << u"0,1"_s << u"0,1"_s;
        QTest::newRow("no grouping") << 1234567.0 << 15 << 0 << u"1234567"_s << u"1234567"_s;
        QTest::newRow("significant digits") << 2.0 / 3 << 4 << 3 << u"0,6667"_s << u"0,667"_s;
        // The general form moves to an exponent for large values (-1,5E+20), while the fixed form
        // always writes every digit.
        QTest::newRow("large") << -1.5e20 << 15 << -1 << u"-1,5E+20"_s << u"-150000000000000000000"_s;
    }
    void formatFloats()
    {
        QFETCH(double, value);
        QFETCH(int, significant);
        QFETCH(int, decimals);
        QFETCH(QString, general);
        QFETCH(QString, fixed);
        QCOMPARE(pt::formatFloat(value, significant), general);
        QCOMPARE(pt::formatFixed(value, decimals), fixed);
        // Only 15 or shortest digits are checked for reading back; 2/3 at four significant digits
        // is 0,6667 and would not give 2/3 again.
        if (significant == 0 || significant == 15)
            QCOMPARE(pt::parseFloat(general).value(), value);
    }

    // Dates and times are zero-padded to fixed widths, years below 1000 to four digits,
    // milliseconds are left out, and an invalid date or time gives an empty string.
    void formatDatesAndTimes_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");
        QTest::newRow("padded") << QDate(2024, 2, 1) << QTime(8, 5, 3) << u"01-02-2024"_s << u"08:05:03"_s;
        QTest::newRow("last second") << QDate(2024, 12, 31) << QTime(23, 59, 59, 999) << u"31-12-2024"_s
                                     << u"23:59:59"_s;
        QTest::newRow("year below 1000")
            << QDate(999, 1, 1) << QTime(0, 0) << u"01-01-0999"_s << u"00:00:00"_s;
        QTest::newRow("invalid") << QDate() << QTime() << QString() << QString();
    }
    void formatDatesAndTimes()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        QCOMPARE(pt::formatDate(date), dateText);
        QCOMPARE(pt::formatTime(time), timeText);
        if (!date.isValid())
            return;
        // A timestamp is the date and the time joined by one blank.
        QCOMPARE(pt::formatTimestamp(QDateTime(date, time)), dateText + u' ' + timeText);
        QCOMPARE(pt::parseDate(dateText).value(), date);
        // Since milliseconds are not written, reading back gives the time cut to whole seconds:
        // 23:59:59,999 comes back as 23:59:59.
        QCOMPARE(pt::parseTimestamp(pt::formatTimestamp(date, time)).value(),
                 QDateTime(date, QTime(time.hour(), time.minute(), time.second())));
    }

    // The words written for true and false are among those parseBoolean accepts, so a shown
    // boolean reads back unchanged.
    void formatBoolean()
    {
        QCOMPARE(pt::formatBoolean(true), u"Verdadeiro"_s);
        QCOMPARE(pt::formatBoolean(false), u"Falso"_s);
        QCOMPARE(pt::parseBoolean(pt::formatBoolean(true)).value(), true);
        QCOMPARE(pt::parseBoolean(pt::formatBoolean(false)).value(), false);
    }
};

QTEST_GUILESS_MAIN(tst_PtText)
#include "tst_PtText.moc"
