#pragma once

#include "grid/core/GridData.h"

#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

namespace output {

// Writes what `data` shows as an Excel 97-2003 workbook (BIFF8 records in a compound file) to
// `out`. The sheets and the shared strings go to temporary files beside `fileName` while the
// rows are read, so that memory does not grow with the rows; the compound file is then built
// from them. False when *stop became true. Throws ExportError.
bool writeXls(const grid::GridData &data, QIODevice &out, const QString &fileName,
              const std::function<void(int)> &progress, const std::atomic_bool *stop);

} // namespace output
