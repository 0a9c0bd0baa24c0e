/*
 * Checks that buildSeries turns the top level of a grouped grid into chart points whose values and
 * texts agree with the group footers. Each test builds a TableSource and arranges it through
 * arranged(). It then calls buildSeries, chartableSummaries or resolvedSummary and compares the
 * result with expected strings or with totals recomputed from the rows. describe and pointTexts
 * flatten a series to text, and footerTexts reads the same groups' summaries back from the grid
 * tree, so the two sides can be compared. Each data-driven slot pairs with a _data slot that fills
 * its rows.
 */
#include "chart/core/ChartSeries.h"

#include "grid/TableSource.h"

#include <QtTest>

#include <cmath>

using namespace chart;
using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Column indices in the order sales() adds its columns, Cliente being 0 and Momento 5. Reordering
// either one breaks every field reference in the tests.
enum Field { Cliente, Data, Valor, Qtd, Peso, Momento };

// Sales of a few customers over some days, with NULLs in every column that totals; VALOR
// has two decimals. Days 3 and 4 of March have no sales.
std::shared_ptr<TableSource> sales()
{
    auto source = std::make_shared<TableSource>();
    // VALOR holds whole numbers with two decimals, so the stored 1050 shows as 10,50 and Porto
    // Lda's 1050 + 2000 + 5 sums to 30,55.
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"QTD"_s, ColumnType::Integer)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"MOMENTO"_s, ColumnType::Timestamp);
    const auto day = [](int d) {
        return QDate(2025, 3, d);
    };
    const auto at = [](int d, int h) {
        return QDateTime(QDate(2025, 3, d), QTime(h, 0));
    };
    // The sixth row, with no customer and no date, makes the "(sem valor)" group and the one
    // undated record of the time tests. Braga's only VALOR is NULL, so its sum has no value.
    source->addRow({u"Porto Lda"_s, day(1), qlonglong(1050), qlonglong(2), 1.5, at(1, 9)})
        .addRow({u"Évora SA"_s, day(1), qlonglong(-300), qlonglong(1), QVariant(), at(1, 10)})
        .addRow({u"Porto Lda"_s, day(2), qlonglong(2000), QVariant(), 2.25, at(2, 9)})
        .addRow({u"Braga"_s, day(5), QVariant(), qlonglong(4), 0.5, at(5, 9)})
        .addRow({u"Évora SA"_s, day(5), qlonglong(125), qlonglong(3), 1.0, at(5, 9)})
        .addRow({QVariant(), QVariant(), qlonglong(99), qlonglong(1), QVariant(), QVariant()})
        .addRow({u"Porto Lda"_s, day(6), qlonglong(5), qlonglong(7), 4.0, at(6, 18)});
    return source;
}

// One sort order applies to every grouping column, and an empty grouping leaves the grid
// ungrouped.
struct Arrangement
{
    std::vector<int> grouping;
    Summaries groupSummaries;
    Filter filter;
    Qt::SortOrder order = Qt::AscendingOrder;
};

// Rebuilds the columns from the source and sets the sort order on the grouped ones before the
// layout is applied. The layout is applied with no row summaries and with the arrangement's group
// summaries and filter.
GridData arranged(const std::shared_ptr<DataSource> &source, const Arrangement &arrangement)
{
    ColumnSet columns;
    columns.rebuild(*source, u"view"_s);
    for (int index : arrangement.grouping)
        columns[index].sortOrder = arrangement.order;
    GridData data;
    data.reset(source, columns);
    data.applyLayout(columns, arrangement.grouping, arrangement.filter, true, Summaries(),
                     arrangement.groupSummaries);
    return data;
}

// "label=value" per point, "label=-" where there is no total.
QString describe(const ChartSeries &series)
{
    QStringList parts;
    for (const ChartPoint &point : series.points)
        parts.append(point.label + u'=' + (point.hasValue ? point.valueText : u"-"_s));
    return parts.join(u"; "_s);
}

