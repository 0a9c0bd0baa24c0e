#include "base/Version.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString GetFileVersionText()
{
    // The build stamps "major.minor.patch.tweak"; parts the project left out come as empty
    // texts and count as 0, and a build with no version at all gives no version text.
    const QStringList parts = QStringLiteral(VLQ2_FILE_VERSION).split(u'.');
    if (parts.size() != 4 || parts.join(QString()).isEmpty())
        return {};
    quint16 numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = parts[i].isEmpty();
        if (!ok)
            numbers[i] = parts[i].toUShort(&ok);
        if (!ok)
            return {};
    }
    return vlq2::formatFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]);
}

namespace vlq2 {

QString formatFileVersion(quint16 major, quint16 minor, quint16 patch, quint16 build)
{
    return u"%1.%2.%3.%4"_s.arg(major).arg(minor).arg(patch).arg(build);
}

QString versionLabelText()
{
    return u"VLQ2 - Explorador de dados v"_s + GetFileVersionText();
}

} // namespace vlq2
