#include "ui/Fonts.h"

#include <QDir>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
QString &loadedFamily()
{
    static QString family;
    return family;
}
} // namespace

QString Fonts::defaultFolder()
{
    return u"/usr/share/wine/fonts"_s;
}

QString Fonts::load(const QString &folder)
{
    // Only the regular face: Wine's bold Tahoma draws its strokes as thin as the regular ones,
    // so bold text would not stand out. Without a bold face of the family, the font engine
    // thickens the regular glyphs, which keeps Tahoma's advances.
    const int regular = QFontDatabase::addApplicationFont(QDir(folder).filePath(u"tahoma.ttf"_s));
    const QStringList families
        = regular >= 0 ? QFontDatabase::applicationFontFamilies(regular) : QStringList();
    loadedFamily() = families.isEmpty() ? u"DejaVu Sans"_s : families.first();
    return loadedFamily();
}

QString Fonts::windowFamily()
{
    if (loadedFamily().isEmpty())
        load();
    return loadedFamily();
}

QFont Fonts::window(int pointSize)
{
    return QFont(windowFamily(), pointSize);
}

QFont Fonts::windowPixels(int pixelSize)
{
    QFont font(windowFamily());
    font.setPixelSize(pixelSize);
    return font;
}

QFont Fonts::editor(int pointSize)
{
    QFont font(u"Liberation Mono"_s, pointSize);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace ui
