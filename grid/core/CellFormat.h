#pragma once

#include "grid/core/DataSource.h"

#include <Qt>

namespace grid {

// Cells as the grid shows them, in the pt_PT conventions: integers without grouping ("1234"),
// scaled numbers with all their decimals after a comma ("12,50"), floating numbers with the
// column's significant digits, dates "dd-MM-yyyy", times "HH:mm:ss", timestamps
// "dd-MM-yyyy HH:mm:ss", booleans "Sim"/"Não", binary blobs "(BLOB)" and NULL as nothing.
QString formatCell(const DataSource &source, int row, int col);

QString formatScaled(qint64 unscaled, int scale);
QString formatReal(double value, int precision);

// Numbers are right-aligned, everything else left-aligned.
Qt::Alignment defaultAlignment(ColumnType type);

} // namespace grid
