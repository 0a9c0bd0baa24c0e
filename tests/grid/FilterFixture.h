#pragma once

#include "grid/TableSource.h"
#include "grid/core/Filter.h"

#include <QDate>
#include <QList>

#include <memory>
#include <numeric>
#include <vector>

// Helpers of the tests that build filters and check which rows pass them.

inline grid::FilterCondition cond(int field, grid::FilterOperator op, const QVariant &value = {},
                                  const QVariant &value2 = {})
{
    return {field, op, value, value2};
}

inline grid::Filter filterOf(grid::FilterGroup root)
{
    grid::Filter filter;
    filter.root = std::move(root);
    return filter;
}

inline QList<int> rowsPassing(const grid::DataSource &source, const grid::Filter &filter)
{
    std::vector<int> all(size_t(source.rowCount()));
    std::iota(all.begin(), all.end(), 0);
    const std::vector<int> rows = grid::filteredRows(source, filter, all);
    return QList<int>(rows.begin(), rows.end());
}

// Columns: NOME text, VALOR integer scale 2, DATA date; rows 0-4 hold a NULL of each column
// and texts that differ only in case or accents.
inline std::shared_ptr<TableSource> datedClients()
{
    using namespace Qt::StringLiterals;
    using grid::ColumnType;
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DATA"_s, ColumnType::Date);
    const QVariant null;
    source->addRow({u"Évora"_s, qlonglong(1250), QDate(2024, 1, 1)})
        .addRow({u"Lisboa"_s, qlonglong(-10), QDate(2023, 12, 31)})
        .addRow({u"Almada"_s, null, QDate(2024, 12, 31)})
        .addRow({null, qlonglong(1300), null})
        .addRow({u"lisboa e vale"_s, qlonglong(0), QDate(2025, 1, 1)});
    return source;
}
