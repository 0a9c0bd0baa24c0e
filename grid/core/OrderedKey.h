#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"

#include <QCollator>

#include <span>
#include <vector>

// The engine's own: sorting, grouping and totals compare cells through these codes, so that
// no comparison calls the source, converts or allocates.
namespace grid {

// A column's cells as unsigned codes in the order of a sort key: equal values share a code,
// and NULL, below every value, takes the lowest code (ascending) or the highest (descending).
// Texts are coded by their rank in the pt_PT collation.
struct OrderedKey
{
    std::vector<quint64> codes; // one per row given, in their order
    int bits = 0; // every code is below 2^bits
    // Set only when the values span all 64 bits and leave no code for NULL: the NULLs are
    // flagged here instead, and their codes mean nothing.
    std::vector<quint8> nulls;
    bool descending = false;
};

OrderedKey orderedKey(const DataSource &source, const SortKey &key, std::span<const int> rows);

// A column's cells for rows given in any order, in that order as DataSource::readColumn gives
// them (only the NULLs, as readNulls, when `nullsOnly`), but asked of the source in ascending
// row order: after a sort the order given jumps about a source's rows, which a source keeping
// them one after the other reads many times slower than front to back.
void readCells(const DataSource &source, int field, std::span<const int> rows, ColumnValues &values,
               bool nullsOnly = false);

// The pt_PT collation that orders texts everywhere in the engine.
QCollator textCollator();

// Each distinct text's rank in textCollator(), texts the collation finds equal sharing one.
std::vector<qint64> collationRanks(const std::vector<QString> &texts);

// The positions 0 .. count - 1 in the stable order of the keys, the first key first. When
// every key's codes fit side by side in 64 bits (OrderedKey::bits, no `nulls`), and
// `sortedCodes` is given, it receives them in that order, the first key's highest; else it
// is left empty.
std::vector<int> stableOrder(const std::vector<OrderedKey> &keys, size_t count,
                             std::vector<quint64> *sortedCodes = nullptr);

} // namespace grid
