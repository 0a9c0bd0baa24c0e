#pragma once

#include "grid/core/DataSource.h"

#include <span>
#include <vector>

namespace grid {

enum class SummaryKind : quint8 { Sum, Min, Max, Count, Average };

struct SummaryItem
{
    int field = -1;
    SummaryKind kind = SummaryKind::Count;

    bool operator==(const SummaryItem &) const = default;
};

// The word for a kind of total, as the footer menus name it ("Soma", "Contar"...).
QString summaryKindText(SummaryKind kind);

// A total over a set of rows. Sums, minima and maxima of integer, boolean, date and time
// columns are exact integers in the column's own terms (unscaled for scaled numbers, julian
// days, milliseconds); floating sums and every average are doubles in the shown unit. No
// value to total (no rows, or only NULLs) gives a null total, except Count, which is 0. The
// Min and Max of a text column are the row that holds that text, in `integer`. The average of
// an integer column is also worked out exactly at averageDecimals(), rounded half away from
// zero, into `integer` (isRoundedAverage), so that 2,675 shows as 2,68 where a double would
// give 2,67; only an average beyond 64 bits at those decimals goes without.
struct SummaryValue
{
    bool isNull = true;
    bool isInteger = false;
    bool isRoundedAverage = false;
    qint64 integer = 0;
    double real = 0;
    qint64 count = 0; // the non-NULL values it was made of
};

// The decimals an average of the column shows: a scaled number's scale, two for a whole
// number; -1 for a floating column, whose average is shown as its values are.
int averageDecimals(const SourceColumn &column);

// The summaries the source's column allows: Count everywhere except binary blobs, Min and Max
// where values have an order (not on blobs), Sum and Average on numbers only.
bool summaryAllowed(const SourceColumn &column, SummaryKind kind);

class Summaries
{
public:
    std::vector<SummaryItem> items;

    // One value per item, over the rows; an item the column does not allow stays null.
    std::vector<SummaryValue> compute(const DataSource &source, std::span<const int> rows) const;
    // The value as the footer shows it, in the column's pt_PT conventions; empty when null.
    static QString text(const SummaryValue &value, const SummaryItem &item, const DataSource &source);
};

} // namespace grid
