/*
 * Tests GridData, which turns a TableSource and a ColumnSet into a flat list of lines: group
 * headers, source rows and group footers, with filter, sort, grouping, expansion and summaries
 * applied. Each test builds a source, rebuilds the columns from it and calls reset, then applies
 * grouping, filter and expansion calls in varying orders. It reads the result back through
 * lineCount and line, rendered by describeLines as short strings. Group and footer lines carry a
 * group index into data.tree(), and row lines map to source rows through sourceRow. Later tests
 * check that open state survives column, filter and grouping changes, and that anchors taken from
 * lines resolve back to the same lines.
 */
#include "grid/core/GridData.h"

#include "grid/TableSource.h"

#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Sales of a small shop: customer, month, amount (scaled by 2), a note.
std::shared_ptr<TableSource> sales()
{
    // VALOR holds hundredths, so row 0's 1000 shows as 10,00, and the five non-null amounts sum to
    // 2550, the "25,50" that footer checks expect.
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"MES"_s, ColumnType::Integer)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"NOTA"_s, ColumnType::TextBlob);
    // The NULLs are deliberate. Row 3 has no customer and forms the group with an empty caption.
    // Row 4 has no amount, so it sorts first ascending and fails any value filter. Three rows
    // share Café Central across months 1 and 2, which the two-level cases need.
    source->addRow({u"Café Central"_s, qlonglong(2), qlonglong(1000), u"a"_s})
        .addRow({u"Àgua Viva"_s, qlonglong(1), qlonglong(250), QVariant()})
        .addRow({u"Café Central"_s, qlonglong(1), qlonglong(500), u"b"_s})
        .addRow({QVariant(), qlonglong(3), qlonglong(100), QVariant()})
        .addRow({u"Bar Azul"_s, qlonglong(2), QVariant(), u"c"_s})
        .addRow({u"Café Central"_s, qlonglong(2), qlonglong(700), QVariant()});
    return source;
}

// Renders each visible line as a compact string: "G " plus the group's caption, "F" plus the index
// of the group the footer closes, or the row's source row number. A whole layout then compares in
// one QCOMPARE.
QStringList describeLines(const GridData &data)
{
    QStringList lines;
    for (int i = 0; i < data.lineCount(); ++i) {
        const Line &line = data.line(i);
        switch (line.kind) {
        case LineKind::Group:
            lines << u"G "_s + data.groupText(line.index);
            break;
        case LineKind::Footer:
            lines << u"F"_s + QString::number(line.index);
            break;
        case LineKind::Row:
            lines << QString::number(data.sourceRow(i));
            break;
        }
    }
    return lines;
}

// Builds a one-condition filter on VALOR from a raw stored amount. Dividing by 100.0 gives the
// shown value the condition compares with, so 500 becomes 5.0 and keeps rows 0, 2 and 5 of
// sales().
Filter valueAtLeast(qlonglong unscaled)
{
    Filter filter;
    filter.root.conditions.push_back({2, FilterOperator::GreaterOrEqual, QVariant(unscaled / 100.0), {}});
    return filter;
}

} // namespace

// Data-driven Qt Test class: each *_data slot supplies rows that the slot of the same name reads
// with QFETCH.
class tst_GridData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pipeline_data();
    void pipeline();
    void expandsAndCollapses();
    void keepsOpenGroupsAcrossChanges();
    void keepsOpenGroupsThroughEmptyFilters_data();
    void keepsOpenGroupsThroughEmptyFilters();
    void refusesBlobGrouping();
    void findsLinesAgain();
    void findsEveryLineAgain_data();
    void findsEveryLineAgain();
};

