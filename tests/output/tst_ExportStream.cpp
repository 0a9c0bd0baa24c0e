#include "output/core/GridExport.h"

#include "ExportFixture.h"
#include "Readers.h"
#include "grid/BatchWindow.h"
#include "support/Files.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace grid;
using namespace output;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(output::ExportFormat)

namespace {

enum class Arrangement { None, Arranged, FilterOff };

// The shop's sales over and over, each copy a little different, so that totals, the least
// and greatest texts and the filter have something to tell apart in every batch.
std::shared_ptr<TableSource> manySales(int rows)
{
    const std::shared_ptr<TableSource> shop = shopSales();
    auto source = std::make_shared<TableSource>();
    source->columns = shop->columns;
    for (int row = 0; row < rows; ++row) {
        QVariantList values = shop->rows[size_t(row % shop->rows.size())];
        if (!values[1].isNull())
            values[1] = values[1].toLongLong() + row % 13 - 6;
        if (!values[3].isNull())
            values[3] = values[3].toDouble() + 0.1 * row;
        if (row % 17 == 0)
            values[0] = row % 2 ? u"café \"central\""_s : u"Água"_s;
        source->rows.push_back(values);
    }
    return source;
}

// The view as a user may leave it without sorting or grouping: PESO hidden, NOTA moved to
// the front, the rows of a negative QTD filtered out, and footer totals of every kind, the
// least and greatest CLIENTE among them; or the same with the filter switched off.
GridData arranged(std::shared_ptr<DataSource> source, Arrangement arrangement)
{
    GridData data = viewOf(std::move(source));
    if (arrangement == Arrangement::None)
        return data;
    ColumnSet columns = data.columns();
    columns[3].visible = false;
    columns.setVisualOrder({8, 0, 1, 2, 3, 4, 5, 6, 7});
    data.setColumns(columns);
    Filter filter;
    filter.root.conditions.push_back({1, FilterOperator::GreaterOrEqual, QVariant(0), {}});
    data.setFilter(filter);
    data.setFilterActive(arrangement != Arrangement::FilterOff);
    data.setFooterSummaries({{{2, SummaryKind::Sum},
                              {2, SummaryKind::Average},
                              {3, SummaryKind::Sum},
                              {0, SummaryKind::Min},
                              {0, SummaryKind::Max},
                              {0, SummaryKind::Count},
                              {6, SummaryKind::Max},
                              {7, SummaryKind::Sum}}});
    return data;
}

// The rows of `all` in batches of batchRows, through a stream to a device.
QByteArray streamed(const GridData &layout, const DataSource &all, ExportFormat format, int batchRows)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    ExportStream stream(layout, format, device, {u"Vendas"_s});
    for (int first = 0; first < all.rowCount(); first += batchRows)
        stream.write(BatchWindow(all, first, batchRows));
    stream.finish();
    return bytes;
}

QByteArray held(const GridData &data, ExportFormat format)
{
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    if (!exportGrid(data, format, device, {u"Vendas"_s}))
        return {};
    return bytes;
}

} // namespace

