/*
 * Turns one cell into the text the grid shows, choosing a base::pt formatter by the column's
 * declared type, and gives each type a default alignment. NULL is tested before the column is
 * looked up, so a NULL cell is never read through a typed getter.
 */
#include "grid/core/CellFormat.h"

#include "base/PtText.h"

namespace grid {

QString formatCell(const DataSource &source, int row, int col)
{
    // A NULL cell becomes an empty string, so on screen it looks the same as an empty text.
    if (source.isNull(row, col))
        return {};
    const SourceColumn column = source.column(col);
    switch (column.type) {
    case ColumnType::Integer:
        return base::pt::formatScaled(source.int64(row, col), column.scale);
    case ColumnType::Float:
        return base::pt::formatFloat(source.real(row, col), column.precision);
    case ColumnType::Date:
        return base::pt::formatDate(source.date(row, col));
    case ColumnType::Time:
        return base::pt::formatTime(source.time(row, col));
    case ColumnType::Timestamp:
        return base::pt::formatTimestamp(source.date(row, col), source.time(row, col));
    case ColumnType::Text:
    case ColumnType::TextBlob:
        return source.text(row, col);
    case ColumnType::BinaryBlob:
        // Blob contents are never read; this placeholder stands for every non-NULL binary cell.
        return QStringLiteral("(BLOB)");
    case ColumnType::Boolean:
        return base::pt::formatBoolean(source.int64(row, col) != 0);
    }
    // Reached only by a type value outside the listed enumerators.
    return {};
}

Qt::Alignment defaultAlignment(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Float:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace grid
