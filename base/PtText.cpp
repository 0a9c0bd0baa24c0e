/*
 * Reads and writes the texts users type and see: numbers with a comma as decimal mark and an
 * optional exponent, dates as day, month and four-digit year split by "-" or "/", times as hours
 * and minutes with optional seconds, and yes/no words. Each number parser first runs split(),
 * which checks the shape and returns views of the sign, digit runs and exponent. The Form it
 * returns selects either the conversion or the refusal message. Exact numbers become a Decimal of
 * 64-bit units and a decimal scale, built digit by digit with an overflow check and never through
 * a double.
 */
#include "base/PtText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace base::pt {

namespace {

// Built once on first use. Grouping is turned off so that formatted floats carry no thousands
// separators, which split() would not accept back.
const QLocale &portuguese()
{
    static const QLocale locale = [] {
        QLocale pt(QLocale::Portuguese, QLocale::Portugal);
        pt.setNumberOptions(QLocale::OmitGroupSeparator);
        return pt;
    }();
    return locale;
}

// ASCII digits only, unlike QChar::isDigit, which also accepts digits of other scripts.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A number's parts as typed, not yet a value.
struct Number
{
    bool negative = false;
    QStringView whole;
    QStringView fraction;
    int exponent = 0;
};

// Number: the whole text matched. Empty: only blanks. Point: a number-like text holding a ".".
// OutOfRange: an exponent too long to read. Invalid: anything else.
enum class Form { Number, Empty, Point, Invalid, OutOfRange };

// Moves at past the run of digits that starts there and returns that run, which is empty when
// there is none.
QStringView digitsAt(QStringView text, qsizetype &at)
{
    const qsizetype start = at;
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return text.mid(start, at - start);
}

// Reads, in this order, an optional sign, digits, an optional "," with digits, and an optional
// exponent from the trimmed text. For example, "-1,5e3" gives negative, whole "1", fraction "5"
// and exponent 3. ",5" and "1," are numbers too, but "+" or "e5" alone are not, because at least
// one digit must come before an exponent. The fields of number are filled as far as reading got,
// even when the form is not Number.
Form split(QStringView typed, Number &number)
{
    const QStringView text = typed.trimmed();
    if (text.isEmpty())
        return Form::Empty;
    qsizetype at = 0;
    if (text[at] == u'-' || text[at] == u'+')
        number.negative = text[at++] == u'-';
    number.whole = digitsAt(text, at);
    if (at < text.size() && text[at] == u',') {
        ++at;
        number.fraction = digitsAt(text, at);
    }
    bool valid = !number.whole.isEmpty() || !number.fraction.isEmpty();
    if (valid && at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
            negativeExponent = text[at++] == u'-';
        const QStringView exponent = digitsAt(text, at);
        // A sign or "e" with no digits after it makes the text invalid.
        valid = !exponent.isEmpty();
        // An exponent of five digits is beyond the range of every kind of number.
        if (valid && exponent.size() > 4)
            return Form::OutOfRange;
        number.exponent = exponent.toInt() * (negativeExponent ? -1 : 1);
    }
    if (valid && at == text.size())
        return Form::Number;
    // A point among what is otherwise a number is a decimal mark or a thousands separator
    // from another convention: either way the user is told to use the comma.
    const bool numberWithPoint
        = text.contains(u'.') && std::all_of(text.begin(), text.end(), [](QChar c) {
              return isDigit(c) || c == u'.' || c == u',' || c == u'-' || c == u'+' || c == u'e' || c == u'E';
          });
    // For example, "1.5" and "1.234,5" give Point, while "1.x" gives Invalid.
    return numberWithPoint ? Form::Point : Form::Invalid;
}

QString notANumber(QStringView text)
{
    return u"'%1' não é um valor numérico válido."_s.arg(text);
}

QString outOfRange(QStringView text)
{
    return u"O valor '%1' está fora dos limites."_s.arg(text);
}

QString emptyText()
{
    return NoValue.toString();
}

// The reason a number was not read, for the form split() found.
template<typename T> Parsed<T> refusedNumber(Form form, QStringView text, const QString &invalid)
{
    switch (form) {
    case Form::Empty:
        return Parsed<T>::refused(emptyText());
    case Form::Point:
        return Parsed<T>::refused(UseComma.toString());
    case Form::OutOfRange:
        return Parsed<T>::refused(outOfRange(text));
    case Form::Number:
    case Form::Invalid:
        break;
    }
    return Parsed<T>::refused(invalid);
}

// The digits as a magnitude, appending `zeros` zeros; none when it passes `limit`.
std::optional<quint64> magnitudeOf(QStringView digits, int zeros, quint64 limit)
{
    quint64 value = 0;
    const auto append = [&](unsigned digit) {
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
        return true;
    };
    for (const QChar c : digits) {
        if (!append(c.unicode() - u'0'))
            return std::nullopt;
    }
    for (int i = 0; i < zeros; ++i) {
        if (!append(0))
            return std::nullopt;
    }
    return value;
}

// No overflow check: callers keep the exponent at 18 or below.
qint64 powerOfTen(int exponent)
{
    qint64 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// One or two digits, for the parts of dates and times.
std::optional<int> shortNumber(QStringView digits, qsizetype maxSize)
{
    if (digits.isEmpty() || digits.size() > maxSize
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return isDigit(c); }))
        return std::nullopt;
    return digits.toInt();
}

