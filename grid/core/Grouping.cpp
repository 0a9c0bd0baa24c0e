#include "grid/core/Grouping.h"

#include "grid/core/Sorting.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

bool sameValue(const DataSource &source, int a, int b, int col, ColumnType type, const QCollator &collator)
{
    const bool nullA = source.isNull(a, col);
    const bool nullB = source.isNull(b, col);
    if (nullA || nullB)
        return nullA == nullB;
    switch (type) {
    case ColumnType::Float:
        return source.real(a, col) == source.real(b, col);
    case ColumnType::Date:
        return source.date(a, col) == source.date(b, col);
    case ColumnType::Time:
        return source.time(a, col) == source.time(b, col);
    case ColumnType::Timestamp:
        return source.date(a, col) == source.date(b, col) && source.time(a, col) == source.time(b, col);
    case ColumnType::Text:
    case ColumnType::TextBlob: {
        const QString textA = source.text(a, col);
        const QString textB = source.text(b, col);
        return textA == textB || collator.compare(textA, textB) == 0;
    }
    default:
        return source.int64(a, col) == source.int64(b, col);
    }
}

// Each source row's place among the distinct values of the column, equal values sharing it,
// from the column's own value order; descending reverses it.
std::vector<int> valueRanks(const DataSource &source, const SortKey &key)
{
    const std::vector<int> order = sortedRows(source, {{key.field, Qt::AscendingOrder}});
    const ColumnType type = source.column(key.field).type;
    const QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::vector<int> rank(order.size(), 0);
    int current = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        if (!sameValue(source, order[i - 1], order[i], key.field, type, collator))
            ++current;
        rank[size_t(order[i])] = current;
    }
    if (key.order == Qt::DescendingOrder) {
        for (int &r : rank)
            r = current - r;
    }
    return rank;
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

    std::vector<std::vector<int>> ranks;
    for (const SortKey &key : groupBy)
        ranks.push_back(valueRanks(source, key));
    m_groupBy = groupBy;
    m_rows = rows;
    std::stable_sort(m_rows.begin(), m_rows.end(), [&ranks](int a, int b) {
        for (const std::vector<int> &rank : ranks) {
            if (rank[size_t(a)] != rank[size_t(b)])
                return rank[size_t(a)] < rank[size_t(b)];
        }
        return false;
    });

    // Level by level, so that the children of every group come out next to each other.
    m_groups.clear();
    m_topLevelCount = 0;
    size_t levelStart = 0;
    for (size_t level = 0; level < ranks.size(); ++level) {
        const std::vector<int> &rank = ranks[level];
        const size_t levelEnd = m_groups.size();
        const auto split = [&](int parent, int first, int last) {
            for (int begin = first; begin < last;) {
                int end = begin + 1;
                while (end < last && rank[size_t(m_rows[size_t(end)])] == rank[size_t(m_rows[size_t(begin)])])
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

void GroupTree::recomputeSummaries(const DataSource &source, const Summaries &summaries)
{
    m_itemCount = summaries.items.size();
    m_summaries.clear();
    m_summaries.reserve(m_groups.size() * m_itemCount);
    const std::span<const int> all(m_rows);
    for (const GroupNode &group : m_groups) {
        const std::vector<SummaryValue> values
            = summaries.compute(source, all.subspan(size_t(group.first), size_t(group.rowCount())));
        m_summaries.insert(m_summaries.end(), values.begin(), values.end());
    }
    m_totals = summaries.compute(source, all);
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
    if (m_groupBy.empty()) {
        lines.reserve(m_rows.size());
        for (int position = 0; position < int(m_rows.size()); ++position)
            lines.push_back({LineKind::Row, position});
        return lines;
    }
    for (int group = 0; group < m_topLevelCount; ++group)
        appendLines(group, lines);
    return lines;
}

} // namespace grid