class tst_ExportStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameBytesAsHeld_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<Arrangement>("arrangement");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("batchRows");

        const std::pair<const char *, ExportFormat> formats[] = {{"csv", ExportFormat::Csv},
                                                                 {"html", ExportFormat::Html},
                                                                 {"xml", ExportFormat::Xml},
                                                                 {"xls", ExportFormat::Xls},
                                                                 {"xlsx", ExportFormat::Xlsx}};
        for (const auto &[name, format] : formats) {
            QTest::addRow("%s, arranged, batches of 7", name) << format << Arrangement::Arranged << 300 << 7;
            QTest::addRow("%s, arranged, one row at a time", name)
                << format << Arrangement::Arranged << 40 << 1;
            QTest::addRow("%s, arranged, one batch", name) << format << Arrangement::Arranged << 300 << 300;
            QTest::addRow("%s, filter switched off", name) << format << Arrangement::FilterOff << 300 << 64;
            QTest::addRow("%s, as the query gives it", name) << format << Arrangement::None << 300 << 64;
            QTest::addRow("%s, no rows", name) << format << Arrangement::Arranged << 0 << 64;
            QTest::addRow("%s, larger than a block", name) << format << Arrangement::Arranged << 9000 << 5000;
        }
    }

    // A view that neither sorts nor groups writes the same file whether its rows arrive a batch
    // at a time or are all held (an XLSX workbook holds the time it was made: a reader finds
    // the same in both).
    void sameBytesAsHeld()
    {
        QFETCH(ExportFormat, format);
        QFETCH(Arrangement, arrangement);
        QFETCH(int, rows);
        QFETCH(int, batchRows);

        const std::shared_ptr<TableSource> all = manySales(rows);
        const GridData view = arranged(all, arrangement);
        QVERIFY(canStream(view));
        const QByteArray expected = held(view, format);
        QVERIFY(!expected.isEmpty());
        const QByteArray written = streamed(view, *all, format, batchRows);
        if (format != ExportFormat::Xlsx) {
            QCOMPARE(written, expected);
            return;
        }
        QTemporaryDir dir;
        QVERIFY(testsupport::writeFile(dir.filePath(u"held.xlsx"_s), expected));
        QVERIFY(testsupport::writeFile(dir.filePath(u"streamed.xlsx"_s), written));
        const QJsonArray read = readers::readXlsx(dir.filePath(u"streamed.xlsx"_s));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read, readers::readXlsx(dir.filePath(u"held.xlsx"_s)));
    }

    // Past an Excel sheet's lines the rows go on to the next sheet, each sheet's size as the
    // held rows give it.
    void xlsOverSheets()
    {
        const auto all = std::make_shared<CountingSource>(140000);
        GridData view = viewOf(all);
        Filter filter;
        filter.root.conditions.push_back({0, FilterOperator::Greater, QVariant(4000), {}});
        view.setFilter(filter);
        view.setFooterSummaries({{{0, SummaryKind::Sum}, {1, SummaryKind::Max}}});
        QCOMPARE(streamed(view, *all, ExportFormat::Xls, 16384), held(view, ExportFormat::Xls));
    }

    void sortingOrGroupingHolds_data()
    {
        QTest::addColumn<bool>("sorted");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("sorted") << true << false;
        QTest::newRow("grouped") << false << true;
    }

    // The rows of a sorted or grouped view are known in their order only once all are there.
    void sortingOrGroupingHolds()
    {
        QFETCH(bool, sorted);
        QFETCH(bool, grouped);
        GridData view = viewOf(shopSales());
        if (sorted) {
            ColumnSet columns = view.columns();
            columns.clickSort(1, false);
            view.setColumns(columns);
        }
        if (grouped)
            QVERIFY(view.setGrouping({0}).isEmpty());
        QVERIFY(!canStream(view));
    }

    // A stream that does not finish (a failed fetch, a failed write) leaves no file, and the
    // earlier one as it was.
    void unfinishedLeavesNoFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendas.csv"_s);
        QVERIFY(testsupport::writeFile(path, "antes"));
        const std::shared_ptr<TableSource> all = manySales(100);
        const GridData view = arranged(all, Arrangement::Arranged);
        {
            ExportStream stream(view, ExportFormat::Csv, path);
            stream.write(BatchWindow(*all, 0, 50));
            // The rows the view holding the same 50 rows lets through.
            QCOMPARE(stream.rowsWritten(), arranged(manySales(50), Arrangement::Arranged).filteredRowCount());
        }
        QCOMPARE(testsupport::readFile(path), QByteArray("antes"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"vendas.csv"_s});
        {
            ExportStream stream(view, ExportFormat::Csv, path);
            stream.write(BatchWindow(*all, 0, 50));
            stream.write(BatchWindow(*all, 50, 50));
            stream.finish();
        }
        QCOMPARE(testsupport::readFile(path), held(view, ExportFormat::Csv));
    }
};

QTEST_GUILESS_MAIN(tst_ExportStream)
#include "tst_ExportStream.moc"
