/*
 * Tests saving a grid's arrangement to a binary stream and restoring it. This is done for a bare
 * ColumnSet and for a GridLayout that adds grouping, a filter tree, footer and group footer
 * summaries, row height, the group-by box and chart settings. The describe helpers render columns
 * and layouts as text, with values shown with their types, so a round trip is one string
 * comparison. framed(), section(), record() and the other builders assemble streams by hand, a
 * 16-byte header followed by tagged sections, to feed the reader old versions, later additions and
 * damaged input. Restoring matches saved columns to the target by name and drops references the
 * new result cannot hold. An unreadable chart is reported as a returned message; a bad stream
 * throws LayoutError without touching the target.
 */
#include "grid/core/Layout.h"

#include "grid/TableSource.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

// Lets GridLayout travel as a QTest data column.
Q_DECLARE_METATYPE(grid::GridLayout)

namespace {

// Fields whose names begin with N become integer columns and the rest text, so "NOME" and "NTOTAL"
// are integers. rebuild() names each column "view" plus the field, as in "viewID".
ColumnSet columnsOf(const QStringList &fields)
{
    TableSource source;
    for (const QString &field : fields)
        source.addColumn(field, field.startsWith(u'N') ? ColumnType::Integer : ColumnType::Text);
    ColumnSet columns;
    columns.rebuild(source, u"view"_s);
    return columns;
}

// Left to right: name, then "-" when hidden, width, and the sort place and order.
QString describe(const ColumnSet &columns)
{
    QStringList parts;
    for (const int index : columns.visualOrder()) {
        const Column &c = columns.at(index);
        // Example: "viewNTOTAL 123 1d centre" is a visible column 123 wide, second in the sort
        // order, descending and centred. A hidden column reads like "viewNOME- 100".
        QString part = c.name + (c.visible ? u""_s : u"-"_s) + u' ' + QString::number(c.width);
        if (c.sortIndex >= 0)
            part += u' ' + QString::number(c.sortIndex) + (c.sortOrder == Qt::AscendingOrder ? u'a' : u'd');
        // Only the horizontal-centre bit is reported, so left or right alignment adds nothing to
        // the text.
        if (c.alignment & Qt::AlignHCenter)
            part += u" centre"_s;
        parts << part;
    }
    return parts.join(u", "_s);
}

// A view of a result whose fields have these names and types, in field order.
ColumnSet viewOf(const QList<std::pair<QString, ColumnType>> &fields)
{
    TableSource source;
    for (const auto &[name, type] : fields)
        source.addColumn(name, type);
    ColumnSet columns;
    columns.rebuild(source, u"view"_s);
    return columns;
}

// Maps a field index to its column name. A field that no column holds shows as "?" plus the index,
// so a stale reference fails the comparison instead of the lookup.
QString nameOfField(const ColumnSet &columns, int field)
{
    for (const Column &column : columns.columns()) {
        if (column.field == field)
            return column.name;
    }
    return u"?"_s + QString::number(field);
}

// A value with its type; a list with each item's.
QString typedValue(const QVariant &value)
{
    // A null value gives an empty type name and empty text. That is why an unused second value
    // shows as ":", as in "qlonglong:10 :".
    QString text = value.toString();
    // Lists recurse, so each item carries its own type inside the brackets.
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(typedValue(item));
        text = u'[' + items.join(u", "_s) + u']';
    }
    return QString::fromLatin1(value.typeName()) + u':' + text;
}

QString describeFilter(const FilterGroup &group, const ColumnSet &columns)
{
    QStringList parts;
    for (const FilterCondition &c : group.conditions) {
        // Operators and joins print as numbers, so the expected strings read like "op4" and
        // "join0".
        parts.append(u"%1 op%2 %3 %4"_s.arg(nameOfField(columns, c.field))
                         .arg(int(c.op))
                         .arg(typedValue(c.value), typedValue(c.value2)));
    }
    for (const FilterGroup &child : group.groups)
        parts.append(describeFilter(child, columns));
    return u"join%1(%2)"_s.arg(int(group.join)).arg(parts.join(u"; "_s));
}

QString describeSummaries(const Summaries &summaries, const ColumnSet &columns)
{
    QStringList parts;
    for (const SummaryItem &item : summaries.items)
        parts.append(nameOfField(columns, item.field) + u' ' + QString::number(int(item.kind)));
    return parts.join(u", "_s);
}

QString describeChart(const ChartSettings &chart, const ColumnSet &columns)
{
    // Default chart settings print nothing, so layouts without a chart give the same text as those
    // written before charts existed.
    if (chart == ChartSettings())
        return {};
    return u"\nchart%1: kind %2, %3"_s.arg(chart.visible ? u""_s : u" (hidden)"_s)
        .arg(int(chart.kind))
        .arg(chart.summary.field < 0 ? u"automatic summary"_s
                                     : nameOfField(columns, chart.summary.field) + u' '
                     + QString::number(int(chart.summary.kind)));
}

