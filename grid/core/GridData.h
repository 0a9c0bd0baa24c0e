#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"
#include "grid/core/Filter.h"
#include "grid/core/Grouping.h"
#include "grid/core/Summary.h"

#include <QSet>

#include <memory>
#include <vector>

namespace grid {

// What a line shows, found again after the lines changed: a data row by its source row, a
// group's header or footer by a row of the group and the group's level.
struct LineAnchor
{
    int sourceRow = -1;
    int level = -1; // -1 for a data row
};

// What a table view shows of its source, worked out once per change: the rows that pass the
// filter, sorted by the grouping columns and then by the sort columns, grouped, totalled,
// and flattened into the lines of the expanded groups. Only vectors of row numbers: nothing
// per row is formatted here.
class GridData
{
public:
    // Shows the source through these columns. Grouping, filter and totals that refer to
    // columns or fields the new ones lack are dropped; the others stay.
    void reset(std::shared_ptr<DataSource> source, const ColumnSet &columns);
    // Everything at once, worked out once. Grouping by columns that cannot group is dropped.
    void applyLayout(const ColumnSet &columns, const std::vector<int> &grouping, const Filter &filter,
                     bool filterActive, const Summaries &footer, const Summaries &group);
    // No grouping, no filter, no totals from the next reset() on.
    void clearArrangement();
    // Takes captions and sorting; true when the lines changed (sorting or a grouped
    // column's direction).
    bool setColumns(const ColumnSet &columns);

    const std::shared_ptr<DataSource> &source() const { return m_source; }
    const ColumnSet &columns() const { return m_columns; }

    // Column indexes, level 0 first; each groups in its column's sort direction. A column
    // that cannot group (a blob) refuses the whole change with a message for the user.
    const std::vector<int> &grouping() const { return m_grouping; }
    QString setGrouping(std::vector<int> columns);

    const Filter &filter() const { return m_filter; }
    void setFilter(const Filter &filter);
    bool isFilterActive() const { return m_filterActive; }
    void setFilterActive(bool active);
    // The filter applied to the rows: the filter while active, otherwise none.
    bool filtering() const { return m_filterActive && !m_filter.isEmpty(); }

    const Summaries &footerSummaries() const { return m_footerSummaries; }
    void setFooterSummaries(const Summaries &summaries);
    // One value per footer item, over the rows that pass the filter.
    const std::vector<SummaryValue> &footerTotals() const { return m_footerTotals; }
    const Summaries &groupSummaries() const { return m_groupSummaries; }
    void setGroupSummaries(const Summaries &summaries);

    const GroupTree &tree() const { return m_tree; }
    // The rows that pass the filter.
    int filteredRowCount() const { return int(m_tree.rows().size()); }

    int lineCount() const { return int(m_lines.size()); }
    const Line &line(int index) const { return m_lines[size_t(index)]; }
    // The source row a line shows, or -1 for a group's header or footer.
    int sourceRow(int line) const;
    // The line of a group's header, or -1 while a collapsed parent hides it.
    int lineOfGroup(int group) const;
    // The line of a source row, or -1 when filtered out or inside a collapsed group.
    int lineOfSourceRow(int row) const;

    LineAnchor anchorOf(int line) const;
    // The line of each anchor now: its row's line, or its group's header; when that is inside
    // a collapsed group, the header of the outermost collapsed one; -1 when filtered out.
    std::vector<int> linesOf(const std::vector<LineAnchor> &anchors) const;
    // The lines a group's header has below it while expanded, its footer included.
    int expandedLineCount(int group) const;

    // "CLIENTE : Café Central (12)": the grouping column's caption, the value as the grid
    // shows it and the group's row count.
    QString groupText(int group) const;

    void setExpanded(int group, bool expanded);
    void setAllExpanded(bool expanded);

private:
    bool sourceChanged() const;
    // rowsChanged false: the same rows in another order, whose totals stand.
    void sortRows(bool rowsChanged = true);
    void filterRows(bool rowsChanged = true);
    void groupRows();
    void computeFooterTotals();
    Summaries groupTotalsItems() const;

    std::shared_ptr<DataSource> m_source;
    ColumnSet m_columns;
    std::vector<int> m_grouping;
    Filter m_filter;
    bool m_filterActive = true;
    Summaries m_footerSummaries;
    Summaries m_groupSummaries;

    // A source whose rows changed under the data (a dataset reopened before the columns are
    // rebuilt) keeps what was worked out from its old rows.
    int m_rowCount = 0;
    std::vector<int> m_sorted; // every source row in the order of the sort columns
    std::vector<int> m_filtered; // those of m_sorted that pass the filter
    GroupTree m_tree;
    std::vector<SortKey> m_treeKeys; // what m_tree was grouped by
    // The groups left open, kept while a filter leaves no group to hold them: every group
    // (also those a later filter brings), or those of these paths (groupRows()).
    bool m_allExpanded = false;
    QSet<QString> m_openPaths;
    std::vector<SummaryValue> m_footerTotals;
    std::vector<Line> m_lines;
};

} // namespace grid
