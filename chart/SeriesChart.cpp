/*
 * A QChart subclass that turns a ChartSeries into Qt Charts objects. setSeries stores the series,
 * removes old series and axes, sets the title and builds bars, a line or a pie. Each built series
 * connects its click and hover signals back to indexes into the stored series, translating from
 * the chart's own indexes: bars are inserted reversed, and line positions map back to the nearest
 * point. pointClicked and the tooltip therefore use ChartSeries order. Value axes get nice numbers
 * and a label format chosen from their tick step, and numbers use a Portuguese locale without
 * group separators.
 */
#include "chart/SeriesChart.h"

#include "base/PtText.h"

#include <QAbstractAxis>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCursor>
#include <QDateTimeAxis>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace chart {

namespace {

// Milliseconds in a day; drawLine widens a single-date axis by this much on each side.
constexpr qint64 OneDay = 86400000;

// Numbers as base::pt writes them: a decimal comma and no grouping.
QLocale numberLocale()
{
    QLocale locale(QLocale::Portuguese, QLocale::Portugal);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Whole numbers for counts and large values, two decimals for small ones.
void formatValues(QValueAxis &axis)
{
    axis.applyNiceNumbers();
    // Uses the range after applyNiceNumbers: 0 to 50 with 6 ticks gives a step of 10 and "%.0f",
    // while 0 to 1 with 6 ticks gives 0.2 and "%.2f". max(1, …) avoids dividing by zero with a
    // single tick.
    const qreal step = (axis.max() - axis.min()) / std::max(1, axis.tickCount() - 1);
    axis.setLabelFormat(step >= 1 && step == std::floor(step) ? u"%.0f"_s : u"%.2f"_s);
}

// Many groups' texts turn sideways to fit under their bars.
void fitLabels(QAbstractAxis &axis, size_t count)
{
    // Seven or more labels turn to -60 degrees; six or fewer stay level.
    if (count > 6)
        axis.setLabelsAngle(-60);
}

// Category axes merge equal texts: a group whose text repeats another's (a text that only
// differs in case, say) gets invisible marks that keep it apart.
QStringList distinctLabels(const std::vector<ChartPoint> &points)
{
    QStringList labels;
    QSet<QString> seen;
    for (const ChartPoint &point : points) {
        QString label = point.label;
        // The loop keeps appending until the text is unused, so three "A" groups become "A", "A"
        // with one mark and "A" with two, even when one of those was already a label.
        while (seen.contains(label))
            label += QChar(0x200B);
        seen.insert(label);
        labels.append(label);
    }
    return labels;
}

} // namespace

SeriesChart::SeriesChart(QGraphicsItem *parent)
    : QChart(parent)
{
    // Axis numbers follow the chart locale only with localisation on, which gives decimal commas
    // in the axis labels.
    setLocalizeNumbers(true);
    setLocale(numberLocale());
    setAnimationOptions(QChart::NoAnimation);
    setBackgroundRoundness(0);
}

void SeriesChart::clear()
{
    // removeAllSeries deletes the series, but removeAxis gives an axis back to the caller, so each
    // axis is deleted here to avoid piling them up across redraws.
    removeAllSeries();
    for (QAbstractAxis *axis : axes()) {
        removeAxis(axis);
        delete axis;
    }
}

void SeriesChart::setSeries(ChartSeries series)
{
    m_series = std::move(series);
    clear();
    // The title appears only when there is a group caption; buildSeries leaves that empty when the
    // grid is not grouped, so only its note is shown.
    setTitle(m_series.groupCaption.isEmpty() ? QString()
                                             : m_series.valueCaption + u" por "_s + m_series.groupCaption);
    // An empty series leaves a blank chart with no axes; the caller shows the series note instead.
    if (m_series.points.empty()) {
        legend()->hide();
        return;
    }
    switch (m_series.kind) {
    case SeriesKind::Bars:
        drawBars();
        break;
    case SeriesKind::Line:
        drawLine();
        break;
    case SeriesKind::Pie:
        drawPie();
        break;
    }
}

QString SeriesChart::pointText(int point) const
{
    // An out-of-range index gives an empty text.
    if (point < 0 || size_t(point) >= m_series.points.size())
        return {};
    const ChartPoint &p = m_series.points[size_t(point)];
    QString text = p.label;
    // A negative group marks a point that stands for several groups, so its group count is added
    // to the label.
    if (p.group < 0)
        text += u" (%1 grupos)"_s.arg(p.groupCount);
    text += u"\n%1: %2"_s.arg(m_series.valueCaption, p.hasValue ? p.valueText : u"sem valor"_s);
    text += u"\n%1 registo(s)"_s.arg(p.rowCount);
    return text;
}

int SeriesChart::pointNearest(qreal x) const
{
    const std::vector<ChartPoint> &points = m_series.points;
    if (points.empty())
        return -1;
    // On a category axis x is a point index: 2.6 rounds to 3, and -0.4 or an x past the end is
    // clamped into range.
    if (!m_series.timeAxis)
        return std::clamp(qRound(x), 0, int(points.size()) - 1);
    // The points run forward in time (buildSeries reverses descending groups), so a binary search
    // finds the first point at or after x. A tie goes to the earlier point: with times 10 and 20,
    // x = 15 gives the point at 10.
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const ChartPoint &p, qreal t) { return qreal(p.time) < t; });
    if (after == points.begin())
        return 0;
    if (after == points.end())
        return int(points.size()) - 1;
    const auto before = after - 1;
    return int((x - qreal(before->time) <= qreal(after->time) - x ? before : after) - points.begin());
}

