#include "grid/core/Grouping.h"

#include "grid/core/OrderedKey.h"
#include "grid/core/SummaryPass.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Whether the cells at two positions hold the same value of the key.
bool sameValue(const OrderedKey &key, int a, int b)
{
    if (!key.nulls.empty() && key.nulls[size_t(a)] != key.nulls[size_t(b)])
        return false;
    return key.codes[size_t(a)] == key.codes[size_t(b)];
}

} // namespace

QString GroupTree::build(const DataSource &source, const std::vector<SortKey> &groupBy,
                         const std::vector<int> &rows, const Summaries &summaries)
{
    for (const SortKey &key : groupBy) {
        if (key.field < 0 || key.field >= source.columnCount())
            return u"Não existe a coluna pela qual se pediu o agrupamento."_s;
        const SourceColumn column = source.column(key.field);
        if (column.type == ColumnType::BinaryBlob || column.type == ColumnType::TextBlob)
            return u"Não é possível agrupar pela coluna %1, que é um BLOB."_s.arg(column.name);
    }

    std::vector<OrderedKey> keys;
    for (const SortKey &key : groupBy)
        keys.push_back(orderedKey(source, key, rows));
    // Positions of `rows` in group order; within a group they keep the order given.
    std::vector<int> order;
    // The keys' codes side by side in group order, when they fit: a group's end is then
    // found reading them front to back instead of looking each position's code up.
    std::vector<quint64> sortedCodes;
    if (keys.empty()) {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
    } else {
        order = stableOrder(keys, rows.size(), &sortedCodes);
        if (!sortedCodes.empty()) {
            for (OrderedKey &key : keys)
                key.codes = {}; // their bits are all the split needs now
        }
    }
    m_groupBy = groupBy;
    m_rows.resize(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        m_rows[i] = rows[size_t(order[i])];

    // Level by level, so that the children of every group come out next to each other; a
    // group ends where its level's value changes along the sorted positions.
    m_groups.clear();
    m_topLevelCount = 0;
    size_t levelStart = 0;
    for (size_t level = 0; level < keys.size(); ++level) {
        const OrderedKey &key = keys[level];
        int laterBits = 0;
        for (size_t later = level + 1; later < keys.size(); ++later)
            laterBits += keys[later].bits;
        const auto same = [&](int a, int b) {
            if (sortedCodes.empty())
                return sameValue(key, order[size_t(a)], order[size_t(b)]);
            return laterBits >= 64 || ((sortedCodes[size_t(a)] ^ sortedCodes[size_t(b)]) >> laterBits) == 0;
        };
        const size_t levelEnd = m_groups.size();
        const auto split = [&](int parent, int first, int last) {
            for (int begin = first; begin < last;) {
                int end = begin + 1;
                while (end < last && same(end, begin))
                    ++end;
                m_groups.push_back({int(level), parent, m_rows[size_t(begin)], begin, end, 0, 0, false});
                begin = end;
            }
        };
        if (level == 0) {
            split(-1, 0, int(m_rows.size()));
            m_topLevelCount = int(m_groups.size());
        } else {
            for (size_t parent = levelStart; parent < levelEnd; ++parent) {
                m_groups[parent].firstChild = int(m_groups.size());
                split(int(parent), m_groups[parent].first, m_groups[parent].last);
                m_groups[parent].childCount = int(m_groups.size()) - m_groups[parent].firstChild;
            }
        }
        levelStart = levelEnd;
    }
    recomputeSummaries(source, summaries);
    return {};
}

namespace {

// The rows of the innermost groups in source order, each with its group, so that the cells
// are read from the source front to back rather than in group order; empty when a row is
// given twice, which only a scan of each group's own range totals right.
std::pair<std::vector<int>, std::vector<int>> rowsBySource(const std::vector<GroupNode> &groups,
                                                           const std::vector<int> &rows)
{
    const int end = rows.empty() ? 0 : *std::max_element(rows.begin(), rows.end()) + 1;
    std::vector<int> groupOfRow(size_t(end), -1);
    for (size_t g = 0; g < groups.size(); ++g) {
        if (groups[g].childCount > 0)
            continue;
        for (int position = groups[g].first; position < groups[g].last; ++position) {
            int &group = groupOfRow[size_t(rows[size_t(position)])];
            if (group >= 0)
                return {};
            group = int(g);
        }
    }
    std::pair<std::vector<int>, std::vector<int>> result;
    result.first.reserve(rows.size());
    result.second.reserve(rows.size());
    for (int row = 0; row < end; ++row) {
        if (groupOfRow[size_t(row)] >= 0) {
            result.first.push_back(row);
            result.second.push_back(groupOfRow[size_t(row)]);
        }
    }
    return result;
}

} // namespace

void GroupTree::recomputeSummaries(const DataSource &source, const Summaries &summaries)
{
    m_itemCount = summaries.items.size();
    std::vector<PartialSummary> parts(m_groups.size() * m_itemCount);
    std::vector<PartialSummary> total(m_itemCount);
    // Without items there is nothing to read: the rows are not put in source order.
    const auto [bySource, groupOf]
        = m_itemCount == 0 ? std::pair<std::vector<int>, std::vector<int>>() : rowsBySource(m_groups, m_rows);
    const bool grouped = !m_groups.empty() && !bySource.empty();
    const SummaryPass pass(source, summaries, grouped ? bySource : m_rows);
    // The innermost groups are totalled from their rows, every other group from its
    // children, which come after it: from the last group back, each is ready when needed.
    if (grouped)
        pass.scanGroups(groupOf, parts.data());
    for (size_t g = m_groups.size(); g-- > 0;) {
        const GroupNode &node = m_groups[g];
        PartialSummary *part = parts.data() + g * m_itemCount;
        if (node.childCount == 0 && !grouped)
            pass.scan(size_t(node.first), size_t(node.last), part);
        for (int child = node.firstChild; child < node.firstChild + node.childCount; ++child)
            pass.merge(part, parts.data() + size_t(child) * m_itemCount);
    }
    if (m_groups.empty())
        pass.scan(0, m_rows.size(), total.data());
    for (int group = 0; group < m_topLevelCount; ++group)
        pass.merge(total.data(), parts.data() + size_t(group) * m_itemCount);

    m_summaries.resize(m_groups.size() * m_itemCount);
    for (size_t g = 0; g < m_groups.size(); ++g)
        pass.finish(parts.data() + g * m_itemCount, m_summaries.data() + g * m_itemCount);
    m_totals.resize(m_itemCount);
    pass.finish(total.data(), m_totals.data());
}

std::span<const SummaryValue> GroupTree::summaries(int group) const
{
    return std::span<const SummaryValue>(m_summaries).subspan(size_t(group) * m_itemCount, m_itemCount);
}

void GroupTree::setExpanded(int group, bool expanded)
{
    if (group >= 0 && group < int(m_groups.size()))
        m_groups[size_t(group)].expanded = expanded;
}

void GroupTree::setAllExpanded(bool expanded)
{
    for (GroupNode &group : m_groups)
        group.expanded = expanded;
}

void GroupTree::appendLines(int group, std::vector<Line> &lines) const
{
    const GroupNode &node = m_groups[size_t(group)];
    lines.push_back({LineKind::Group, group});
    if (!node.expanded)
        return;
    for (int child = node.firstChild; child < node.firstChild + node.childCount; ++child)
        appendLines(child, lines);
    if (node.childCount == 0) {
        for (int position = node.first; position < node.last; ++position)
            lines.push_back({LineKind::Row, position});
    }
    lines.push_back({LineKind::Footer, group});
}

std::vector<Line> GroupTree::visibleLines() const
{
    std::vector<Line> lines;
    lines.reserve(m_rows.size() + 2 * m_groups.size());
    if (m_groupBy.empty()) {
        for (int position = 0; position < int(m_rows.size()); ++position)
            lines.push_back({LineKind::Row, position});
        return lines;
    }
    for (int group = 0; group < m_topLevelCount; ++group)
        appendLines(group, lines);
    return lines;
}

} // namespace grid