QDate dateOf(QStringView text)
{
    // Any "/" makes "/" the separator, so a text that mixes both signs fails the part-count or
    // digit checks.
    const QChar separator = text.contains(u'/') ? u'/' : u'-';
    const QList<QStringView> parts = text.split(separator);
    if (parts.size() != 3 || parts[2].size() != 4)
        return {};
    const auto day = shortNumber(parts[0], 2);
    const auto month = shortNumber(parts[1], 2);
    const auto year = shortNumber(parts[2], 4);
    if (!day || !month || !year)
        return {};
    return QDate(*year, *month, *day);
}

QTime timeOf(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    const auto hours = shortNumber(parts[0], 2);
    const auto minutes = shortNumber(parts[1], 2);
    // Seconds are optional and read as 0, so "9:5" gives 09:05:00.
    const auto seconds = parts.size() == 3 ? shortNumber(parts[2], 2) : std::optional(0);
    if (!hours || !minutes || !seconds)
        return {};
    return QTime(*hours, *minutes, *seconds);
}

// Writes the last width digits of a non-negative value, padded with zeros: value 7 with width 2
// gives "07". The buffer holds at most 4 digits.
void appendDigits(QString &text, int value, int width)
{
    char16_t digits[4];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    text.append(QStringView(digits, width));
}

} // namespace

// The value is units / 10^scale. This gives the units at another scale when the value is exact
// there. For units 1500 at scale 3 (1,5), wanted 1 gives 15, and wanted 0 gives none because 1500
// % 1000 is 500. Wanted 5 multiplies up to 150000, checking each step against the 64-bit limits.
std::optional<qint64> Decimal::unitsAt(int wanted) const
{
    if (wanted < scale) {
        if (wanted < 0)
            return std::nullopt;
        // 10^19 is beyond 64 bits, and no other number has that many trailing zeros.
        if (scale - wanted > 18)
            return units == 0 ? std::optional<qint64>(0) : std::nullopt;
        const qint64 divisor = powerOfTen(scale - wanted);
        if (units % divisor != 0)
            return std::nullopt;
        return units / divisor;
    }
    qint64 result = units;
    for (int i = scale; i < wanted; ++i) {
        if (result > std::numeric_limits<qint64>::max() / 10
            || result < std::numeric_limits<qint64>::min() / 10)
            return std::nullopt;
        result *= 10;
    }
    return result;
}

// Integer division rounds toward zero: units -15 at scale 1 gives -1.
qint64 Decimal::truncated() const
{
    // A scale beyond 18 decimals leaves no whole part in 64 bits.
    return scale > 18 ? 0 : units / powerOfTen(scale);
}

// Same digits as formatScaled, with "." as the decimal mark: units 15 at scale 1 gives "1.5".
QString Decimal::plain() const
{
    return formatScaled(units, scale).replace(u',', u'.');
}

