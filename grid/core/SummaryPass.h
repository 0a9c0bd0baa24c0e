#pragma once

#include "grid/core/Summary.h"

#include <span>
#include <vector>

// The engine's own: totals of many ranges of the same rows (a group tree's), each column
// read once, and the totals of a parent made from its children's instead of its rows.
namespace grid {

// The totals of one summary item over some rows, before they become a SummaryValue.
struct PartialSummary
{
    __int128 sum = 0; // 128 bits, so that no total of 64-bit cells overflows
    long double realSum = 0;
    qint64 count = 0; // non-NULL values
    qint64 best = 0; // the least or greatest integer, or text rank
    double bestReal = 0;
    int bestRow = -1; // texts: the source row holding the best
};

class SummaryPass
{
public:
    SummaryPass(const DataSource &source, const Summaries &summaries, std::span<const int> rows);

    size_t itemCount() const { return m_items.size(); }
    // The totals of the rows at positions [first, last) of the rows given, one per item.
    void scan(size_t first, size_t last, PartialSummary *out) const;
    // Adds each row given, at position p, to the totals of its group, starting at
    // parts + groupOf[p] * itemCount(); the rows are read in the order given.
    void scanGroups(std::span<const int> groupOf, PartialSummary *parts) const;
    // Adds the totals of rows that follow those `into` was made of.
    void merge(PartialSummary *into, const PartialSummary *later) const;
    void finish(const PartialSummary *parts, SummaryValue *out) const;

private:
    template<typename PartOf> void accumulate(size_t first, size_t last, PartOf partOf) const;

    struct Cells
    {
        int field;
        ColumnValues values;
        std::vector<qint64> textRanks; // per distinct text
    };
    struct Item
    {
        SummaryKind kind;
        ColumnType type;
        int scale;
        int averageDecimals;
        int cells = -1; // index into m_cells; -1 when the item cannot be computed
    };

    std::span<const int> m_rows;
    std::vector<Item> m_items;
    std::vector<Cells> m_cells;
};

} // namespace grid
