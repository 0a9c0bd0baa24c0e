/*
 * Turns grid values into the numbers and formats both Excel writers put in cells: decimal formats,
 * day numbers for dates and times, scaled integers as doubles, sheet names, the refusal of an
 * over-long cell text, and a column's totals written as one number.
 */
#include "output/core/Spreadsheet.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace output::spreadsheet {

QString decimalsFormat(int decimals)
{
    // Two decimals give "0.00"; a scale of 25 is capped at MaxDecimals zeros; zero or fewer give
    // an empty string.
    if (decimals <= 0)
        return {};
    return u"0."_s + QString(std::min(decimals, MaxDecimals), u'0');
}

std::optional<double> serialOf(grid::ColumnType type, qint64 value)
{
    switch (type) {
    case grid::ColumnType::Date:
        // Julian day 2415080 becomes 2415080 - 2415019 = 61; any earlier day has no number and is
        // written as text.
        if (value < FirstSerialJulianDay)
            return std::nullopt;
        return double(value - JulianDayOfDayZero);
    case grid::ColumnType::Time:
        // A time is the fraction of the day: half a day's milliseconds give 0.5.
        return double(value) / double(grid::MillisecondsPerDay);
    case grid::ColumnType::Timestamp: {
        const qint64 day = value / grid::MillisecondsPerDay;
        // Negative keys are refused first: integer division truncates toward zero, so their day
        // and remainder would be wrong.
        if (value < 0 || day < FirstSerialJulianDay)
            return std::nullopt;
        return double(day - JulianDayOfDayZero)
            + double(value % grid::MillisecondsPerDay) / double(grid::MillisecondsPerDay);
    }
    default:
        return std::nullopt;
    }
}

double scaledNumber(qint64 units, int scale)
{
    // 12345 at scale 2 is 123.45; a negative scale is treated as 0.
    return double(units) / std::pow(10.0, std::max(scale, 0));
}

ExportError cellTextTooLong(const QString &caption, qsizetype length, int sheet, int row)
{
    // The line is counted from 1 in the message, and `sheet` is named as the workbook names it:
    // sheet 0, row 9 reads "Folha1, linha 10".
    return ExportError(u"A coluna \"%1\" tem um texto de %2 caracteres (%3, linha %4), mais do que os %5 que "
                       u"uma célula do Excel aceita. Exporte estes resultados noutro formato."_s.arg(
                           caption, QString::number(length), sheetName(sheet), QString::number(row + 1),
                           QString::number(MaxCellText)));
}

QString sheetName(int sheet)
{
    return u"Folha%1"_s.arg(sheet + 1);
}

std::optional<TotalNumber> totalNumber(const std::vector<ColumnTotal> &totals,
                                       const grid::SourceColumn &column)
{
    // Several totals on one column cannot share one number cell, so they stay text.
    if (totals.size() != 1)
        return std::nullopt;
    const grid::SummaryValue &value = *totals.front().value;
    const grid::SummaryKind kind = totals.front().item->kind;
    if (value.isNull || (kind != grid::SummaryKind::Count && !grid::isNumericColumn(column.type)))
        return std::nullopt;
    if (kind == grid::SummaryKind::Count)
        return TotalNumber {double(value.count), 0};
    if (kind == grid::SummaryKind::Average)
        return TotalNumber {value.real, grid::averageDecimals(column)};
    // Shown with the decimals the footer shows, the value itself kept whole.
    const int decimals = column.type == grid::ColumnType::Integer ? column.scale : 0;
    return TotalNumber {value.isInteger ? scaledNumber(value.integer, column.scale) : value.real, decimals};
}

} // namespace output::spreadsheet
