#pragma once

#include "chart/core/ChartSeries.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;
class QPainter;
class QRectF;

namespace chart {

enum class ImageFormat { Png, Svg, Pdf };

// The format a file name's extension names (png, svg or pdf, in any case), or nothing.
std::optional<ImageFormat> imageFormatOf(const QString &fileName);

// Draws the series as the chart pane does and writes it: PNG and SVG at this size in pixels
// (taller when many bars need the room), PDF on one landscape A4 page. `title` names the document (the
// query). Throws base::Error when the device does not take the bytes.
void writeChartImage(const ChartSeries &series, QSize size, ImageFormat format, const QString &title,
                     QIODevice &device);
// The series drawn now, as the chart pane draws it at `size`, for a painter to draw later into
// a rectangle (a report's page), as large as fits there in its proportions. The drawing needs
// the windows' thread; what it returns may run on any (reports are painted on a thread of
// their own).
std::function<void(QPainter &painter, const QRectF &area)> chartPainter(const ChartSeries &series,
                                                                        QSize size);

// The same into a file, which is replaced only once it is whole (base::OutputFile); throws
// base::OutputFileError.
void saveChartImage(const ChartSeries &series, QSize size, ImageFormat format, const QString &title,
                    const QString &fileName);

} // namespace chart
