#pragma once

#include "output/core/GridExport.h"

class QIODevice;

namespace output {

// The text formats of exportGrid, written to an open device. False when *stop became true.
bool writeCsv(const grid::GridData &data, QIODevice &device, const std::function<void(int)> &progress,
              const std::atomic_bool *stop);
bool writeHtml(const grid::GridData &data, QIODevice &device, const ExportOptions &options,
               const std::function<void(int)> &progress, const std::atomic_bool *stop);
bool writeXml(const grid::GridData &data, QIODevice &device, const ExportOptions &options,
              const std::function<void(int)> &progress, const std::atomic_bool *stop);

} // namespace output