// What the group footer shows for the drawn summary: the series must say the same.
QStringList footerTexts(const GridData &data, const ChartSeries &series)
{
    QStringList texts;
    const auto &items = data.groupSummaries().items;
    // The series summary is looked up by equality among the footer items. The row count {-1,
    // Count} is never among them, so it falls back to the group's row count.
    const auto item = std::find(items.begin(), items.end(), series.summary);
    for (const ChartPoint &point : series.points) {
        // The gathered "Outros" point has group -1 and no footer, so it is skipped here as in
        // pointTexts, keeping the two lists aligned.
        if (point.group < 0)
            continue;
        if (item == items.end())
            texts.append(QString::number(data.tree().groups()[size_t(point.group)].rowCount()));
        else
            texts.append(Summaries::text(data.tree().summaries(point.group)[size_t(item - items.begin())],
                                         *item, *data.source()));
    }
    return texts;
}

QStringList pointTexts(const ChartSeries &series)
{
    QStringList texts;
    for (const ChartPoint &point : series.points) {
        if (point.group >= 0)
            texts.append(point.valueText);
    }
    return texts;
}

} // namespace

// Lets these types travel through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(Arrangement)
Q_DECLARE_METATYPE(grid::ChartSettings)
Q_DECLARE_METATYPE(chart::SeriesKind)

class tst_ChartSeries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheGroupTotals_data();
    void followsTheGroupTotals();
    void placesDatesInTimeWithGaps_data();
    void placesDatesInTimeWithGaps();
    void gathersTheSmallestGroupsAsOthers_data();
    void gathersTheSmallestGroupsAsOthers();
    void choosesAmongTheGroupSummaries();
};

