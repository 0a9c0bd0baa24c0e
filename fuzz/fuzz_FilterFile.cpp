// Any bytes as a filter file, read for the columns of a small result: the reader returns a filter
// or throws FilterFileError; a filter it returns filters the rows, and is written and read back
// the same.

#include "grid/TableSource.h"
#include "grid/core/FilterFile.h"

#include <QBuffer>

#include <cstdint>
#include <numeric>

namespace {

// Every type a condition's value can take, and two columns of one name (the "occurrence" key).
TableSource makeSource()
{
    TableSource source;
    source.addColumn(QStringLiteral("NOME"), grid::ColumnType::Text)
        .addColumn(QStringLiteral("VALOR"), grid::ColumnType::Integer, 2)
        .addColumn(QStringLiteral("DATA"), grid::ColumnType::Date)
        .addColumn(QStringLiteral("PESO"), grid::ColumnType::Float)
        .addColumn(QStringLiteral("HORA"), grid::ColumnType::Time)
        .addColumn(QStringLiteral("MOMENTO"), grid::ColumnType::Timestamp)
        .addColumn(QStringLiteral("ACTIVO"), grid::ColumnType::Boolean)
        .addColumn(QStringLiteral("NOME"), grid::ColumnType::Text);
    for (int row = 0; row < 10; ++row) {
        const QDate date(2024, 1 + row, 1 + row * 2);
        const QTime time(row * 2, row * 5, row);
        source.addRow({row % 4 ? QVariant(QStringLiteral("Évora %1").arg(row)) : QVariant(),
                       qint64(row * 1250 - 4000), date, row * 0.75 - 2, time, QDateTime(date, time),
                       row % 2 == 0, QStringLiteral("b%1").arg(row % 3)});
    }
    return source;
}

grid::OpenedFilter read(const QByteArray &bytes, const TableSource &source)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return grid::readFilter(device, source, QStringLiteral("entrada.flt"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TableSource source = makeSource();
    static const std::vector<int> allRows = [] {
        std::vector<int> rows(size_t(source.rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
        return rows;
    }();
    grid::OpenedFilter opened;
    try {
        opened = read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), source);
    } catch (const grid::FilterFileError &) {
        return 0;
    }
    const std::vector<int> passed = grid::filteredRows(source, opened.filter, allRows);
    const QString words = opened.filter.describe(source);

    QBuffer again;
    again.open(QIODevice::ReadWrite);
    grid::writeFilter(opened.filter, source, again);
    const grid::OpenedFilter second = read(again.data(), source);
    if (!second.notes.isEmpty() || second.filter.describe(source) != words
        || grid::filteredRows(source, second.filter, allRows) != passed)
        __builtin_trap();
    return 0;
}
