/*
 * Keeps the print preview's page setup and scale in the configuration store's print section as
 * whole numbers, with lengths in hundredths of a millimetre. Every read goes through stored(),
 * which turns an out-of-range value into nullopt, so the settings keep their own value for it.
 * Paper and margins are taken only together, and only when they leave the report room. Writing
 * stores every value each time, and samePrintSetup compares exactly the fields that
 * writePrintSetup stores.
 */
#include "output/PrintSetup.h"

#include "base/unVLQ2Tools.h"

#include <QRectF>
#include <QSizeF>

#include <climits>
#include <optional>

using namespace Qt::StringLiterals;

namespace output {

namespace {

const QString Section = u"\\Print"_s;

// Lengths are kept in hundredths of a millimetre: whole numbers that hold an inch exactly.
constexpr int PerMillimetre = 100;
// No paper smaller than a label or longer than a roll: anything else is damage.
constexpr int MinPaper = 10 * PerMillimetre;
// Also the upper bound for each margin, so one margin may be as long as the longest paper.
constexpr int MaxPaper = 5000 * PerMillimetre;
// The least room that margins may leave for the report, across and down.
constexpr qreal MinContentMm = 10;

std::optional<int> stored(const QString &name, int low, int high)
{
    // INT_MIN lies below every low bound passed here (the least is 0), so when it comes back the
    // result is nullopt.
    const int value = ReadConfigInteger(Section, name, INT_MIN);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

// A paper with a Windows code is that paper; any other, its size.
std::optional<QPageSize> storedPaper()
{
    // A code that QPageSize::id maps to Custom falls through to the stored width and height.
    if (const std::optional<int> code = stored(u"Paper"_s, 1, INT_MAX)) {
        const QPageSize::PageSizeId id = QPageSize::id(*code);
        if (id != QPageSize::Custom)
            return QPageSize(id);
    }
    // For example, 21000 and 29700 give a paper of 210 x 297 mm. The range is 10 mm to 5 m.
    const std::optional<int> width = stored(u"PaperWidth"_s, MinPaper, MaxPaper);
    const std::optional<int> height = stored(u"PaperHeight"_s, MinPaper, MaxPaper);
    if (!width || !height)
        return std::nullopt;
    return QPageSize(QSizeF(*width, *height) / PerMillimetre, QPageSize::Millimeter);
}

std::optional<QMarginsF> storedMargins()
{
    // All four sides are needed. One missing or out-of-range side drops every stored margin.
    std::optional<int> sides[4];
    const QString names[4] = {u"MarginLeft"_s, u"MarginTop"_s, u"MarginRight"_s, u"MarginBottom"_s};
    for (int side = 0; side < 4; ++side) {
        sides[side] = stored(names[side], 0, MaxPaper);
        if (!sides[side])
            return std::nullopt;
    }
    // Dividing by a qreal keeps fractions: 1270 becomes 12.7 mm.
    return QMarginsF(*sides[0], *sides[1], *sides[2], *sides[3]) / qreal(PerMillimetre);
}

// Margins that leave the report room on the paper.
bool fits(const QPageLayout &layout, const QMarginsF &margins)
{
    // fullRect follows the orientation, so for landscape the width here is the paper's long side.
    // With A4 portrait, 100 + 100 mm side margins leave 10 mm and fit, but 101 + 100 does not.
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    return layout.isValid() && paper.width() - margins.left() - margins.right() >= MinContentMm
        && paper.height() - margins.top() - margins.bottom() >= MinContentMm;
}

void writeMillimetres(const QString &name, qreal millimetres)
{
    // Rounding rather than truncating keeps 12.7 mm at 1270 when the product comes out a hair
    // below it.
    WriteConfigInteger(Section, name, qRound(millimetres * PerMillimetre));
}

} // namespace

void readPrintSetup(ReportSettings &settings)
{
    const QPageLayout &current = settings.pageLayout;
    // Only the paper falls back here; the orientation is read on its own.
    const QPageSize paper = storedPaper().value_or(current.pageSize());
    const std::optional<int> landscape = stored(u"Orientation"_s, 0, 1);
    const QPageLayout::Orientation orientation
        = landscape ? (*landscape ? QPageLayout::Landscape : QPageLayout::Portrait) : current.orientation();
    const QMarginsF currentMargins = current.margins(QPageLayout::Millimeter);
    // Stored margins that do not fit the paper give way to the current ones; when those do not
    // fit either, the page setup stays as it was.
    for (const QMarginsF &margins : {storedMargins().value_or(currentMargins), currentMargins}) {
        const QPageLayout layout(paper, orientation, margins, QPageLayout::Millimeter);
        if (fits(layout, margins)) {
            settings.pageLayout = layout;
            break;
        }
    }

    // 0 and 1 match the values written by writePrintSetup.
    if (const std::optional<int> mode = stored(u"ScaleMode"_s, 0, 1))
        settings.scaleMode = *mode == 0 ? ScaleMode::FitToPages : ScaleMode::Percentage;
    // The ranges are the ScaleLimits the preview offers, so a value outside them leaves the
    // current one.
    settings.pagesWide = stored(u"PagesWide"_s, 1, ScaleLimits::MaxPagesWide).value_or(settings.pagesWide);
    settings.pagesTall = stored(u"PagesTall"_s, 1, ScaleLimits::MaxPagesTall).value_or(settings.pagesTall);
    settings.percent
        = stored(u"Percent"_s, ScaleLimits::MinPercent, ScaleLimits::MaxPercent).value_or(settings.percent);
    if (const std::optional<int> shrink = stored(u"ShrinkToPageWidth"_s, 0, 1))
        settings.shrinkToPageWidth = *shrink == 1;
}

void writePrintSetup(const ReportSettings &settings)
{
    const QPageLayout &layout = settings.pageLayout;
    // A QPageSize has no orientation: this is the paper's portrait size, and the orientation is
    // stored apart.
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    // The code goes with the size, so that a reader can rebuild the paper from whichever of the
    // two it accepts.
    WriteConfigInteger(Section, u"Paper"_s, layout.pageSize().windowsId());
    writeMillimetres(u"PaperWidth"_s, paper.width());
    writeMillimetres(u"PaperHeight"_s, paper.height());
    WriteConfigInteger(Section, u"Orientation"_s, layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    // Asked for in millimetres whatever units the layout was built with.
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    writeMillimetres(u"MarginLeft"_s, margins.left());
    writeMillimetres(u"MarginTop"_s, margins.top());
    writeMillimetres(u"MarginRight"_s, margins.right());
    writeMillimetres(u"MarginBottom"_s, margins.bottom());
    WriteConfigInteger(Section, u"ScaleMode"_s, settings.scaleMode == ScaleMode::FitToPages ? 0 : 1);
    WriteConfigInteger(Section, u"PagesWide"_s, settings.pagesWide);
    WriteConfigInteger(Section, u"PagesTall"_s, settings.pagesTall);
    WriteConfigInteger(Section, u"Percent"_s, settings.percent);
    WriteConfigInteger(Section, u"ShrinkToPageWidth"_s, settings.shrinkToPageWidth ? 1 : 0);
}

bool samePrintSetup(const ReportSettings &a, const ReportSettings &b)
{
    return a.pageLayout == b.pageLayout && a.scaleMode == b.scaleMode && a.pagesWide == b.pagesWide
        && a.pagesTall == b.pagesTall && a.percent == b.percent && a.shrinkToPageWidth == b.shrinkToPageWidth;
}

} // namespace output