Parsed<Decimal> parseDecimal(QStringView text)
{
    Number number;
    const Form form = split(text, number);
    if (form != Form::Number)
        return refusedNumber<Decimal>(form, text, notANumber(text));
    // Dropping the leading zeros of the whole part and the trailing zeros of the fraction gives
    // the smallest scale: "0012,500" becomes digits "125" at scale 1.
    QStringView whole = number.whole;
    QStringView fraction = number.fraction;
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    const QString digits = whole.toString() + fraction.toString();
    // Any zero value, whatever its sign or exponent ("-0", "0e9999"), becomes the default Decimal.
    if (digits.count(u'0') == digits.size())
        return Decimal {};
    // A positive exponent may leave no decimals. "1,5e3" gives scale 1 - 3 = -2, so two zeros are
    // appended and the result is 1500 at scale 0. "1,25e-2" gives 125 at scale 4.
    int scale = int(fraction.size()) - number.exponent;
    // The zeros that follow the digits when the exponent leaves no decimals.
    const int zeros = scale < 0 ? -scale : 0;
    scale = std::max(scale, 0);
    // A negative number may reach 2^63, so "-9223372036854775808" parses.
    const quint64 limit = number.negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                          : quint64(std::numeric_limits<qint64>::max());
    // With no whole part, the fraction's leading zeros remain: ",05" gives digits "05". A nonzero
    // digit is known to be present, so front() always has a character to read.
    QStringView significant = digits;
    while (significant.front() == u'0')
        significant = significant.mid(1);
    const std::optional<quint64> magnitude = magnitudeOf(significant, zeros, limit);
    if (!magnitude)
        return Parsed<Decimal>::refused(outOfRange(text));
    // The unsigned negation keeps the lowest 64-bit value right.
    const qint64 units = number.negative ? qint64(0 - *magnitude) : qint64(*magnitude);
    return Decimal {units, scale};
}

// Goes through parseDecimal, so "1,0" and "1e3" are whole numbers (1 and 1000) while "1,5" is
// refused. When parseDecimal refuses, splitting again tells why: a well-formed number can only
// have failed by its size.
Parsed<qint64> parseWhole(QStringView text)
{
    const QString invalid = u"'%1' não é um número inteiro válido."_s.arg(text);
    const Parsed<Decimal> decimal = parseDecimal(text);
    if (!decimal) {
        Number number;
        const Form form = split(text, number);
        return refusedNumber<qint64>(form == Form::Number ? Form::OutOfRange : form, text, invalid);
    }
    if (decimal->scale != 0)
        return Parsed<qint64>::refused(invalid);
    return decimal->units;
}

Parsed<double> parseFloat(QStringView text)
{
    Number number;
    const Form form = split(text, number);
    if (form != Form::Number)
        return refusedNumber<double>(form, text, notANumber(text));
    // Rebuilds the number in C-locale form and reads that: "-,5e2" becomes "-0.5e2".
    QString c = number.negative ? u"-"_s : QString();
    c += number.whole.isEmpty() ? u"0"_s : number.whole.toString();
    if (!number.fraction.isEmpty())
        c += u'.' + number.fraction.toString();
    c += u'e' + QString::number(number.exponent);
    bool ok = false;
    const double value = QLocale::c().toDouble(c, &ok);
    // Checked before ok, so an overflow is reported as out of range rather than invalid.
    if (!std::isfinite(value))
        return Parsed<double>::refused(outOfRange(text));
    if (!ok && value != 0) // underflow reads as zero
        return Parsed<double>::refused(notANumber(text));
    return value;
}

Parsed<QDate> parseDate(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Parsed<QDate>::refused(emptyText());
    const QDate date = dateOf(trimmed);
    if (!date.isValid())
        return Parsed<QDate>::refused(u"'%1' não é uma data válida."_s.arg(text));
    return date;
}

Parsed<QTime> parseTime(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Parsed<QTime>::refused(emptyText());
    const QTime time = timeOf(trimmed);
    if (!time.isValid())
        return Parsed<QTime>::refused(u"'%1' não é uma hora válida."_s.arg(text));
    return time;
}

