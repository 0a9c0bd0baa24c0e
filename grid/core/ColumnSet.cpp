/*
 * Builds the grid's column descriptions from a data source and keeps their screen order and
 * sorting state. rebuild gives each field one column with a unique, identifier-like name. Screen
 * order lives in `position`, and visualOrder and setVisualOrder convert between it and a list of
 * indexes. clickSort, clearSorting and normaliseSortIndexes edit `sortIndex` and `sortOrder`, and
 * sortKeys turns them into keys on source fields.
 */
#include "grid/core/ColumnSet.h"

#include "grid/core/CellFormat.h"

#include <QSet>

#include <algorithm>
#include <numeric>

namespace grid {

namespace {

// Keeps only ASCII letters, digits and '_'. Other letters are dropped, not transliterated: "Preço
// Unitário" becomes "PreoUnitrio".
QString identifierPart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u'_')
            out.append(c);
    }
    return out;
}

} // namespace

void ColumnSet::rebuild(const DataSource &source, const QString &namePrefix)
{
    m_columns.clear();
    // Names are compared in upper case, so "Total" and "TOTAL" clash, in line with indexOf's
    // case-insensitive lookup.
    QSet<QString> taken;
    for (int field = 0; field < source.columnCount(); ++field) {
        const SourceColumn info = source.column(field);
        Column column;
        const QString base = namePrefix + identifierPart(info.name);
        column.name = base;
        // Numbering starts at 1 and also covers a field name with no allowed characters. With
        // prefix "col" and name "€", the base is "col", which equals the prefix, so the name
        // becomes "col1", or "col2" when that is taken.
        for (int n = 1; column.name == namePrefix || taken.contains(column.name.toUpper()); ++n)
            column.name = base + QString::number(n);
        taken.insert(column.name.toUpper());
        column.caption = info.name;
        column.field = field;
        column.type = info.type;
        // Position starts as the field number, so a fresh rebuild shows the columns in source
        // order.
        column.position = field;
        column.alignment = defaultAlignment(info.type);
        m_columns.push_back(column);
    }
}

// Linear, case-insensitive scan; the first match wins.
int ColumnSet::indexOf(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::vector<int> ColumnSet::visualOrder() const
{
    std::vector<int> order(m_columns.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps creation order among columns that share a position.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_columns[size_t(a)].position < m_columns[size_t(b)].position;
    });
    return order;
}

// Position k goes to column order[k], so visualOrder() afterwards returns `order`.
void ColumnSet::setVisualOrder(const std::vector<int> &order)
{
    for (size_t position = 0; position < order.size(); ++position)
        m_columns[size_t(order[position])].position = int(position);
}

void ColumnSet::clickSort(int index, bool add)
{
    Column &clicked = m_columns[size_t(index)];
    // True when the clicked column is sort key 0 and no other column has a later sort index, i.e.
    // it is the sole sort column.
    const bool onlyOne = clicked.sortIndex == 0
        && std::none_of(m_columns.begin(), m_columns.end(), [](const Column &c) { return c.sortIndex > 0; });
    // With add, a column already sorted only flips direction; without add, only the sole sort
    // column flips. With A then B sorted, a plain click on A is not onlyOne, so B is dropped and A
    // restarts ascending.
    if (add ? clicked.sortIndex >= 0 : onlyOne) {
        clicked.sortOrder
            = clicked.sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        return;
    }
    if (add) {
        // The maximum over all columns is -1 when none is sorted, so the first added column gets
        // index 0. Otherwise it gets one past the highest index, even when the indexes have gaps.
        const auto last
            = std::max_element(m_columns.begin(), m_columns.end(),
                               [](const Column &a, const Column &b) { return a.sortIndex < b.sortIndex; });
        clicked.sortIndex = last->sortIndex + 1;
    } else {
        // clearSorting also resets every direction to ascending.
        clearSorting();
        clicked.sortIndex = 0;
    }
    clicked.sortOrder = Qt::AscendingOrder;
}

void ColumnSet::clearSorting()
{
    for (Column &column : m_columns) {
        column.sortIndex = -1;
        column.sortOrder = Qt::AscendingOrder;
    }
}

// Only the relative order of sortIndex matters here, so gaps in the indexes do not change the
// keys.
std::vector<SortKey> ColumnSet::sortKeys() const
{
    std::vector<const Column *> sorted;
    for (const Column &column : m_columns) {
        if (column.sortIndex >= 0)
            sorted.push_back(&column);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Column *a, const Column *b) { return a->sortIndex < b->sortIndex; });
    std::vector<SortKey> keys;
    for (const Column *column : sorted)
        keys.push_back({column->field, column->sortOrder});
    return keys;
}

// Indexes 0, 2, 5 become 0, 1, 2. Equal indexes keep creation order through stable_sort and then
// get consecutive numbers.
void ColumnSet::normaliseSortIndexes()
{
    std::vector<Column *> sorted;
    for (Column &column : m_columns) {
        if (column.sortIndex >= 0)
            sorted.push_back(&column);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Column *a, const Column *b) { return a->sortIndex < b->sortIndex; });
    for (size_t i = 0; i < sorted.size(); ++i)
        sorted[i]->sortIndex = int(i);
}

} // namespace grid
