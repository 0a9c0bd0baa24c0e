#pragma once

#include "output/core/ExportRows.h"
#include "output/core/GridExport.h"

#include <QString>

#include <optional>
#include <vector>

// What the Excel workbooks (XLS and XLSX) write alike: the number formats of the grid's pt_PT
// conventions, day numbers, sheet names and the totals written as numbers.
namespace output::spreadsheet {

inline constexpr QStringView DateFormat = u"dd-mm-yyyy";
inline constexpr QStringView TimeFormat = u"hh:mm:ss";
inline constexpr QStringView TimestampFormat = u"dd-mm-yyyy hh:mm:ss";
// The most decimals a number format is made for; a larger scale shows this many.
inline constexpr int MaxDecimals = 18;

// "0.00" for two decimals; empty (the general format) for none.
QString decimalsFormat(int decimals);

// Dates are days since 30-12-1899 for every day from 1-3-1900 on, the first a spreadsheet
// counts without its historic leap day of 1900; earlier dates are written as text.
inline constexpr qint64 JulianDayOfDayZero = 2415019;
inline constexpr qint64 FirstSerialJulianDay = 2415080;

// A date (julian day), a time (milliseconds) or a timestamp (timestampKey()) as the
// spreadsheet's day number; nothing for a day before the first it counts.
std::optional<double> serialOf(grid::ColumnType type, qint64 value);

// The number a scaled integer stands for.
double scaledNumber(qint64 units, int scale);

// The most characters a cell's text holds.
inline constexpr qsizetype MaxCellText = 32767;

// The refusal of a text longer than a cell holds, which is never cut short: the column's
// caption, the text's length and where it is (`sheet` and `row` counted from 0).
ExportError cellTextTooLong(const QString &caption, qsizetype length, int sheet, int row);

// The sheets after the first, where a sheet is full, continue the lines: "Folha1", "Folha2"...
QString sheetName(int sheet);

// A column's total written as a number, shown with `decimals` decimals.
struct TotalNumber
{
    double value;
    int decimals;
};

// A column's one count, or one total of a number column, is a number; several, or totals of
// other kinds, are written as the footer shows them (nothing here).
std::optional<TotalNumber> totalNumber(const std::vector<ColumnTotal> &totals,
                                       const grid::SourceColumn &column);

} // namespace output::spreadsheet