void SeriesChart::showToolTip(int point, bool shown)
{
    if (shown)
        QToolTip::showText(QCursor::pos(), pointText(point));
    else
        QToolTip::hideText();
}

// Bars lie across, their groups' texts written in full beside them, the first group on top:
// the axis counts from the bottom, so the groups go in from the last.
void SeriesChart::drawBars()
{
    // Bar i in the set is point count - 1 - i: with 5 points, bar 0 is point 4. The clicked and
    // hovered handlers below undo this reversal.
    const int count = int(m_series.points.size());
    auto *set = new QBarSet(m_series.valueCaption);
    for (int i = count - 1; i >= 0; --i)
        set->append(m_series.points[size_t(i)].value);
    auto *bars = new QHorizontalBarSeries;
    bars->append(set);
    addSeries(bars);
    connect(set, &QBarSet::clicked, this,
            [this, count](int index) { Q_EMIT pointClicked(count - 1 - index); });
    connect(set, &QBarSet::hovered, this,
            [this, count](bool shown, int index) { showToolTip(count - 1 - index, shown); });

    QStringList labels = distinctLabels(m_series.points);
    // Reversed like the values, so each text stays beside its own bar.
    std::reverse(labels.begin(), labels.end());
    auto *categories = new QBarCategoryAxis;
    // The title says what the groups are; beside the texts it would only take their room.
    categories->append(labels);
    // Texts taller than their bar's room are not drawn at all: many bars take a smaller font.
    if (count > 12) {
        QFont font = categories->labelsFont();
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
        categories->setLabelsFont(font);
    }
    addAxis(categories, Qt::AlignLeft);
    bars->attachAxis(categories);
    auto *values = new QValueAxis;
    values->setTitleText(m_series.valueCaption);
    addAxis(values, Qt::AlignBottom);
    bars->attachAxis(values);
    formatValues(*values);
    legend()->hide();
}

QPointF SeriesChart::pointPosition(int point)
{
    // Only the first Qt series is used for mapping; every series built here is attached to the
    // same axes, so any of them maps alike.
    const auto all = QChart::series();
    if (all.isEmpty() || point < 0 || size_t(point) >= m_series.points.size())
        return {};
    const ChartPoint &p = m_series.points[size_t(point)];
    if (m_series.kind == SeriesKind::Bars)
        return mapToScene(
            mapToPosition(QPointF(p.value / 2, int(m_series.points.size()) - 1 - point), all.constFirst()));
    if (m_series.kind == SeriesKind::Line && p.hasValue)
        return mapToScene(mapToPosition(QPointF(m_series.timeAxis ? qreal(p.time) : qreal(point), p.value),
                                        all.constFirst()));
    return {};
}