// Everything a layout holds, columns named, values with their types.
QString describeLayout(const GridLayout &layout)
{
    QStringList grouping;
    for (const int index : layout.grouping)
        grouping.append(layout.columns.at(index).name);
    return u"columns: %1\ngrouping: %2\nfilter%3: %4\nfooter: %5\ngroup footers: %6\nrow height %7%8%9"_s
        .arg(describe(layout.columns), grouping.join(u", "_s), layout.filterActive ? u""_s : u" (off)"_s,
             describeFilter(layout.filter.root, layout.columns),
             describeSummaries(layout.footerSummaries, layout.columns),
             describeSummaries(layout.groupSummaries, layout.columns))
        .arg(layout.rowHeight)
        .arg(layout.groupByBoxVisible ? u", group-by box"_s : u""_s,
             describeChart(layout.chart, layout.columns));
}

// Writes into an in-memory buffer and returns exactly the bytes the writer produced.
template<typename Layout> QByteArray saved(const Layout &layout)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    saveLayout(layout, buffer);
    return buffer.data();
}

// What restoring left out, for the user (nothing for a bare column set).
template<typename Layout> QString restore(Layout &layout, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the GridLayout overload returns the message about what restoring left out. The
    // ColumnSet one is called for its effect and returns nothing.
    if constexpr (std::is_same_v<Layout, GridLayout>) {
        return restoreLayout(layout, buffer);
    } else {
        restoreLayout(layout, buffer);
        return {};
    }
}

template<typename T> QByteArray be(T value)
{
    // Writes sizeof(T) bytes, most significant first: be<quint16>(1) is 00 01 and be<quint32>(6)
    // is 00 00 00 06.
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A stream around the given sections, with a right checksum: damage that the checksum
// cannot see must be found by the reader itself.
QByteArray framed(const QByteArray &body, quint16 version = 1, qint64 length = -1)
{
    // The header is 8 magic bytes, 2 of version, 4 of body length and 2 of checksum, 16 in all.
    // That is why the version is read at offset 8 and mid(16) yields the body. A given length
    // overrides the true size, while the checksum still matches the real body.
    return "VLQ2GRID" + be<quint16>(version)
        + be<quint32>(length < 0 ? quint32(body.size()) : quint32(length)) + be<quint16>(qChecksum(body))
        + body;
}

QByteArray section(quint16 tag, const QByteArray &bytes)
{
    // Each section is a 2-byte tag, a 4-byte length and its payload. The tests use tag 1 for
    // columns, 2 for grouping, 3 for the filter, 4 for summaries, 5 for options such as row
    // height, and 6 for the chart.
    return be<quint16>(tag) + be<quint32>(quint32(bytes.size())) + bytes;
}

QByteArray record(const QByteArray &name, quint8 visible = 1, qint32 width = 80, qint32 position = 0,
                  qint32 sortIndex = -1, const QByteArray &extra = {})
{
    // Fields in stream order: name length and name, the visible byte, width, position, a zero
    // byte, sort index and left alignment, then any extra bytes. The record carries its own length
    // in front so a reader can pass over fields it does not know.
    const QByteArray bytes = be<quint32>(quint32(name.size())) + name + be<quint8>(visible)
        + be<qint32>(width) + be<qint32>(position) + be<quint8>(0) + be<qint32>(sortIndex)
        + be<quint32>(Qt::AlignLeft) + extra;
    return be<quint32>(quint32(bytes.size())) + bytes;
}

QByteArray columnsSection(const QList<QByteArray> &records, qint64 count = -1)
{
    // A given count lets a test claim more records than the section holds.
    QByteArray bytes = be<quint32>(count < 0 ? quint32(records.size()) : quint32(count));
    for (const QByteArray &r : records)
        bytes += r;
    return section(1, bytes);
}

QByteArray text(const QByteArray &utf8)
{
    return be<quint32>(quint32(utf8.size())) + utf8;
}

// A filter section of one condition on viewA with these operator and value bytes.
QByteArray filterSection(quint8 op, const QByteArray &values)
{
    // The root group has join 0 and one condition on viewA, followed by zero child groups. The
    // caller's bytes give both values, each as a type byte and its data, right after the operator.
    return section(3,
                   be<quint8>(0) + be<quint32>(1) + text("viewA") + be<quint8>(op) + values + be<quint32>(0));
}

// Filter groups nested `depth` deep, each holding only the next.
QByteArray nestedGroups(int depth)
{
    // The innermost group has join 0, no conditions and no groups. Each wrap adds a group with
    // join 1, no conditions and that one group, so nestedGroups(40) has 41 levels in all.
    QByteArray bytes = be<quint8>(0) + be<quint32>(0) + be<quint32>(0);
    for (int i = 0; i < depth; ++i)
        bytes = be<quint8>(1) + be<quint32>(0) + be<quint32>(1) + bytes;
    return bytes;
}

// The view of a sales result: one field of every kind the layout stores values for.
ColumnSet salesView()
{
    // Eight fields indexed 0 to 7 in this order; the filter and summary builders below refer to
    // them by these indexes.
    return viewOf({{u"ID"_s, ColumnType::Integer},
                   {u"CLIENTE"_s, ColumnType::Text},
                   {u"DATA"_s, ColumnType::Date},
                   {u"HORA"_s, ColumnType::Time},
                   {u"REGISTO"_s, ColumnType::Timestamp},
                   {u"PESO"_s, ColumnType::Float},
                   {u"ATIVO"_s, ColumnType::Boolean},
                   {u"NOTAS"_s, ColumnType::TextBlob}});
}

GridLayout arrangedSales()
{
    GridLayout layout;
    layout.columns = salesView();
    // CLIENTE goes first and NOTAS before ATIVO. NOTAS is then hidden, PESO narrowed to 64, and
    // DATA made the only sort key, ascending.
    layout.columns.setVisualOrder({1, 0, 2, 3, 4, 5, 7, 6});
    layout.columns[7].visible = false;
    layout.columns[5].width = 64;
    layout.columns.clickSort(2, false);
    return layout;
}

void addGrouping(GridLayout &layout)
{
    layout.grouping = {1, 2};
    layout.groupByBoxVisible = true;
}

void addFilter(GridLayout &layout)
{
    // A NotOr group nested in a NotAnd group, holding integer, timestamp, time, null text and null
    // date values, so the nesting and each value type are stored.
    FilterGroup inner {
        FilterJoin::NotOr,
        {{0, FilterOperator::NotEqual, qlonglong(-9007199254740993LL), {}},
         {4, FilterOperator::GreaterOrEqual, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), {}}},
        {}};
    FilterGroup middle {FilterJoin::NotAnd,
                        {{3, FilterOperator::Less, QTime(13, 30, 15, 250), {}},
                         {1, FilterOperator::Equal, QString(), {}},
                         {2, FilterOperator::Equal, QDate(), {}}},
                        {inner}};
    // Six conditions cover an integer, a float, text with quotes and wildcard characters, a date
    // range, a boolean and a valueless Blank. The nested group and an empty group are added so
    // that empty groups also survive a round trip.
    layout.filter.root = {FilterJoin::Or,
                          {{0, FilterOperator::Equal, qlonglong(7), {}},
                           {5, FilterOperator::Greater, 2.5e-7, {}},
                           {1, FilterOperator::Like, u"Jo_o% \"Água\""_s, {}},
                           {2, FilterOperator::Between, QDate(2024, 1, 1), QDate(2024, 12, 31)},
                           {6, FilterOperator::Equal, true, {}},
                           {7, FilterOperator::Blank, {}, {}}},
                          {middle, FilterGroup {}}};
    // Switched off so the stored on/off flag is checked as well.
    layout.filterActive = false;
}

