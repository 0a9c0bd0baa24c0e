/*
 * Tests findIncremental, which searches one column of a table for the first cell whose shown text
 * starts with a prefix. The search goes through a view's rows starting at a focused position and
 * wraps round to the top. Each data row gives the column, prefix, view order, start position and
 * expected position, with -1 meaning no match. Every case runs against the same six-row
 * TableSource, whose NOME column holds Ana, bruno, NULL, Álvaro, Beatriz and ana maria.
 */
#include "grid/core/Search.h"

#include "grid/TableSource.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

class tst_Search : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsIncrementally_data();
    void findsIncrementally();
};

void tst_Search::findsIncrementally_data()
{
    QTest::addColumn<int>("field"); // 0 NOME, 1 VALOR (scale 2), 2 DATA, 3 FOTO (blob)
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QList<int>>("view"); // source rows top to bottom; empty for all in order
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");

    const QList<int> all;
    QTest::newRow("first match from the top") << 0 << u"b"_s << all << 0 << 1;
    QTest::newRow("letter case ignored") << 0 << u"BEA"_s << all << 0 << 4;
    // Rows 1 to 4 do not start with "an", so the search from position 1 reaches row 5 before it
    // would wrap to row 0.
    QTest::newRow("from the focused row on") << 0 << u"an"_s << all << 1 << 5;
    QTest::newRow("the focused row itself") << 0 << u"an"_s << all << 5 << 5;
    // From position 2, rows 2 to 5 fail, so the scan wraps and stops at row 1, "bruno".
    QTest::newRow("round to the top") << 0 << u"bru"_s << all << 2 << 1;
    QTest::newRow("accented capital found by its small letter") << 0 << u"ál"_s << all << 0 << 3;
    // Plain "al" does not match "Álvaro", so case is folded but accents are not.
    QTest::newRow("accents count") << 0 << u"al"_s << all << 0 << -1;
    QTest::newRow("no match") << 0 << u"z"_s << all << 0 << -1;
    // With scale 2, row 4's 1250 is shown as a decimal that begins with 12,5, and the prefix is
    // matched against that shown text.
    QTest::newRow("numbers as shown") << 1 << u"12,5"_s << all << 0 << 4;
    // The prefix matches row 3's 2024-12-31, so dates are matched in the day-month order they are
    // shown in.
    QTest::newRow("dates as shown") << 2 << u"31-12"_s << all << 0 << 3;
    // The start and the result are positions in the view. From position 1 (row 4), the scan passes
    // row 3 and finds row 0 "Ana" at position 3.
    QTest::newRow("positions in the view's order") << 0 << u"ana"_s << QList<int> {5, 4, 3, 0} << 1 << 3;
    QTest::newRow("empty prefix stays") << 0 << QString() << all << 2 << 2;
    // A start past the last position still finds row 0 at position 0.
    QTest::newRow("focused row beyond the rows") << 0 << u"ana"_s << all << 99 << 0;
    // No cell starts with a space, and the NULL cell in row 2 is not matched as blank text either.
    QTest::newRow("NULL is not an empty text") << 0 << u" "_s << all << 0 << -1;
    // An empty prefix on the blob column gives -1, though on NOME it keeps the focused position.
    QTest::newRow("binary blobs are not searched") << 3 << QString() << all << 0 << -1;
    QTest::newRow("no rows") << 0 << u"a"_s << QList<int> {-1} << 0 << -1;
}

void tst_Search::findsIncrementally()
{
    QFETCH(int, field);
    QFETCH(QString, prefix);
    QFETCH(QList<int>, view);
    QFETCH(int, from);
    QFETCH(int, expected);

    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    const QVariant null;
    source.addRow({u"Ana"_s, qlonglong(100), QDate(2024, 1, 5), null})
        .addRow({u"bruno"_s, qlonglong(-5), null, null})
        .addRow({null, null, QDate(2023, 6, 1), null})
        .addRow({u"Álvaro"_s, qlonglong(99), QDate(2024, 12, 31), null})
        .addRow({u"Beatriz"_s, qlonglong(1250), QDate(2022, 2, 2), null})
        .addRow({u"ana maria"_s, qlonglong(0), QDate(2021, 1, 1), null});
    // An empty QList already means every row, so the one-element list {-1} is turned into an empty
    // vector to test a view with no rows.
    std::vector<int> rows(view.begin(), view.end());
    if (view.isEmpty()) {
        rows.resize(size_t(source.rowCount()));
        std::iota(rows.begin(), rows.end(), 0);
    } else if (view == QList<int> {-1}) {
        rows.clear();
    }
    QCOMPARE(findIncremental(source, field, prefix, rows, from), expected);
}

QTEST_GUILESS_MAIN(tst_Search)
#include "tst_Search.moc"
