/*
 * Folds text for matching: pure ASCII is only lowercased; other text is decomposed, stripped of
 * non-spacing marks and case folded.
 */
#include "base/TextMatch.h"

#include <algorithm>

namespace base {

QString foldForMatch(QStringView text)
{
    // Most names are plain ASCII: they need no decomposition.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toString().toLower();
    // Form D splits "ã" into "a" and a combining tilde, which the loop below drops.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded.toCaseFolded();
}

} // namespace base
