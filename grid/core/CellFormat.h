#pragma once

#include "grid/core/DataSource.h"

#include <Qt>

namespace grid {

// Cells as the grid shows them, in the forms of base/PtText.h: scaled numbers with all their
// decimals, floating numbers with the column's significant digits; binary blobs "(BLOB)" and
// NULL as nothing.
QString formatCell(const DataSource &source, int row, int col);

// Numbers are right-aligned, everything else left-aligned.
Qt::Alignment defaultAlignment(ColumnType type);

} // namespace grid
