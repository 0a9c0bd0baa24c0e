#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace grid {

// The rows of a data source in the order of the sort columns, one model column per column of
// the set (hidden and moved columns are the header's business). Cells are formatted only when
// the view asks for them, so a million rows cost nothing until shown.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // NullRole tells a NULL from an empty text.
    enum Roles { NullRole = Qt::UserRole + 1 };

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    // Shows the source through these columns, unsorted.
    void reset(std::shared_ptr<DataSource> source, const ColumnSet &columns);
    // Takes the set's captions and alignments, and its sorting when that changed.
    void setColumns(const ColumnSet &columns);
    const std::shared_ptr<DataSource> &source() const { return m_source; }
    // Row of the source shown at this model row.
    int sourceRow(int row) const { return m_rows.empty() ? row : m_rows[size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void applySort(const std::vector<SortKey> &keys);

    std::shared_ptr<DataSource> m_source;
    ColumnSet m_columns;
    std::vector<SortKey> m_sortKeys;
    std::vector<int> m_rows; // model row -> source row; empty while unsorted
    // The source's rows when the columns were made: a source that changes under the model
    // (a dataset reopened before the columns are rebuilt) must not change what the views were told.
    int m_rowCount = 0;
};

} // namespace grid
