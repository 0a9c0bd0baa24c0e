#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"
#include "grid/core/GridData.h"
#include "grid/core/Layout.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace grid {

// A flat table over the lines of a grid's data: group header rows, data rows and group
// footer rows, one model column per column of the set (hidden and moved columns are the
// header's business). Cells are formatted only when the view asks for them, so a million
// rows cost nothing until shown.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles {
        NullRole = Qt::UserRole + 1, // tells a NULL from an empty text
        LineKindRole, // int(LineKind)
        GroupLevelRole, // group headers and footers: the level, 0 for the outermost
        ExpandedRole, // group headers
        GroupTextRole, // group headers: "CLIENTE : Café Central (12)"
    };

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // Shows the source through these columns (see GridData::reset).
    void reset(std::shared_ptr<DataSource> source, const ColumnSet &columns);
    // Drops grouping, filter and totals, for the next reset().
    void resetArrangement() { m_data.clearArrangement(); }
    // Takes the set's captions and alignments, and its sorting when that changed.
    void setColumns(const ColumnSet &columns);
    const std::shared_ptr<DataSource> &source() const { return m_data.source(); }
    const GridData &gridData() const { return m_data; }

    // Columns, grouping, filter and totals at once, worked out once.
    void applyLayout(const GridLayout &layout);
    // Empty when done, otherwise the reason for the user and nothing changed.
    QString setGrouping(std::vector<int> columns);
    void setFilter(const Filter &filter);
    void setFilterActive(bool active);
    void setFooterSummaries(const Summaries &summaries);
    void setGroupSummaries(const Summaries &summaries);

    // Row of the source shown at this model row, or -1 on a group header or footer.
    int sourceRow(int row) const { return m_data.sourceRow(row); }
    LineKind lineKind(int row) const { return m_data.line(row).kind; }
    // The group whose header or footer this row is, or -1 on a data row.
    int groupAt(int row) const;
    // The row of a source row, or -1 when it is filtered out or in a collapsed group.
    int rowOfSource(int sourceRow) const { return m_data.lineOfSourceRow(sourceRow); }
    // The row of a group's header, or -1 while a collapsed parent hides it.
    int rowOfGroup(int group) const { return m_data.lineOfGroup(group); }

    // The group's rows come and go below its header row; selections and the current row
    // elsewhere stay where they are.
    void setExpanded(int group, bool expanded);
    void setAllExpanded(bool expanded);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QVariant rowData(int row, const Column &column, int role) const;
    QVariant footerData(int group, const Column &column, int role) const;
    // Sorting moves lines without adding or removing any: persistent indexes (selections,
    // the current row) follow their row, or the group that now holds it.
    template<typename Change> void moveRows(Change change);
    // Changes that add and remove lines all over start the model afresh; the view puts its
    // current row and selection back (GridView::keepingPlace).
    template<typename Change> void rebuild(Change change);

    GridData m_data;
};

} // namespace grid
