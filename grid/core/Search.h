#pragma once

#include "grid/core/DataSource.h"

#include <QString>

#include <span>

namespace grid {

// Incremental search: the position, among the rows in the order the view shows them, of the
// first row at or after fromPosition (going round to the top after the last) whose cell in
// `field`, as the grid shows it, begins with `prefix` ignoring letter case. Accents count:
// "é" finds "É" but "e" does not. An empty prefix finds fromPosition; -1 when no row matches.
int findIncremental(const DataSource &source, int field, const QString &prefix,
                    std::span<const int> rowsInViewOrder, int fromPosition);

} // namespace grid
