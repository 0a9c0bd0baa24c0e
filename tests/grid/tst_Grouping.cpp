/*
 * Tests the grouping engine, which orders a set of source rows by one or more key columns, splits
 * them into a tree of groups, and totals summaries per group and overall. GroupTree::build takes
 * the source, the keys, the rows to use and the summaries. It returns an empty string on success
 * or a message on refusal, and leaves ordered row positions, group nodes and totals to be read
 * back. Each node holds its level, parent, key row, a first and last position in the ordered rows,
 * and the range of its children. Expansion flags on the nodes decide which group, row and footer
 * lines visibleLines yields. The helpers turn these into compact strings, so each case compares
 * against one expected list.
 */
#include "grid/core/Grouping.h"

#include "grid/core/CellFormat.h"

#include "grid/TableSource.h"

#include <QtTest>

#include <limits>
#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Rows: (CIDADE text, ANO integer, VALOR integer scale 2, FOTO blob)
TableSource sales()
{
    TableSource source;
    source.addColumn(u"CIDADE"_s, ColumnType::Text)
        .addColumn(u"ANO"_s, ColumnType::Integer)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    // Row indices 0 to 5 are used throughout. Lisboa has rows 0, 2 and 5, Évora has 1 and 4, and
    // row 3 has a NULL city. VALOR's scale 2 makes 1000 print as 10,00.
    const QVariant null;
    source.addRow({u"Lisboa"_s, qlonglong(2024), qlonglong(1000), null})
        .addRow({u"Évora"_s, qlonglong(2023), qlonglong(500), null})
        .addRow({u"Lisboa"_s, qlonglong(2023), qlonglong(250), null})
        .addRow({null, qlonglong(2024), qlonglong(100), null})
        .addRow({u"Évora"_s, qlonglong(2023), qlonglong(100), null})
        .addRow({u"Lisboa"_s, qlonglong(2024), qlonglong(50), null});
    return source;
}

