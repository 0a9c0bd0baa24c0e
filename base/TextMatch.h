#pragma once

#include <QString>

namespace base {

// A text folded for matching without regard to letter case or accents: "Ação", "ACAO" and
// "acao" fold to the same text.
QString foldForMatch(QStringView text);

} // namespace base