// The operators that came later: lists of values, ranges left out, periods around today.
void addLaterOperators(GridLayout &layout)
{
    layout.filter.root = {FilterJoin::And,
                          {{1, FilterOperator::In, QVariantList {u"Porto"_s, QVariant(), u"Braga"_s}, {}},
                           {0, FilterOperator::NotIn, QVariantList {qlonglong(3), 2.5, true}, {}},
                           {2, FilterOperator::In, QVariantList {}, {}},
                           {5, FilterOperator::NotBetween, 1.0, 5.0},
                           {2, FilterOperator::ThisWeek, {}, {}},
                           {4, FilterOperator::NextYear, {}, {}}},
                          {}};
}

// Values picked from a column's list, letter case counting.
void addExactValues(GridLayout &layout)
{
    layout.filter.root = {FilterJoin::And,
                          {{1, FilterOperator::Exactly, u"Porto"_s, {}}},
                          {FilterGroup {FilterJoin::Or,
                                        {{1, FilterOperator::Exactly, u"PORTO"_s, {}},
                                         {1, FilterOperator::Equal, u"braga"_s, {}}},
                                        {}}}};
}

void addSummaries(GridLayout &layout)
{
    layout.footerSummaries.items = {{5, SummaryKind::Sum},
                                    {0, SummaryKind::Count},
                                    {2, SummaryKind::Max},
                                    {1, SummaryKind::Min},
                                    {5, SummaryKind::Average}};
    // The group footers sum ID and count NOTAS, a blob column.
    layout.groupSummaries.items = {{0, SummaryKind::Sum}, {7, SummaryKind::Count}};
    layout.rowHeight = 31;
}

void addChart(GridLayout &layout, ChartKind kind, SummaryItem summary, bool visible = true)
{
    layout.chart = {visible, kind, summary};
}

// A version 2 layout as this program wrote it before charts: grouped by CLIENTE, with a group
// footer sum of ID.
QByteArray version2Sales()
{
    // Two columns with CLIENTE grouped, an empty filter, no footer sums, one group sum of ID, and
    // the options. It is written as version 2, which has no chart section.
    return framed(columnsSection({record("viewCLIENTE", 1, 90, 0), record("viewID", 1, 40, 1)})
                      + section(2, be<quint32>(1) + text("viewCLIENTE"))
                      + section(3, be<quint8>(0) + be<quint32>(0) + be<quint32>(0))
                      + section(4, be<quint32>(0) + be<quint32>(1) + text("viewID") + be<quint8>(0))
                      + section(5, be<quint8>(1) + be<qint32>(0) + be<quint8>(0)),
                  2);
}

// version2Sales() with a chart section of these bytes, as version 3.
QByteArray withChartSection(const QByteArray &chart)
{
    const QByteArray v2 = version2Sales();
    // mid(16) strips the old header. The chart section is appended after the old ones and the
    // whole is reframed as version 3 with a fresh checksum.
    return framed(v2.mid(16) + section(6, chart), 3);
}

} // namespace

