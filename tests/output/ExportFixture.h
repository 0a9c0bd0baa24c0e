#pragma once

#include "grid/core/GridData.h"

#include "grid/TableSource.h"

#include <QDateTime>
#include <QThread>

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

// Rows made up as they are asked for: a number, a text of its own and a date per row. With a
// pause, each read of a column waits that long, so that an export lasts long enough for its
// progress window to show.
class CountingSource : public grid::DataSource
{
public:
    explicit CountingSource(int rows, int pauseMs = 0)
        : m_rows(rows)
        , m_pauseMs(pauseMs)
    { }
    int rowCount() const override { return m_rows; }
    int columnCount() const override { return 3; }
    grid::SourceColumn column(int col) const override
    {
        static const grid::SourceColumn columns[] = {{QStringLiteral("N"), grid::ColumnType::Integer, 0, 15},
                                                     {QStringLiteral("NOME"), grid::ColumnType::Text, 0, 15},
                                                     {QStringLiteral("DIA"), grid::ColumnType::Date, 0, 15}};
        return columns[col];
    }
    bool isNull(int, int) const override { return false; }
    qint64 int64(int row, int) const override { return row; }
    double real(int row, int) const override { return row; }
    QString text(int row, int) const override { return QStringLiteral("Linha %1").arg(row); }
    QDate date(int row, int) const override { return QDate(2024, 1, 1).addDays(row % 366); }
    QTime time(int, int) const override { return {}; }
    void readColumn(int col, std::span<const int> rows, grid::ColumnValues &values) const override
    {
        QThread::msleep(m_pauseMs);
        DataSource::readColumn(col, rows, values);
    }

private:
    int m_rows;
    int m_pauseMs;
};
