/*
 * Computes totals over a set of rows in stages. SummaryPass reads each needed column once, and
 * scan or scanGroups fold the cells into PartialSummary records, one per item or one per group and
 * item. merge folds the partials of a later range into an earlier one, and finish turns partials
 * into SummaryValue results, which Summaries::text formats. Items on the same field share one
 * read, and texts compare by collation rank, yielding the row that holds the extreme.
 */
#include "grid/core/Summary.h"

#include "base/PtText.h"
#include "grid/core/OrderedKey.h"
#include "grid/core/SummaryPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

bool isExtreme(SummaryKind kind)
{
    return kind == SummaryKind::Min || kind == SummaryKind::Max;
}

// Whether `candidate` replaces `best` as the least (Min) or greatest (Max).
template<typename T> bool better(SummaryKind kind, T candidate, T best)
{
    // Strict comparison: on a tie the earlier value stays, so the first row holding an extreme
    // wins, both while scanning and in merge.
    return kind == SummaryKind::Min ? candidate < best : candidate > best;
}

} // namespace

SummaryPass::SummaryPass(const DataSource &source, const Summaries &summaries, std::span<const int> rows)
    : m_rows(rows)
{
    for (const SummaryItem &summary : summaries.items) {
        // An item on a field the source lacks, or of a kind the column does not allow, keeps cells
        // at -1: accumulate skips it and finish leaves its value default.
        Item item {summary.kind, ColumnType::Text, 0, -1, -1};
        if (summary.field >= 0 && summary.field < source.columnCount()) {
            const SourceColumn column = source.column(summary.field);
            item.type = column.type;
            item.scale = column.scale;
            item.averageDecimals = averageDecimals(column);
            if (summaryAllowed(column, summary.kind)) {
                // Items on one field share a single Cells entry, so Sum and Max of one column read
                // it once.
                auto cells = std::find_if(m_cells.begin(), m_cells.end(),
                                          [&](const Cells &c) { return c.field == summary.field; });
                if (cells == m_cells.end())
                    cells = m_cells.insert(m_cells.end(), Cells {summary.field, {}, {}});
                item.cells = int(cells - m_cells.begin());
            }
        }
        m_items.push_back(item);
    }
    // Counts need only the NULLs: a text blob is not read to be counted.
    for (Cells &cells : m_cells) {
        const bool valuesNeeded = std::any_of(m_items.begin(), m_items.end(), [&](const Item &item) {
            return item.cells == int(&cells - m_cells.data()) && item.kind != SummaryKind::Count;
        });
        // Cells come back in the order of rows, so position p in the values is rows[p], which
        // addTextExtremes turns back into a row.
        readCells(source, cells.field, rows, cells.values, !valuesNeeded);
        // Ranks are taken once over the distinct texts that textIds index, so every comparison
        // while accumulating is between integers.
        if (!cells.values.texts.empty())
            cells.textRanks = collationRanks(cells.values.texts);
    }
}

