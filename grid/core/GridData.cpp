#include "grid/core/GridData.h"

#include "grid/core/Sorting.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

bool sameKeys(const std::vector<SortKey> &a, const std::vector<SortKey> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SortKey &x, const SortKey &y) {
        return x.field == y.field && x.order == y.order;
    });
}

std::vector<SortKey> groupKeys(const ColumnSet &columns, const std::vector<int> &grouping)
{
    std::vector<SortKey> keys;
    for (int index : grouping)
        keys.push_back({columns.at(index).field, columns.at(index).sortOrder});
    return keys;
}

bool isBlobColumn(ColumnType type)
{
    return type == ColumnType::BinaryBlob || type == ColumnType::TextBlob;
}

void dropMissingFields(Summaries &summaries, int fieldCount)
{
    std::erase_if(summaries.items,
                  [fieldCount](const SummaryItem &item) { return item.field >= fieldCount; });
}

} // namespace

void GridData::reset(std::shared_ptr<DataSource> source, const ColumnSet &columns)
{
    m_source = std::move(source);
    m_columns = columns;
    const int fieldCount = m_source ? m_source->columnCount() : 0;
    std::erase_if(m_grouping, [&](int index) {
        return index >= m_columns.count() || m_columns.at(index).field >= fieldCount;
    });
    if (!m_source || !m_filter.check(*m_source).isEmpty())
        m_filter = Filter();
    dropMissingFields(m_footerSummaries, fieldCount);
    dropMissingFields(m_groupSummaries, fieldCount);
    m_rowCount = m_source && !m_columns.isEmpty() ? m_source->rowCount() : 0;
    m_tree = GroupTree();
    m_treeKeys.clear();
    m_allExpanded = false;
    m_openPaths.clear();
    sortRows();
}

void GridData::applyLayout(const ColumnSet &columns, const std::vector<int> &grouping, const Filter &filter,
                           bool filterActive, const Summaries &footer, const Summaries &group)
{
    m_columns = columns;
    m_grouping.clear();
    for (int index : grouping) {
        if (index >= 0 && index < m_columns.count() && !isBlobColumn(m_columns.at(index).type)
            && std::find(m_grouping.begin(), m_grouping.end(), index) == m_grouping.end())
            m_grouping.push_back(index);
    }
    m_filter = m_source && filter.check(*m_source).isEmpty() ? filter : Filter();
    m_filterActive = filterActive;
    m_footerSummaries = footer;
    m_groupSummaries = group;
    sortRows();
}

void GridData::clearArrangement()
{
    m_grouping.clear();
    m_filter = Filter();
    m_filterActive = true;
    m_footerSummaries = Summaries();
    m_groupSummaries = Summaries();
}

bool GridData::setColumns(const ColumnSet &columns)
{
    const std::vector<SortKey> sortBefore = m_columns.sortKeys();
    const std::vector<SortKey> groupBefore = groupKeys(m_columns, m_grouping);
    m_columns = columns;
    if (sourceChanged())
        return false;
    if (!sameKeys(sortBefore, m_columns.sortKeys())) {
        sortRows(false);
        return true;
    }
    if (!sameKeys(groupBefore, groupKeys(m_columns, m_grouping))) {
        groupRows();
        return true;
    }
    return false;
}

QString GridData::setGrouping(std::vector<int> columns)
{
    for (int index : columns) {
        if (index < 0 || index >= m_columns.count())
            return u"Não existe a coluna pela qual se pediu o agrupamento."_s;
        if (std::count(columns.begin(), columns.end(), index) > 1)
            return u"A coluna %1 já agrupa os dados."_s.arg(m_columns.at(index).caption);
        if (isBlobColumn(m_columns.at(index).type))
            return u"Não é possível agrupar pela coluna %1, que é um BLOB."_s.arg(
                m_columns.at(index).caption);
    }
    m_grouping = std::move(columns);
    groupRows();
    return {};
}