void tst_ChartSeries::followsTheGroupTotals_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ChartSettings>("settings");
    QTest::addColumn<SeriesKind>("kind");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("note");

    const Summaries valueSum {{{Valor, SummaryKind::Sum}}};
    // Default settings leave the kind and the summary for buildSeries to choose.
    const ChartSettings automatic;
    // With no grouping there are no points and no caption, only the note asking for a grouping.
    QTest::newRow("no grouping") << Arrangement {{}, valueSum, {}} << automatic << SeriesKind::Bars << u""_s
                                 << QString() << u"Agrupe os resultados por uma coluna para ver o gráfico."_s;
    // With no group summaries the series falls back to row counts. The NULL group sorts first.
    QTest::newRow("row count without group summaries")
        << Arrangement {{Cliente}, {}, {}} << automatic << SeriesKind::Bars
        << u"(sem valor)=1; Braga=1; Évora SA=2; Porto Lda=3"_s << u"Número de registos"_s << QString();
    // Évora SA adds -300 + 125 = -175, shown as -1,75. Braga has only a NULL, so it has no value
    // rather than 0.
    QTest::newRow("sum with two decimals, NULL-only group without value")
        << Arrangement {{Cliente}, valueSum, {}} << automatic << SeriesKind::Bars
        << u"(sem valor)=0,99; Braga=-; Évora SA=-1,75; Porto Lda=30,55"_s << u"Soma de VALOR"_s << QString();
    // Points follow the grid's descending group order instead of being re-sorted.
    QTest::newRow("descending groups keep the grid's order")
        << Arrangement {{Cliente}, valueSum, {}, Qt::DescendingOrder} << automatic << SeriesKind::Bars
        << u"Porto Lda=30,55; Évora SA=-1,75; Braga=-; (sem valor)=0,99"_s << u"Soma de VALOR"_s << QString();
    // NULLs are left out of the average: Porto Lda has 2 and 7, giving 4,50.
    QTest::newRow("average of an integer column")
        << Arrangement {{Cliente}, {{{Qtd, SummaryKind::Average}}}, {}} << automatic << SeriesKind::Bars
        << u"(sem valor)=1,00; Braga=4,00; Évora SA=2,00; Porto Lda=4,50"_s << u"Média de QTD"_s << QString();
    // Maxima keep the column's own floating format, so 4.0 shows as 4. A group whose PESO values
    // are all NULL has no value.
    QTest::newRow("maximum of a floating column")
        << Arrangement {{Cliente}, {{{Peso, SummaryKind::Max}}}, {}} << automatic << SeriesKind::Bars
        << u"(sem valor)=-; Braga=0,5; Évora SA=1; Porto Lda=4"_s << u"Máximo de PESO"_s << QString();
    // A count of a column counts only non-NULL values and gives 0, not "-", for a group with none.
    QTest::newRow("count of the values of a column")
        << Arrangement {{Cliente}, {{{Peso, SummaryKind::Count}}}, {}} << automatic << SeriesKind::Bars
        << u"(sem valor)=0; Braga=1; Évora SA=1; Porto Lda=3"_s << u"Contar de PESO"_s << QString();
    Filter porto;
    // The operand is compared in shown units, so only values above 1,00 pass. Porto Lda keeps
    // 10,50 + 20,00 = 30,50 and Évora SA keeps 1,25, while 0,99 and 0,05 drop out.
    porto.root.conditions = {{Valor, FilterOperator::Greater, qlonglong(1), {}}};
    QTest::newRow("filtered rows only")
        << Arrangement {{Cliente}, valueSum, porto} << automatic << SeriesKind::Bars
        << u"Évora SA=1,25; Porto Lda=30,50"_s << u"Soma de VALOR"_s << QString();
    Filter none;
    // No row matches, so the points are empty but the caption still names the summary.
    none.root.conditions = {{Cliente, FilterOperator::Equal, u"Lisboa"_s, {}}};
    QTest::newRow("a filter that leaves nothing")
        << Arrangement {{Cliente}, valueSum, none} << automatic << SeriesKind::Bars << u""_s
        << u"Soma de VALOR"_s << QString();
    // Only the first grouping level becomes points, so the Data sublevel changes nothing.
    QTest::newRow("second level ignored")
        << Arrangement {{Cliente, Data}, valueSum, porto} << automatic << SeriesKind::Bars
        << u"Évora SA=1,25; Porto Lda=30,50"_s << u"Soma de VALOR"_s << QString();
    QTest::newRow("pie on request") << Arrangement {{Cliente}, valueSum, porto}
                                    << ChartSettings {true, ChartKind::Pie, {}} << SeriesKind::Pie
                                    << u"Évora SA=1,25; Porto Lda=30,50"_s << u"Soma de VALOR"_s << QString();
    // The negative total of Évora SA makes the series fall back to bars and explain why in the
    // note.
    QTest::newRow("pie refused for a negative total")
        << Arrangement {{Cliente}, valueSum, {}} << ChartSettings {true, ChartKind::Pie, {}}
        << SeriesKind::Bars << u"(sem valor)=0,99; Braga=-; Évora SA=-1,75; Porto Lda=30,55"_s
        << u"Soma de VALOR"_s
        << u"O gráfico circular não mostra valores negativos: os grupos são mostrados em barras."_s;
    QTest::newRow("line on request over texts")
        << Arrangement {{Cliente}, {}, porto} << ChartSettings {true, ChartKind::Line, {}} << SeriesKind::Line
        << u"Évora SA=1; Porto Lda=2"_s << u"Número de registos"_s << QString();
    // Dates asked for as bars stay categories: every row here expects no time axis.
    QTest::newRow("bars on request over dates")
        << Arrangement {{Data}, {}, porto} << ChartSettings {true, ChartKind::Bars, {}} << SeriesKind::Bars
        << u"01-03-2025=1; 02-03-2025=1; 05-03-2025=1"_s << u"Número de registos"_s << QString();
}

// Besides the texts, checks that no time axis is used and that the point texts match the footers.
// When the grid is grouped, it also checks one point per top-level group.
void tst_ChartSeries::followsTheGroupTotals()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(ChartSettings, settings);
    QFETCH(SeriesKind, kind);
    QFETCH(QString, points);
    QFETCH(QString, caption);
    QFETCH(QString, note);

    const GridData data = arranged(sales(), arrangement);
    const ChartSeries series = buildSeries(data, settings);
    QCOMPARE(describe(series), points);
    QCOMPARE(series.kind, kind);
    QCOMPARE(series.valueCaption, caption);
    QCOMPARE(series.note, note);
    QVERIFY(!series.timeAxis);
    QCOMPARE(pointTexts(series), footerTexts(data, series));
    if (!data.grouping().empty())
        QCOMPARE(int(series.points.size()), data.tree().topLevelCount());
}

