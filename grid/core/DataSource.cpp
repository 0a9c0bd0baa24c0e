/*
 * Gives DataSource its default display text and default whole-column reads, built only on the
 * per-cell getters, so a source has to implement just those. readColumn fills ColumnValues in a
 * fixed order: the null flags first through readNulls, then the one typed vector that the column
 * type selects.
 */
#include "grid/core/DataSource.h"

#include "grid/core/CellFormat.h"

#include <QHash>

namespace grid {

DataSource::~DataSource() = default;

QString DataSource::displayText(int row, int col) const
{
    return formatCell(*this, row, col);
}

void DataSource::readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const
{
    // One flag per listed row, in list order.
    nulls.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        nulls[i] = isNull(rows[i], col);
}

void DataSource::readColumn(int col, std::span<const int> rows, ColumnValues &values) const
{
    const ColumnType type = column(col).type;
    // Nulls are read first because every typed branch below uses them to skip NULL cells.
    readNulls(col, rows, values.nulls);
    const size_t count = rows.size();
    // All four vectors are cleared so that a reused ColumnValues carries nothing over from an
    // earlier column.
    values.integers.clear();
    values.reals.clear();
    values.textIds.clear();
    values.texts.clear();
    switch (type) {
    case ColumnType::BinaryBlob:
        // Blob cells are not read; only the null flags are filled.
        return;
    case ColumnType::Text:
    case ColumnType::TextBlob: {
        values.textIds.assign(count, -1);
        // Texts are interned, so equal cells share one id: rows "a", "b", "a" give texts {"a",
        // "b"} and ids 0, 1, 0.
        QHash<QString, int> distinct;
        for (size_t i = 0; i < count; ++i) {
            if (values.nulls[i])
                continue;
            const QString cell = text(rows[i], col);
            auto it = distinct.constFind(cell);
            if (it == distinct.constEnd()) {
                it = distinct.insert(cell, int(values.texts.size()));
                values.texts.push_back(cell);
            }
            values.textIds[i] = it.value();
        }
        return;
    }
    case ColumnType::Float:
        values.reals.assign(count, 0);
        for (size_t i = 0; i < count; ++i) {
            if (!values.nulls[i])
                values.reals[i] = real(rows[i], col);
        }
        return;
    default:
        break;
    }
    // Integer, Boolean, Date, Time and Timestamp cells all land in `integers` as ordered numbers.
    values.integers.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (values.nulls[i])
            continue;
        const int row = rows[i];
        switch (type) {
        case ColumnType::Date:
            values.integers[i] = date(row, col).toJulianDay();
            break;
        case ColumnType::Time:
            values.integers[i] = time(row, col).msecsSinceStartOfDay();
            break;
        case ColumnType::Timestamp:
            values.integers[i] = timestampKey(date(row, col), time(row, col));
            break;
        default:
            values.integers[i] = int64(row, col);
            break;
        }
    }
}

} // namespace grid
