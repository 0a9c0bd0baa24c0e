#pragma once

#include "output/core/ExportRows.h"

#include <QString>

#include <memory>

class QIODevice;

namespace output {

// An Excel 97-2003 workbook (BIFF8 records in a compound file) of the lines of `layout`'s view
// as they are told, written to `out` at the end. The sheets and the shared strings go to
// temporary files beside `spillBeside` meanwhile, so that memory does not grow with the rows.
// Throws ExportError.
std::unique_ptr<ExportSink> xlsSink(const grid::GridData &layout, QIODevice &out, const QString &spillBeside);

} // namespace output
