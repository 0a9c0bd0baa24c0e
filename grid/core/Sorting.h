#pragma once

#include "grid/core/ColumnSet.h"
#include "grid/core/DataSource.h"

#include <vector>

namespace grid {

// The source's row numbers in the order of the keys: stable, NULL below every value (first
// when ascending), numbers, dates and times by value, texts by the pt_PT collation ("Água"
// sorts among the "A"s), binary blobs all equal. No keys give the rows as they are.
std::vector<int> sortedRows(const DataSource &source, const std::vector<SortKey> &keys);
// The same order over some of the rows, e.g. those that passed a filter.
std::vector<int> sortedRows(const DataSource &source, const std::vector<SortKey> &keys,
                            std::vector<int> rows);

} // namespace grid
