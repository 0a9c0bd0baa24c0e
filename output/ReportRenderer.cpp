#include "output/ReportRenderer.h"

#include "base/OutputFile.h"
#include "base/PtText.h"
#include "grid/core/GridData.h"
#include "ui/Fonts.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <optional>

using namespace Qt::StringLiterals;

namespace output {

namespace {

// The report is laid out in quarters of a point, so that fonts get whole pixel sizes (8 pt is
// 32) that mean the same on every device: the painter is scaled to the device. Not finer: the
// glyphs of much larger pixel sizes are not cached, and every text measured would load them.
constexpr qreal UnitsPerPoint = 4;
constexpr qreal UnitsPerInch = 72 * UnitsPerPoint;
constexpr qreal UnitsPerMillimetre = UnitsPerInch / 25.4;
// The grid's widths are screen pixels at 96 to the inch.
constexpr qreal UnitsPerGridPixel = UnitsPerInch / 96;

constexpr qreal CellPadding = 2 * UnitsPerGridPixel;
constexpr qreal RowPadding = 3 * UnitsPerGridPixel;
constexpr qreal GroupIndent = 16 * UnitsPerGridPixel;
constexpr qreal CheckBoxSize = 9 * UnitsPerGridPixel;
// Heights and widths that add up to a page's room within rounding still fit.
constexpr qreal Slack = 0.01;

const QColor LineColour(0x80, 0x80, 0x80);
const QColor GroupColour(0xe4, 0xe4, 0xe4);

QFont reportFont(const ReportSettings &settings, bool bold = false)
{
    QFont font(settings.fontFamily.isEmpty() ? ui::Fonts::windowFamily() : settings.fontFamily);
    font.setPixelSize(std::max(1, qRound(settings.fontPointSize * UnitsPerPoint)));
    font.setBold(bold);
    // Hinting at this size would fit glyphs to a grid the device never uses.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

struct Strip
{
    int first = 0; // into the shown columns
    int count = 0;
    qreal left = 0;
    qreal width = 0;
};

} // namespace

struct ReportRenderer::Private
{
    Private(const grid::GridData &data, const grid::ColumnSet &columns, const ReportSettings &settings);

    qreal lineHeight(const grid::Line &line) const;
    // The level caption's lines when a page holds this much width of the grid.
    QStringList captionLinesIn(qreal width) const;
    qreal repeatedHeight(qreal atScale) const
    {
        return captionLinesIn(content.width() / atScale).size() * rowHeight + rowHeight + footerHeight
            + filterHeight;
    }
    // The vertical pages at this scale, counted up to `limit`; `starts` gets the first line of
    // each page and the line count at the end.
    int paginate(qreal atScale, int limit, std::vector<int> *starts) const;
    std::vector<Strip> stripsAt(qreal atScale) const;
    qreal fittingScale() const;

    void paintPageBands(QPainter &painter, int page) const;
    void paintCaption(QPainter &painter, const Strip &strip, qreal y) const;
    void drawCellBorders(QPainter &painter, const Strip &strip, qreal y) const;
    void paintColumnHeaders(QPainter &painter, const Strip &strip, qreal y) const;
    void paintRow(QPainter &painter, const Strip &strip, qreal y, int sourceRow) const;
    void paintGroup(QPainter &painter, const Strip &strip, qreal y, int group) const;
    void paintGroupFooter(QPainter &painter, const Strip &strip, qreal y, int group) const;
    void paintFooter(QPainter &painter, const Strip &strip, qreal y) const;
    void paintFilter(QPainter &painter, const Strip &strip, qreal y) const;
    void drawCell(QPainter &painter, const QRectF &cell, const QString &text, Qt::Alignment alignment,
                  const QFontMetricsF &metrics) const;
    QRectF cellRect(int shown, qreal y, qreal height) const
    {
        return {lefts[size_t(shown)], y, widths[size_t(shown)], height};
    }
    QRectF bandRect(const Strip &strip, qreal y, qreal height) const
    {
        return {strip.left, y, strip.width, height};
    }

