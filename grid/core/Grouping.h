#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"
#include "grid/core/Summary.h"

#include <span>
#include <vector>

namespace grid {

// A group of rows sharing the values of the grouping columns down to its level. The rows of
// a group are the range [first, last) of GroupTree::rows(); its children are the contiguous
// range [firstChild, firstChild + childCount) of GroupTree::groups().
struct GroupNode
{
    int level = 0;
    int parent = -1;
    int keyRow = -1; // a source row holding the group's value
    int first = 0;
    int last = 0;
    int firstChild = 0;
    int childCount = 0;
    bool expanded = false;

    int rowCount() const { return last - first; }
};

enum class LineKind : quint8 { Group, Row, Footer };

// One line of a grouped view: a group's header or footer (index into groups()) or a data row
// (index into rows()).
struct Line
{
    LineKind kind;
    int index;

    bool operator==(const Line &) const = default;
};

// Rows grouped by one or more columns, as flat vectors: no object per row. Groups follow the
// value order of their column (NULL below every value) in that column's direction; within a
// group the rows keep the order they were given in.
class GroupTree
{
public:
    // Groups `rows` (already filtered and sorted) by the fields of `groupBy`, and totals every
    // group. Grouping by a blob column is refused with a message for the user, and the tree
    // is left as it was.
    QString build(const DataSource &source, const std::vector<SortKey> &groupBy, const std::vector<int> &rows,
                  const Summaries &summaries);
    // Totals every group and all the rows again, with other summary items.
    void recomputeSummaries(const DataSource &source, const Summaries &summaries);

    int levelCount() const { return int(m_groupBy.size()); }
    const std::vector<int> &rows() const { return m_rows; }
    const std::vector<GroupNode> &groups() const { return m_groups; }
    int topLevelCount() const { return m_topLevelCount; } // groups()[0, topLevelCount())
    // One value per summary item.
    const std::vector<SummaryValue> &totals() const { return m_totals; }
    std::span<const SummaryValue> summaries(int group) const;

    void setExpanded(int group, bool expanded);
    void setAllExpanded(bool expanded);
    // What a view shows from top to bottom: each group's header, then when it is expanded its
    // child groups or its rows, and its footer. Without grouping, every row.
    std::vector<Line> visibleLines() const;

private:
    void appendLines(int group, std::vector<Line> &lines) const;

    std::vector<SortKey> m_groupBy;
    std::vector<int> m_rows;
    std::vector<GroupNode> m_groups;
    int m_topLevelCount = 0;
    size_t m_itemCount = 0;
    std::vector<SummaryValue> m_summaries; // m_itemCount per group
    std::vector<SummaryValue> m_totals;
};

} // namespace grid
