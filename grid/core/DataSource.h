#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <span>
#include <vector>

namespace grid {

// How a column's values are read and shown.
enum class ColumnType : quint8 {
    Integer, // int64(); with a scale, int64() is the unscaled value and real() the number
    Float, // real()
    Date, // date()
    Time, // time()
    Timestamp, // date() and time()
    Text, // text()
    TextBlob, // text(), read only when asked
    BinaryBlob, // never read by the grid: shown as "(BLOB)"
    Boolean, // int64() 0 or 1
};

inline bool isTextColumn(ColumnType type)
{
    return type == ColumnType::Text || type == ColumnType::TextBlob;
}

inline bool isNumericColumn(ColumnType type)
{
    return type == ColumnType::Integer || type == ColumnType::Float;
}

inline constexpr qint64 MillisecondsPerDay = 86400000;

// A date and time as one ordered number, for sorting, filtering and totals.
inline qint64 timestampKey(const QDate &date, const QTime &time)
{
    return date.toJulianDay() * MillisecondsPerDay + time.msecsSinceStartOfDay();
}

struct SourceColumn
{
    QString name;
    ColumnType type = ColumnType::Text;
    int scale = 0; // Integer: decimal digits after the comma
    int precision = 15; // Float: significant digits worth showing
};

// One column's cells for a list of rows, in the list's order (see DataSource::readColumn).
struct ColumnValues
{
    std::vector<quint8> nulls; // 1 where the cell is NULL
    // Integer and Boolean: int64(); Date: julian day; Time: milliseconds since midnight;
    // Timestamp: timestampKey(). 0 for NULL and for the other types.
    std::vector<qint64> integers;
    std::vector<double> reals; // Float only; 0 for NULL
    // Text and TextBlob: the index of each cell's text in `texts`, which holds the column's
    // distinct texts; -1 for NULL.
    std::vector<int> textIds;
    std::vector<QString> texts;
};

// The rows a grid shows, read by row and column number. The grid asks only for the rows it
// paints, sorts or exports; a source holds them however it likes. Reads of a NULL value
// return 0, an empty text or an invalid date/time.
class DataSource
{
public:
    virtual ~DataSource();

    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual SourceColumn column(int col) const = 0;

    virtual bool isNull(int row, int col) const = 0;
    virtual qint64 int64(int row, int col) const = 0;
    virtual double real(int row, int col) const = 0;
    virtual QString text(int row, int col) const = 0;
    virtual QDate date(int row, int col) const = 0;
    virtual QTime time(int row, int col) const = 0;

    // The value as the grid shows it, in the pt_PT conventions (see CellFormat.h).
    virtual QString displayText(int row, int col) const;

    // Sorting, filtering, grouping and totals read whole columns through these. A source that
    // keeps its values by column, or its texts as a dictionary, overrides them to copy
    // without a call per cell; the defaults ask cell by cell. Binary blobs are never read.
    virtual void readColumn(int col, std::span<const int> rows, ColumnValues &values) const;
    virtual void readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const;
};

} // namespace grid
