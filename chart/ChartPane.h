#pragma once

#include "chart/core/ChartSeries.h"

#include <QWidget>

class QChartView;
class QComboBox;
class QLabel;

namespace grid {
class GridView;
} // namespace grid

namespace chart {

class SeriesChart;

// The chart beside a grid: the first level's groups against one of the group summaries, with
// the choice of summary and kind above it. It follows the view: a change of the filter,
// grouping, totals, sorting or expansion redraws it once, when the event loop next runs, and
// only while the pane is shown. The choices are the view's chart settings, kept with its
// layout. A click on a bar, point or slice makes that group the view's current row.
class ChartPane : public QWidget
{
    Q_OBJECT
public:
    explicit ChartPane(grid::GridView *view, QWidget *parent = nullptr);

    QComboBox *cbValor; // the summary drawn
    QComboBox *cbTipo; // the kind of chart
    QLabel *lNota; // why the chart is not what was asked
    QChartView *chartView;

    SeriesChart *seriesChart() const { return m_chart; }
    // Draws what the view shows now, if anything changed since the last time.
    void refresh();
    // How many times the chart was drawn (a measure for tests and benchmarks).
    int drawCount() const { return m_drawCount; }

    // "Exportar gráfico…": asks for a file and writes the chart as PNG, SVG or PDF, as its
    // extension says (PNG when it names none of them). `title` names the document.
    void exportChart(const QString &title);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changed();
    void fillChoosers();
    void summaryChosen(int index);
    void kindChosen(int index);
    void pointClicked(int point);

    grid::GridView *m_view;
    SeriesChart *m_chart;
    bool m_stale = true;
    bool m_scheduled = false;
    int m_drawCount = 0;
};

} // namespace chart