void GridData::setFilter(const Filter &filter)
{
    m_filter = filter;
    filterRows();
}

void GridData::setFilterActive(bool active)
{
    m_filterActive = active;
    filterRows();
}

void GridData::setFooterSummaries(const Summaries &summaries)
{
    m_footerSummaries = summaries;
    computeFooterTotals();
}

// Totals do not depend on the order of the rows: they are read in the source's own order,
// front to back, which a source keeping its rows one after the other reads many times faster
// than the sorted order.
void GridData::computeFooterTotals()
{
    if (sourceChanged() || m_footerSummaries.items.empty()) {
        m_footerTotals.clear();
        return;
    }
    if (!filtering()) {
        std::vector<int> all(static_cast<size_t>(m_rowCount));
        std::iota(all.begin(), all.end(), 0);
        m_footerTotals = m_footerSummaries.compute(*m_source, all);
        return;
    }
    std::vector<quint8> passes(size_t(m_rowCount), 0);
    for (int row : m_filtered) {
        Q_ASSERT(row >= 0 && row < m_rowCount);
        passes[size_t(row)] = 1;
    }
    std::vector<int> rows;
    rows.reserve(m_filtered.size());
    for (int row = 0; row < m_rowCount; ++row) {
        if (passes[size_t(row)])
            rows.push_back(row);
    }
    m_footerTotals = m_footerSummaries.compute(*m_source, rows);
}

void GridData::setGroupSummaries(const Summaries &summaries)
{
    m_groupSummaries = summaries;
    if (m_source)
        m_tree.recomputeSummaries(*m_source, groupTotalsItems());
}

bool GridData::sourceChanged() const
{
    return !m_source || m_source->rowCount() != m_rowCount;
}

void GridData::sortRows(bool rowsChanged)
{
    if (sourceChanged()) {
        m_sorted.clear();
    } else if (m_columns.sortKeys().empty()) {
        m_sorted.resize(size_t(m_rowCount));
        for (int row = 0; row < m_rowCount; ++row)
            m_sorted[size_t(row)] = row;
    } else {
        m_sorted = sortedRows(*m_source, m_columns.sortKeys());
    }
    // Every source row once, in some order: what filtering, grouping and linesOf() stand on.
    Q_ASSERT(sourceChanged() || m_sorted.size() == size_t(m_rowCount));
    filterRows(rowsChanged);
}

// The footer totals depend on which rows pass, not on their order or grouping: they are
// worked out here, and not again for a sort or a regrouping.
void GridData::filterRows(bool rowsChanged)
{
    if (filtering() && !sourceChanged())
        m_filtered = filteredRows(*m_source, m_filter, m_sorted);
    else
        m_filtered = m_sorted;
    if (rowsChanged)
        computeFooterTotals();
    groupRows();
}