void SeriesChart::drawLine()
{
    QAbstractAxis *across = nullptr;
    if (m_series.timeAxis) {
        auto *time = new QDateTimeAxis;
        // Hours are shown only when some point falls off midnight; dates alone otherwise.
        const bool withHours
            = std::any_of(m_series.points.begin(), m_series.points.end(), [](const ChartPoint &p) {
                  return QDateTime::fromMSecsSinceEpoch(p.time).time() != QTime(0, 0);
              });
        const QString date = base::pt::DatePattern.toString();
        time->setFormat(withHours ? date + u" HH:mm"_s : date);
        const qint64 first = m_series.points.front().time;
        const qint64 last = m_series.points.back().time;
        // One point still needs an axis that runs somewhere.
        time->setRange(QDateTime::fromMSecsSinceEpoch(first == last ? first - OneDay : first),
                       QDateTime::fromMSecsSinceEpoch(first == last ? last + OneDay : last));
        across = time;
    } else {
        auto *categories = new QBarCategoryAxis;
        categories->append(distinctLabels(m_series.points));
        across = categories;
    }
    fitLabels(*across, m_series.points.size());
    across->setTitleText(m_series.groupCaption);
    addAxis(across, Qt::AlignBottom);
    auto *values = new QValueAxis;
    values->setTitleText(m_series.valueCaption);
    addAxis(values, Qt::AlignLeft);

    // A group without a total breaks the line: each run of totals is a line of its own, all
    // of one colour.
    QColor colour;
    QList<QPointF> run;
    qreal low = 0;
    qreal high = 0;
    bool any = false;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        auto *line = new QLineSeries;
        line->setName(m_series.valueCaption);
        // A run of one point has no segment to draw, so its marker is always shown; longer runs
        // show markers only when the whole series has at most 60 points.
        line->setPointsVisible(run.size() == 1 || m_series.points.size() <= 60);
        line->replace(run);
        addSeries(line);
        line->attachAxis(across);
        line->attachAxis(values);
        // The first run keeps the theme's colour, and each later run copies it, so broken pieces
        // read as one line.
        if (colour.isValid())
            line->setColor(colour);
        colour = line->color();
        connect(line, &QXYSeries::clicked, this,
                [this](const QPointF &at) { Q_EMIT pointClicked(pointNearest(at.x())); });
        connect(line, &QXYSeries::hovered, this,
                [this](const QPointF &at, bool shown) { showToolTip(pointNearest(at.x()), shown); });
        run.clear();
    };
    for (size_t i = 0; i < m_series.points.size(); ++i) {
        const ChartPoint &point = m_series.points[i];
        if (!point.hasValue) {
            endRun();
            continue;
        }
        // x is the index within the whole series, not within the run, so pointNearest maps a click
        // back to the right point.
        run.append(QPointF(m_series.timeAxis ? qreal(point.time) : qreal(i), point.value));
        low = any ? std::min(low, point.value) : point.value;
        high = any ? std::max(high, point.value) : point.value;
        any = true;
    }
    endRun();
    if (any)
        values->setRange(std::min(low, 0.0), high > low || high > 0 ? std::max(high, 0.0) : 1.0);
    formatValues(*values);
    legend()->hide();
}

void SeriesChart::drawPie()
{
    auto *pie = new QPieSeries;
    double total = 0;
    for (const ChartPoint &point : m_series.points)
        total += point.hasValue ? point.value : 0;
    for (size_t i = 0; i < m_series.points.size(); ++i) {
        const ChartPoint &point = m_series.points[i];
        // Shares use only points with values: 30 and 10 give 75 % and 25 %. A total of zero or
        // less gives every slice 0 %, and its label is hidden.
        const double share = total > 0 && point.hasValue ? 100 * point.value / total : 0;
        auto *slice = pie->append(u"%1 (%2%)"_s.arg(point.label, base::pt::formatFixed(share, 1)),
                                  point.hasValue ? point.value : 0);
        slice->setLabelVisible(share > 0);
        const int index = int(i);
        connect(slice, &QPieSlice::clicked, this, [this, index] { Q_EMIT pointClicked(index); });
        connect(slice, &QPieSlice::hovered, this, [this, index](bool shown) { showToolTip(index, shown); });
    }
    pie->setPieSize(0.6);
    addSeries(pie);
    legend()->setVisible(true);
    legend()->setAlignment(Qt::AlignRight);
}

} // namespace chart