class tst_Layout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips();
    void roundTripsViewArrangement_data();
    void roundTripsViewArrangement();
    void restoresForAnotherResult();
    void restoresVersion1BytesAsColumnsOnly();
    void refusesToSaveTooDeepAFilter();
    void leavesUnmentionedColumnsVisible();
    void readsLaterAdditions();
    void readsVersion1Bytes();
    void restoresEarlierVersionsWithoutChart_data();
    void restoresEarlierVersionsWithoutChart();
    void restoresChartForAnotherResult();
    void keepsTheGridWhenTheChartIsUnreadable_data();
    void keepsTheGridWhenTheChartIsUnreadable();
    void readsOnlyItsOwnBytes();
    void rejectsBadStreams_data();
    void rejectsBadStreams();
};

void tst_Layout::roundTrips()
{
    ColumnSet columns = columnsOf({u"ID"_s, u"NOME"_s, u"CIDADE"_s, u"NTOTAL"_s});
    columns.setVisualOrder({2, 0, 3, 1});
    columns[1].visible = false;
    columns[0].width = 40;
    columns[3].width = 123;
    columns[3].alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    // CIDADE alone is sorted ascending. NTOTAL is then added with keep-others, and the repeat
    // flips it to descending, giving "0a" and "1d".
    columns.clickSort(2, false);
    columns.clickSort(3, true);
    columns.clickSort(3, true);
    const QString expected = describe(columns);

    ColumnSet rebuilt = columnsOf({u"ID"_s, u"NOME"_s, u"CIDADE"_s, u"NTOTAL"_s});
    // The fresh columns must differ, otherwise the final comparison would pass without restore
    // doing anything.
    QVERIFY(describe(rebuilt) != expected);
    restore(rebuilt, saved(columns));
    QCOMPARE(describe(rebuilt), expected);
    QCOMPARE(describe(rebuilt), u"viewCIDADE 100 0a, viewID 40, viewNTOTAL 123 1d centre, viewNOME- 100"_s);
}

void tst_Layout::roundTripsViewArrangement_data()
{
    QTest::addColumn<GridLayout>("layout");
    // Earlier readers know version 2; only exact conditions, which they would read otherwise,
    // need the later one.
    QTest::addColumn<int>("version");

    GridLayout layout = arrangedSales();
    QTest::newRow("columns only") << layout << 2;
    GridLayout grouped = layout;
    addGrouping(grouped);
    QTest::newRow("grouped by two columns, box shown") << grouped << 2;
    GridLayout filtered = layout;
    addFilter(filtered);
    QTest::newRow("filter tree with every value type, switched off") << filtered << 2;
    GridLayout listed = layout;
    addLaterOperators(listed);
    QTest::newRow("lists of values, not between, periods") << listed << 2;
    GridLayout exact = layout;
    addExactValues(exact);
    QTest::newRow("values picked from a column's list") << exact << 3;
    GridLayout totalled = layout;
    addSummaries(totalled);
    QTest::newRow("footer and group footer totals, row height") << totalled << 2;
    // A chart that differs from the default needs version 3; earlier readers would drop it.
    GridLayout charted = totalled;
    addGrouping(charted);
    addChart(charted, ChartKind::Automatic, {0, SummaryKind::Sum});
    QTest::newRow("chart of a group footer sum") << charted << 3;
    addChart(charted, ChartKind::Pie, {-1, SummaryKind::Count});
    QTest::newRow("pie of the automatic summary") << charted << 3;
    addChart(charted, ChartKind::Line, {-1, SummaryKind::Count}, false);
    QTest::newRow("hidden chart with its kind chosen") << charted << 3;
    addChart(charted, ChartKind::Automatic, {-1, SummaryKind::Count}, false);
    QTest::newRow("default chart settings written as version 2") << charted << 2;
    addGrouping(layout);
    addFilter(layout);
    addSummaries(layout);
    QTest::newRow("everything") << layout << 2;
    addChart(layout, ChartKind::Bars, {7, SummaryKind::Count});
    QTest::newRow("everything with a chart") << layout << 3;
    addExactValues(layout);
    QTest::newRow("everything with a chart and exact values") << layout << 3;
}

void tst_Layout::roundTripsViewArrangement()
{
    QFETCH(GridLayout, layout);
    QFETCH(int, version);
    const QByteArray bytes = saved(layout);
    // The writer picks the lowest version that can hold the content: 3 only for a non-default
    // chart or exact-value conditions.
    QCOMPARE(qFromBigEndian<quint16>(bytes.constData() + 8), quint16(version));

    // Prefilled with unrelated grouping, filter, footer, row height and chart, so the comparison
    // proves that restore replaces every part. This includes the chart when the bytes hold none.
    GridLayout restored;
    restored.columns = salesView();
    restored.grouping = {0};
    restored.filter.root.conditions = {{0, FilterOperator::Equal, qlonglong(1), {}}};
    restored.footerSummaries.items = {{0, SummaryKind::Count}};
    restored.rowHeight = 99;
    restored.chart = {true, ChartKind::Pie, {5, SummaryKind::Max}};
    QCOMPARE(restore(restored, bytes), QString());
    QCOMPARE(describeLayout(restored), describeLayout(layout));
    // Saving the restored layout again gives the same bytes, so writing is deterministic and
    // nothing was lost.
    QCOMPARE(saved(restored), bytes);
}

