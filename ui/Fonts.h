#pragma once

#include <QFont>
#include <QString>

namespace ui {

// The program's fonts. Tahoma is not a free font: Wine's metric-compatible Tahoma is loaded
// from its file, with DejaVu Sans in its place when it is missing; bold Tahoma is the regular
// face thickened. The editor uses Liberation Mono, metric-compatible with Courier New.
class Fonts
{
public:
    // Loads Tahoma from the folder once; returns the family the windows use.
    static QString load(const QString &folder = defaultFolder());
    static QString defaultFolder();

    static QString windowFamily();
    // The windows' font: "Tahoma 8".
    static QFont window(int pointSize = 8);
    // Tahoma with a character height in pixels (the version labels use 9).
    static QFont windowPixels(int pixelSize);
    static QFont editor(int pointSize = 10);
};

} // namespace ui