namespace {

// The steps of SummaryPass::accumulate, one per kind of total: each adds the cells at
// positions [first, last) to the partial totals part(p) of their position.

template<typename Part> void addCounts(const ColumnValues &values, size_t first, size_t last, Part part)
{
    for (size_t p = first; p < last; ++p)
        part(p).count += !values.nulls[p];
}

// Texts have no number to total: the least and greatest by the pt_PT collation are kept as
// the row that holds them.
template<typename Part>
void addTextExtremes(SummaryKind kind, const ColumnValues &values, const std::vector<qint64> &ranks,
                     std::span<const int> rows, size_t first, size_t last, Part part)
{
    for (size_t p = first; p < last; ++p) {
        if (values.nulls[p])
            continue;
        PartialSummary &partial = part(p);
        const qint64 rank = ranks[size_t(values.textIds[p])];
        // count doubles as the mark that a value was seen, so the first non-NULL cell always
        // becomes the best.
        if (!partial.count || better(kind, rank, partial.best)) {
            partial.best = rank;
            // The source row is kept, not the position, so Summaries::text can read the text back.
            partial.bestRow = rows[p];
        }
        ++partial.count;
    }
}

template<typename Part>
void addReals(SummaryKind kind, const ColumnValues &values, size_t first, size_t last, Part part)
{
    const bool extreme = isExtreme(kind);
    for (size_t p = first; p < last; ++p) {
        if (values.nulls[p])
            continue;
        PartialSummary &partial = part(p);
        const double cell = values.reals[p];
        if (!extreme)
            partial.realSum += cell;
        else if (!partial.count || better(kind, cell, partial.bestReal))
            partial.bestReal = cell;
        ++partial.count;
    }
}

template<typename Part>
void addIntegerExtremes(SummaryKind kind, const ColumnValues &values, size_t first, size_t last, Part part)
{
    for (size_t p = first; p < last; ++p) {
        if (values.nulls[p])
            continue;
        PartialSummary &partial = part(p);
        if (!partial.count || better(kind, values.integers[p], partial.best))
            partial.best = values.integers[p];
        ++partial.count;
    }
}

// Without a branch per cell: a NULL reads as 0 and adds nothing to the sum.
// total / count with `decimals` more digits, rounded half away from zero; none beyond 64 bits.
std::optional<qint64> roundedQuotient(__int128 total, qint64 count, int decimals)
{
    for (int i = 0; i < decimals; ++i)
        total *= 10;
    // Example: total 5, count 3, decimals 2: 500 / 3 is 166 remainder 2, and 2 × 2 ≥ 3 makes it
    // 167; total -5 gives remainder -2 and -167.
    __int128 quotient = total / count;
    const __int128 remainder = total % count;
    if (2 * (remainder < 0 ? -remainder : remainder) >= count)
        quotient += total < 0 ? -1 : 1;
    // nullopt leaves finish with only the double average.
    if (quotient < std::numeric_limits<qint64>::min() || quotient > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(quotient);
}

template<typename Part> void addIntegerSums(const ColumnValues &values, size_t first, size_t last, Part part)
{
    for (size_t p = first; p < last; ++p) {
        PartialSummary &partial = part(p);
        partial.sum += values.integers[p];
        partial.count += !values.nulls[p];
    }
}

} // namespace

// Works item by item, each over positions [first, last), with one step chosen per item; partOf(p,
// i) names where position p's partial for item i lives, the only thing scan and scanGroups change.
template<typename PartOf> void SummaryPass::accumulate(size_t first, size_t last, PartOf partOf) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        if (item.cells < 0)
            continue;
        const Cells &cells = m_cells[size_t(item.cells)];
        const auto part = [&partOf, i](size_t p) -> PartialSummary & {
            return partOf(p, i);
        };
        // Count is tested first so it works on any column type, and texts before numbers since
        // their Min and Max go by rank.
        if (item.kind == SummaryKind::Count)
            addCounts(cells.values, first, last, part);
        else if (isTextColumn(item.type))
            addTextExtremes(item.kind, cells.values, cells.textRanks, m_rows, first, last, part);
        else if (item.type == ColumnType::Float)
            addReals(item.kind, cells.values, first, last, part);
        else if (isExtreme(item.kind))
            addIntegerExtremes(item.kind, cells.values, first, last, part);
        else
            addIntegerSums(cells.values, first, last, part);
    }
}

void SummaryPass::scan(size_t first, size_t last, PartialSummary *out) const
{
    // Zeroed first: accumulate only adds, and a count of 0 marks an extreme as not yet seen.
    std::fill(out, out + m_items.size(), PartialSummary {});
    accumulate(first, last, [out](size_t, size_t item) -> PartialSummary & { return out[item]; });
}

void SummaryPass::scanGroups(std::span<const int> groupOf, PartialSummary *parts) const
{
    const size_t items = m_items.size();
    // parts holds `items` partials per group, group by group, so item i of group g is at g * items
    // + i; nothing is zeroed here, so the caller hands in zeroed blocks for every group index
    // groupOf uses.
    accumulate(0, groupOf.size(), [&](size_t position, size_t item) -> PartialSummary & {
        return parts[size_t(groupOf[position]) * items + item];
    });
}

void SummaryPass::merge(PartialSummary *into, const PartialSummary *later) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        PartialSummary &a = into[i];
        const PartialSummary &b = later[i];
        // Only extremes that have values in `later` compete, and a later value must be strictly
        // better, so the earlier range keeps ties; text extremes compare ranks in best and bring
        // bestRow along.
        if (isExtreme(m_items[i].kind) && b.count) {
            const bool takeLater = !a.count
                || (m_items[i].type == ColumnType::Float ? better(m_items[i].kind, b.bestReal, a.bestReal)
                                                         : better(m_items[i].kind, b.best, a.best));
            if (takeLater) {
                a.best = b.best;
                a.bestReal = b.bestReal;
                a.bestRow = b.bestRow;
            }
        }
        a.sum += b.sum;
        a.realSum += b.realSum;
        a.count += b.count;
    }
}

