#pragma once

#include <QString>

// The file version stamped by the build, as "1.0.0.15"; empty when the build stamped none.
QString GetFileVersionText();

namespace vlq2 {
// Four 16-bit parts in decimal joined by ".", without padding.
QString formatFileVersion(quint16 major, quint16 minor, quint16 patch, quint16 build);
// "VLQ2 - Explorador de dados v" followed by the version text.
QString versionLabelText();
} // namespace vlq2