void tst_ChartSeries::placesDatesInTimeWithGaps_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QList<qint64>>("times");

    // Converts to milliseconds since the epoch from local date and time, the unit in which
    // ChartPoint::time is compared.
    const auto at = [](int day, int hour) {
        return QDateTime(QDate(2025, 3, day), QTime(hour, 0)).toMSecsSinceEpoch();
    };
    // The 3rd and 4th of March have no sales, so they appear as no entry here.
    const QList<qint64> days {at(1, 0), at(2, 0), at(5, 0), at(6, 0)};
    // Averages per day: (1050 - 300) / 2 gives 3,75 on the 1st, and the 5th averages only 125
    // because Braga's NULL is left out.
    QTest::newRow("dates") << int(Data) << Qt::AscendingOrder
                           << u"01-03-2025=3,75; 02-03-2025=20,00; 05-03-2025=1,25; 06-03-2025=0,05"_s
                           << days;
    // A descending grid still yields points in ascending time, unlike category points.
    QTest::newRow("dates the grid shows newest first")
        << int(Data) << Qt::DescendingOrder
        << u"01-03-2025=3,75; 02-03-2025=20,00; 05-03-2025=1,25; 06-03-2025=0,05"_s << days;
    // Both rows at 5 March 09:00 fall into one group, whose average is 1,25.
    QTest::newRow("timestamps") << int(Momento) << Qt::AscendingOrder
                                << u"01-03-2025 09:00:00=10,50; 01-03-2025 10:00:00=-3,00; "
                                   "02-03-2025 09:00:00=20,00; 05-03-2025 09:00:00=1,25; "
                                   "06-03-2025 18:00:00=0,05"_s
                                << QList<qint64> {at(1, 9), at(1, 10), at(2, 9), at(5, 9), at(6, 18)};
}

void tst_ChartSeries::placesDatesInTimeWithGaps()
{
    QFETCH(int, field);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, points);
    QFETCH(QList<qint64>, times);

    // The Sum and the Average both go to the footers, and the settings then pick the second one.
    const GridData data = arranged(
        sales(), {{field}, {{{Valor, SummaryKind::Sum}, {Valor, SummaryKind::Average}}}, {}, order});
    // Automatic over a date or timestamp grouping is expected to give a line on a time axis.
    const ChartSeries series = buildSeries(data, {true, ChartKind::Automatic, {Valor, SummaryKind::Average}});
    QCOMPARE(series.kind, SeriesKind::Line);
    QVERIFY(series.timeAxis);
    QCOMPARE(describe(series), points);
    QList<qint64> placed;
    for (const ChartPoint &point : series.points)
        placed.append(point.time);
    // The empty days stay as room between the points, not as points.
    QCOMPARE(placed, times);
    // The single row without a date or timestamp is left out of the points and counted in the
    // note.
    QCOMPARE(series.note,
             u"Os 1 registo(s) sem data não têm lugar no eixo das datas e não são desenhados."_s);
}

