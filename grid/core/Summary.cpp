#include "grid/core/Summary.h"

#include "grid/core/CellFormat.h"

#include <QCollator>
#include <QLocale>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

qint64 cellInteger(const DataSource &source, int row, int col, ColumnType type)
{
    switch (type) {
    case ColumnType::Date:
        return source.date(row, col).toJulianDay();
    case ColumnType::Time:
        return source.time(row, col).msecsSinceStartOfDay();
    case ColumnType::Timestamp:
        return timestampKey(source.date(row, col), source.time(row, col));
    default:
        return source.int64(row, col);
    }
}

// Count, Min and Max in one pass; sums in a 128-bit integer so that no total of 64-bit cells
// overflows before it is known to.
SummaryValue summarise(const DataSource &source, std::span<const int> rows, const SummaryItem &item,
                       const SourceColumn &column)
{
    SummaryValue value;
    const int col = item.field;
    const ColumnType type = column.type;
    if (item.kind == SummaryKind::Count) {
        for (const int row : rows)
            value.count += !source.isNull(row, col);
        value.isNull = false;
        value.isInteger = true;
        value.integer = value.count;
        return value;
    }
    if (isTextColumn(type)) {
        // Texts have no number to total: the least and greatest by the pt_PT collation are
        // shown, and kept as the row that holds them.
        QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
        QString best;
        for (const int row : rows) {
            if (source.isNull(row, col))
                continue;
            const QString text = source.text(row, col);
            const int order = value.count ? collator.compare(text, best) : 0;
            if (!value.count || (item.kind == SummaryKind::Min ? order < 0 : order > 0)) {
                best = text;
                value.integer = row;
            }
            ++value.count;
        }
        value.isNull = value.count == 0;
        return value;
    }
    const bool wantMin = item.kind == SummaryKind::Min;
    const bool extreme = item.kind == SummaryKind::Min || item.kind == SummaryKind::Max;
    if (type == ColumnType::Float) {
        double total = 0;
        for (const int row : rows) {
            if (source.isNull(row, col))
                continue;
            const double cell = source.real(row, col);
            if (extreme)
                total = !value.count ? cell : (wantMin ? std::min(total, cell) : std::max(total, cell));
            else
                total += cell;
            ++value.count;
        }
        value.isNull = value.count == 0;
        value.real = item.kind == SummaryKind::Average && value.count ? total / double(value.count) : total;
        return value;
    }
    __int128 total = 0;
    for (const int row : rows) {
        if (source.isNull(row, col))
            continue;
        const qint64 cell = cellInteger(source, row, col, type);
        if (extreme)
            total = !value.count
                ? cell
                : (wantMin ? std::min<__int128>(total, cell) : std::max<__int128>(total, cell));
        else
            total += cell;
        ++value.count;
    }
    value.isNull = value.count == 0;
    const double unit = std::pow(10.0, column.scale);
    if (item.kind == SummaryKind::Average) {
        value.real = value.count ? double(total) / double(value.count) / unit : 0;
    } else if (total >= std::numeric_limits<qint64>::min() && total <= std::numeric_limits<qint64>::max()) {
        value.isInteger = true;
        value.integer = qint64(total);
    } else {
        value.real = double(total) / unit; // beyond 64 bits only an approximation remains
    }
    return value;
}

} // namespace

bool summaryAllowed(const SourceColumn &column, SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Count:
        return column.type != ColumnType::BinaryBlob;
    case SummaryKind::Min:
    case SummaryKind::Max:
        return column.type != ColumnType::BinaryBlob && column.type != ColumnType::TextBlob;
    case SummaryKind::Sum:
    case SummaryKind::Average:
        return isNumericColumn(column.type);
    }
    return false;
}

std::vector<SummaryValue> Summaries::compute(const DataSource &source, std::span<const int> rows) const
{
    std::vector<SummaryValue> values(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const SummaryItem &item = items[i];
        if (item.field < 0 || item.field >= source.columnCount())
            continue;
        const SourceColumn column = source.column(item.field);
        if (summaryAllowed(column, item.kind))
            values[i] = summarise(source, rows, item, column);
    }
    return values;
}

QString Summaries::text(const SummaryValue &value, const SummaryItem &item, const DataSource &source)
{
    if (value.isNull || item.field < 0 || item.field >= source.columnCount())
        return {};
    const SourceColumn column = source.column(item.field);
    if (item.kind == SummaryKind::Count)
        return QString::number(value.count);
    if (isTextColumn(column.type))
        return source.text(int(value.integer), item.field);
    if (!value.isInteger)
        return formatReal(value.real, column.precision);
    switch (column.type) {
    case ColumnType::Date:
        return QDate::fromJulianDay(value.integer).toString(u"dd-MM-yyyy");
    case ColumnType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(value.integer)).toString(u"HH:mm:ss");
    case ColumnType::Timestamp:
        return QDate::fromJulianDay(value.integer / MillisecondsPerDay).toString(u"dd-MM-yyyy") + u' '
            + QTime::fromMSecsSinceStartOfDay(int(value.integer % MillisecondsPerDay)).toString(u"HH:mm:ss");
    case ColumnType::Boolean:
        return value.integer ? u"Sim"_s : u"Não"_s;
    default:
        return formatScaled(value.integer, column.scale);
    }
}

} // namespace grid
