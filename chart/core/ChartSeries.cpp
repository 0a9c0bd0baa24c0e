/*
 * Builds the ChartSeries a chart draws from the grid's grouped data. The top groups of the first
 * grouping level become points, valued by one chartable group-footer summary or, when none
 * applies, by their row count. buildSeries resolves the summary and the kind, with fallbacks for
 * pies. It then makes either a time line of dated groups or a list capped at MaxGroups, in which
 * the smaller groups fold into one "Outros" point whose total is rebuilt by combined from their
 * own totals. A note tells the user whenever the result differs from the request. numberOf turns
 * stored totals into the units the footer shows.
 */
#include "chart/core/ChartSeries.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace chart {

namespace {

using grid::SummaryItem;
using grid::SummaryKind;
using grid::SummaryValue;

bool isDateColumn(grid::ColumnType type)
{
    return type == grid::ColumnType::Date || type == grid::ColumnType::Timestamp;
}

// A count can be charted on any column that allows it; every other kind needs a numeric column.
bool chartable(const grid::SourceColumn &column, SummaryKind kind)
{
    if (!grid::summaryAllowed(column, kind))
        return false;
    return kind == SummaryKind::Count || grid::isNumericColumn(column.type);
}

// A total as a number in the unit the footer shows it in.
double numberOf(const SummaryValue &value, SummaryKind kind, const grid::SourceColumn &column)
{
    if (kind == SummaryKind::Count)
        return double(value.count);
    // Exact, where the footer's text is rounded.
    if (kind == SummaryKind::Average)
        return value.real;
    // Integer totals are held scaled: integer 12345 with scale 2 gives 123.45. Other kinds with a
    // real value return it as it is.
    return value.isInteger ? double(value.integer) / std::pow(10.0, column.scale) : value.real;
}

bool hasTotal(const SummaryValue &value, SummaryKind kind)
{
    // A count always has a total, even for an empty group; other kinds need a non-null value.
    return kind == SummaryKind::Count || !value.isNull;
}

// The total of several groups from their own totals: sums and counts add up, the extremes
// are the extreme of the extremes, and averages are weighted by the values they were made of.
SummaryValue combined(const std::vector<const SummaryValue *> &values, SummaryKind kind,
                      const grid::SourceColumn &column)
{
    // Starts null, so the first value that has a total seeds the result, and groups without one
    // leave it untouched.
    SummaryValue total;
    total.isNull = true;
    bool exact = true;
    double sum = 0;
    for (const SummaryValue *value : values) {
        // Every group's count is added, including groups without a total.
        total.count += value->count;
        if (!hasTotal(*value, kind))
            continue;
        const double number = numberOf(*value, kind, column);
        switch (kind) {
        case SummaryKind::Count:
            total.isNull = false;
            break;
        case SummaryKind::Sum:
            // exact stays true only while every value is an integer and no addition overflows;
            // otherwise the integer is dropped after the loop and the double sum is used.
            if (total.isNull)
                total.integer = value->integer;
            else if (exact && value->isInteger)
                exact = !__builtin_add_overflow(total.integer, value->integer, &total.integer);
            exact = exact && value->isInteger;
            sum += number;
            total.isNull = false;
            break;
        case SummaryKind::Min:
        case SummaryKind::Max:
            // The winning value is copied whole, so its integer, real and scale flags come with
            // it, while the count summed so far is restored. Ties keep the earlier group.
            if (total.isNull
                || (kind == SummaryKind::Min ? number < numberOf(total, kind, column)
                                             : number > numberOf(total, kind, column))) {
                const qint64 count = total.count;
                total = *value;
                total.count = count;
            }
            total.isNull = false;
            break;
        case SummaryKind::Average:
            // Weighted by count: averages of 10 over 2 values and 40 over 1 give (20 + 40) / 3 =
            // 20.
            sum += number * double(value->count);
            total.isNull = false;
            break;
        }
    }
    if (kind == SummaryKind::Sum && !total.isNull) {
        total.isInteger = exact;
        total.real = sum;
    } else if (kind == SummaryKind::Average && !total.isNull) {
        total.isRoundedAverage = false;
        // A zero count gives 0 instead of dividing by zero.
        total.real = total.count ? sum / double(total.count) : 0;
    }
    return total;
}

qint64 timeOf(const grid::DataSource &source, int row, int field, grid::ColumnType type)
{
    const QDate date = source.date(row, field);
    const QTime time = type == grid::ColumnType::Timestamp ? source.time(row, field) : QTime(0, 0);
    // Date columns land on midnight, as does a timestamp whose time is invalid. QDateTime built
    // this way reads the date in local time.
    return QDateTime(date, time.isValid() ? time : QTime(0, 0)).toMSecsSinceEpoch();
}

} // namespace