void tst_Layout::restoresForAnotherResult()
{
    GridLayout layout;
    layout.columns = viewOf({{u"ID"_s, ColumnType::Integer},
                             {u"CLIENTE"_s, ColumnType::Text},
                             {u"DATA"_s, ColumnType::Date},
                             {u"VALOR"_s, ColumnType::Integer},
                             {u"ZONA"_s, ColumnType::Text}});
    layout.columns.setVisualOrder({4, 3, 2, 1, 0});
    layout.columns[0].visible = false;
    layout.grouping = {4, 1, 2};
    layout.filter.root
        = {FilterJoin::And,
           {{1, FilterOperator::Contains, u"a"_s, {}}, {3, FilterOperator::Greater, qlonglong(10), {}}},
           {{FilterJoin::Or, {{2, FilterOperator::Less, QDate(2024, 6, 1), {}}}, {}}}};
    layout.footerSummaries.items = {{3, SummaryKind::Sum}, {1, SummaryKind::Count}, {4, SummaryKind::Count}};
    layout.groupSummaries.items = {{3, SummaryKind::Average}, {2, SummaryKind::Min}};

    // The same query, changed: fields moved, CLIENTE gone, VALOR now a text, ZONA a blob.
    GridLayout other;
    // The target: fields reordered, CLIENTE gone, VALOR now text, ZONA a text blob and NOVA new.
    other.columns = viewOf({{u"DATA"_s, ColumnType::Date},
                            {u"VALOR"_s, ColumnType::Text},
                            {u"ZONA"_s, ColumnType::TextBlob},
                            {u"NOVA"_s, ColumnType::Integer},
                            {u"ID"_s, ColumnType::Integer}});
    restore(other, saved(layout));
    // Columns keep their saved order and ID stays hidden, while NOVA, unknown to the bytes, is
    // appended visible. Grouping keeps only DATA, since CLIENTE is gone and ZONA is a blob. The
    // filter keeps VALOR > 10 with its integer value and the DATA group, dropping the CLIENTE
    // condition. Of the summaries only the ZONA count and the DATA one remain, the VALOR ones
    // being dropped.
    QCOMPARE(describeLayout(other),
             u"columns: viewZONA 100, viewVALOR 100, viewDATA 100, viewID- 100, viewNOVA 100\n"
             "grouping: viewDATA\n"
             "filter: join0(viewVALOR op4 qlonglong:10 :; join1(viewDATA op2 QDate:2024-06-01 :))\n"
             "footer: viewZONA 3\n"
             "group footers: viewDATA 1\n"
             "row height 0"_s);
}

void tst_Layout::restoresVersion1BytesAsColumnsOnly()
{
    // Written by the first version of the format, which stored nothing but the columns.
    const QByteArray version1 = QByteArray::fromHex(
        "564c513247524944000100000048c60f000100000042000000020000001b00000005766965774100000000500000000100ff"
        "ffffff000000810000001b000000057669657742010000003c00000000000000000000000081");
    GridLayout layout;
    layout.columns = columnsOf({u"A"_s, u"B"_s});
    // Every part but the columns is set, to show that version-1 bytes reset them to defaults
    // rather than keeping them.
    layout.grouping = {0};
    layout.groupByBoxVisible = true;
    layout.filter.root.conditions = {{0, FilterOperator::Blank, {}, {}}};
    layout.filterActive = false;
    layout.footerSummaries.items = {{1, SummaryKind::Count}};
    layout.groupSummaries.items = {{1, SummaryKind::Count}};
    layout.rowHeight = 40;
    restore(layout, version1);
    // Row height 0, the filter back on and everything else empty: only the columns came from the
    // stream.
    QCOMPARE(describeLayout(layout),
             u"columns: viewB 60 0a, viewA- 80\ngrouping: \nfilter: join0()\nfooter: \ngroup footers: \n"
             "row height 0"_s);
}

void tst_Layout::refusesToSaveTooDeepAFilter()
{
    GridLayout layout = arrangedSales();
    FilterGroup *group = &layout.filter.root;
    // 40 nested levels below the root, with the one condition at the bottom.
    for (int depth = 0; depth < 40; ++depth)
        group = &group->groups.emplace_back();
    group->conditions = {{0, FilterOperator::Equal, qlonglong(1), {}}};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(LayoutError, saveLayout(layout, buffer));
    // The depth is refused before any byte is written, so the device stays empty.
    QCOMPARE(buffer.size(), 0);
}

void tst_Layout::leavesUnmentionedColumnsVisible()
{
    ColumnSet before = columnsOf({u"A"_s, u"B"_s});
    before.setVisualOrder({1, 0});
    before[0].visible = false;
    before.clickSort(1, false);

    ColumnSet after = columnsOf({u"A"_s, u"NOVA"_s, u"B"_s});
    // NOVA is hidden and sorted before the restore, to see what the restore does with a column the
    // bytes do not mention.
    after[1].visible = false;
    after.clickSort(1, false);
    restore(after, saved(before));
    // A and B take their saved order, visibility and sort. NOVA, absent from the bytes, is placed
    // after them, shown again and left unsorted.
    QCOMPARE(describe(after), u"viewB 100 0a, viewA- 100, viewNOVA 100"_s);
}