void SummaryPass::finish(const PartialSummary *parts, SummaryValue *out) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items[i];
        const PartialSummary &part = parts[i];
        SummaryValue &value = out[i] = {};
        if (item.cells < 0)
            continue;
        value.count = part.count;
        // Without any non-NULL cell, Min, Max, Sum and Average are NULL; Count stays a number, 0
        // included.
        value.isNull = part.count == 0;
        if (item.kind == SummaryKind::Count) {
            value.isNull = false;
            value.isInteger = true;
            value.integer = part.count;
        } else if (isTextColumn(item.type)) {
            value.integer = part.bestRow;
        } else if (item.type == ColumnType::Float) {
            // Average divides by the non-NULL count; with none it keeps realSum as it is.
            if (isExtreme(item.kind))
                value.real = part.bestReal;
            else
                value.real
                    = double(item.kind == SummaryKind::Average && part.count ? part.realSum / part.count
                                                                             : part.realSum);
        } else {
            // Extremes take best, the other kinds the sum; a cell's value is cell / 10^scale, so
            // 12345 at scale 2 is 123.45.
            const __int128 total = isExtreme(item.kind) ? part.best : part.sum;
            const double unit = std::pow(10.0, item.scale);
            // Both forms are kept: the double, and the quotient rounded to averageDecimals digits,
            // which text() prefers. Scale 0, cells 1 and 2: total 3, count 2, decimals 2 - 0 = 2
            // give 150, that is 1.50.
            if (item.kind == SummaryKind::Average) {
                value.real = part.count ? double(total) / double(part.count) / unit : 0;
                const std::optional<qint64> rounded = part.count
                    ? roundedQuotient(total, part.count, item.averageDecimals - item.scale)
                    : std::nullopt;
                value.isRoundedAverage = rounded.has_value();
                value.integer = rounded.value_or(0);
            } else if (total >= std::numeric_limits<qint64>::min()
                       && total <= std::numeric_limits<qint64>::max()) {
                value.isInteger = true;
                value.integer = qint64(total);
            } else {
                value.real = double(total) / unit; // beyond 64 bits only an approximation remains
            }
        }
    }
}

QString summaryKindText(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Sum:
        return u"Soma"_s;
    case SummaryKind::Min:
        return u"Mínimo"_s;
    case SummaryKind::Max:
        return u"Máximo"_s;
    case SummaryKind::Count:
        return u"Contar"_s;
    case SummaryKind::Average:
        return u"Média"_s;
    }
    return {};
}

int averageDecimals(const SourceColumn &column)
{
    // -1 marks Float: no fixed decimals, and text() uses the column's precision instead. Otherwise
    // averages keep the column's scale, or 2 decimals when the scale is 0 or less.
    if (column.type == ColumnType::Float)
        return -1;
    return column.scale > 0 ? column.scale : 2;
}

// Count works on any column but a binary blob, text blobs included; Min and Max exclude both blob
// types; Sum and Average take numeric columns only.
bool summaryAllowed(const SourceColumn &column, SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Count:
        return column.type != ColumnType::BinaryBlob;
    case SummaryKind::Min:
    case SummaryKind::Max:
        return column.type != ColumnType::BinaryBlob && column.type != ColumnType::TextBlob;
    case SummaryKind::Sum:
    case SummaryKind::Average:
        return isNumericColumn(column.type);
    }
    return false;
}

std::vector<SummaryValue> Summaries::compute(const DataSource &source, std::span<const int> rows) const
{
    // One partial per item, filled by a single scan over every position, then finished; values[i]
    // answers items[i].
    const SummaryPass pass(source, *this, rows);
    std::vector<PartialSummary> parts(items.size());
    pass.scan(0, rows.size(), parts.data());
    std::vector<SummaryValue> values(items.size());
    pass.finish(parts.data(), values.data());
    return values;
}

QString Summaries::text(const SummaryValue &value, const SummaryItem &item, const DataSource &source)
{
    if (value.isNull || item.field < 0 || item.field >= source.columnCount())
        return {};
    const SourceColumn column = source.column(item.field);
    if (item.kind == SummaryKind::Count)
        return QString::number(value.count);
    if (isTextColumn(column.type))
        return source.text(int(value.integer), item.field);
    if (item.kind == SummaryKind::Average) {
        const int decimals = averageDecimals(column);
        // The rounded integer already carries averageDecimals digits; when it did not fit in 64
        // bits, or the column is Float, the double is shown.
        if (value.isRoundedAverage)
            return base::pt::formatScaled(value.integer, decimals);
        return decimals < 0 ? base::pt::formatFloat(value.real, column.precision)
                            : base::pt::formatFixed(value.real, decimals);
    }
    if (!value.isInteger)
        return base::pt::formatFloat(value.real, column.precision);
    switch (column.type) {
    case ColumnType::Date:
        return base::pt::formatDate(QDate::fromJulianDay(value.integer));
    case ColumnType::Time:
        return base::pt::formatTime(QTime::fromMSecsSinceStartOfDay(int(value.integer)));
    case ColumnType::Timestamp:
        // A timestamp is coded as julian day × MillisecondsPerDay plus the milliseconds of the
        // day.
        return base::pt::formatTimestamp(
            QDate::fromJulianDay(value.integer / MillisecondsPerDay),
            QTime::fromMSecsSinceStartOfDay(int(value.integer % MillisecondsPerDay)));
    case ColumnType::Boolean:
        return base::pt::formatBoolean(value.integer != 0);
    default:
        return base::pt::formatScaled(value.integer, column.scale);
    }
}

} // namespace grid
