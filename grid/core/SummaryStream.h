#pragma once

#include "grid/core/Summary.h"
#include "grid/core/SummaryPass.h"

#include <QCollatorSortKey>

#include <optional>
#include <span>
#include <vector>

namespace grid {

// Totals of rows that arrive a batch at a time, each batch let go once it is added: the
// values Summaries::compute gives over all the rows at once, the rows read in the order they
// came. The least or greatest text is kept as its text, since the row that held it goes with
// its batch.
class SummaryStream
{
public:
    // `columns` describes the fields of every batch to come, and outlives the stream.
    SummaryStream(const Summaries &summaries, const DataSource &columns);

    // The rows given of a batch, in their order.
    void add(const DataSource &batch, std::span<const int> rows);

    // One value per item, as Summaries::compute gives them; a text's least or greatest has no
    // row to point at (see texts()).
    std::vector<SummaryValue> values() const;
    // Each value as the footer shows it (Summaries::text).
    std::vector<QString> texts() const;

private:
    struct BestText
    {
        QString text;
        std::optional<QCollatorSortKey> key;
    };

    bool isTextExtreme(size_t item) const;

    Summaries m_summaries;
    const DataSource &m_columns;
    std::vector<PartialSummary> m_parts;
    std::vector<BestText> m_bestTexts; // per item; used by a text's Min and Max
};

} // namespace grid
