#pragma once

#include "grid/core/GridData.h"
#include "grid/core/Layout.h"

#include <QString>

#include <vector>

namespace chart {

// The most bars (or points of a line over values) drawn; beyond them the largest groups but
// one are drawn and the rest summed as "Outros".
inline constexpr int MaxGroups = 30;
// A pie is drawn only for this many groups or fewer.
inline constexpr int MaxPieSlices = 12;

// What is drawn, once the automatic choice is made.
enum class SeriesKind : quint8 { Bars, Line, Pie };

struct ChartPoint
{
    QString label; // the group's value as the grid shows it, or "Outros"
    QString valueText; // the total as a group footer shows it; empty when there is none
    double value = 0; // in the unit shown
    bool hasValue = false; // false: no total (only NULLs), a gap in a line
    int group = -1; // of GroupTree::groups(); -1 for "Outros"
    int groupCount = 1; // the groups it stands for
    qint64 rowCount = 0;
    qint64 time = 0; // on a time axis: the group's date and time, in ms since the epoch
};

struct ChartSeries
{
    SeriesKind kind = SeriesKind::Bars;
    // A line over a date or timestamp column: points at `time`, in date order.
    bool timeAxis = false;
    QString groupCaption; // the first grouping column's caption
    QString valueCaption; // "Soma de VALOR", or "Número de registos"
    grid::SummaryItem summary {-1, grid::SummaryKind::Count}; // field -1: the row count
    std::vector<ChartPoint> points;
    // Why the chart is not what was asked, or empty; for the user.
    QString note;
};

// The group summaries a chart can draw, in the group footers' order: counts, and sums,
// averages, minima and maxima of numbers.
std::vector<grid::SummaryItem> chartableSummaries(const grid::GridData &data);
// "Soma de VALOR"; "Número de registos" for the row count (field -1).
QString summaryCaption(const grid::GridData &data, const grid::SummaryItem &item);
// The summary drawn for these settings: the chosen one while the group footers hold it,
// otherwise the first they hold, otherwise the row count.
grid::SummaryItem resolvedSummary(const grid::GridData &data, const grid::ChartSettings &settings);

// The first level's groups against the resolved summary, read from the totals the grid holds:
// nothing is worked out over the rows. Without grouping, no points and a note.
ChartSeries buildSeries(const grid::GridData &data, const grid::ChartSettings &settings);

} // namespace chart