// Every source row in its own order, 0 to rowCount - 1, as unfiltered input to build.
std::vector<int> allRows(const DataSource &source)
{
    std::vector<int> rows(size_t(source.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Sums VALOR and counts CIDADE. The count skips NULL, so row 3 adds to the sum but not to the
// count, as the NULL group "0  1 1,00 0" shows.
Summaries valueSums()
{
    Summaries summaries;
    summaries.items = {{2, SummaryKind::Sum}, {0, SummaryKind::Count}};
    return summaries;
}

// Each group as "level value rows sum count ^parent".
QStringList describeGroups(const GroupTree &tree, const DataSource &source, const Summaries &summaries)
{
    QStringList groups;
    for (int g = 0; g < int(tree.groups().size()); ++g) {
        const GroupNode &node = tree.groups()[size_t(g)];
        // Key text comes from CIDADE for top-level groups and from ANO for all others, so this
        // fits only groupings whose levels are fields 0 and 1. The two summary texts assume the
        // two items of valueSums.
        const int field = g < tree.topLevelCount() ? 0 : 1;
        const std::span<const SummaryValue> values = tree.summaries(g);
        groups.append(u"%1 %2 %3 %4 %5 ^%6"_s.arg(node.level)
                          .arg(formatCell(source, node.keyRow, field))
                          .arg(node.rowCount())
                          .arg(Summaries::text(values[0], summaries.items[0], source))
                          .arg(Summaries::text(values[1], summaries.items[1], source))
                          .arg(node.parent));
    }
    return groups;
}

// Lines as "G<group>", "R<source row>" and "F<group>".
QString describeLines(const GroupTree &tree)
{
    QStringList words;
    for (const Line &line : tree.visibleLines()) {
        switch (line.kind) {
        case LineKind::Group:
            words.append(u"G"_s + QString::number(line.index));
            break;
        case LineKind::Row:
            // A row line's index is a position in tree.rows(), mapped here to the source row it
            // holds.
            words.append(u"R"_s + QString::number(tree.rows()[size_t(line.index)]));
            break;
        case LineKind::Footer:
            words.append(u"F"_s + QString::number(line.index));
            break;
        }
    }
    return words.join(u' ');
}

} // namespace

class tst_Grouping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsTree_data();
    void buildsTree();
    void yieldsVisibleLines_data();
    void yieldsVisibleLines();
    void recomputesTotals();
    void rollsUpTotalsLikeAScan();
    void refusesBlobs();
    void splitsManyRowsWhereValuesChange_data();
    void splitsManyRowsWhereValuesChange();
};

void tst_Grouping::buildsTree_data()
{
    QTest::addColumn<QList<int>>("descending"); // per level: CIDADE, then ANO
    QTest::addColumn<QList<int>>("given");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("groups");

    const QList<int> all {0, 1, 2, 3, 4, 5};
    // Ascending puts NULL first, and rows keep the given order inside each group: Évora 1, 4, then
    // Lisboa 0, 2, 5.
    QTest::newRow("one level, NULL first")
        << QList<int> {0} << all << QList<int> {3, 1, 4, 0, 2, 5}
        << QStringList {u"0  1 1,00 0 ^-1"_s, u"0 Évora 2 6,00 2 ^-1"_s, u"0 Lisboa 3 13,00 3 ^-1"_s};
    // Descending puts NULL last, and the reversed input survives inside each group, so Lisboa
    // reads 5, 2, 0.
    QTest::newRow("one level descending keeps the given order inside")
        << QList<int> {1} << QList<int> {5, 4, 3, 2, 1, 0} << QList<int> {5, 2, 0, 4, 1, 3}
        << QStringList {u"0 Lisboa 3 13,00 3 ^-1"_s, u"0 Évora 2 6,00 2 ^-1"_s, u"0  1 1,00 0 ^-1"_s};
    // Groups 0-2 are the cities, then 3-6 are their years, parent by parent. Lisboa's 2024 rows 0
    // and 5 precede its 2023 row 2, and 1000 + 50 prints 10,50.
    QTest::newRow("two levels, the second descending")
        << QList<int> {0, 1} << all << QList<int> {3, 1, 4, 0, 5, 2}
        << QStringList {u"0  1 1,00 0 ^-1"_s,    u"0 Évora 2 6,00 2 ^-1"_s, u"0 Lisboa 3 13,00 3 ^-1"_s,
                        u"1 2024 1 1,00 0 ^0"_s, u"1 2023 2 6,00 2 ^1"_s,   u"1 2024 2 10,50 2 ^2"_s,
                        u"1 2023 1 2,50 1 ^2"_s};
    QTest::newRow("only the filtered rows")
        << QList<int> {0, 0} << QList<int> {2, 5} << QList<int> {2, 5}
        << QStringList {u"0 Lisboa 2 3,00 2 ^-1"_s, u"1 2023 1 2,50 1 ^0"_s, u"1 2024 1 0,50 1 ^0"_s};
    QTest::newRow("no rows, no groups") << QList<int> {0} << QList<int> {} << QList<int> {} << QStringList {};
}

void tst_Grouping::buildsTree()
{
    QFETCH(QList<int>, descending);
    QFETCH(QList<int>, given);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, groups);

    const TableSource source = sales();
    std::vector<SortKey> groupBy;
    // Level n groups by field n, so the levels are CIDADE then ANO, and each flag only picks that
    // level's direction.
    for (int level = 0; level < descending.size(); ++level)
        groupBy.push_back({level, descending[level] ? Qt::DescendingOrder : Qt::AscendingOrder});
    GroupTree tree;
    const Summaries summaries = valueSums();
    // An empty message means the build succeeded.
    QCOMPARE(tree.build(source, groupBy, std::vector<int>(given.begin(), given.end()), summaries), QString());
    QCOMPARE(QList<int>(tree.rows().begin(), tree.rows().end()), rows);
    QCOMPARE(describeGroups(tree, source, summaries), groups);
    QCOMPARE(tree.totals().size(), size_t(2));
    // There is one total per summary item. The count total leaves out row 3, whose city is NULL,
    // so all six rows give 5 and rows {2, 5} give 2.
    QCOMPARE(tree.totals()[1].count, qint64(given.size() - given.count(3)));
}

void tst_Grouping::yieldsVisibleLines_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<QList<int>>("expanded");
    QTest::addColumn<QString>("lines");

    // Without levels there are no groups, and each row is a line in the given order.
    QTest::newRow("no grouping, every row") << 0 << QList<int> {} << u"R0 R1 R2 R3 R4 R5"_s;
    // Groups start collapsed, so with two levels only the three city groups show.
    QTest::newRow("collapsed") << 2 << QList<int> {} << u"G0 G1 G2"_s;
    // An expanded group lists its rows, then its footer.
    QTest::newRow("one level expanded") << 1 << QList<int> {1} << u"G0 G1 R1 R4 F1 G2"_s;
    QTest::newRow("outer expanded, inner collapsed") << 2 << QList<int> {2} << u"G0 G1 G2 G5 G6 F2"_s;
    QTest::newRow("inner expanded") << 2 << QList<int> {2, 6} << u"G0 G1 G2 G5 G6 R2 F6 F2"_s;
    // A group's expansion counts only when its ancestors are expanded, so expanding 6 alone shows
    // nothing more.
    QTest::newRow("inner expanded under a collapsed group") << 2 << QList<int> {6} << u"G0 G1 G2"_s;
    // -1 stands for setAllExpanded. Lines come depth first, and each footer follows its group's
    // children or rows.
    QTest::newRow("all expanded") << 2 << QList<int> {-1}
                                  << u"G0 G3 R3 F3 F0 G1 G4 R1 R4 F4 F1 G2 G5 R0 R5 F5 G6 R2 F6 F2"_s;
}

