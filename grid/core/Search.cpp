/*
 * Walks the rows in view order from the start position, wrapping round once, and returns the first
 * position whose non-NULL displayed text begins with the prefix, ignoring case.
 */
#include "grid/core/Search.h"

namespace grid {

int findIncremental(const DataSource &source, int field, const QString &prefix,
                    std::span<const int> rowsInViewOrder, int fromPosition)
{
    const int count = int(rowsInViewOrder.size());
    if (count == 0 || field < 0 || field >= source.columnCount()
        || source.column(field).type == ColumnType::BinaryBlob)
        return -1;
    const int start = fromPosition >= 0 && fromPosition < count ? fromPosition : 0;
    if (prefix.isEmpty())
        return start;
    for (int step = 0; step < count; ++step) {
        // Count 5, start 3 visits positions 3, 4, 0, 1, 2, so each row is tried once.
        const int position = (start + step) % count;
        const int row = rowsInViewOrder[size_t(position)];
        if (!source.isNull(row, field)
            && source.displayText(row, field).startsWith(prefix, Qt::CaseInsensitive))
            return position;
    }
    return -1;
}

} // namespace grid
