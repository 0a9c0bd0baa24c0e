#pragma once

#include "grid/core/DataSource.h"

#include <algorithm>
#include <vector>

// The rows [first, first + count) of a source as a source of their own: a batch of a result
// that arrives a batch at a time, numbered from 0 as such a batch is.
class BatchWindow : public grid::DataSource
{
public:
    BatchWindow(const grid::DataSource &all, int first, int count)
        : m_all(all)
        , m_first(first)
        , m_count(std::min(count, all.rowCount() - first))
    { }

    int rowCount() const override { return m_count; }
    int columnCount() const override { return m_all.columnCount(); }
    grid::SourceColumn column(int col) const override { return m_all.column(col); }
    bool isNull(int row, int col) const override { return m_all.isNull(m_first + row, col); }
    qint64 int64(int row, int col) const override { return m_all.int64(m_first + row, col); }
    double real(int row, int col) const override { return m_all.real(m_first + row, col); }
    QString text(int row, int col) const override { return m_all.text(m_first + row, col); }
    QDate date(int row, int col) const override { return m_all.date(m_first + row, col); }
    QTime time(int row, int col) const override { return m_all.time(m_first + row, col); }
    void readColumn(int col, std::span<const int> rows, grid::ColumnValues &values) const override
    {
        m_all.readColumn(col, shifted(rows), values);
    }
    void readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const override
    {
        m_all.readNulls(col, shifted(rows), nulls);
    }

private:
    std::vector<int> shifted(std::span<const int> rows) const
    {
        std::vector<int> result(rows.begin(), rows.end());
        for (int &row : result)
            row += m_first;
        return result;
    }

    const grid::DataSource &m_all;
    int m_first;
    int m_count;
};