// Regrouping keeps open the groups that were open, recognised by the values down their path;
// when every group was open, every group is, also those new to a filter. A filter that leaves
// no row keeps what was open for the next one.
void GridData::groupRows()
{
    if (sourceChanged()) {
        m_tree = GroupTree();
        m_treeKeys.clear();
        m_footerTotals.clear();
        m_lines.clear();
        return;
    }
    const std::vector<GroupNode> &before = m_tree.groups();
    const auto paths = [this](const GroupTree &tree, const std::vector<SortKey> &keys) {
        std::vector<QString> result(tree.groups().size());
        for (size_t group = 0; group < result.size(); ++group) {
            const GroupNode &node = tree.groups()[group];
            const int field = keys[size_t(node.level)].field;
            const QString value
                = QString::number(field) + QChar(0x1e) + m_source->displayText(node.keyRow, field);
            result[group] = node.parent < 0 ? value : result[size_t(node.parent)] + QChar(0x1f) + value;
        }
        return result;
    };
    const std::vector<SortKey> keys = groupKeys(m_columns, m_grouping);
    if (!before.empty()) {
        m_allExpanded
            = std::all_of(before.begin(), before.end(), [](const GroupNode &g) { return g.expanded; });
        m_openPaths.clear();
        const std::vector<QString> old = m_allExpanded ? std::vector<QString>() : paths(m_tree, m_treeKeys);
        for (size_t group = 0; group < old.size(); ++group) {
            if (before[group].expanded)
                m_openPaths.insert(old[group]);
        }
    }
    if (m_grouping.empty()) {
        // Grouping afresh starts closed.
        m_allExpanded = false;
        m_openPaths.clear();
    }

    const QString refused = m_tree.build(*m_source, keys, m_filtered, groupTotalsItems());
    if (!refused.isEmpty()) {
        m_grouping.clear();
        m_tree.build(*m_source, {}, m_filtered, Summaries());
    }
    Q_ASSERT(m_tree.rows().size() == m_filtered.size());
    m_treeKeys = refused.isEmpty() ? keys : std::vector<SortKey>();
    if (m_allExpanded) {
        m_tree.setAllExpanded(true);
    } else if (!m_openPaths.isEmpty()) {
        const std::vector<QString> now = paths(m_tree, keys);
        for (size_t group = 0; group < now.size(); ++group) {
            if (m_openPaths.contains(now[group]))
                m_tree.setExpanded(int(group), true);
        }
    }
    if (!m_tree.groups().empty())
        m_openPaths.clear(); // the tree holds them now
    m_lines = m_tree.visibleLines();
}

int GridData::sourceRow(int line) const
{
    Q_ASSERT(line >= 0 && line < lineCount());
    const Line &l = m_lines[size_t(line)];
    return l.kind == LineKind::Row ? m_tree.rows()[size_t(l.index)] : -1;
}

int GridData::lineOfGroup(int group) const
{
    const auto found = std::find(m_lines.begin(), m_lines.end(), Line {LineKind::Group, group});
    return found == m_lines.end() ? -1 : int(found - m_lines.begin());
}

int GridData::lineOfSourceRow(int row) const
{
    const std::vector<int> &rows = m_tree.rows();
    for (size_t line = 0; line < m_lines.size(); ++line) {
        if (m_lines[line].kind == LineKind::Row && rows[size_t(m_lines[line].index)] == row)
            return int(line);
    }
    return -1;
}

// Without groups there is nothing to total per group: the tree is not asked to read the rows.
Summaries GridData::groupTotalsItems() const
{
    return m_grouping.empty() ? Summaries() : m_groupSummaries;
}

LineAnchor GridData::anchorOf(int line) const
{
    Q_ASSERT(line >= 0 && line < lineCount());
    const Line &l = m_lines[size_t(line)];
    if (l.kind == LineKind::Row)
        return {m_tree.rows()[size_t(l.index)], -1};
    const GroupNode &node = m_tree.groups()[size_t(l.index)];
    Q_ASSERT(node.rowCount() > 0); // a group holds at least the row it was made from
    return {m_tree.rows()[size_t(node.first)], node.level};
}

