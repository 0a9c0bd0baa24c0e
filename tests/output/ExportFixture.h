#pragma once

#include "grid/core/GridData.h"

#include "grid/TableSource.h"

#include <QDateTime>

#include <memory>

// A shop's sales with a value of every kind the grid knows, NULLs, and texts that need care in
// every format (quotes, separators, markup, line breaks, characters beyond Latin-1).
inline std::shared_ptr<TableSource> shopSales()
{
    using grid::ColumnType;
    auto source = std::make_shared<TableSource>();
    source->addColumn(QStringLiteral("CLIENTE"), ColumnType::Text)
        .addColumn(QStringLiteral("QTD"), ColumnType::Integer)
        .addColumn(QStringLiteral("VALOR"), ColumnType::Integer, 2)
        .addColumn(QStringLiteral("PESO"), ColumnType::Float)
        .addColumn(QStringLiteral("DATA"), ColumnType::Date)
        .addColumn(QStringLiteral("HORA"), ColumnType::Time)
        .addColumn(QStringLiteral("MOMENTO"), ColumnType::Timestamp)
        .addColumn(QStringLiteral("PAGO"), ColumnType::Boolean)
        .addColumn(QStringLiteral("NOTA"), ColumnType::Text);
    source->addRow({QStringLiteral("Café \"Central\""), qlonglong(3), qlonglong(123450), 2.5,
                    QDate(2024, 12, 31), QTime(13, 45, 10), QDateTime(QDate(2024, 12, 31), QTime(13, 45, 10)),
                    qlonglong(1), QStringLiteral("linha1\r\nlinha2")});
    source->addRow({QStringLiteral("Àgua & <Viva>"), qlonglong(-7), qlonglong(-5), 0.1, QDate(1899, 1, 1),
                    QTime(0, 0), QVariant(), qlonglong(0), QStringLiteral("€ 5; ok")});
    source->addRow({QVariant(), qlonglong(1000000000), qlonglong(10000000000), QVariant(), QVariant(),
                    QVariant(), QDateTime(QDate(1900, 3, 1), QTime(0, 0)), QVariant(), QStringLiteral("x")});
    source->addRow({QStringLiteral("Café \"Central\""), qlonglong(2), qlonglong(700), 1234567.25,
                    QDate(2000, 2, 29), QTime(23, 59, 59), QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59)),
                    qlonglong(1), QString()});
    return source;
}

// The view's data over a source: a column per field, in field order, nothing arranged.
inline grid::GridData viewOf(std::shared_ptr<grid::DataSource> source)
{
    grid::ColumnSet columns;
    columns.rebuild(*source, QStringLiteral("grid"));
    grid::GridData data;
    data.reset(std::move(source), columns);
    return data;
}
