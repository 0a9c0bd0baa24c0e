#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"
#include "grid/core/Filter.h"
#include "grid/core/Layout.h"
#include "grid/core/Summary.h"

#include <QTableView>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace grid {

class GridHeader;
class GridModel;

// A read-only table view bound to a data source: one column per field, sorted by header
// clicks, columns moved, resized and hidden by the user, rows filtered, grouped by columns
// into groups that expand and collapse, totalled in the footer and in group footers, the
// arrangement stored as layout bytes. Rows are selected whole unless the selection behaviour
// is set to cells, and all share one height, which the user may change by dragging a row's
// lower edge. Ctrl+C and the rows' menu copy the selection (GridCopy.h).
class GridView : public QTableView
{
    Q_OBJECT
public:
    explicit GridView(QWidget *parent = nullptr);
    ~GridView() override;

    // The rows to show; the columns stay as they are until createColumnsFromSource().
    void setDataSource(std::shared_ptr<DataSource> source);
    std::shared_ptr<DataSource> dataSource() const;

    void clearColumns();
    // One column per field of the source in field order, captioned with the field name and
    // named after it with this view's object name in front, none sorted.
    void createColumnsFromSource();

    // Changes between these calls are shown once, at the last endUpdate().
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }

    // The arrangement the user sees: order, visibility, widths and sorting.
    ColumnSet columns() const;
    void setColumns(const ColumnSet &columns);

    // Layout bytes (grid/core/Layout.h). restoreLayout throws LayoutError and changes nothing
    // when the bytes are not a layout; it returns what it left out, for the user (empty when
    // the whole layout applied).
    void saveLayout(QIODevice &device) const;
    QString restoreLayout(QIODevice &device);
    // The whole arrangement: columns, grouping, filter, totals, row height, group-by box, chart.
    GridLayout layout() const;
    void setLayout(const GridLayout &layout);

    // Every row of the data, whatever the filter, grouping and expansion.
    int recordCount() const;
    bool groupByBoxVisible() const { return m_groupByBoxVisible; }
    void setGroupByBoxVisible(bool visible);
    // What the chart beside the grid shows; the view only keeps it with its arrangement.
    const ChartSettings &chartSettings() const { return m_chart; }
    void setChartSettings(const ChartSettings &settings);

    // Grouping: column indexes, level 0 first. A grouped column stays visible; groups follow
    // its sort direction. Columns that cannot group (blobs) are refused whole.
    std::vector<int> groupingColumns() const;
    void setGroupingColumns(std::vector<int> columns);
    bool canGroupBy(int column) const;
    // At this level, or as the last one for -1; a grouped column moves there.
    void groupByColumn(int column, int level = -1);
    void removeFromGrouping(int column);
    int groupingColumnCount() const;
    void fullExpand();
    void fullCollapse();
    // On the row of a group's header or footer; nothing on a data row.
    bool isGroupExpanded(int row) const;
    void setGroupExpanded(int row, bool expanded);

    // Filter conditions name source fields.
    const Filter &filter() const;
    void setFilter(const Filter &filter);
    bool isFilterActive() const;
    void setFilterActive(bool active);

    // Totals on source fields, over the rows that pass the filter.
    const Summaries &footerSummaries() const;
    void setFooterSummaries(const Summaries &summaries);
    const Summaries &groupSummaries() const;
    void setGroupSummaries(const Summaries &summaries);

    // Columns: defined with the header's menus (GridViewColumns.cpp).
    void setColumnVisible(int column, bool visible, int visualIndex = -1);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void bestFit(int column);
    void bestFitAll();

    // A click on a column's header: alone, sort by that column only (reversing it when it was
    // already the only one); with `add`, add it to the sort columns. A grouped column's
    // groups turn round, and the sorting within them stays.
    void sortBy(int logicalIndex, bool add);

    // The source row shown on a view row, or -1 for a group's header or footer.
    int sourceRowAt(int row) const;

    GridModel *gridModel() const { return m_model; }
    GridHeader *gridHeader() const { return m_header; }

Q_SIGNALS:
    void groupByBoxVisibleChanged(bool visible);
    void chartSettingsChanged();
    void groupingChanged();
    void filterChanged(); // the filter or its active flag
    void summariesChanged();
    void columnsChanged(); // visibility, order, width, alignment or sorting

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void updateWholeRows(int first, int last);
    // The rectangle of the expand sign on a group header row, in viewport coordinates.
    QRect expandSignRect(int row) const;
    void paintGroupRow(QPainter &painter, int row) const;
    // The group a row belongs to (a group's header: its parent group), or -1.
    int owningGroup(int row) const;
    void resetArrangement();
    // Runs a change that rebuilds the lines, then puts the current row and the selected rows
    // back where their rows or groups now are.
    template<typename Change> void keepingPlace(Change change);
    int initialWidth(const DataSource &source, const Column &column) const;
    void showColumns();
    void showSortMarks();

    GridModel *m_model;
    GridHeader *m_header;
    ColumnSet m_columns; // captions, names and sorting; the header holds the geometry
    int m_updateDepth = 0;
    bool m_groupByBoxVisible = false;
    ChartSettings m_chart;
};

} // namespace grid
