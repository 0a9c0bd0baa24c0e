#pragma once

#include "output/core/ExportRows.h"

#include <QString>

#include <memory>

class QIODevice;

namespace output {

// An Excel workbook (XLSX) of the lines of `layout`'s view as they are told, written by
// libxlsxwriter in its constant-memory mode: each line goes to a temporary file beside
// `spillBeside` as it is told, and the finished workbook is copied to `out` at the end.
// Throws ExportError.
std::unique_ptr<ExportSink> xlsxSink(const grid::GridData &layout, QIODevice &out,
                                     const QString &spillBeside);

} // namespace output