std::vector<SummaryItem> chartableSummaries(const grid::GridData &data)
{
    std::vector<SummaryItem> items;
    if (!data.source())
        return items;
    for (const SummaryItem &item : data.groupSummaries().items) {
        // Only summaries on an existing field that can be charted are kept, each once, in the
        // order of the group summaries.
        if (item.field >= 0 && item.field < data.source()->columnCount()
            && chartable(data.source()->column(item.field), item.kind)
            && std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    }
    return items;
}

QString summaryCaption(const grid::GridData &data, const SummaryItem &item)
{
    // A negative field means the row count.
    if (item.field < 0)
        return u"Número de registos"_s;
    QString column = data.source() && item.field < data.source()->columnCount()
        ? data.source()->column(item.field).name
        : QString();
    // A grid column's caption takes precedence over the source column's name; the source name is
    // used when no grid column shows the field.
    for (const grid::Column &c : data.columns().columns()) {
        if (c.field == item.field) {
            column = c.caption;
            break;
        }
    }
    return grid::summaryKindText(item.kind) + u" de "_s + column;
}

SummaryItem resolvedSummary(const grid::GridData &data, const grid::ChartSettings &settings)
{
    const std::vector<SummaryItem> items = chartableSummaries(data);
    // The saved choice is kept only while it is still chartable; otherwise the first chartable
    // summary, or the row count when there is none.
    if (std::find(items.begin(), items.end(), settings.summary) != items.end())
        return settings.summary;
    return items.empty() ? SummaryItem {-1, SummaryKind::Count} : items.front();
}

ChartSeries buildSeries(const grid::GridData &data, const grid::ChartSettings &settings)
{
    ChartSeries series;
    // Without a source, a grouping or groups in the tree there is nothing to plot, and only the
    // note is returned.
    if (!data.source() || data.grouping().empty() || data.tree().levelCount() == 0) {
        series.note = u"Agrupe os resultados por uma coluna para ver o gráfico."_s;
        return series;
    }
    const grid::DataSource &source = *data.source();
    // Only the first grouping level is charted; deeper levels fold into their top group's totals.
    const grid::Column &groupColumn = data.columns().at(data.grouping().front());
    const int groupField = groupColumn.field;
    series.groupCaption = groupColumn.caption;
    series.summary = resolvedSummary(data, settings);
    series.valueCaption = summaryCaption(data, series.summary);

    const grid::GroupTree &tree = data.tree();
    const int groupCount = tree.topLevelCount();
    const bool dates = isDateColumn(groupColumn.type);
    const SeriesKind automatic = dates ? SeriesKind::Line : SeriesKind::Bars;
    switch (settings.kind) {
    case grid::ChartKind::Automatic:
        series.kind = automatic;
        break;
    case grid::ChartKind::Bars:
        series.kind = SeriesKind::Bars;
        break;
    case grid::ChartKind::Line:
        series.kind = SeriesKind::Line;
        break;
    case grid::ChartKind::Pie:
        series.kind = SeriesKind::Pie;
        break;
    }
    const QString inAutomatic = automatic == SeriesKind::Line ? u"em linha"_s : u"em barras"_s;
    // A pie with too many groups falls back to the automatic kind, and the note says how many
    // groups there were.
    if (series.kind == SeriesKind::Pie && groupCount > MaxPieSlices) {
        series.kind = automatic;
        series.note = u"O gráfico circular só se desenha com %1 grupos ou menos, e há %2: os grupos são "
                      u"mostrados %3."_s.arg(MaxPieSlices)
                          .arg(groupCount)
                          .arg(inAutomatic);
    }

    // Which of the tree's totals is the one drawn.
    const auto &groupItems = data.groupSummaries().items;
    // resolvedSummary returns only items from this same list, or field -1, so for a real field the
    // search finds it and itemIndex indexes the tree's per-group summaries.
    const qsizetype itemIndex = series.summary.field < 0
        ? -1
        : std::find(groupItems.begin(), groupItems.end(), series.summary) - groupItems.begin();
    const grid::SourceColumn valueColumn
        = series.summary.field < 0 ? grid::SourceColumn() : source.column(series.summary.field);
    const auto totalOf = [&](int group) -> const SummaryValue & {
        return tree.summaries(group)[size_t(itemIndex)];
    };
    const auto pointOf = [&](int group) {
        const grid::GroupNode &node = tree.groups()[size_t(group)];
        ChartPoint point;
        point.group = group;
        point.rowCount = node.rowCount();
        // A null key is labelled "(sem valor)" rather than with its display text.
        point.label = source.isNull(node.keyRow, groupField) ? u"(sem valor)"_s
                                                             : source.displayText(node.keyRow, groupField);
        if (itemIndex < 0) {
            point.value = double(point.rowCount);
            point.hasValue = true;
            point.valueText = QString::number(point.rowCount);
        } else {
            const SummaryValue &total = totalOf(group);
            point.hasValue = hasTotal(total, series.summary.kind);
            point.value = point.hasValue ? numberOf(total, series.summary.kind, valueColumn) : 0;
            point.valueText = grid::Summaries::text(total, series.summary, source);
        }
        return point;
    };

    // On a time axis a null date has no place, so such groups are dropped and their rows counted
    // for the note; no "Outros" point is made here.
    if (series.kind == SeriesKind::Line && dates) {
        series.timeAxis = true;
        std::vector<int> groups;
        groups.reserve(size_t(groupCount));
        qint64 undated = 0;
        for (int group = 0; group < groupCount; ++group) {
            const grid::GroupNode &node = tree.groups()[size_t(group)];
            if (source.isNull(node.keyRow, groupField))
                undated += node.rowCount();
            else
                groups.push_back(group);
        }
        if (undated > 0)
            series.note
                = u"Os %1 registo(s) sem data não têm lugar no eixo das datas e não são desenhados."_s.arg(
                    undated);
        series.points.reserve(groups.size());
        for (int group : groups) {
            ChartPoint point = pointOf(group);
            point.time = timeOf(source, tree.groups()[size_t(group)].keyRow, groupField, groupColumn.type);
            series.points.push_back(std::move(point));
        }
        // The groups follow the grid's direction; the axis runs forward in time.
        if (groupColumn.sortOrder == Qt::DescendingOrder)
            std::reverse(series.points.begin(), series.points.end());
        return series;
    }

    // The largest groups by size, drawn in the grid's order, and the rest together.
    std::vector<int> drawn(static_cast<size_t>(groupCount));
    std::iota(drawn.begin(), drawn.end(), 0);
    std::vector<int> rest;
    // Beyond MaxGroups, the MaxGroups - 1 largest groups by row count or absolute total are drawn,
    // and one "Outros" point takes the rest, so MaxGroups points in all. Groups without a total
    // rank as size 0, and ties favour the earlier group.
    if (groupCount > MaxGroups) {
        std::vector<double> size(static_cast<size_t>(groupCount));
        for (int group = 0; group < groupCount; ++group) {
            if (itemIndex < 0)
                size[size_t(group)] = double(tree.groups()[size_t(group)].rowCount());
            else if (hasTotal(totalOf(group), series.summary.kind))
                size[size_t(group)] = std::abs(numberOf(totalOf(group), series.summary.kind, valueColumn));
        }
        const auto larger = [&size](int a, int b) {
            return size[size_t(a)] != size[size_t(b)] ? size[size_t(a)] > size[size_t(b)] : a < b;
        };
        // nth_element puts the MaxGroups - 1 largest first in no set order; sorting them
        // afterwards restores the grid's order.
        std::nth_element(drawn.begin(), drawn.begin() + (MaxGroups - 1), drawn.end(), larger);
        rest.assign(drawn.begin() + (MaxGroups - 1), drawn.end());
        drawn.resize(MaxGroups - 1);
        std::sort(drawn.begin(), drawn.end());
    }
    series.points.reserve(drawn.size() + 1);
    for (int group : drawn)
        series.points.push_back(pointOf(group));
    if (!rest.empty()) {
        ChartPoint others;
        others.label = u"Outros"_s;
        others.groupCount = int(rest.size());
        for (int group : rest)
            others.rowCount += tree.groups()[size_t(group)].rowCount();
        // With the row count as the value, "Outros" simply sums its groups' rows.
        if (itemIndex < 0) {
            others.value = double(others.rowCount);
            others.hasValue = true;
            others.valueText = QString::number(others.rowCount);
        } else {
            std::vector<const SummaryValue *> values;
            values.reserve(rest.size());
            for (int group : rest)
                values.push_back(&totalOf(group));
            // The shown text is built from the combined total, so it matches what the footer would
            // show for those groups together.
            const SummaryValue total = combined(values, series.summary.kind, valueColumn);
            others.hasValue = hasTotal(total, series.summary.kind);
            others.value = others.hasValue ? numberOf(total, series.summary.kind, valueColumn) : 0;
            others.valueText = grid::Summaries::text(total, series.summary, source);
        }
        series.points.push_back(std::move(others));
    }

    // Checked after "Outros" is built, so a negative combined total also turns a pie back into the
    // automatic kind.
    if (series.kind == SeriesKind::Pie
        && std::any_of(series.points.begin(), series.points.end(),
                       [](const ChartPoint &p) { return p.value < 0; })) {
        series.kind = automatic;
        series.note = u"O gráfico circular não mostra valores negativos: os grupos são mostrados %1."_s.arg(
            inAutomatic);
    }
    return series;
}

} // namespace chart
