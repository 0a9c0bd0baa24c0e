#pragma once

#include "grid/core/DataSource.h"

#include <QString>
#include <Qt>

#include <vector>

namespace grid {

struct Column
{
    QString name; // unique in the window; stored layouts refer to columns by it
    QString caption;
    int field = -1; // of the data source
    ColumnType type = ColumnType::Text;
    bool visible = true;
    int width = 100;
    int position = 0; // left to right, among all columns, hidden ones included
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int sortIndex = -1; // place among the sort columns; -1 when not sorted
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct SortKey
{
    int field;
    Qt::SortOrder order;
};

// The columns of a table view, indexed in the order they were created (the model's column
// numbers); `position` gives the order on screen.
class ColumnSet
{
public:
    void clear() { m_columns.clear(); }
    // One column per field of the source, in field order, captioned with the field name and
    // named namePrefix + the field name (letters, digits and '_' only), numbered when taken.
    void rebuild(const DataSource &source, const QString &namePrefix);

    int count() const { return int(m_columns.size()); }
    bool isEmpty() const { return m_columns.empty(); }
    const Column &at(int index) const { return m_columns[size_t(index)]; }
    Column &operator[](int index) { return m_columns[size_t(index)]; }
    const std::vector<Column> &columns() const { return m_columns; }
    int indexOf(const QString &name) const; // -1 when missing
    // Column indexes from left to right.
    std::vector<int> visualOrder() const;
    // Places the columns left to right in this order (every index once).
    void setVisualOrder(const std::vector<int> &order);

    // A click on a column's header: alone, sort by that column only (reversing it when it was
    // already the only one); with `add`, append it to the sort columns, or reverse it when it
    // is among them already.
    void clickSort(int index, bool add);
    void clearSorting();
    // The sort columns by their sortIndex, as keys on source fields.
    std::vector<SortKey> sortKeys() const;
    // Makes sortIndex run 0, 1, ... in its current order, without gaps.
    void normaliseSortIndexes();

private:
    std::vector<Column> m_columns;
};

} // namespace grid
