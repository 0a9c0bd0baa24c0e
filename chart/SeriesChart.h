#pragma once

#include "chart/core/ChartSeries.h"

#include <QChart>

namespace chart {

// Draws a ChartSeries with Qt Charts: bars over the groups' values, a line (over a time axis
// for dates), or a pie; numbers and dates in the pt_PT way. A click on a bar, a point or a
// slice says which point it was; hovering one shows its values in a tooltip.
class SeriesChart : public QChart
{
    Q_OBJECT
public:
    explicit SeriesChart(QGraphicsItem *parent = nullptr);

    // Replaces what is drawn.
    void setSeries(ChartSeries series);
    const ChartSeries &series() const { return m_series; }

    // What the tooltip of a point says.
    QString pointText(int point) const;

    // The point nearest to an x of a line's axis (a time, or a point's index).
    int pointNearest(qreal x) const;
    // Where a point is drawn, in scene coordinates: the middle of its bar, or its place on the
    // line. Null for a pie's slice or a point not drawn.
    QPointF pointPosition(int point);

Q_SIGNALS:
    void pointClicked(int point);

private:
    void clear();
    void drawBars();
    void drawLine();
    void drawPie();
    void showToolTip(int point, bool shown);

    ChartSeries m_series;
};

} // namespace chart
