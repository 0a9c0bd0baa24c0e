#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"

#include <QTableView>

#include <memory>

class QIODevice;

namespace grid {

class GridHeader;
class GridModel;

// A read-only table view bound to a data source: one column per field, sorted by header
// clicks, columns moved, resized and hidden by the user, the arrangement stored as layout
// bytes. Rows are selected whole and all share one height, which the user may change by
// dragging a row's lower edge.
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
    // when the bytes are not a layout.
    void saveLayout(QIODevice &device) const;
    void restoreLayout(QIODevice &device);

    // Every row of the data, whatever the filter, grouping and expansion.
    int recordCount() const;
    // Grouping comes with the group-by box; until then no column groups and these do nothing.
    int groupingColumnCount() const { return 0; }
    void fullExpand() { }
    void fullCollapse() { }
    bool groupByBoxVisible() const { return m_groupByBoxVisible; }
    void setGroupByBoxVisible(bool visible);

    GridModel *gridModel() const { return m_model; }
    GridHeader *gridHeader() const { return m_header; }

Q_SIGNALS:
    void groupByBoxVisibleChanged(bool visible);

private:
    int initialWidth(const DataSource &source, const Column &column) const;
    void sortBy(int logicalIndex, bool add);
    void showColumns();
    void showSortMarks();

    GridModel *m_model;
    GridHeader *m_header;
    ColumnSet m_columns; // captions, names and sorting; the header holds the geometry
    int m_updateDepth = 0;
    bool m_groupByBoxVisible = false;
};

} // namespace grid