// Each row gives the grouping columns in order, the sort column, whether groups and sort run
// descending, whether valueAtLeast(500) applies, whether every group is open, the expected
// describeLines output, and the expected footer sum of VALOR.
void tst_GridData::pipeline_data()
{
    QTest::addColumn<std::vector<int>>("grouping");
    QTest::addColumn<int>("sortColumn"); // -1: none
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("footerSum");

    QTest::newRow("plain") << std::vector<int>() << -1 << false << false << false
                           << QStringList {u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s} << u"25,50"_s;
    // Ascending by amount with row 4's NULL first: 4 (none), 3 (100), 1 (250), 2 (500), 5 (700), 0
    // (1000).
    QTest::newRow("sorted by value, NULL first")
        << std::vector<int>() << 2 << false << false << false
        << QStringList {u"4"_s, u"3"_s, u"1"_s, u"2"_s, u"5"_s, u"0"_s} << u"25,50"_s;
    // Only rows 0, 2 and 5 reach 5,00, so the footer sums 1000 + 500 + 700 = 2200, shown 22,00;
    // totals cover the filtered rows only.
    QTest::newRow("filtered, totals follow") << std::vector<int>() << -1 << false << true << false
                                             << QStringList {u"0"_s, u"2"_s, u"5"_s} << u"22,00"_s;
    // Groups start closed, with one header each carrying its row count; the NULL customer gives an
    // empty caption and sorts first.
    QTest::newRow("grouped, collapsed")
        << std::vector<int> {0} << -1 << false << false << false
        << QStringList {u"G CLIENTE :  (1)"_s, u"G CLIENTE : Àgua Viva (1)"_s, u"G CLIENTE : Bar Azul (1)"_s,
                        u"G CLIENTE : Café Central (3)"_s}
        << u"25,50"_s;
    // Both the grouping column and VALOR run descending. Café Central's rows go 0 (1000), 5 (700),
    // 2 (500), and the NULL group comes last. Group indices follow the displayed order, so the
    // footers read F0 to F3 from top to bottom.
    QTest::newRow("grouped, descending, expanded, sorted within")
        << std::vector<int> {0} << 2 << true << false << true
        << QStringList {u"G CLIENTE : Café Central (3)"_s,
                        u"0"_s,
                        u"5"_s,
                        u"2"_s,
                        u"F0"_s,
                        u"G CLIENTE : Bar Azul (1)"_s,
                        u"4"_s,
                        u"F1"_s,
                        u"G CLIENTE : Àgua Viva (1)"_s,
                        u"1"_s,
                        u"F2"_s,
                        u"G CLIENTE :  (1)"_s,
                        u"3"_s,
                        u"F3"_s}
        << u"25,50"_s;
    // Only Café Central survives the filter. Its month subgroups take indices 1 and 2 after their
    // parent's 0, each footer closes its own month, and the parent's F0 comes last.
    QTest::newRow("two levels, filtered, expanded") << std::vector<int> {0, 1} << -1 << false << true << true
                                                    << QStringList {u"G CLIENTE : Café Central (3)"_s,
                                                                    u"G MES : 1 (1)"_s,
                                                                    u"2"_s,
                                                                    u"F1"_s,
                                                                    u"G MES : 2 (2)"_s,
                                                                    u"0"_s,
                                                                    u"5"_s,
                                                                    u"F2"_s,
                                                                    u"F0"_s}
                                                    << u"22,00"_s;
}

void tst_GridData::pipeline()
{
    QFETCH(std::vector<int>, grouping);
    QFETCH(int, sortColumn);
    QFETCH(bool, descending);
    QFETCH(bool, filtered);
    QFETCH(bool, expanded);
    QFETCH(QStringList, lines);
    QFETCH(QString, footerSum);

    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    // Sorting is set on the ColumnSet before reset; a second clickSort on the same column is what
    // puts the descending case's rows in reverse order of VALOR.
    if (sortColumn >= 0) {
        columns.clickSort(sortColumn, false);
        if (descending)
            columns.clickSort(sortColumn, false);
    }
    // The descending flag also reverses the first column's sort order, which flips the order of
    // the CLIENTE groups in the descending case.
    if (descending)
        columns[0].sortOrder = Qt::DescendingOrder;
    GridData data;
    data.reset(source, columns);
    Summaries footer;
    footer.items.push_back({2, SummaryKind::Sum});
    // The footer summaries, filter, grouping and expansion are all applied after reset; the checks
    // below show the totals reflect whichever filter is in force when they are read.
    data.setFooterSummaries(footer);
    if (filtered)
        data.setFilter(valueAtLeast(500));
    // An empty string from setGrouping means the grouping was accepted; a refusal returns a
    // message instead (see refusesBlobGrouping).
    QCOMPARE(data.setGrouping(grouping), QString());
    data.setAllExpanded(expanded);

    QCOMPARE(describeLines(data), lines);
    // footerTotals() holds one value per footer item; Summaries::text formats it by the item's
    // kind and the source column, giving the comma-decimal text compared here.
    QCOMPARE(Summaries::text(data.footerTotals()[0], footer.items[0], *source), footerSum);

    // Switching the filter off brings every row back; the totals with it.
    data.setFilterActive(false);
    // With the filter inactive, all six source rows count again and the sum returns to 2550, that
    // is 25,50, for every data row.
    QCOMPARE(data.filteredRowCount(), source->rowCount());
    QCOMPARE(Summaries::text(data.footerTotals()[0], footer.items[0], *source), u"25,50"_s);
}

