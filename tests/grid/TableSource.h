/*
 * Keeps columns and rows in public vectors that tests fill through chained addColumn and addRow
 * calls; every accessor reads one QVariant cell and converts it, so the grid sees typed values
 * without a database.
 */
#pragma once

#include "grid/core/DataSource.h"

#include <QDateTime>
#include <QVariant>

#include <vector>

// Rows given in the test itself, one variant per cell (a null variant is NULL): the grid
// knows nothing of databases, so its own tests feed it this way.
class TableSource : public grid::DataSource
{
public:
    std::vector<grid::SourceColumn> columns;
    std::vector<QVariantList> rows;

    TableSource &addColumn(const QString &name, grid::ColumnType type, int scale = 0)
    {
        // Every column gets 15 as the fourth SourceColumn field, whatever its type.
        columns.push_back({name, type, scale, 15});
        return *this;
    }
    TableSource &addRow(const QVariantList &values)
    {
        rows.push_back(values);
        return *this;
    }

    int rowCount() const override { return int(rows.size()); }
    int columnCount() const override { return int(columns.size()); }
    grid::SourceColumn column(int col) const override { return columns[size_t(col)]; }
    bool isNull(int row, int col) const override { return cell(row, col).isNull(); }
    qint64 int64(int row, int col) const override { return cell(row, col).toLongLong(); }
    double real(int row, int col) const override { return cell(row, col).toDouble(); }
    QString text(int row, int col) const override { return cell(row, col).toString(); }
    // A QDateTime cell gives its date part; any other variant goes through QVariant's own
    // conversion, so a cell of 2024-01-01 10:00 reads as date 2024-01-01 here and time 10:00
    // below.
    QDate date(int row, int col) const override
    {
        const QVariant v = cell(row, col);
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    }
    QTime time(int row, int col) const override
    {
        const QVariant v = cell(row, col);
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
    }

private:
    // QVariantList::value returns a null variant past the end of the row, so a row shorter than
    // the columns reads its missing cells as NULL.
    QVariant cell(int row, int col) const { return rows[size_t(row)].value(col); }
};
