#pragma once

#include "output/core/ExportRows.h"
#include "output/core/GridExport.h"

#include <memory>

class QIODevice;

namespace output {

// The text formats of exportGrid, written to an open device as the lines of `layout`'s view
// are told.
std::unique_ptr<ExportSink> csvSink(const grid::GridData &layout, QIODevice &device);
std::unique_ptr<ExportSink> htmlSink(const grid::GridData &layout, QIODevice &device,
                                     const ExportOptions &options);
std::unique_ptr<ExportSink> xmlSink(const grid::GridData &layout, QIODevice &device,
                                    const ExportOptions &options);

} // namespace output
