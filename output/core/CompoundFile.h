#pragma once

#include <QString>

#include <vector>

class QIODevice;

namespace output {

// Writes a compound file (the container of Excel 97-2003 workbooks: a small file system of
// 512-byte sectors, version 3) that holds one stream, named `streamName`, whose bytes are those
// of `parts` one after another. The parts are open for reading, at their start; the stream is
// copied through without being held. A failed write throws ExportError with `failure`.
void writeCompoundFile(QIODevice &out, const QString &streamName, const std::vector<QIODevice *> &parts,
                       const QString &failure);

} // namespace output
