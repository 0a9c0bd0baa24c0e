#include "grid/core/SummaryStream.h"

#include "grid/core/OrderedKey.h"

namespace grid {

SummaryStream::SummaryStream(const Summaries &summaries, const DataSource &columns)
    : m_summaries(summaries)
    , m_columns(columns)
    , m_parts(summaries.items.size())
    , m_bestTexts(summaries.items.size())
{ }

bool SummaryStream::isTextExtreme(size_t item) const
{
    const SummaryItem &summary = m_summaries.items[item];
    return (summary.kind == SummaryKind::Min || summary.kind == SummaryKind::Max) && summary.field >= 0
        && summary.field < m_columns.columnCount() && isTextColumn(m_columns.column(summary.field).type);
}

// Sums, counts and the extremes of numbers go on in the same partial totals, batch after
// batch, so that a floating sum adds its cells in the same order as over all the rows. A
// text's rank is known only within its batch: the batch's best is weighed against the best so
// far by the collation the ranks come from, the earlier one winning a tie as in one pass.
void SummaryStream::add(const DataSource &batch, std::span<const int> rows)
{
    if (m_summaries.items.empty() || rows.empty())
        return;
    const SummaryPass pass(batch, m_summaries, rows);
    std::vector<PartialSummary> textParts;
    for (size_t item = 0; item < m_parts.size(); ++item) {
        if (!isTextExtreme(item))
            continue;
        textParts.push_back(m_parts[item]);
        m_parts[item] = PartialSummary {};
    }
    const std::vector<int> oneGroup(rows.size(), 0);
    pass.scanGroups(oneGroup, m_parts.data());

    const QCollator collator = textCollator();
    auto before = textParts.begin();
    for (size_t item = 0; item < m_parts.size(); ++item) {
        if (!isTextExtreme(item))
            continue;
        PartialSummary &part = m_parts[item];
        const qint64 earlierCount = before->count;
        ++before;
        if (part.count > 0) {
            const QString text = batch.text(part.bestRow, m_summaries.items[item].field);
            QCollatorSortKey key = collator.sortKey(text);
            BestText &best = m_bestTexts[item];
            const int order = best.key ? key.compare(*best.key) : -1;
            const bool replaces
                = !best.key || (m_summaries.items[item].kind == SummaryKind::Min ? order < 0 : order > 0);
            if (replaces) {
                best.text = text;
                best.key = std::move(key);
            }
        }
        part.count += earlierCount;
        part.bestRow = -1;
    }
}

std::vector<SummaryValue> SummaryStream::values() const
{
    // A pass over no rows knows the items, which is all finish() needs.
    const SummaryPass pass(m_columns, m_summaries, {});
    std::vector<SummaryValue> values(m_parts.size());
    pass.finish(m_parts.data(), values.data());
    return values;
}

std::vector<QString> SummaryStream::texts() const
{
    const std::vector<SummaryValue> values = this->values();
    std::vector<QString> texts(values.size());
    for (size_t item = 0; item < values.size(); ++item) {
        if (isTextExtreme(item))
            texts[item] = values[item].isNull ? QString() : m_bestTexts[item].text;
        else
            texts[item] = Summaries::text(values[item], m_summaries.items[item], m_columns);
    }
    return texts;
}

} // namespace grid