void tst_Layout::readsLaterAdditions()
{
    // A later version may add sections and fields at the end of a column record.
    const QByteArray body = section(7, "grouping of a later version")
        + columnsSection({record("viewB", 1, 50, 0, -1, "more"), record("viewA", 0, 60, 1)}) + section(9, {});
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    restore(columns, framed(body));
    QCOMPARE(describe(columns), u"viewB 50, viewA- 60"_s);
}

void tst_Layout::readsVersion1Bytes()
{
    // Bytes written by the first version of the format; they must stay readable.
    const QByteArray version1 = QByteArray::fromHex(
        "564c513247524944000100000048c60f000100000042000000020000001b00000005766965774100000000500000000100ff"
        "ffffff000000810000001b000000057669657742010000003c00000000000000000000000081");
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    restore(columns, version1);
    // B comes first, 60 wide and sorted ascending; A is hidden at 80.
    QCOMPARE(describe(columns), u"viewB 60 0a, viewA- 80"_s);
}

void tst_Layout::restoresEarlierVersionsWithoutChart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // These bytes store columns that restore viewA and viewB elsewhere, which this view lacks, so
    // ID and CLIENTE keep their defaults.
    QTest::newRow("version 1") << QByteArray::fromHex(
        "564c513247524944000100000048c60f000100000042000000020000001b00000005766965774100000000500000000100ff"
        "ffffff000000810000001b000000057669657742010000003c00000000000000000000000081")
                               << u"columns: viewID 100, viewCLIENTE 100\ngrouping: \nfilter: join0()\n"
                                  "footer: \ngroup footers: \nrow height 0"_s;
    QString grouped = u"columns: viewCLIENTE 90, viewID 40\ngrouping: viewCLIENTE\nfilter: join0()\n"
                      "footer: \ngroup footers: viewID 0\nrow height 0"_s;
    QTest::newRow("version 2") << version2Sales() << grouped;
    QTest::newRow("version 3 with exact values and no chart")
        << framed(version2Sales().mid(16).replace(section(3, be<quint8>(0) + be<quint32>(0) + be<quint32>(0)),
                                                  section(3,
                                                          be<quint8>(0) + be<quint32>(1) + text("viewCLIENTE")
                                                              + be<quint8>(28) + be<quint8>(3) + text("Porto")
                                                              + be<quint8>(0) + be<quint32>(0))),
                  3)
        << grouped.replace(u"join0()"_s, u"join0(viewCLIENTE op28 QString:Porto :)"_s);
}

void tst_Layout::restoresEarlierVersionsWithoutChart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    GridLayout layout;
    layout.columns = viewOf({{u"ID"_s, ColumnType::Integer}, {u"CLIENTE"_s, ColumnType::Text}});
    // A chart is set beforehand. The expected text has no chart line, so bytes without a chart
    // reset it to the default.
    layout.chart = {true, ChartKind::Bars, {0, SummaryKind::Sum}};
    QCOMPARE(restore(layout, bytes), QString());
    QCOMPARE(describeLayout(layout), expected);
}

void tst_Layout::restoresChartForAnotherResult()
{
    GridLayout layout;
    layout.columns = viewOf({{u"CLIENTE"_s, ColumnType::Text}, {u"VALOR"_s, ColumnType::Integer}});
    layout.grouping = {0};
    layout.groupSummaries.items = {{1, SummaryKind::Sum}};
    layout.chart = {true, ChartKind::Pie, {1, SummaryKind::Sum}};
    const QByteArray bytes = saved(layout);

    // The summary's column moved: found by its name.
    GridLayout moved;
    moved.columns = viewOf({{u"VALOR"_s, ColumnType::Integer}, {u"CLIENTE"_s, ColumnType::Text}});
    restore(moved, bytes);
    // VALOR moved to field 0 yet is found by its name; kind 3 and the summary kind are kept.
    QCOMPARE(describeChart(moved.chart, moved.columns), u"\nchart: kind 3, viewVALOR 0"_s);
    // Gone, or now a text that cannot be summed: the automatic summary, the rest kept.
    for (const ColumnType type : {ColumnType::Text, ColumnType::Date}) {
        GridLayout other;
        other.columns = viewOf({{u"CLIENTE"_s, ColumnType::Text}, {u"VALOR"_s, type}});
        restore(other, bytes);
        QCOMPARE(describeChart(other.chart, other.columns), u"\nchart: kind 3, automatic summary"_s);
    }
}

void tst_Layout::keepsTheGridWhenTheChartIsUnreadable_data()
{
    QTest::addColumn<QByteArray>("chart");

    // A well-formed summary naming viewID with kind 0. Each row spoils one part of an otherwise
    // valid chart section.
    const QByteArray summary = text("viewID") + be<quint8>(0);
    QTest::newRow("shown flag 2") << be<quint8>(2) + be<quint8>(1) + summary;
    QTest::newRow("unknown kind") << be<quint8>(1) + be<quint8>(4) + summary;
    QTest::newRow("unknown summary kind") << be<quint8>(1) + be<quint8>(1) + text("viewID") + be<quint8>(5);
    // The name length says 6, but only 3 bytes follow.
    QTest::newRow("truncated") << be<quint8>(1) + be<quint8>(1) + be<quint32>(6) + "vie";
    QTest::newRow("huge name length") << be<quint8>(1) + be<quint8>(1) + be<quint32>(0xFFFFFFF0) + "x";
    QTest::newRow("bad UTF-8 name") << be<quint8>(1) + be<quint8>(1) + text("view\xff") + be<quint8>(0);
    QTest::newRow("bytes after the settings") << be<quint8>(1) + be<quint8>(1) + summary + "x";
    QTest::newRow("empty") << QByteArray();
}