// A result of millions of rows is scanned twice, front to back, testing a bit per row: tables
// of every row's position and line would cost several times that in scattered writes, for the
// handful of rows (the current one, a selection) asked after a sort or a regrouping.
std::vector<int> GridData::linesOf(const std::vector<LineAnchor> &anchors) const
{
    const std::vector<int> &rows = m_tree.rows();
    const std::vector<GroupNode> &groups = m_tree.groups();
    constexpr int Missing = std::numeric_limits<int>::max(); // a row that no line shows

    std::vector<bool> wantedRow(static_cast<size_t>(m_rowCount));
    for (const LineAnchor &anchor : anchors) {
        if (anchor.sourceRow >= 0 && anchor.sourceRow < m_rowCount)
            wantedRow[size_t(anchor.sourceRow)] = true;
    }
    std::unordered_map<int, int> positionOf;
    for (size_t position = 0; position < rows.size(); ++position) {
        Q_ASSERT(rows[position] >= 0 && rows[position] < m_rowCount);
        if (wantedRow[size_t(rows[position])])
            positionOf.emplace(rows[position], int(position));
    }

    // What each anchor shows as: the position of its row, or the group that holds it when the
    // anchor is that group's header or the group is closed (-1 - group).
    std::vector<int> target;
    target.reserve(anchors.size());
    std::vector<bool> wantedPosition(rows.size());
    std::vector<bool> wantedGroup(groups.size());
    for (const LineAnchor &anchor : anchors) {
        const auto found = positionOf.find(anchor.sourceRow);
        if (found == positionOf.end()) {
            target.push_back(Missing);
            continue;
        }
        const int position = found->second;
        int group = -1;
        // Siblings are contiguous and in row order: a binary search finds the one holding it.
        int first = 0;
        int count = groups.empty() ? 0 : m_tree.topLevelCount();
        while (count > 0) {
            const auto begin = groups.begin() + first;
            const auto holder = std::upper_bound(begin, begin + count, position,
                                                 [](int p, const GroupNode &g) { return p < g.first; });
            const int candidate = int(holder - groups.begin()) - 1;
            // Siblings cover their parent's rows: one of them holds the position.
            Q_ASSERT(candidate >= first && candidate < first + count);
            const GroupNode &node = groups[size_t(candidate)];
            Q_ASSERT(position >= node.first && position < node.last);
            if (node.level == anchor.level || !node.expanded) {
                group = candidate;
                break;
            }
            first = node.firstChild;
            count = node.childCount;
        }
        if (group >= 0) {
            wantedGroup[size_t(group)] = true;
            target.push_back(-1 - group);
        } else {
            wantedPosition[size_t(position)] = true;
            target.push_back(position);
        }
    }

    std::unordered_map<int, int> lineOfPosition, lineOfGroup;
    for (size_t line = 0; line < m_lines.size(); ++line) {
        const Line &l = m_lines[line];
        if (l.kind == LineKind::Row && wantedPosition[size_t(l.index)])
            lineOfPosition.emplace(l.index, int(line));
        else if (l.kind == LineKind::Group && wantedGroup[size_t(l.index)])
            lineOfGroup.emplace(l.index, int(line));
    }
    std::vector<int> result;
    result.reserve(anchors.size());
    for (const int t : target) {
        const auto &lines = t < 0 ? lineOfGroup : lineOfPosition;
        const auto found = t == Missing ? lines.end() : lines.find(t < 0 ? -1 - t : t);
        // Only the groups and rows of expanded groups were aimed at, and those have lines.
        Q_ASSERT(t == Missing || found != lines.end());
        result.push_back(found == lines.end() ? -1 : found->second);
    }
    return result;
}

int GridData::expandedLineCount(int group) const
{
    const GroupNode &node = m_tree.groups()[size_t(group)];
    if (node.childCount == 0)
        return node.rowCount() + 1;
    int count = 1;
    for (int child = node.firstChild; child < node.firstChild + node.childCount; ++child)
        count += 1 + (m_tree.groups()[size_t(child)].expanded ? expandedLineCount(child) : 0);
    return count;
}

QString GridData::groupText(int group) const
{
    const GroupNode &node = m_tree.groups()[size_t(group)];
    Q_ASSERT(node.level >= 0 && size_t(node.level) < m_grouping.size());
    const Column &column = m_columns.at(m_grouping[size_t(node.level)]);
    return u"%1 : %2 (%3)"_s.arg(column.caption, m_source->displayText(node.keyRow, column.field))
        .arg(node.rowCount());
}

void GridData::setExpanded(int group, bool expanded)
{
    m_tree.setExpanded(group, expanded);
    m_lines = m_tree.visibleLines();
}

void GridData::setAllExpanded(bool expanded)
{
    // Also while a filter leaves no group: the groups it lets through later come open.
    m_allExpanded = expanded;
    m_openPaths.clear();
    m_tree.setAllExpanded(expanded);
    m_lines = m_tree.visibleLines();
}

} // namespace grid