// Opens and closes single groups in a two-level CLIENTE/MES grouping that carries a Sum and a
// Count of VALOR per group.
void tst_GridData::expandsAndCollapses()
{
    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridData data;
    data.reset(source, columns);
    Summaries sums;
    sums.items.push_back({2, SummaryKind::Sum});
    sums.items.push_back({2, SummaryKind::Count});
    data.setGroupSummaries(sums);
    QCOMPARE(data.setGrouping({0, 1}), QString());
    QCOMPARE(data.lineCount(), 4);

    const int cafe = data.line(3).index;
    QCOMPARE(data.expandedLineCount(cafe), 3); // two months and the footer, months closed
    data.setExpanded(cafe, true);
    QCOMPARE(describeLines(data).mid(3),
             (QStringList {u"G CLIENTE : Café Central (3)"_s, u"G MES : 1 (1)"_s, u"G MES : 2 (2)"_s,
                           u"F"_s + QString::number(cafe)}));
    const int february = data.line(5).index;
    // February for Café Central holds rows 0 and 5: 1000 + 700 = 1700, shown 17,00. The Count for
    // the whole customer group is 3.
    QCOMPARE(Summaries::text(data.tree().summaries(february)[0], sums.items[0], *source), u"17,00"_s);
    QCOMPARE(Summaries::text(data.tree().summaries(cafe)[1], sums.items[1], *source), u"3"_s);
    data.setExpanded(february, true);
    // Opening February adds its rows 0 and 5 and its own footer to the three lines already
    // counted: 3 + 3 = 6.
    QCOMPARE(data.expandedLineCount(cafe), 6);
    QCOMPARE(data.lineCount(), 4 + 6);
    data.setExpanded(cafe, false);
    QCOMPARE(data.lineCount(), 4);
    // Collapsing the parent hides February, so it has no line and -1 comes back.
    QCOMPARE(data.lineOfGroup(february), -1);
    data.setAllExpanded(true);
    // The month groups per customer are NULL 1, Àgua Viva 1, Bar Azul 1 and Café Central 2, five
    // in all, so the total is 8 + 10 + 6 = 24.
    QCOMPARE(data.lineCount(), 2 * 4 + 2 * 5 + 6); // headers and footers of both levels, the rows
}

// Café Central stays open while the sort and filter change beneath it.
void tst_GridData::keepsOpenGroupsAcrossChanges()
{
    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridData data;
    data.reset(source, columns);
    data.setGrouping({0});
    data.setExpanded(data.line(3).index, true); // Café Central

    // Sorting by VALOR through setColumns and then filtering at 2,00 leaves rows 0, 1, 2 and 5.
    // The NULL and Bar Azul groups vanish. Café Central keeps its open state although its index
    // moves from 3 to 1 (footer F1), and its rows appear as 2, 5, 0.
    columns.clickSort(2, false);
    QVERIFY(data.setColumns(columns));
    data.setFilter(valueAtLeast(200));
    QCOMPARE(describeLines(data),
             (QStringList {u"G CLIENTE : Àgua Viva (1)"_s, u"G CLIENTE : Café Central (3)"_s, u"2"_s, u"5"_s,
                           u"0"_s, u"F1"_s}));
}

