/*
 * Draws a ChartSeries into PNG, SVG or PDF by putting a SeriesChart alone in a private graphics
 * scene, laying it out at the requested size, and rendering that scene through a QPainter aimed at
 * an image, an SVG generator or a PDF writer. writeChartImage is the one drawing path.
 * saveChartImage wraps it in a base::OutputFile that is committed only after writing returns.
 * chartPainter runs it once into SVG bytes, so a painter can later replay the drawing without
 * touching the chart. Bar charts grow taller with their point count before the drawing is built.
 */
#include "chart/ChartImage.h"

#include "base/OutputFile.h"
#include "chart/SeriesChart.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QSvgRenderer>

using namespace Qt::StringLiterals;

namespace chart {

namespace {

// A bar's height, with the room for its group's text.
constexpr int RoomPerBar = 24;

// The chart alone in a scene of its own, laid out at this size.
class Drawing
{
public:
    // The chart is added to the scene, which takes it over, so no delete is needed here. The
    // layout is activated at once, so the scene rect taken from the chart's geometry covers the
    // finished layout rather than a pending one.
    Drawing(const ChartSeries &series, QSize size)
        : m_chart(new SeriesChart)
    {
        m_scene.addItem(m_chart);
        m_chart->setSeries(series);
        m_chart->setGeometry(QRectF(QPointF(0, 0), size));
        m_chart->layout()->activate();
        m_scene.setSceneRect(m_chart->geometry());
    }

    // Maps the whole scene rect, which equals the chart's geometry from the constructor, onto
    // `target`, stretching it to whatever rectangle the caller passes.
    void render(QPainter &painter, const QRectF &target)
    {
        m_scene.render(&painter, target, m_scene.sceneRect());
    }

private:
    QGraphicsScene m_scene;
    SeriesChart *m_chart; // the scene's
};

} // namespace

std::optional<ImageFormat> imageFormatOf(const QString &fileName)
{
    // Only the last suffix counts, lowercased: "a.PNG" gives Png, "a.tar.svg" gives Svg, and "a"
    // or "a.jpg" give nothing.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"png"_s)
        return ImageFormat::Png;
    if (suffix == u"svg"_s)
        return ImageFormat::Svg;
    if (suffix == u"pdf"_s)
        return ImageFormat::Pdf;
    return std::nullopt;
}

void writeChartImage(const ChartSeries &series, QSize size, ImageFormat format, const QString &title,
                     QIODevice &device)
{
    // Only ever raises the height: 30 bars need 30 * 24 + 120 = 840, so a 640 x 400 request
    // becomes 640 x 840, while 5 bars need 240 and leave 400 as it is.
    if (series.kind == SeriesKind::Bars)
        size.setHeight(std::max(size.height(), int(series.points.size()) * RoomPerBar + 120));
    Drawing drawing(series, size);
    const QRectF whole(QPointF(0, 0), size);
    switch (format) {
    case ImageFormat::Png: {
        // RGB32 has no alpha, so the white fill is the background. The painter lives in its own
        // block so that it ends, and finishes painting, before save reads the image.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            drawing.render(painter, whole);
        }
        if (!image.save(&device, "PNG"))
            throw base::Error(u"Não foi possível escrever a imagem do gráfico."_s);
        return;
    }
    case ImageFormat::Svg: {
        // Written to memory first: the generator does not say when its device fails.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(whole);
        svg.setTitle(title);
        svg.setDescription(u"VLQ2 - Explorador de dados"_s);
        {
            // The painter ends with this block, which makes the generator finish the SVG in the
            // buffer before the buffer is copied to the device.
            QPainter painter(&svg);
            drawing.render(painter, whole);
        }
        // A short write to the real device is the only failure that can be detected here; it is
        // reported like a failed PNG save.
        if (device.write(buffer.data()) != buffer.data().size())
            throw base::Error(u"Não foi possível escrever a imagem do gráfico."_s);
        return;
    }
    case ImageFormat::Pdf: {
        QPdfWriter pdf(&device);
        pdf.setTitle(title);
        pdf.setCreator(u"VLQ2"_s);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter));
        QPainter painter(&pdf);
        // As large as the page allows, in the chart's own proportions.
        const QRectF page = painter.viewport();
        // Fits the chart into the page viewport at its own aspect ratio, anchored top-left: a tall
        // 640 x 840 drawing is limited by the landscape page's height.
        drawing.render(painter,
                       QRectF(page.topLeft(), QSizeF(size).scaled(page.size(), Qt::KeepAspectRatio)));
        return;
    }
    }
}

std::function<void(QPainter &painter, const QRectF &area)> chartPainter(const ChartSeries &series, QSize size)
{
    // Drawn once, here: Qt Charts lays its texts out with widgets, which live on one thread.
    // As SVG, the texts stay texts on the page.
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    writeChartImage(series, size, ImageFormat::Svg, QString(), svg);
    // The init-capture copies the SVG bytes into the closure, and each call builds its own
    // QSvgRenderer, so the closure keeps no reference to the chart or the scene.
    return [bytes = svg.data(), size](QPainter &painter, const QRectF &area) {
        QSvgRenderer drawing(bytes);
        drawing.render(&painter,
                       QRectF(area.topLeft(), QSizeF(size).scaled(area.size(), Qt::KeepAspectRatio)));
    };
}

void saveChartImage(const ChartSeries &series, QSize size, ImageFormat format, const QString &title,
                    const QString &fileName)
{
    base::OutputFile file(fileName);
    writeChartImage(series, size, format, title, file.device());
    // Reached only when writeChartImage did not throw, so a failed drawing never commits the file.
    file.commit();
}

} // namespace chart