void tst_ChartSeries::gathersTheSmallestGroupsAsOthers_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<SummaryItem>("summary");
    QTest::addColumn<ChartKind>("asked");
    QTest::addColumn<SeriesKind>("kind");

    QTest::newRow("30 groups, all drawn")
        << 30 << SummaryItem {Valor, SummaryKind::Sum} << ChartKind::Automatic << SeriesKind::Bars;
    QTest::newRow("31 groups, sums") << 31 << SummaryItem {Valor, SummaryKind::Sum} << ChartKind::Automatic
                                     << SeriesKind::Bars;
    // The row count sits in no footer, so the test adds no group summaries for it.
    QTest::newRow("200 groups, row counts")
        << 200 << SummaryItem {-1, SummaryKind::Count} << ChartKind::Line << SeriesKind::Line;
    QTest::newRow("45 groups, averages weighted by their values")
        << 45 << SummaryItem {Valor, SummaryKind::Average} << ChartKind::Automatic << SeriesKind::Bars;
    QTest::newRow("45 groups, least of the least")
        << 45 << SummaryItem {Valor, SummaryKind::Min} << ChartKind::Automatic << SeriesKind::Bars;
    QTest::newRow("45 groups, greatest of the greatest")
        << 45 << SummaryItem {Valor, SummaryKind::Max} << ChartKind::Automatic << SeriesKind::Bars;
    // A pie is asked for at 12 and at 13 groups; only 12 keeps it, and 13 falls back to bars.
    QTest::newRow("12 groups make a pie")
        << 12 << SummaryItem {Valor, SummaryKind::Sum} << ChartKind::Pie << SeriesKind::Pie;
    QTest::newRow("13 groups make no pie")
        << 13 << SummaryItem {Valor, SummaryKind::Sum} << ChartKind::Pie << SeriesKind::Bars;
}

// Customer i has i % 7 + 1 sales, worth around i euros; a few values are NULL.
void tst_ChartSeries::gathersTheSmallestGroupsAsOthers()
{
    QFETCH(int, groups);
    QFETCH(SummaryItem, summary);
    QFETCH(ChartKind, asked);
    QFETCH(SeriesKind, kind);

    auto source = std::make_shared<TableSource>();
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    // The zero-padded names make text order equal numeric order. For i = 3 the sales are 1000,
    // 1007, NULL and 1021, a sum of 30,28.
    for (int i = 0; i < groups; ++i) {
        for (int sale = 0; sale <= i % 7; ++sale)
            source->addRow({u"C"_s + QString::number(i).rightJustified(3, u'0'), QDate(2025, 1, 1),
                            sale == 2 ? QVariant() : QVariant(qlonglong((i * 37 % 101) * 100 + sale * 7))});
    }
    Summaries items;
    // The asked summary comes second, after Count of DATA, so it cannot win by being first.
    if (summary.field >= 0)
        items.items = {{Data, SummaryKind::Count}, summary};
    const GridData data = arranged(source, {{Cliente}, items, {}});
    const ChartSeries series = buildSeries(data, {true, asked, summary});
    QCOMPARE(series.kind, kind);

    // The reference, worked out here over the rows themselves.
    const auto rowsOf = [&](const QString &customer) {
        std::vector<int> rows;
        for (int row = 0; row < source->rowCount(); ++row) {
            if (source->text(row, Cliente) == customer)
                rows.push_back(row);
        }
        return rows;
    };
    // Recomputes the summary from the raw rows in doubles, dividing by 100 for the two decimals
    // and skipping NULLs. The row count counts every row, NULL values included.
    const auto sizeOf = [&](const std::vector<int> &rows) {
        double total = 0;
        double least = INFINITY;
        double greatest = -INFINITY;
        int values = 0;
        for (int row : rows) {
            if (source->isNull(row, Valor))
                continue;
            const double value = double(source->int64(row, Valor)) / 100;
            total += value;
            least = std::min(least, value);
            greatest = std::max(greatest, value);
            ++values;
        }
        // A negative field means the row count, whatever kind the item names.
        switch (summary.field < 0 ? SummaryKind::Count : summary.kind) {
        case SummaryKind::Count:
            return double(rows.size());
        case SummaryKind::Sum:
            return total;
        case SummaryKind::Min:
            return least;
        case SummaryKind::Max:
            return greatest;
        case SummaryKind::Average:
            return total / values;
        }
        return 0.0;
    };

    std::vector<std::pair<double, QString>> bySize;
    for (int i = 0; i < groups; ++i) {
        const QString customer = u"C"_s + QString::number(i).rightJustified(3, u'0');
        bySize.emplace_back(std::abs(sizeOf(rowsOf(customer))), customer);
    }
    // Ranks customers by absolute size, largest first. stable_sort keeps generation order, which
    // is name order, among ties.
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // When the groups exceed MaxGroups, one slot goes to "Outros", so MaxGroups - 1 groups are
    // drawn.
    const int drawn = groups > MaxGroups ? MaxGroups - 1 : groups;
    QStringList expected;
    std::vector<int> restRows;
    // The rows of every undrawn customer are pooled, so the reference for "Outros" is taken over
    // rows rather than over group totals.
    for (size_t i = 0; i < bySize.size(); ++i) {
        if (int(i) < drawn) {
            expected.append(bySize[i].second);
        } else {
            const std::vector<int> rows = rowsOf(bySize[i].second);
            restRows.insert(restRows.end(), rows.begin(), rows.end());
        }
    }
    // Drawn groups keep the grid's ascending name order, not their rank.
    expected.sort();

    QStringList labels;
    for (const ChartPoint &point : series.points) {
        labels.append(point.label);
        // Each real point must carry exactly its own customer's recomputed summary.
        if (point.group >= 0)
            QCOMPARE(point.value, sizeOf(rowsOf(point.label)));
    }
    if (groups > MaxGroups) {
        expected.append(u"Outros"_s);
        // "Outros" must come last, counting the gathered groups and rows. Its average is over all
        // pooled values, and its minimum is the least of them.
        const ChartPoint &others = series.points.back();
        QCOMPARE(others.group, -1);
        QCOMPARE(others.groupCount, groups - drawn);
        QCOMPARE(others.rowCount, qint64(restRows.size()));
        // A tolerance is used because pooled sums add in a different order than the series does.
        QVERIFY2(std::abs(others.value - sizeOf(restRows)) < 1e-9,
                 qPrintable(u"%1 against %2"_s.arg(others.value).arg(sizeOf(restRows))));
        QVERIFY(!others.valueText.isEmpty());
    }
    QCOMPARE(labels, expected);
    QCOMPARE(pointTexts(series), footerTexts(data, series));
}

