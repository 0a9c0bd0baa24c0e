/*
 * Checks that Summaries computes sum, average, minimum, maximum and count over a chosen list of
 * rows. It also checks that Summaries::text renders each result with the column's scale, comma
 * decimals and day-month-year dates, or as an empty string where a kind does not apply to the
 * column. computes() runs one summary item per data row against the sales() table.
 * sumsScaledValuesExactly() checks that a scale-2 integer column is summed in 64-bit integers.
 */
#include "grid/core/Summary.h"

#include "grid/TableSource.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry SummaryKind values in the data table.
Q_DECLARE_METATYPE(grid::SummaryKind)

namespace {

// Rows: (NOME text, VALOR integer scale 2, PESO float, DATA date, ATIVO boolean, FOTO blob)
TableSource sales()
{
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"ATIVO"_s, ColumnType::Boolean)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    const QVariant null;
    // VALOR is held in hundredths (scale 2), so 1, 2 and -4 show as 0,01, 0,02 and -0,04. Row 2 is
    // NULL in every column, and row 1 has no date and no blob.
    source.addRow({u"Óscar"_s, qlonglong(1), 0.1, QDate(2024, 3, 1), qlonglong(1), u"x"_s})
        .addRow({u"bruno"_s, qlonglong(2), 0.2, null, qlonglong(0), null})
        .addRow({null, null, null, QDate(2023, 1, 31), null, null})
        .addRow({u"Ana"_s, qlonglong(-4), 1e3, QDate(2024, 12, 25), qlonglong(1), u"y"_s});
    return source;
}

} // namespace

class tst_Summary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void computes_data();
    void computes();
    void sumsScaledValuesExactly();
};

void tst_Summary::computes_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<SummaryKind>("kind");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("expected");

    const QList<int> all {0, 1, 2, 3};
    // 1 + 2 + (-4) = -1 hundredth; the NULL in row 2 is skipped.
    QTest::newRow("sum of a scaled column") << 1 << SummaryKind::Sum << all << u"-0,01"_s;
    // (1 + 2) / 2 = 1,5 hundredths, which rounds up to 2. Row 2 is NULL, so it counts in neither
    // the sum nor the divisor; dividing by 3 would give 0,01.
    QTest::newRow("average skips NULL, at the column's decimals, half away from zero")
        << 1 << SummaryKind::Average << QList<int> {0, 1, 2} << u"0,02"_s;
    // (1 - 4) / 2 = -1,5 hundredths, which rounds away from zero to -2.
    QTest::newRow("average below zero, half away from zero")
        << 1 << SummaryKind::Average << QList<int> {0, 3} << u"-0,02"_s;
    QTest::newRow("average of a float with the column's digits")
        << 2 << SummaryKind::Average << QList<int> {0, 1} << u"0,15"_s;
    QTest::newRow("min of a scaled column") << 1 << SummaryKind::Min << all << u"-0,04"_s;
    QTest::newRow("max of a float") << 2 << SummaryKind::Max << all << u"1000"_s;
    QTest::newRow("sum of floats") << 2 << SummaryKind::Sum << QList<int> {0, 1} << u"0,3"_s;
    QTest::newRow("count counts non-NULL values") << 3 << SummaryKind::Count << all << u"3"_s;
    // An empty row list still gives a count of 0, not an empty text.
    QTest::newRow("count of no rows") << 0 << SummaryKind::Count << QList<int> {} << u"0"_s;
    QTest::newRow("min of dates") << 3 << SummaryKind::Min << all << u"31-01-2023"_s;
    QTest::newRow("max of dates") << 3 << SummaryKind::Max << QList<int> {0, 1} << u"01-03-2024"_s;
    QTest::newRow("min text by the pt_PT collation") << 0 << SummaryKind::Min << all << u"Ana"_s;
    QTest::newRow("max text, accents among their letters") << 0 << SummaryKind::Max << all << u"Óscar"_s;
    // Row 1 is false and row 2 is NULL, so the maximum over the non-NULL values is false.
    QTest::newRow("max of booleans") << 4 << SummaryKind::Max << QList<int> {1, 2} << u"Falso"_s;
    QTest::newRow("only NULLs give no sum") << 1 << SummaryKind::Sum << QList<int> {2} << QString();
    QTest::newRow("no sum of texts") << 0 << SummaryKind::Sum << all << QString();
    QTest::newRow("no average of dates") << 3 << SummaryKind::Average << all << QString();
    QTest::newRow("no sum of booleans") << 4 << SummaryKind::Sum << all << QString();
    QTest::newRow("no count of blobs") << 5 << SummaryKind::Count << all << QString();
}

void tst_Summary::computes()
{
    QFETCH(int, field);
    QFETCH(SummaryKind, kind);
    QFETCH(QList<int>, rows);
    QFETCH(QString, expected);

    const TableSource source = sales();
    Summaries summaries;
    summaries.items = {{field, kind}};
    const std::vector<int> set(rows.begin(), rows.end());
    const std::vector<SummaryValue> values = summaries.compute(source, set);
    // One item was asked for, so exactly one value must come back.
    QCOMPARE(values.size(), size_t(1));
    QCOMPARE(Summaries::text(values[0], summaries.items[0], source), expected);
}

void tst_Summary::sumsScaledValuesExactly()
{
    // A double loses cents long before 64-bit integers do.
    TableSource source;
    source.addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    // 3002399751580331 × 3 = 9007199254740993, which is 2^53 + 1, the first integer a double
    // cannot hold. Summing through doubles would therefore lose the last hundredth.
    for (int i = 0; i < 3; ++i)
        source.addRow({qlonglong(3002399751580331LL)});
    Summaries summaries;
    summaries.items = {{0, SummaryKind::Sum}};
    const std::vector<int> rows {0, 1, 2};
    const SummaryValue sum = summaries.compute(source, rows)[0];
    QVERIFY(sum.isInteger);
    QCOMPARE(sum.integer, 9007199254740993LL);
    QCOMPARE(Summaries::text(sum, summaries.items[0], source), u"90071992547409,93"_s);
}

QTEST_GUILESS_MAIN(tst_Summary)
#include "tst_Summary.moc"