void tst_Grouping::yieldsVisibleLines()
{
    QFETCH(int, levels);
    QFETCH(QList<int>, expanded);
    QFETCH(QString, lines);

    const TableSource source = sales();
    // City ascending and year descending, as in buildsTree's two-level case, so group numbers
    // match: 0-2 are NULL, Évora and Lisboa; 3 is NULL/2024, 4 Évora/2023, 5 Lisboa/2024 and 6
    // Lisboa/2023. The resize keeps only the first levels.
    std::vector<SortKey> groupBy {{0, Qt::AscendingOrder}, {1, Qt::DescendingOrder}};
    groupBy.resize(size_t(levels));
    GroupTree tree;
    QCOMPARE(tree.build(source, groupBy, allRows(source), {}), QString());
    for (const int group : expanded) {
        if (group < 0)
            tree.setAllExpanded(true);
        else
            tree.setExpanded(group, true);
    }
    QCOMPARE(describeLines(tree), lines);
}

void tst_Grouping::recomputesTotals()
{
    const TableSource source = sales();
    GroupTree tree;
    // Grouping by ANO gives group 0 = 2023 (rows 1, 2, 4) and group 1 = 2024 (rows 0, 3, 5).
    QCOMPARE(tree.build(source, {{1, Qt::AscendingOrder}}, allRows(source), valueSums()), QString());
    tree.setExpanded(1, true);
    Summaries other;
    other.items = {{2, SummaryKind::Max}};
    // Swaps in a single Max of VALOR without a rebuild. 2023's max of 500 prints 5,00, and 2024's
    // 1000 prints 10,00, which is also the overall max. Group 1 stays expanded.
    tree.recomputeSummaries(source, other);
    QCOMPARE(Summaries::text(tree.summaries(0)[0], other.items[0], source), u"5,00"_s);
    QCOMPARE(Summaries::text(tree.summaries(1)[0], other.items[0], source), u"10,00"_s);
    QCOMPARE(Summaries::text(tree.totals()[0], other.items[0], source), u"10,00"_s);
    QVERIFY(tree.groups()[1].expanded);
}

void tst_Grouping::rollsUpTotalsLikeAScan()
{
    // Outer groups are totalled from their children: each must equal a scan of its rows.
    const TableSource source = sales();
    Summaries summaries;
    // Fifteen items, every kind for each of CIDADE, ANO and VALOR, so text, integer and scaled
    // values all pass through every kind.
    for (const int field : {0, 1, 2}) {
        for (const SummaryKind kind :
             {SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Count, SummaryKind::Average})
            summaries.items.push_back({field, kind});
    }
    GroupTree tree;
    QCOMPARE(
        tree.build(source, {{1, Qt::DescendingOrder}, {0, Qt::AscendingOrder}}, allRows(source), summaries),
        QString());
    const auto texts = [&](std::span<const SummaryValue> values) {
        QStringList words;
        for (size_t i = 0; i < values.size(); ++i)
            words.append(Summaries::text(values[i], summaries.items[i], source));
        return words;
    };
    const std::span<const int> rows(tree.rows());
    for (int g = 0; g < int(tree.groups().size()); ++g) {
        const GroupNode &node = tree.groups()[size_t(g)];
        // A group's rows are the rowCount positions from first in the ordered rows, and compute
        // scans exactly those for comparison.
        const std::vector<SummaryValue> scanned
            = summaries.compute(source, rows.subspan(size_t(node.first), size_t(node.rowCount())));
        QCOMPARE(texts(tree.summaries(g)), texts(scanned));
    }
    QCOMPARE(texts(tree.totals()), texts(summaries.compute(source, rows)));
    // These are CIDADE's items in the order Sum, Min, Max, Count, Average. The text column gives
    // empty Sum and Average, Min and Max compare the names, and the count of 5 leaves out the NULL
    // city.
    QCOMPARE(texts(tree.totals()).mid(0, 5),
             (QStringList {QString(), u"Évora"_s, u"Lisboa"_s, u"5"_s, QString()}));
}

