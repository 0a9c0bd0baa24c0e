#pragma once

#include "base/Error.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>
#include <utility>

// Values as the Portuguese user reads and types them: the one place that says how a number,
// a date, a time or a boolean is written on screen, in exports and in print, and which texts
// are read back as one.
//
// Numbers, whatever their kind: blanks around them, an optional sign, digits, optionally a
// comma and more digits (",5" and "5," are numbers), optionally an exponent ("1,5e3"); no
// grouping. A "." is refused with its own message, so that "1.500" is never read as 1,5 nor
// as 1500. Dates are day-month-year with "-" or "/" (the same one twice), day and month of one
// or two digits, the year of four; times hours:minutes with optional :seconds, one or two
// digits each; a timestamp is a date, then optionally blanks and a time. Booleans are written
// "Verdadeiro"/"Falso" everywhere, and read from those, "Sim"/"Não", "true"/"false" (in any
// letter case) or "1"/"0". An empty text (or only blanks) is never a value: what it means is
// the caller's to say.
namespace base::pt {

inline constexpr QStringView TrueText = u"Verdadeiro";
inline constexpr QStringView FalseText = u"Falso";

// The message for an empty text where a value is wanted.
inline constexpr QStringView NoValue = u"Indique um valor.";
// The message for a number typed with a point.
inline constexpr QStringView UseComma = u"Use a vírgula como separador decimal.";

// A value read from a text, or the Portuguese message that tells the user why it is none.
template<typename T> class Parsed
{
public:
    Parsed(T value)
        : m_value(std::move(value))
        , m_ok(true)
    { }
    static Parsed refused(const QString &message)
    {
        Parsed parsed;
        parsed.m_message = message;
        return parsed;
    }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const T &operator*() const { return m_value; }
    const T *operator->() const { return &m_value; }
    const QString &message() const { return m_message; }
    // The value, or base::Error with the message.
    const T &value() const
    {
        if (!m_ok)
            throw Error(m_message);
        return m_value;
    }
    std::optional<T> optional() const { return m_ok ? std::optional<T>(m_value) : std::nullopt; }

private:
    Parsed() = default;

    T m_value {};
    bool m_ok = false;
    QString m_message;
};

// A number exactly as typed: its digits as one integer and how many of them are decimals,
// without the zeros that end the decimals ("12,50" is 125 at scale 1), as NUMERIC and DECIMAL
// columns hold them.
struct Decimal
{
    qint64 units = 0;
    int scale = 0; // never negative

    // The same number at a column's scale (NUMERIC(18, 2) holds 12,5 as 1250 at scale 2); none
    // when digits would be lost or it is too large: nothing is ever rounded here.
    std::optional<qint64> unitsAt(int scale) const;
    // The whole part, toward zero: 12 for 12,9 and -12 for -12,9.
    qint64 truncated() const;
    // The digits the server reads: "-12.5", "0.05", "1500".
    QString plain() const;

    friend bool operator==(const Decimal &, const Decimal &) = default;
};

// Whole numbers, exact to 64 bits: any number whose value is whole ("12", "12,0", "1e3").
Parsed<qint64> parseWhole(QStringView text);
// Any number, exact as long as its digits fit in 64 bits.
Parsed<Decimal> parseDecimal(QStringView text);
// Floating numbers: the double nearest to the number typed.
Parsed<double> parseFloat(QStringView text);
Parsed<QDate> parseDate(QStringView text);
Parsed<QTime> parseTime(QStringView text);
Parsed<QDateTime> parseTimestamp(QStringView text);
Parsed<bool> parseBoolean(QStringView text);

// "1234", "-5": no grouping.
QString formatWhole(qint64 value);
// A scaled integer with all its decimals after a comma: 1250 at scale 2 is "12,50".
QString formatScaled(qint64 units, int scale);
// With `significant` significant digits (15 when not positive; as many as the double needs
// with QLocale::FloatingPointShortest), as few decimals as needed and an exponent for very
// large or small values: "12,5", "1,5E+20".
QString formatFloat(double value, int significant);
// With `decimals` decimals, or as few as the value needs when negative: "12,50", "0,1".
QString formatFixed(double value, int decimals);
// The pattern of formatDate, for what Qt writes itself (a chart's time axis).
inline constexpr QStringView DatePattern = u"dd-MM-yyyy";
// "31-12-2024"; an invalid date as nothing.
QString formatDate(const QDate &date);
// "23:59:59"; an invalid time as nothing.
QString formatTime(const QTime &time);
// "31-12-2024 23:59:59".
QString formatTimestamp(const QDate &date, const QTime &time);
QString formatTimestamp(const QDateTime &stamp);
QString formatBoolean(bool value);

// The same texts appended, for loops over a million cells.
void appendDate(QString &text, const QDate &date);
void appendTime(QString &text, const QTime &time);

} // namespace base::pt
