// Any bytes as a stored grid layout, applied to the columns of a small result as the main
// window applies a saved query's layout: restoring either throws LayoutError and changes
// nothing, or gives an arrangement that the grid's data and the chart can show.

#include "chart/core/ChartSeries.h"
#include "grid/TableSource.h"
#include "grid/core/GridData.h"
#include "grid/core/Layout.h"

#include <QBuffer>
#include <QtEndian>

#include <cstdint>
#include <memory>

namespace {

// The columns of the queries the tests save, named as the main window names them.
std::shared_ptr<TableSource> makeSource()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(QStringLiteral("TIPO_DOC"), grid::ColumnType::Text)
        .addColumn(QStringLiteral("SERIE"), grid::ColumnType::Text)
        .addColumn(QStringLiteral("NUMERO"), grid::ColumnType::Integer)
        .addColumn(QStringLiteral("CLIENTE"), grid::ColumnType::Integer)
        .addColumn(QStringLiteral("TOTAL"), grid::ColumnType::Integer, 2)
        .addColumn(QStringLiteral("DATA"), grid::ColumnType::Date)
        .addColumn(QStringLiteral("NOTAS"), grid::ColumnType::TextBlob)
        .addColumn(QStringLiteral("REPORT"), grid::ColumnType::BinaryBlob);
    for (int row = 0; row < 12; ++row) {
        source->addRow({row % 3 ? QStringLiteral("FT") : QStringLiteral("NC"), QStringLiteral("A"), row,
                        row % 2 ? QVariant(row / 2) : QVariant(), qint64(row * 1234 - 5000),
                        QDate(2024, 1 + row % 12, 1 + row), QStringLiteral("nota %1").arg(row), QVariant()});
    }
    return source;
}

// The header's length and checksum made to fit the bytes after it, so that changed sections get
// past the checksum to the readers behind it: "VLQ2GRID", quint16 version, quint32 length,
// quint16 CRC-16, big-endian.
QByteArray withFittingHeader(QByteArray bytes)
{
    constexpr qsizetype HeaderSize = 16;
    if (bytes.size() < HeaderSize || !bytes.startsWith("VLQ2GRID"))
        return bytes;
    const QByteArrayView body = QByteArrayView(bytes).sliced(HeaderSize);
    qToBigEndian<quint32>(quint32(body.size()), bytes.data() + 10);
    qToBigEndian<quint16>(qChecksum(body), bytes.data() + 14);
    return bytes;
}

void restore(const std::shared_ptr<TableSource> &source, const QByteArray &bytes)
{
    grid::ColumnSet columns;
    columns.rebuild(*source, QStringLiteral("gridResultsDBTableView1"));
    grid::GridLayout layout;
    layout.columns = columns;
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    try {
        grid::restoreLayout(layout, device);
    } catch (const grid::LayoutError &) {
        return;
    }
    grid::GridData gridData;
    gridData.reset(source, layout.columns);
    gridData.applyLayout(layout.columns, layout.grouping, layout.filter, layout.filterActive,
                         layout.footerSummaries, layout.groupSummaries);
    gridData.setAllExpanded(true);
    for (int line = 0; line < gridData.lineCount(); ++line)
        gridData.sourceRow(line);
    // The chart it holds, drawn from that arrangement's totals.
    chart::buildSeries(gridData, layout.chart);

    // What was restored is stored and restored again.
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    grid::saveLayout(layout, again);
    again.seek(0);
    grid::GridLayout second;
    second.columns = columns;
    grid::restoreLayout(second, again);

    QBuffer columnsOnly;
    columnsOnly.setData(bytes);
    columnsOnly.open(QIODevice::ReadOnly);
    try {
        grid::restoreLayout(columns, columnsOnly);
    } catch (const grid::LayoutError &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::shared_ptr<TableSource> source = makeSource();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    restore(source, bytes);
    const QByteArray fitted = withFittingHeader(bytes);
    if (fitted != bytes)
        restore(source, fitted);
    return 0;
}
