/*
 * Keeps a SeriesChart in step with a GridView. Signals from the view and its model only mark the
 * chart stale and schedule one zero-delay refresh. refresh rebuilds the series from the grid data
 * and the view's chart settings, then refills the two combo boxes from what was actually drawn.
 * The combo boxes write the user's choice into the view's chart settings rather than into the
 * chart, so the chart changes only through the view's signals. A click on a point moves the view's
 * current index to that group's row, and exportChart saves the current series through ChartImage.
 */
#include "chart/ChartPane.h"

#include "chart/ChartImage.h"
#include "chart/SeriesChart.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"
#include "ui/FileDialog.h"

#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chart {

namespace {

// Each caption's item data is the ChartKind as an int; fillChoosers finds the view's kind by that
// int, and kindChosen turns it back into a ChartKind. This list's order is the combo box's order.
const QList<std::pair<grid::ChartKind, QString>> Kinds = {{grid::ChartKind::Automatic, u"Automático"_s},
                                                          {grid::ChartKind::Bars, u"Barras"_s},
                                                          {grid::ChartKind::Line, u"Linha"_s},
                                                          {grid::ChartKind::Pie, u"Circular"_s}};

// The smallest image written, whatever the pane's size on screen.
constexpr QSize SmallestImage(640, 400);

} // namespace

// m_chart is created without a parent and handed to the QChartView below, which takes ownership of
// it.
ChartPane::ChartPane(grid::GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_chart(new SeriesChart)
{
    setObjectName(u"chartPane"_s);
    auto *valorLabel = new QLabel(u"&Valor:"_s, this);
    cbValor = new QComboBox(this);
    cbValor->setObjectName(u"cbValor"_s);
    cbValor->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    valorLabel->setBuddy(cbValor);
    auto *tipoLabel = new QLabel(u"&Tipo:"_s, this);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(u"cbTipo"_s);
    for (const auto &[kind, caption] : Kinds)
        cbTipo->addItem(caption, int(kind));
    cbTipo->setToolTip(u"Automático: barras, ou uma linha quando os grupos são datas"_s);
    tipoLabel->setBuddy(cbTipo);
    lNota = new QLabel(this);
    lNota->setObjectName(u"lNota"_s);
    lNota->setWordWrap(true);
    lNota->hide();
    chartView = new QChartView(m_chart, this);
    chartView->setObjectName(u"chartView"_s);
    chartView->setRenderHint(QPainter::Antialiasing);

    auto *choosers = new QHBoxLayout;
    choosers->addWidget(valorLabel);
    choosers->addWidget(cbValor);
    choosers->addSpacing(12);
    choosers->addWidget(tipoLabel);
    choosers->addWidget(cbTipo);
    choosers->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(choosers);
    layout->addWidget(lNota);
    layout->addWidget(chartView, 1);

    // activated fires only on a user's choice, not on the setCurrentIndex calls in fillChoosers,
    // so refilling the boxes never writes settings back to the view.
    connect(cbValor, &QComboBox::activated, this, ui::guard(this, &ChartPane::summaryChosen));
    connect(cbTipo, &QComboBox::activated, this, ui::guard(this, &ChartPane::kindChosen));
    connect(m_chart, &SeriesChart::pointClicked, this, ui::guard(this, &ChartPane::pointClicked));

    // Every change of what the grid shows; several in one go are drawn once.
    const auto follow = ui::guard(this, &ChartPane::changed);
    // All of these share one guarded slot, so a burst such as a model reset plus a filter change
    // costs a single redraw.
    connect(view, &grid::GridView::groupingChanged, this, follow);
    connect(view, &grid::GridView::filterChanged, this, follow);
    connect(view, &grid::GridView::summariesChanged, this, follow);
    connect(view, &grid::GridView::columnsChanged, this, follow);
    connect(view, &grid::GridView::chartSettingsChanged, this, follow);
    const grid::GridModel *model = view->gridModel();
    connect(model, &QAbstractItemModel::modelReset, this, follow);
    connect(model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
}

// m_stale is set even while hidden, so the next showEvent redraws. m_scheduled collapses a burst:
// the first signal starts the timer and later ones only mark stale until it fires, so drawCount
// rises by one.
void ChartPane::changed()
{
    m_stale = true;
    if (m_scheduled || !isVisible())
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, ui::guard([this] {
                           m_scheduled = false;
                           refresh();
                       }));
}

void ChartPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Redraws at once on showing; refresh returns immediately when nothing changed while the pane
    // was hidden.
    ui::guarded([this] { refresh(); });
}