    const grid::GridData &data;
    const grid::ColumnSet columns;
    const ReportSettings settings;
    const QFont font;
    const QFont boldFont;
    const QFontMetricsF metrics;
    const QFontMetricsF boldMetrics;

    std::vector<int> shown; // column indexes, left to right
    std::vector<qreal> lefts;
    std::vector<qreal> widths;
    qreal reportWidth = 0;

    qreal rowHeight = 0;
    QStringList captionLines; // at the report's scale
    qreal captionHeight = 0;
    qreal footerHeight = 0;
    qreal filterHeight = 0;
    qreal groupFooterHeight = 0;
    int footerLines = 0;

    QRectF paper;
    QRectF content; // on the paper, between the page header and footer
    qreal headerTop = 0;
    qreal footerBottom = 0;

    qreal scale = 1;
    std::vector<Strip> strips;
    std::vector<int> pageStarts;
    ReportRenderer::PagePainter leading;
};

ReportRenderer::Private::Private(const grid::GridData &data, const grid::ColumnSet &columns,
                                 const ReportSettings &settings)
    : data(data)
    , columns(columns)
    , settings(settings)
    , font(reportFont(settings))
    , boldFont(reportFont(settings, true))
    , metrics(font)
    , boldMetrics(boldFont)
{
    for (int index : columns.visualOrder()) {
        const grid::Column &column = columns.at(index);
        if (!column.visible || !data.source() || column.field < 0
            || column.field >= data.source()->columnCount())
            continue;
        shown.push_back(index);
        lefts.push_back(reportWidth);
        widths.push_back(std::max(column.width, 1) * UnitsPerGridPixel);
        reportWidth += widths.back();
    }

    rowHeight = std::ceil(metrics.height() + 2 * RowPadding);
    for (int index : shown) {
        const int field = columns.at(index).field;
        footerLines = std::max(
            footerLines,
            int(std::ranges::count(data.footerSummaries().items, field, &grid::SummaryItem::field)));
    }
    footerHeight = footerLines * rowHeight;
    filterHeight = data.filter().isEmpty() ? 0 : rowHeight;
    groupFooterHeight = data.groupSummaries().items.empty() ? 0 : rowHeight;

    const QPageLayout &layout = settings.pageLayout;
    paper = layout.fullRect(QPageLayout::Point);
    paper = QRectF(0, 0, paper.width() * UnitsPerPoint, paper.height() * UnitsPerPoint);
    const QMarginsF margins = layout.margins(QPageLayout::Point) * UnitsPerPoint;
    headerTop = settings.headerDistanceMm * UnitsPerMillimetre;
    footerBottom = paper.height() - settings.footerDistanceMm * UnitsPerMillimetre;
    const qreal top = std::max(margins.top(), headerTop + metrics.height());
    const qreal bottom = std::min(paper.height() - margins.bottom(), footerBottom - metrics.height());
    content = QRectF(margins.left(), top,
                     std::max(paper.width() - margins.left() - margins.right(), UnitsPerPoint),
                     std::max(bottom - top, UnitsPerPoint));

    if (settings.scaleMode == ScaleMode::Percentage) {
        scale = std::max(settings.percent, 1) / 100.0;
        if (settings.shrinkToPageWidth && reportWidth * scale > content.width())
            scale = content.width() / reportWidth;
    } else {
        scale = fittingScale();
    }
    strips = stripsAt(scale);
    captionLines = captionLinesIn(content.width() / scale);
    captionHeight = captionLines.size() * rowHeight;
    paginate(scale, INT_MAX, &pageStarts);
}

// The caption (the query's name and its parameters) may be longer than the grid is wide: it
// takes the page's width, and more lines when that is not enough.
QStringList ReportRenderer::Private::captionLinesIn(qreal width) const
{
    const QString text = settings.levelCaption.simplified();
    if (text.isEmpty())
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal room = std::max(width - 2 * CellPadding, UnitsPerPoint);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

qreal ReportRenderer::Private::lineHeight(const grid::Line &line) const
{
    return line.kind == grid::LineKind::Footer ? groupFooterHeight : rowHeight;
}

int ReportRenderer::Private::paginate(qreal atScale, int limit, std::vector<int> *starts) const
{
    // A page too small for its repeated bands still takes one line.
    const qreal room = std::max(content.height() / atScale - repeatedHeight(atScale), rowHeight);
    if (starts)
        starts->assign(1, 0);
    int pages = 1;
    qreal used = 0;
    for (int index = 0; index < data.lineCount(); ++index) {
        const qreal height = lineHeight(data.line(index));
        if (height <= 0)
            continue;
        if (used > 0 && used + height > room + Slack) {
            if (++pages > limit)
                return pages;
            if (starts)
                starts->push_back(index);
            used = 0;
        }
        used += height;
    }
    if (starts)
        starts->push_back(data.lineCount());
    return pages;
}

// Columns are not cut between pages, unless one alone is wider than a page.
std::vector<Strip> ReportRenderer::Private::stripsAt(qreal atScale) const
{
    const qreal room = content.width() / atScale;
    std::vector<Strip> result;
    Strip strip;
    for (int index = 0; index < int(shown.size()); ++index) {
        const qreal width = widths[size_t(index)];
        if (strip.count > 0 && strip.width + width > room + Slack) {
            result.push_back(strip);
            strip = {index, 0, lefts[size_t(index)], 0};
        }
        ++strip.count;
        strip.width += width;
    }
    result.push_back(strip);
    return result;
}

// The largest scale, up to the grid's own size, at which the report takes no more pages
// across and down than asked for.
qreal ReportRenderer::Private::fittingScale() const
{
    const int across = std::max(settings.pagesWide, 1);
    const int down = std::max(settings.pagesTall, 1);
    const auto fits = [&](qreal atScale) {
        return int(stripsAt(atScale).size()) <= across && paginate(atScale, down, nullptr) <= down;
    };
    if (fits(1))
        return 1;
    qreal low = 1e-4;
    qreal high = 1;
    for (int step = 0; step < 40 && high - low > 1e-6; ++step) {
        const qreal middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

// Drawn at a point rather than in a rectangle: laying out a rectangle's text costs several
// times more, and a report paints every cell.
void ReportRenderer::Private::drawCell(QPainter &painter, const QRectF &cell, const QString &text,
                                       Qt::Alignment alignment, const QFontMetricsF &cellMetrics) const
{
    const QRectF inner = cell.adjusted(CellPadding, 0, -CellPadding, 0);
    if (inner.width() <= 0 || text.isEmpty())
        return;
    QString shown = text;
    if (shown.contains(u'\n') || shown.contains(u'\r') || shown.contains(u'\t')) {
        shown.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    }
    // A left-aligned text that fits even in the widest letters needs no measuring.
    const bool left = !(alignment & (Qt::AlignRight | Qt::AlignHCenter));
    qreal x = inner.left();
    if (!left || shown.size() * cellMetrics.maxWidth() > inner.width()) {
        qreal width = cellMetrics.horizontalAdvance(shown);
        if (width > inner.width()) {
            shown = cellMetrics.elidedText(shown, Qt::ElideRight, inner.width());
            width = cellMetrics.horizontalAdvance(shown);
        }
        if (alignment & Qt::AlignRight)
            x = inner.right() - width;
        else if (alignment & Qt::AlignHCenter)
            x = inner.left() + (inner.width() - width) / 2;
    }
    const qreal baseline = inner.center().y() + (cellMetrics.ascent() - cellMetrics.descent()) / 2;
    // Lines are grey, texts black.
    const QPen linePen = painter.pen();
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x, baseline), shown);
    painter.setPen(linePen);
}

void ReportRenderer::Private::paintPageBands(QPainter &painter, int page) const
{
    painter.setFont(font);
    const QRectF header(content.left(), headerTop, content.width(), metrics.height());
    drawCell(painter, header.adjusted(-CellPadding, 0, CellPadding, 0), settings.companyName, Qt::AlignLeft,
             metrics);
    const QRectF footer(content.left(), footerBottom - metrics.height(), content.width(), metrics.height());
    const QDate date = settings.datePrinted.isValid() ? settings.datePrinted : QDate::currentDate();
    drawCell(painter, footer.adjusted(-CellPadding, 0, CellPadding, 0), base::pt::formatDate(date),
             Qt::AlignLeft, metrics);
    const int total = int(strips.size() * (pageStarts.size() - 1)) + (leading ? 1 : 0);
    drawCell(painter, footer.adjusted(-CellPadding, 0, CellPadding, 0),
             u"%1 de %2"_s.arg(page + 1).arg(total), Qt::AlignRight, metrics);
}

// As wide as the grid's columns on the page, or as its lines need up to the page's width.
void ReportRenderer::Private::paintCaption(QPainter &painter, const Strip &strip, qreal y) const
{
    qreal widest = 0;
    for (const QString &line : captionLines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const qreal width
        = std::max(strip.width, std::min(content.width() / scale, std::ceil(widest + 2 * CellPadding)));
    painter.drawRect(QRectF(strip.left, y, width, captionHeight));
    for (const QString &line : captionLines) {
        drawCell(painter, QRectF(strip.left, y, width, rowHeight), line, Qt::AlignLeft, metrics);
        y += rowHeight;
    }
}

// One call for the borders of a line's cells: a call per cell costs as much as its text.
void ReportRenderer::Private::drawCellBorders(QPainter &painter, const Strip &strip, qreal y) const
{
    QVarLengthArray<QLineF, 64> lines;
    const qreal bottom = y + rowHeight;
    lines.append(QLineF(strip.left, y, strip.left + strip.width, y));
    lines.append(QLineF(strip.left, bottom, strip.left + strip.width, bottom));
    lines.append(QLineF(strip.left, y, strip.left, bottom));
    for (int index = strip.first; index < strip.first + strip.count; ++index) {
        const qreal right = lefts[size_t(index)] + widths[size_t(index)];
        lines.append(QLineF(right, y, right, bottom));
    }
    painter.drawLines(lines.constData(), int(lines.size()));
}

void ReportRenderer::Private::paintColumnHeaders(QPainter &painter, const Strip &strip, qreal y) const
{
    drawCellBorders(painter, strip, y);
    for (int index = strip.first; index < strip.first + strip.count; ++index)
        drawCell(painter, cellRect(index, y, rowHeight), columns.at(shown[size_t(index)]).caption,
                 Qt::AlignLeft, metrics);
}

void ReportRenderer::Private::paintRow(QPainter &painter, const Strip &strip, qreal y, int sourceRow) const
{
    drawCellBorders(painter, strip, y);
    for (int index = strip.first; index < strip.first + strip.count; ++index) {
        const grid::Column &column = columns.at(shown[size_t(index)]);
        const QRectF cell = cellRect(index, y, rowHeight);
        drawCell(painter, cell, data.source()->displayText(sourceRow, column.field), column.alignment,
                 metrics);
    }
}

// Every strip shows the group's text at its left, so that no page holds nameless groups.
void ReportRenderer::Private::paintGroup(QPainter &painter, const Strip &strip, qreal y, int group) const
{
    const QRectF band = bandRect(strip, y, rowHeight);
    painter.fillRect(band, GroupColour);
    painter.drawRect(band);
    painter.setFont(boldFont);
    const int level = data.tree().groups()[size_t(group)].level;
    drawCell(painter, band.adjusted(level * GroupIndent, 0, 0, 0), data.groupText(group), Qt::AlignLeft,
             boldMetrics);
    painter.setFont(font);
}

// Several totals on one column share its cell, side by side, as in the grid.
void ReportRenderer::Private::paintGroupFooter(QPainter &painter, const Strip &strip, qreal y,
                                               int group) const
{
    painter.drawRect(bandRect(strip, y, groupFooterHeight));
    const std::vector<grid::SummaryItem> &items = data.groupSummaries().items;
    const std::span<const grid::SummaryValue> values = data.tree().summaries(group);
    for (int index = strip.first; index < strip.first + strip.count; ++index) {
        const grid::Column &column = columns.at(shown[size_t(index)]);
        QStringList texts;
        for (size_t item = 0; item < items.size() && item < values.size(); ++item) {
            if (items[item].field == column.field)
                texts << grid::Summaries::text(values[item], items[item], *data.source());
        }
        drawCell(painter, cellRect(index, y, groupFooterHeight), texts.join(u"   "_s), column.alignment,
                 metrics);
    }
}

// One line per total under the column it totals, as in the grid's footer.
void ReportRenderer::Private::paintFooter(QPainter &painter, const Strip &strip, qreal y) const
{
    painter.drawRect(bandRect(strip, y, footerHeight));
    const std::vector<grid::SummaryItem> &items = data.footerSummaries().items;
    for (int index = strip.first; index < strip.first + strip.count; ++index) {
        const grid::Column &column = columns.at(shown[size_t(index)]);
        qreal lineTop = y;
        for (size_t item = 0; item < items.size() && item < data.footerTotals().size(); ++item) {
            if (items[item].field != column.field)
                continue;
            drawCell(painter, cellRect(index, lineTop, rowHeight),
                     grid::Summaries::text(data.footerTotals()[item], items[item], *data.source()),
                     column.alignment, metrics);
            lineTop += rowHeight;
        }
    }
}

// The filter bar's check box tells whether the filter is applied, as on screen.
void ReportRenderer::Private::paintFilter(QPainter &painter, const Strip &strip, qreal y) const
{
    const QRectF band = bandRect(strip, y, filterHeight);
    painter.drawRect(band);
    const QRectF box(band.left() + CellPadding, band.center().y() - CheckBoxSize / 2, CheckBoxSize,
                     CheckBoxSize);
    painter.drawRect(box);
    if (data.isFilterActive()) {
        const QPointF tick[] = {{box.left() + box.width() * 0.2, box.top() + box.height() * 0.5},
                                {box.left() + box.width() * 0.45, box.top() + box.height() * 0.75},
                                {box.left() + box.width() * 0.8, box.top() + box.height() * 0.25}};
        painter.drawPolyline(tick, 3);
    }
    drawCell(painter, band.adjusted(CheckBoxSize + 2 * CellPadding, 0, 0, 0),
             data.filter().describe(*data.source()), Qt::AlignLeft, metrics);
}

ReportRenderer::ReportRenderer(const grid::GridData &data, const grid::ColumnSet &columns,
                               const ReportSettings &settings)
    : d(std::make_unique<Private>(data, columns, settings))
{ }

ReportRenderer::ReportRenderer(const grid::GridData &data, const ReportSettings &settings)
    : ReportRenderer(data, data.columns(), settings)
{ }

ReportRenderer::~ReportRenderer() = default;

const ReportSettings &ReportRenderer::settings() const
{
    return d->settings;
}

void ReportRenderer::setLeadingPage(PagePainter paint)
{
    d->leading = std::move(paint);
}

int ReportRenderer::pageCount() const
{
    return int(d->strips.size() * (d->pageStarts.size() - 1)) + (d->leading ? 1 : 0);
}

qreal ReportRenderer::scale() const
{
    return d->scale;
}

int ReportRenderer::linesThrough(int page) const
{
    const int down = int(d->pageStarts.size() - 1);
    if (page < 0 || page >= pageCount() || (d->leading && page == 0))
        return 0;
    const int gridPage = d->leading ? page - 1 : page;
    return d->pageStarts[size_t(gridPage % down + 1)];
}

// Pages run down the rows first, then across to the next columns.
void ReportRenderer::paintPage(QPainter &painter, int page) const
{
    const int down = int(d->pageStarts.size() - 1);
    if (page < 0 || page >= pageCount())
        return;

    painter.save();
    const QPaintDevice *device = painter.device();
    painter.scale(device->logicalDpiX() / UnitsPerInch, device->logicalDpiY() / UnitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing);
    d->paintPageBands(painter, page);
    if (d->leading) {
        if (page == 0) {
            d->leading(painter, d->content);
            painter.restore();
            return;
        }
        --page;
    }
    const Strip &strip = d->strips[size_t(page / down)];
    const int first = d->pageStarts[size_t(page % down)];
    const int last = d->pageStarts[size_t(page % down + 1)];

    const qreal room = d->content.height() / d->scale;
    painter.translate(d->content.topLeft());
    painter.scale(d->scale, d->scale);
    painter.setClipRect(QRectF(0, 0, d->content.width() / d->scale, room));
    painter.translate(-strip.left, 0);
    painter.setPen(QPen(LineColour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setFont(d->font);

    qreal y = 0;
    if (d->captionHeight > 0) {
        d->paintCaption(painter, strip, y);
        y += d->captionHeight;
    }
    d->paintColumnHeaders(painter, strip, y);
    y += d->rowHeight;
    for (int index = first; index < last; ++index) {
        const grid::Line &line = d->data.line(index);
        switch (line.kind) {
        case grid::LineKind::Row:
            d->paintRow(painter, strip, y, d->data.sourceRow(index));
            break;
        case grid::LineKind::Group:
            d->paintGroup(painter, strip, y, line.index);
            break;
        case grid::LineKind::Footer:
            if (d->groupFooterHeight > 0)
                d->paintGroupFooter(painter, strip, y, line.index);
            break;
        }
        y += d->lineHeight(line);
    }
    if (d->footerHeight > 0) {
        d->paintFooter(painter, strip, y);
        y += d->footerHeight;
    }
    if (d->filterHeight > 0)
        d->paintFilter(painter, strip, y);
    painter.restore();
}

bool ReportRenderer::paint(QPagedPaintDevice &device, QPainter &painter, int first, int last,
                           const std::function<void(int page)> &progress, const std::atomic_bool *stop) const
{
    first = std::max(first, 0);
    last = last < 0 ? pageCount() - 1 : std::min(last, pageCount() - 1);
    for (int page = first; page <= last; ++page) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        if (page > first)
            device.newPage();
        paintPage(painter, page);
        if (progress)
            progress(page - first + 1);
    }
    return true;
}

bool writePdf(const ReportRenderer &renderer, QIODevice &device, int first, int last,
              const std::function<void(int page)> &progress, const std::atomic_bool *stop)
{
    const ReportSettings &settings = renderer.settings();
    QPdfWriter writer(&device);
    writer.setTitle(settings.caption);
    writer.setCreator(settings.creator);
    QPageLayout layout = settings.pageLayout;
    // The renderer keeps the margins itself and paints from the paper's corner.
    layout.setMargins({});
    writer.setPageLayout(layout);
    QPainter painter(&writer);
    return renderer.paint(writer, painter, first, last, progress, stop);
}

bool printToPdf(const ReportRenderer &renderer, const QString &fileName, int first, int last,
                const std::function<void(int page)> &progress, const std::atomic_bool *stop)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    // Written aside and put in place at the end: a stopped or failed report leaves no part of
    // itself, and an older file of that name stays whole. Neither QPdfWriter nor QPainter tells
    // of a failed write: the file's device keeps the first one, and commit() reports it.
    std::optional<base::OutputFile> file;
    try {
        file.emplace(fileName);
    } catch (const base::OutputFileError &error) {
        throw ReportError(u"Não foi possível criar o ficheiro %1:\r%2"_s.arg(shown, error.reason()));
    }
    if (!writePdf(renderer, file->device(), first, last, progress, stop)) {
        file->cancel();
        return false;
    }
    try {
        file->commit();
    } catch (const base::OutputFileError &error) {
        throw ReportError(u"Erro ao escrever o ficheiro %1:\r%2"_s.arg(shown, error.reason()));
    }
    return true;
}

bool printToPdf(const grid::GridData &data, const ReportSettings &settings, const QString &fileName,
                const std::function<void(int page)> &progress, const std::atomic_bool *stop)
{
    return printToPdf(ReportRenderer(data, settings), fileName, 0, -1, progress, stop);
}

} // namespace output