void tst_Layout::keepsTheGridWhenTheChartIsUnreadable()
{
    QFETCH(QByteArray, chart);
    GridLayout layout;
    layout.columns = viewOf({{u"ID"_s, ColumnType::Integer}, {u"CLIENTE"_s, ColumnType::Text}});
    layout.chart = {true, ChartKind::Pie, {0, SummaryKind::Sum}};
    // A bad chart section is not an error: restore returns this message and applies the grid
    // without the chart.
    QCOMPARE(
        restore(layout, withChartSection(chart)),
        u"As definições do gráfico guardadas com a disposição da grelha não puderam ser lidas: a grelha é "
        "aplicada sem o gráfico."_s);
    // The grid parts of version2Sales() came through, and the chart was reset to default, so there
    // is no chart line.
    QCOMPARE(describeLayout(layout),
             u"columns: viewCLIENTE 90, viewID 40\ngrouping: viewCLIENTE\nfilter: join0()\nfooter: \n"
             "group footers: viewID 0\nrow height 0"_s);
}

void tst_Layout::readsOnlyItsOwnBytes()
{
    const QByteArray layout = saved(columnsOf({u"A"_s}));
    QBuffer buffer;
    // The bytes after the layout stand for whatever a containing file stores next.
    buffer.setData(layout + "next section of a file");
    buffer.open(QIODevice::ReadOnly);
    ColumnSet columns = columnsOf({u"A"_s});
    restoreLayout(columns, buffer);
    // The reader stops at the end of its own body, found from the header's length, leaving the
    // rest for the next reader.
    QCOMPARE(buffer.pos(), layout.size());
}