// Each row lists steps that run in order, plus the group captions expected open and closed at the
// end; both lists are compared sorted, so their order does not matter.
void tst_GridData::keepsOpenGroupsThroughEmptyFilters_data()
{
    QTest::addColumn<std::vector<int>>("grouping");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QStringList>("closed");

    const QString agua = u"CLIENTE : Àgua Viva (1)"_s;
    const QString cafe = u"CLIENTE : Café Central (3)"_s;
    // "from N": only the amounts of at least N; "nothing" leaves no row.
    QTest::newRow("all open, narrowed") << std::vector<int> {0} << QStringList {u"expand"_s, u"from 500"_s}
                                        << QStringList {cafe} << QStringList {};
    // The empty filter leaves no groups at all, yet once rows come back both groups reappear open,
    // so the all-open state outlives the groups themselves.
    QTest::newRow("all open, emptied, widened")
        << std::vector<int> {0} << QStringList {u"expand"_s, u"nothing"_s, u"from 200"_s}
        << QStringList {agua, cafe} << QStringList {};
    // Àgua Viva is filtered out when expand runs (250 < 500), but it comes open once the wider
    // filter lets it in.
    QTest::newRow("all open, new groups come open")
        << std::vector<int> {0} << QStringList {u"from 500"_s, u"expand"_s, u"from 200"_s}
        << QStringList {agua, cafe} << QStringList {};
    // Only the group opened on its own keeps that state through the empty filter; Àgua Viva
    // returns closed.
    QTest::newRow("one open, emptied, widened")
        << std::vector<int> {0} << QStringList {u"open cafe"_s, u"nothing"_s, u"from 200"_s}
        << QStringList {cafe} << QStringList {agua};
    // Expanding while no group is shown still opens the groups that appear later.
    QTest::newRow("expanded while empty")
        << std::vector<int> {0} << QStringList {u"nothing"_s, u"expand"_s, u"from 200"_s}
        << QStringList {agua, cafe} << QStringList {};
    // A collapse while the grid is empty overrides the earlier expand.
    QTest::newRow("collapsed while empty")
        << std::vector<int> {0} << QStringList {u"expand"_s, u"nothing"_s, u"collapse"_s, u"from 200"_s}
        << QStringList {} << QStringList {agua, cafe};
    // Both levels remember open state: after the grid empties, Café Central and both of its months
    // return open.
    QTest::newRow("two levels all open, emptied, widened")
        << std::vector<int> {0, 1} << QStringList {u"expand"_s, u"nothing"_s, u"from 500"_s}
        << QStringList {cafe, u"MES : 1 (1)"_s, u"MES : 2 (2)"_s} << QStringList {};
    // Removing the grouping and grouping again drops the remembered open state, even after an
    // expand.
    QTest::newRow("grouped afresh starts closed")
        << std::vector<int> {0} << QStringList {u"from 200"_s, u"expand"_s, u"ungroup"_s, u"group"_s}
        << QStringList {} << QStringList {agua, cafe};
}

void tst_GridData::keepsOpenGroupsThroughEmptyFilters()
{
    QFETCH(std::vector<int>, grouping);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, open);
    QFETCH(QStringList, closed);

    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridData data;
    data.reset(source, columns);
    QCOMPARE(data.setGrouping(grouping), QString());
    // Each step maps to one call, and an unknown step fails the test so a typo in the data cannot
    // pass silently. "nothing" uses 100000000 hundredths, far above any amount in sales(), so no
    // row passes.
    for (const QString &step : steps) {
        if (step == u"expand")
            data.setAllExpanded(true);
        else if (step == u"collapse")
            data.setAllExpanded(false);
        else if (step == u"nothing")
            data.setFilter(valueAtLeast(100000000));
        else if (step.startsWith(u"from "))
            data.setFilter(valueAtLeast(step.mid(5).toLongLong()));
        else if (step == u"ungroup")
            QCOMPARE(data.setGrouping({}), QString());
        else if (step == u"group")
            QCOMPARE(data.setGrouping(grouping), QString());
        else if (step == u"open cafe")
            data.setExpanded(data.line(data.lineCount() - 1).index, true); // the last group's header
        else
            QFAIL(qPrintable(step));
    }
    QStringList shownOpen;
    QStringList shownClosed;
    // Open state is read straight from the tree's groups rather than from the lines, so groups
    // hidden inside closed parents are seen too.
    for (int group = 0; group < int(data.tree().groups().size()); ++group)
        (data.tree().groups()[size_t(group)].expanded ? shownOpen : shownClosed) << data.groupText(group);
    for (QStringList *list : {&shownOpen, &shownClosed, &open, &closed})
        list->sort();
    QCOMPARE(shownOpen, open);
    QCOMPARE(shownClosed, closed);
}

void tst_GridData::refusesBlobGrouping()
{
    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridData data;
    data.reset(source, columns);
    QCOMPARE(data.setGrouping({0}), QString());
    // Grouping by the text blob column is refused with a message naming the column, and the
    // previous grouping and its four lines stay in place.
    QCOMPARE(data.setGrouping({3}), u"Não é possível agrupar pela coluna NOTA, que é um BLOB."_s);
    QCOMPARE(data.grouping(), std::vector<int> {0});
    QCOMPARE(data.lineCount(), 4);
}

