#pragma once

#include "base/Error.h"
#include "grid/core/ColumnSet.h"

#include <QDate>
#include <QPageLayout>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPainter;
class QRectF;

namespace grid {
class GridData;
}

namespace output {

// A report that cannot be written; message() is for the user.
class ReportError : public base::Error
{
public:
    using base::Error::Error;
};

enum class ScaleMode : quint8 {
    FitToPages, // shrunk, never enlarged, to pagesWide x pagesTall pages
    Percentage, // at percent; with shrinkToPageWidth, no wider than one page
};

// The scales a user may choose, in the preview's options as on the command line.
struct ScaleLimits
{
    static constexpr int MaxPagesWide = 99;
    static constexpr int MaxPagesTall = 999;
    static constexpr int MinPercent = 10;
    static constexpr int MaxPercent = 500;
};

// How a grid is printed: the page, the scale, the texts around the grid.
struct ReportSettings
{
    // The document's title (a PDF's title, a print job's name).
    QString caption = QStringLiteral("Resultados");
    QString creator = QStringLiteral("VLQ2");
    // At the left of every page's header.
    QString companyName;
    // Printed above the grid on every page; nothing when blank.
    QString levelCaption;

    QPageLayout pageLayout {QPageSize(QPageSize::A4), QPageLayout::Portrait,
                            QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter};
    // From the paper's edge to the page header's top and to the page footer's bottom.
    qreal headerDistanceMm = 6.35;
    qreal footerDistanceMm = 6.35;

    ScaleMode scaleMode = ScaleMode::FitToPages;
    int pagesWide = 1;
    int pagesTall = 1;
    int percent = 100;
    bool shrinkToPageWidth = true;

    // Empty: the program's Tahoma (DejaVu Sans where it is missing).
    QString fontFamily;
    qreal fontPointSize = 8;
    // Printed at the left of every page's footer; null: the day the pages are painted.
    QDate datePrinted;
};

// The pages of a grid as the user sees it: the level caption, the column headers, the group
// rows (collapsed groups stay collapsed), the data rows, the group footers, the footer and
// the filter in words, with the caption, headers, footer and filter repeated on every page.
// Only where each page starts is kept; a page's lines are formatted when it is painted.
class ReportRenderer
{
public:
    // `columns` gives the order, visibility and widths (the view's, which may be newer than
    // the data's). The data must outlive the renderer.
    ReportRenderer(const grid::GridData &data, const grid::ColumnSet &columns,
                   const ReportSettings &settings);
    ReportRenderer(const grid::GridData &data, const ReportSettings &settings);
    ~ReportRenderer();

    const ReportSettings &settings() const;

    // Paints a page's content (a chart) into `area`, in the page's own coordinates.
    using PagePainter = std::function<void(QPainter &painter, const QRectF &area)>;
    // A page of its own before the grid's, with the same header and footer, numbered with
    // them; none when empty.
    void setLeadingPage(PagePainter paint);

    int pageCount() const;
    // The report's scale on the paper: 1 is the grid's own size.
    qreal scale() const;
    // The grid's lines on this page and on the pages above it (those of the same columns);
    // none on the leading page.
    int linesThrough(int page) const;

    // Paints one page (0-based) on a painter whose device has the settings' page layout,
    // with (0, 0) at the paper's top-left corner.
    void paintPage(QPainter &painter, int page) const;

    // Pages [first, last] (0-based, clamped) on the device, each after a newPage() but the
    // first; progress gets the number of pages painted so far. False when *stop became true.
    bool paint(QPagedPaintDevice &device, QPainter &painter, int first = 0, int last = -1,
               const std::function<void(int page)> &progress = {},
               const std::atomic_bool *stop = nullptr) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes the report of what `data` shows to a PDF file, whose title is the caption and whose
// creator is settings.creator; false when *stop became true, and then the file is left as it
// was (or not made). The file is written as base::OutputFile writes: only a regular file is
// replaced (a symbolic link is followed and kept), through a temporary file whose every write
// is checked. Throws ReportError when the file cannot be written, when the disk fills (the
// earlier file then stays whole), or when the name is a folder, a device, a FIFO or a socket
// (left as it is).
bool printToPdf(const grid::GridData &data, const ReportSettings &settings, const QString &fileName,
                const std::function<void(int page)> &progress = {}, const std::atomic_bool *stop = nullptr);
// The same for pages first to last (from 0; -1: to the end) of a renderer's report.
bool printToPdf(const ReportRenderer &renderer, const QString &fileName, int first = 0, int last = -1,
                const std::function<void(int page)> &progress = {}, const std::atomic_bool *stop = nullptr);
// The PDF written to an open device (standard output), which is neither flushed nor checked:
// the device's owner finds out whether every write went through (PDF writing reports none).
bool writePdf(const ReportRenderer &renderer, QIODevice &device, int first = 0, int last = -1,
              const std::function<void(int page)> &progress = {}, const std::atomic_bool *stop = nullptr);

} // namespace output