// The order matters: fillChoosers reads the summary from m_chart->series(), so it must run after
// setSeries has stored the new series. m_stale is cleared first, so a change signalled during the
// rebuild marks the chart stale again.
void ChartPane::refresh()
{
    if (!m_stale)
        return;
    m_stale = false;
    ChartSeries series = buildSeries(m_view->gridModel()->gridData(), m_view->chartSettings());
    lNota->setText(series.note);
    lNota->setVisible(!series.note.isEmpty());
    m_chart->setSeries(std::move(series));
    fillChoosers();
    ++m_drawCount;
}

void ChartPane::fillChoosers()
{
    const grid::GridData &data = m_view->gridModel()->gridData();
    cbValor->clear();
    for (const grid::SummaryItem &item : chartableSummaries(data))
        cbValor->addItem(summaryCaption(data, item), QVariant::fromValue(QPoint(item.field, int(item.kind))));
    // When no group summary can be charted, one row-count entry is offered; with a single entry
    // the box is disabled below and carries the tooltip explaining how to get more.
    const bool rowCount = cbValor->count() == 0;
    if (rowCount)
        cbValor->addItem(summaryCaption(data, {-1, grid::SummaryKind::Count}), QPoint(-1, 0));
    const grid::SummaryItem drawn = m_chart->series().summary;
    // findData gives -1 when the drawn summary is not listed; max(0, …) then selects the first
    // entry instead of leaving the box empty.
    cbValor->setCurrentIndex(std::max(0, cbValor->findData(QPoint(drawn.field, int(drawn.kind)))));
    cbValor->setEnabled(cbValor->count() > 1);
    cbValor->setToolTip(rowCount ? u"Os totais dos rodapés dos grupos (Soma, Contar, Média, Mínimo, Máximo) "
                                   u"podem ser desenhados em vez do número de registos."_s
                                 : QString());
    cbTipo->setCurrentIndex(std::max(0, cbTipo->findData(int(m_view->chartSettings().kind))));
}

void ChartPane::summaryChosen(int index)
{
    const QPoint item = cbValor->itemData(index).toPoint();
    grid::ChartSettings settings = m_view->chartSettings();
    settings.summary = {item.x(), grid::SummaryKind(item.y())};
    m_view->setChartSettings(settings);
}

void ChartPane::kindChosen(int index)
{
    grid::ChartSettings settings = m_view->chartSettings();
    settings.kind = grid::ChartKind(cbTipo->itemData(index).toInt());
    m_view->setChartSettings(settings);
}

// Ignores indexes outside the points and points with a negative group, which stand for no single
// group and so have no row to go to.
void ChartPane::pointClicked(int point)
{
    const std::vector<ChartPoint> &points = m_chart->series().points;
    if (point < 0 || size_t(point) >= points.size() || points[size_t(point)].group < 0)
        return;
    const grid::GridModel *model = m_view->gridModel();
    // A negative row means the model has no row for this group, and the view is left where it is.
    const int row = model->rowOfGroup(points[size_t(point)].group);
    if (row < 0)
        return;
    const QModelIndex current = m_view->currentIndex();
    // The current column is kept, so a click moves only the row; with no current index, column 0
    // is used.
    const QModelIndex target = model->index(row, current.isValid() ? current.column() : 0);
    m_view->setCurrentIndex(target);
    m_view->scrollTo(target, QAbstractItemView::PositionAtTop);
}

void ChartPane::exportChart(const QString &title)
{
    // Draws any pending change first (stale while its timer has not yet fired), because the export
    // writes m_chart's series, not a freshly built one.
    refresh();
    QString fileName = ui::FileDialog::save(
        u"Gráfico.png"_s, u"Imagem PNG (*.png)|*.png|Imagem SVG (*.svg)|*.svg|Documento PDF (*.pdf)|*.pdf"_s,
        u"png"_s, window());
    if (fileName.isEmpty())
        return;
    std::optional<ImageFormat> format = imageFormatOf(fileName);
    // A name with no recognised extension gets ".png" appended, so "grafico.jpg" is saved as
    // "grafico.jpg.png".
    if (!format) {
        fileName += u".png"_s;
        format = ImageFormat::Png;
    }
    // Each dimension is raised to at least SmallestImage: a 500 x 700 view is written at 640 x
    // 700.
    saveChartImage(m_chart->series(), chartView->size().expandedTo(SmallestImage), *format, title, fileName);
}

} // namespace chart