void tst_Layout::rejectsBadStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Two valid records in a valid frame; the damaged rows below are built from it.
    const QByteArray good = framed(columnsSection({record("viewA", 0, 10, 1, 0), record("viewB", 1, 20, 0)}));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign bytes") << QByteArray("PK\x03\x04 not a layout at all, just something else");
    QTest::newRow("magic only") << QByteArray("VLQ2GRID");
    QTest::newRow("truncated header") << good.left(12);
    QTest::newRow("truncated body") << good.left(good.size() - 3);
    QByteArray flipped = good;
    // Flipping one bit of a body byte makes the checksum fail.
    flipped[flipped.size() - 10] = char(flipped[flipped.size() - 10] ^ 0x20);
    QTest::newRow("damaged body") << flipped;
    // Version 4 is newer than this reader, and version 0 is refused as well.
    QTest::newRow("later version") << framed(columnsSection({record("viewA")}), 4);
    QTest::newRow("version 0") << framed(columnsSection({record("viewA")}), 0);
    // The header claims far more body than the stream holds.
    QTest::newRow("huge body length") << framed(columnsSection({record("viewA")}), 1, 0xFFFFFFF0);
    QTest::newRow("huge column count") << framed(columnsSection({record("viewA")}, 0x7FFFFFFF));
    QTest::newRow("huge section length") << framed(be<quint16>(1) + be<quint32>(0xFFFFFF00) + "abc");
    QTest::newRow("huge record length") << framed(section(1, be<quint32>(1) + be<quint32>(0xFFFFFFFF) + "x"));
    QTest::newRow("huge name length") << framed(
        section(1, be<quint32>(1) + be<quint32>(30) + be<quint32>(0xFFFFFF00) + QByteArray(26, 'a')));
    // A record claiming only 6 bytes, too few for the fields a record needs.
    QTest::newRow("short record") << framed(section(1, be<quint32>(1) + be<quint32>(6) + "\0\0\0\2AB"));
    // mid(6) takes the columns payload without its tag and length, so 4 junk bytes follow the
    // records inside the section.
    QTest::newRow("bytes after the columns")
        << framed(section(1, columnsSection({record("viewA")}).mid(6) + "junk"));
    QTest::newRow("two column sections")
        << framed(columnsSection({record("viewA")}) + columnsSection({record("viewB")}));
    // The names differ only in letter case and are refused as the same name.
    QTest::newRow("same name twice") << framed(columnsSection({record("viewA"), record("VIEWA", 1, 10, 1)}));
    QTest::newRow("empty name") << framed(columnsSection({record("")}));
    QTest::newRow("bad UTF-8 name") << framed(columnsSection({record("view\xff")}));
    QTest::newRow("visible flag 2") << framed(columnsSection({record("viewA", 2)}));
    QTest::newRow("negative width") << framed(columnsSection({record("viewA", 1, -5)}));
    QTest::newRow("absurd width") << framed(columnsSection({record("viewA", 1, 50000000)}));
    QTest::newRow("negative position") << framed(columnsSection({record("viewA", 1, 10, -1)}));
    // Sort place 5 with only one column.
    QTest::newRow("sort place beyond the columns") << framed(columnsSection({record("viewA", 1, 10, 0, 5)}));

    // A zero type byte with no data, filling the unused second value slot.
    const QByteArray none = be<quint8>(0);
    QTest::newRow("grouping count beyond its bytes")
        << framed(section(2, be<quint32>(1000) + text("viewA")), 2);
    QTest::newRow("bytes after the grouping") << framed(section(2, be<quint32>(1) + text("viewA") + "x"), 2);
    QTest::newRow("two grouping sections")
        << framed(section(2, be<quint32>(0)) + section(2, be<quint32>(0)), 2);
    QTest::newRow("unknown filter join")
        << framed(section(3, be<quint8>(4) + be<quint32>(0) + be<quint32>(0)), 2);
    // Operator 29 is refused even under version 3.
    QTest::newRow("unknown filter operator") << framed(filterSection(29, none + none), 3);
    QTest::newRow("unknown value type") << framed(filterSection(0, be<quint8>(9) + none), 2);
    QTest::newRow("list count beyond its bytes")
        << framed(filterSection(14, be<quint8>(8) + be<quint32>(1000) + none + none), 2);
    // A list whose item is another list is refused.
    QTest::newRow("list inside a list") << framed(
        filterSection(14, be<quint8>(8) + be<quint32>(1) + be<quint8>(8) + be<quint32>(0) + none), 2);
    // 86400000 ms is exactly 24 hours, past the last time of a day.
    QTest::newRow("time beyond a day")
        << framed(filterSection(0, be<quint8>(5) + be<qint32>(86400000) + none), 2);
    QTest::newRow("date beyond the calendar")
        << framed(filterSection(0, be<quint8>(4) + be<qint64>(std::numeric_limits<qint64>::max()) + none), 2);
    QTest::newRow("boolean 2") << framed(filterSection(0, be<quint8>(7) + be<quint8>(2) + none), 2);
    QTest::newRow("truncated value") << framed(filterSection(0, be<quint8>(1) + be<quint32>(0)), 2);
    QTest::newRow("huge text length in a value")
        << framed(filterSection(0, be<quint8>(3) + be<quint32>(0xFFFFFFF0) + none), 2);
    QTest::newRow("huge condition count")
        << framed(section(3, be<quint8>(0) + be<quint32>(0x7FFFFFFF) + be<quint32>(0)), 2);
    QTest::newRow("huge group count")
        << framed(section(3, be<quint8>(0) + be<quint32>(0) + be<quint32>(0xFFFFFFFF)), 2);
    // Too deep for the reader, just as the writer refused this depth in
    // refusesToSaveTooDeepAFilter.
    QTest::newRow("filter nested too deep") << framed(section(3, nestedGroups(40)), 2);
    QTest::newRow("unknown summary kind")
        << framed(section(4, be<quint32>(1) + text("viewA") + be<quint8>(5) + be<quint32>(0)), 2);
    // A footer count of 0 with no group footer count after it.
    QTest::newRow("summaries without group footers") << framed(section(4, be<quint32>(0)), 2);
    QTest::newRow("negative row height")
        << framed(section(5, be<quint8>(1) + be<qint32>(-1) + be<quint8>(0)), 2);
    QTest::newRow("absurd row height")
        << framed(section(5, be<quint8>(1) + be<qint32>(1000000) + be<quint8>(0)), 2);
    QTest::newRow("group-by box flag 2")
        << framed(section(5, be<quint8>(1) + be<qint32>(0) + be<quint8>(2)), 2);
    // The options section stops after its first byte.
    QTest::newRow("short options") << framed(section(5, be<quint8>(1)), 2);
    const QByteArray chart = be<quint8>(1) + be<quint8>(1) + text("viewA") + be<quint8>(0);
    // Chart sections, like the other sections tested here, may appear only once.
    QTest::newRow("two chart sections") << framed(section(6, chart) + section(6, chart), 3);
}

void tst_Layout::rejectsBadStreams()
{
    QFETCH(QByteArray, bytes);
    ColumnSet columns = columnsOf({u"A"_s, u"B"_s});
    columns.setVisualOrder({1, 0});
    columns.clickSort(1, false);
    columns[0].width = 33;
    const QString before = describe(columns);
    try {
        // Restoring a bare ColumnSet must throw; QFAIL is reached only if the stream was accepted.
        restore(columns, bytes);
        QFAIL("the stream was accepted");
    } catch (const LayoutError &error) {
        // Messages start with one of the two prefixes the reader uses for bad streams.
        QVERIFY(error.message().startsWith(u"A disposição"_s) || error.message().startsWith(u"Os dados"_s));
    }
    // A rejected stream leaves the columns exactly as before: nothing is applied part way.
    QCOMPARE(describe(columns), before);

    GridLayout layout;
    layout.columns = columns;
    layout.grouping = {1};
    layout.filter.root.conditions = {{0, FilterOperator::NotBlank, {}, {}}};
    layout.footerSummaries.items = {{0, SummaryKind::Count}};
    layout.rowHeight = 25;
    const QString layoutBefore = describeLayout(layout);
    // The GridLayout reader must refuse the same bytes too, leaving its grouping, filter, footer
    // and row height untouched.
    QVERIFY_THROWS_EXCEPTION(LayoutError, restore(layout, bytes));
    QCOMPARE(describeLayout(layout), layoutBefore);
}

QTEST_GUILESS_MAIN(tst_Layout)
#include "tst_Layout.moc"