Parsed<QDateTime> parseTimestamp(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Parsed<QDateTime>::refused(emptyText());
    // Date and time are split at the first space. A date alone means midnight, and extra spaces
    // before the time are trimmed.
    const qsizetype blank = trimmed.indexOf(u' ');
    const QDate date = dateOf(blank < 0 ? trimmed : trimmed.left(blank));
    const QTime time = blank < 0 ? QTime(0, 0) : timeOf(trimmed.mid(blank + 1).trimmed());
    if (!date.isValid() || !time.isValid())
        return Parsed<QDateTime>::refused(u"'%1' não é uma data e hora válida."_s.arg(text));
    return QDateTime(date, time);
}

Parsed<bool> parseBoolean(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Parsed<bool>::refused(emptyText());
    // The words shown, the yes and no of older files and filters, and what other programs write.
    const auto isOneOf = [trimmed](std::initializer_list<QStringView> words) {
        return std::any_of(words.begin(), words.end(), [trimmed](QStringView word) {
            return trimmed.compare(word, Qt::CaseInsensitive) == 0;
        });
    };
    if (isOneOf({TrueText, u"Sim", u"true", u"1"}))
        return true;
    if (isOneOf({FalseText, u"Não", u"false", u"0"}))
        return false;
    return Parsed<bool>::refused(
        u"'%1' não é um valor lógico: escreva %2 ou %3 (ou Sim/Não, true/false, 1/0)."_s.arg(text, TrueText,
                                                                                             FalseText));
}

QString formatWhole(qint64 value)
{
    return QString::number(value);
}

// Trailing zeros stay: units 1500 at scale 3 gives "1,500". Short magnitudes get leading zeros
// first: units -5 at scale 2 goes from "5" to "005", then "0,05", then "-0,05".
QString formatScaled(qint64 units, int scale)
{
    if (scale <= 0)
        return formatWhole(units);
    // Digits of the magnitude as text, so that no value is rounded through a double; the
    // unsigned negation keeps the lowest 64-bit value right.
    const bool negative = units < 0;
    const quint64 magnitude = negative ? 0 - quint64(units) : quint64(units);
    QString digits = QString::number(magnitude);
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), u'0'));
    digits.insert(digits.size() - scale, u',');
    if (negative)
        digits.prepend(u'-');
    return digits;
}

QString formatFloat(double value, int significant)
{
    // A non-positive precision other than QLocale::FloatingPointShortest becomes 15 significant
    // digits.
    if (significant <= 0 && significant != QLocale::FloatingPointShortest)
        significant = 15;
    return portuguese().toString(value, 'g', significant);
}

QString formatFixed(double value, int decimals)
{
    // A negative count of decimals gives the shortest text that reads back as the same double.
    return portuguese().toString(value, 'f', decimals < 0 ? QLocale::FloatingPointShortest : decimals);
}

// Years 1 to 9999 are written as fixed-width day-month-year digits; other years go through
// DatePattern.
void appendDate(QString &text, const QDate &date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // QDate::toString reads its pattern for every call: too slow for a million cells.
    if (year < 1 || year > 9999) {
        text.append(date.toString(DatePattern));
        return;
    }
    appendDigits(text, day, 2);
    text.append(u'-');
    appendDigits(text, month, 2);
    text.append(u'-');
    appendDigits(text, year, 4);
}

void appendTime(QString &text, const QTime &time)
{
    // An invalid time appends nothing; milliseconds are never written.
    if (!time.isValid())
        return;
    appendDigits(text, time.hour(), 2);
    text.append(u':');
    appendDigits(text, time.minute(), 2);
    text.append(u':');
    appendDigits(text, time.second(), 2);
}

QString formatDate(const QDate &date)
{
    QString text;
    text.reserve(10);
    appendDate(text, date);
    return text;
}

QString formatTime(const QTime &time)
{
    QString text;
    text.reserve(8);
    appendTime(text, time);
    return text;
}

QString formatTimestamp(const QDate &date, const QTime &time)
{
    QString text;
    text.reserve(19);
    appendDate(text, date);
    text.append(u' ');
    appendTime(text, time);
    return text;
}

QString formatTimestamp(const QDateTime &stamp)
{
    // An invalid stamp gives an empty string.
    return stamp.isValid() ? formatTimestamp(stamp.date(), stamp.time()) : QString();
}

QString formatBoolean(bool value)
{
    return (value ? TrueText : FalseText).toString();
}

} // namespace base::pt