void tst_GridData::findsLinesAgain()
{
    auto source = sales();
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridData data;
    data.reset(source, columns);
    const LineAnchor bar = data.anchorOf(4);
    data.setGrouping({0, 1});
    data.setExpanded(data.line(3).index, true); // Café Central, its months closed
    // After Café Central is expanded, the lines are: 0 NULL, 1 Àgua Viva, 2 Bar Azul, 3 Café
    // Central, 4 January, 5 February, 6 its footer.
    const int cafeLine = 3;
    const int januaryLine = 4;
    // Bar Azul's row sits in a collapsed group; Café Central's rows in its closed months.
    QCOMPARE(data.linesOf({bar, {0, -1}, {2, 1}, {0, 0}, {99, -1}}),
             (std::vector<int> {2, cafeLine + 2, januaryLine, cafeLine, -1}));
}

void tst_GridData::findsEveryLineAgain_data()
{
    QTest::addColumn<std::vector<int>>("grouping");
    QTest::addColumn<int>("openEvery"); // 0: none open, 1: all, n: every n-th group
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("sorted");

    // The data columns are the grouping, which groups to open, whether valueAtLeast(40) applies,
    // and whether VALOR is sorted ascending.
    QTest::newRow("not grouped") << std::vector<int> {} << 0 << false << false;
    QTest::newRow("not grouped, sorted, filtered") << std::vector<int> {} << 0 << true << true;
    QTest::newRow("one level, closed") << std::vector<int> {0} << 0 << false << false;
    QTest::newRow("one level, every other open") << std::vector<int> {0} << 2 << false << true;
    QTest::newRow("two levels, open") << std::vector<int> {0, 1} << 1 << false << false;
    QTest::newRow("two levels, every third open") << std::vector<int> {0, 1} << 3 << true << true;
    // The grouping order need not follow the column order: MES, then CLIENTE, then VALOR.
    QTest::newRow("three levels, every other open") << std::vector<int> {1, 0, 2} << 2 << false << true;
}

// Every line shown is found again from its anchor, whatever is open: what keeps the current
// row and the selection in place across a sort or a regrouping.
void tst_GridData::findsEveryLineAgain()
{
    QFETCH(std::vector<int>, grouping);
    QFETCH(int, openEvery);
    QFETCH(bool, filtered);
    QFETCH(bool, sorted);

    auto source = std::make_shared<TableSource>();
    source->addColumn(u"LOJA"_s, ColumnType::Text)
        .addColumn(u"MES"_s, ColumnType::Integer)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    // 240 rows, with a NULL customer in every row where row % 11 is 5 and repeating customers,
    // months and amounts, which gives many groups at each level.
    for (int row = 0; row < 240; ++row) {
        source->addRow({row % 11 == 5 ? QVariant() : QVariant(u"Loja %1"_s.arg(row * 7 % 6)),
                        qlonglong(row * 5 % 4), qlonglong(row * 37 % 101)});
    }
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    if (sorted)
        columns.clickSort(2, false);
    GridData data;
    data.reset(source, columns);
    if (filtered)
        data.setFilter(valueAtLeast(40));
    QCOMPARE(data.setGrouping(grouping), QString());
    if (openEvery == 1) {
        data.setAllExpanded(true);
    } else if (openEvery > 1) {
        // Opened top down, so that a group opens inside the lines its parent shows.
        for (int line = 0; line < data.lineCount(); ++line) {
            // Groups are chosen by their index in the tree, not by line. The loop re-reads
            // lineCount, so lines inserted by an expansion are visited too.
            if (data.line(line).kind == LineKind::Group && data.line(line).index % openEvery == 0)
                data.setExpanded(data.line(line).index, true);
        }
    }
    // Guards against a setup that shows almost nothing, which would make the check below trivial.
    QVERIFY(data.lineCount() > 5);

    std::vector<LineAnchor> anchors;
    std::vector<int> expected;
    for (int line = 0; line < data.lineCount(); ++line) {
        // Footers are skipped, so anchors come only from headers and rows.
        if (data.line(line).kind == LineKind::Footer)
            continue;
        anchors.push_back(data.anchorOf(line));
        expected.push_back(line);
    }
    // linesOf resolves the whole batch in one call and must give back every line in its original
    // order.
    QCOMPARE(data.linesOf(anchors), expected);
}

QTEST_MAIN(tst_GridData)
#include "tst_GridData.moc"