void tst_Grouping::refusesBlobs()
{
    const TableSource source = sales();
    GroupTree tree;
    QCOMPARE(tree.build(source, {{0, Qt::AscendingOrder}}, allRows(source), {}), QString());
    // A refused build returns the message and keeps the earlier tree, which is still the three
    // city groups of one level.
    QCOMPARE(tree.build(source, {{3, Qt::AscendingOrder}}, allRows(source), {}),
             u"Não é possível agrupar pela coluna FOTO, que é um BLOB."_s);
    QCOMPARE(tree.groups().size(), size_t(3));
    QCOMPARE(tree.levelCount(), 1);
}

void tst_Grouping::splitsManyRowsWhereValuesChange_data()
{
    QTest::addColumn<QList<int>>("fields");

    // Enough rows for the radix passes; keys whose codes share a word (narrow, wide) and one
    // whose values span every 64 bits, which leaves no code for NULL.
    QTest::newRow("text") << QList<int> {0};
    QTest::newRow("text, small number") << QList<int> {0, 1};
    QTest::newRow("small number, text, wide number") << QList<int> {1, 0, 2};
    QTest::newRow("text, every 64 bits") << QList<int> {0, 3};
    QTest::newRow("every 64 bits, text") << QList<int> {3, 0};
}

// Every group holds the rows of one value down its path, and the next group another.
void tst_Grouping::splitsManyRowsWhereValuesChange()
{
    QFETCH(QList<int>, fields);

    TableSource source;
    source.addColumn(u"T"_s, ColumnType::Text)
        .addColumn(u"S"_s, ColumnType::Integer)
        .addColumn(u"W"_s, ColumnType::Integer)
        .addColumn(u"E"_s, ColumnType::Integer);
    const qlonglong extremes[]
        = {std::numeric_limits<qlonglong>::min(), std::numeric_limits<qlonglong>::max(), 0};
    // 3000 rows. T has 23 texts with NULL on every 17th row, S has five values, W has 0, 2^40 and
    // 2^41, and E cycles through minimum, maximum and 0 with NULL on every 11th row.
    for (int row = 0; row < 3000; ++row) {
        source.addRow({row % 17 == 0 ? QVariant() : QVariant(u"t%1"_s.arg(row * 7 % 23)),
                       qlonglong(row * 13 % 5), qlonglong(row % 3) << 40,
                       row % 11 == 0 ? QVariant() : QVariant(extremes[row % 3])});
    }
    std::vector<SortKey> keys;
    for (const int field : fields)
        keys.push_back({field, Qt::AscendingOrder});
    GroupTree tree;
    QCOMPARE(tree.build(source, keys, allRows(source), Summaries()), QString());

    // Values are compared as the formatted text of the level's key column at a position in the
    // ordered rows.
    const auto value = [&](int position, int level) {
        return formatCell(source, tree.rows()[size_t(position)], fields[level]);
    };
    for (int g = 0; g < int(tree.groups().size()); ++g) {
        const GroupNode &node = tree.groups()[size_t(g)];
        QVERIFY(node.rowCount() > 0);
        // Positions run from first up to but not including last. Each one shares every key, down
        // to this node's level, with the group's first row.
        for (int position = node.first; position < node.last; ++position) {
            for (int level = 0; level <= node.level; ++level)
                QCOMPARE(value(position, level), value(node.first, level));
        }
        // Siblings sit together in groups(): top-level ones at 0 to topLevelCount - 1, and
        // children from the parent's firstChild for childCount entries. This locates the last
        // sibling by index.
        const bool lastSibling = node.parent < 0 ? g == tree.topLevelCount() - 1
                                                 : g
                == tree.groups()[size_t(node.parent)].firstChild
                    + tree.groups()[size_t(node.parent)].childCount - 1;
        // The row just past a group, which starts the next sibling, must differ in this level's
        // key, so a boundary falls only where the value changes.
        if (!lastSibling)
            QVERIFY(value(node.last, node.level) != value(node.first, node.level));
    }
    // The last top-level group ends at rowCount, so no rows are left off the end.
    QCOMPARE(tree.groups()[size_t(tree.topLevelCount() - 1)].last, source.rowCount());
}

QTEST_GUILESS_MAIN(tst_Grouping)
#include "tst_Grouping.moc"