// Minima of dates and maxima of texts are excluded. The duplicate Sum of VALOR appears only once
// among the chartable summaries.
void tst_ChartSeries::choosesAmongTheGroupSummaries()
{
    // Minima of dates and texts have no place on a value axis.
    const GridData data = arranged(sales(),
                                   {{Cliente},
                                    {{{Data, SummaryKind::Min},
                                      {Cliente, SummaryKind::Max},
                                      {Valor, SummaryKind::Sum},
                                      {Data, SummaryKind::Count},
                                      {Valor, SummaryKind::Sum}}},
                                    {}});
    const std::vector<SummaryItem> chartable = chartableSummaries(data);
    QCOMPARE(chartable, (std::vector<SummaryItem> {{Valor, SummaryKind::Sum}, {Data, SummaryKind::Count}}));
    // A chartable summary that was asked for is kept.
    QCOMPARE(resolvedSummary(data, {true, ChartKind::Automatic, {Data, SummaryKind::Count}}),
             (SummaryItem {Data, SummaryKind::Count}));
    // Removed from the footers, or never among them: the first of them.
    QCOMPARE(resolvedSummary(data, {true, ChartKind::Automatic, {Qtd, SummaryKind::Sum}}),
             (SummaryItem {Valor, SummaryKind::Sum}));
    // A summary that is in the footers but not chartable also resolves to the first chartable one.
    QCOMPARE(resolvedSummary(data, {true, ChartKind::Automatic, {Data, SummaryKind::Min}}),
             (SummaryItem {Valor, SummaryKind::Sum}));
    // With no group summaries at all the row count {-1, Count} is used.
    QCOMPARE(resolvedSummary(arranged(sales(), {{Cliente}, {}, {}}),
                             {true, ChartKind::Automatic, {Valor, SummaryKind::Sum}}),
             (SummaryItem {-1, SummaryKind::Count}));
}

// The tests need no GUI, so a non-GUI application runs them.
QTEST_GUILESS_MAIN(tst_ChartSeries)
#include "tst_ChartSeries.moc"
