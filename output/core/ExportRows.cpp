/*
 * Maps a grid view onto what every export format needs: the visible columns in view order, their
 * cells read a block of rows at a time and formatted as the grid shows them, and the totals
 * matched to their columns. walkLines drives an ExportSink through the view's lines with a Walker,
 * depth first: a header per group, its rows in blocks or its subgroups, then its end, checking the
 * stop flag before each block. OutputBuffer gathers the sinks' bytes and writes them in large
 * chunks, turning a short write into ExportError.
 */
#include "output/core/ExportRows.h"

#include "base/PtText.h"
#include "output/core/GridExport.h"

#include <QDate>
#include <QIODevice>

using namespace Qt::StringLiterals;

namespace output {

// Keeps only visible columns whose field exists in the source; with no source the field count is
// 0, so the result is empty. Each entry points into data.columns(), which must outlive the result
// unchanged.
std::vector<ExportColumn> exportColumns(const grid::GridData &data)
{
    std::vector<ExportColumn> columns;
    const grid::ColumnSet &set = data.columns();
    const int fieldCount = data.source() ? data.source()->columnCount() : 0;
    for (int index : set.visualOrder()) {
        const grid::Column &column = set.at(index);
        if (column.visible && column.field >= 0 && column.field < fieldCount)
            columns.push_back({&column, data.source()->column(column.field)});
    }
    return columns;
}

// Keeps a pointer to `columns`, which must outlive every later text() call. Entry `col` of
// m_values holds that column's values for `rows`, so a cell index `i` is a position in `rows`, not
// a source row number.
void CellBlock::read(const grid::DataSource &source, const std::vector<ExportColumn> &columns,
                     std::span<const int> rows)
{
    m_columns = &columns;
    m_values.resize(columns.size());
    m_rowCount = int(rows.size());
    for (size_t col = 0; col < columns.size(); ++col)
        source.readColumn(columns[col].column->field, rows, m_values[col]);
}

QString CellBlock::text(size_t col, int i) const
{
    const grid::ColumnValues &values = m_values[col];
    // A null cell is an empty string for every type.
    if (values.nulls[size_t(i)])
        return {};
    const grid::SourceColumn &column = (*m_columns)[col].source;
    switch (column.type) {
    case grid::ColumnType::Integer:
        return base::pt::formatScaled(values.integers[size_t(i)], column.scale);
    case grid::ColumnType::Float:
        return base::pt::formatFloat(values.reals[size_t(i)], column.precision);
    case grid::ColumnType::Date:
        return base::pt::formatDate(QDate::fromJulianDay(values.integers[size_t(i)]));
    case grid::ColumnType::Time:
        return base::pt::formatTime(QTime::fromMSecsSinceStartOfDay(int(values.integers[size_t(i)])));
    case grid::ColumnType::Timestamp: {
        // The key packs a julian day and the milliseconds into it: dividing by a day's
        // milliseconds gives the day, the remainder the time of day.
        const qint64 key = values.integers[size_t(i)];
        return base::pt::formatTimestamp(
            QDate::fromJulianDay(key / grid::MillisecondsPerDay),
            QTime::fromMSecsSinceStartOfDay(int(key % grid::MillisecondsPerDay)));
    }
    case grid::ColumnType::Text:
    case grid::ColumnType::TextBlob:
        // Text cells hold an index into the column's own table of texts.
        return values.texts[size_t(values.textIds[size_t(i)])];
    case grid::ColumnType::BinaryBlob:
        return u"(BLOB)"_s;
    case grid::ColumnType::Boolean:
        return base::pt::formatBoolean(values.integers[size_t(i)] != 0);
    }
    // Reached only for a type value outside the enumerators handled above.
    return {};
}

ExportSink::~ExportSink() = default;

namespace {

class Walker
{
public:
    Walker(const grid::GridData &data, ExportSink &sink, const std::function<void(int)> &progress,
           const std::atomic_bool *stop)
        : m_data(data)
        , m_sink(sink)
        , m_progress(progress)
        , m_stop(stop)
        , m_withTotals(!data.groupSummaries().items.empty())
    { }

    // `first` and `last` (exclusive) are positions in the tree's row order. Rows go out in blocks
    // of ExportBlockRows and the stop flag is checked before each one, so a cancel waits at most
    // one block. For 10000 rows the blocks are 4096, 4096 and 1808, and progress hears 4096, 8192,
    // 10000, a running count across all groups.
    bool rows(int first, int last)
    {
        const std::vector<int> &rows = m_data.tree().rows();
        for (int from = first; from < last; from += ExportBlockRows) {
            if (m_stop && m_stop->load(std::memory_order_relaxed))
                return false;
            const int to = std::min(last, from + ExportBlockRows);
            m_sink.rows(*m_data.source(), std::span<const int>(rows.data() + from, size_t(to - from)));
            m_written += to - from;
            if (m_progress)
                m_progress(m_written);
        }
        return true;
    }

    bool group(int index)
    {
        const grid::GroupNode &node = m_data.tree().groups()[size_t(index)];
        m_sink.groupHeader(index);
        // Only a group without subgroups writes rows itself; a group with subgroups writes them
        // through its children.
        if (node.childCount == 0) {
            if (!rows(node.first, node.last))
                return false;
        }
        // A group's children are the consecutive indices from firstChild. On a stop the walk
        // returns before groupEnd, leaving the lines unfinished for the caller to discard.
        for (int child = node.firstChild; child < node.firstChild + node.childCount; ++child) {
            if (!group(child))
                return false;
        }
        m_sink.groupEnd(index, m_withTotals);
        return true;
    }

private:
    const grid::GridData &m_data;
    ExportSink &m_sink;
    // Held by reference: the Walker lives only inside walkLines, while the caller's function does.
    const std::function<void(int)> &m_progress;
    const std::atomic_bool *m_stop;
    const bool m_withTotals;
    int m_written = 0;
};

} // namespace

bool walkLines(const grid::GridData &data, ExportSink &sink, const std::function<void(int rows)> &progress,
               const std::atomic_bool *stop)
{
    Walker walker(data, sink, progress, stop);
    const grid::GroupTree &tree = data.tree();
    // An ungrouped view is one run of all its rows; a grouped one starts from its top-level
    // groups, which are the first topLevelCount entries of the group list.
    if (tree.levelCount() == 0)
        return walker.rows(0, int(tree.rows().size()));
    for (int group = 0; group < tree.topLevelCount(); ++group) {
        if (!walker.group(group))
            return false;
    }
    return true;
}

// Values and items are paired by position up to the shorter of the two. The result keeps a
// reference to `summaries` and a span of `values`, which must both outlive it.
Totals totalsOf(const grid::Summaries &summaries, std::span<const grid::SummaryValue> values,
                const grid::DataSource &source)
{
    Totals totals {summaries, values, {}};
    for (size_t item = 0; item < summaries.items.size() && item < values.size(); ++item)
        totals.texts.push_back(grid::Summaries::text(values[item], summaries.items[item], source));
    return totals;
}

// Each summary item goes to every export column showing its field, in item order, so a column with
// two items gets two totals and a field shown twice gets its total twice. Items for fields not
// exported are dropped.
std::vector<std::vector<ColumnTotal>> columnTotals(const std::vector<ExportColumn> &columns,
                                                   const Totals &totals)
{
    std::vector<std::vector<ColumnTotal>> result(columns.size());
    const std::vector<grid::SummaryItem> &items = totals.summaries.items;
    for (size_t item = 0; item < items.size() && item < totals.values.size() && item < totals.texts.size();
         ++item) {
        for (size_t col = 0; col < columns.size(); ++col) {
            if (columns[col].column->field == items[item].field)
                result[col].push_back({&items[item], &totals.values[item], totals.texts[item]});
        }
    }
    return result;
}

const char *summaryKindName(grid::SummaryKind kind)
{
    switch (kind) {
    case grid::SummaryKind::Sum:
        return "sum";
    case grid::SummaryKind::Min:
        return "min";
    case grid::SummaryKind::Max:
        return "max";
    case grid::SummaryKind::Count:
        return "count";
    case grid::SummaryKind::Average:
        return "average";
    }
    // An empty name for a kind not listed above.
    return "";
}

OutputBuffer::OutputBuffer(QIODevice &device, QString failure)
    : m_device(device)
    , m_failure(std::move(failure))
{
    // Reserving up front lets the buffer fill to Capacity without reallocating.
    m_buffer.reserve(Capacity + 4096);
}

// The destructor does not flush: bytes still buffered are lost unless flush() was called, which
// each sink's finish() does.
OutputBuffer::~OutputBuffer() = default;

void OutputBuffer::append(const char *data, qsizetype size)
{
    // Counted at once, so written() includes bytes still in the buffer.
    m_written += size;
    // Flushing first keeps the bytes in order when a chunk larger than Capacity bypasses the
    // buffer below. With 900 KiB buffered, a 200 KiB chunk flushes the 900 and then waits in the
    // buffer alone.
    if (m_buffer.size() + size > Capacity)
        flush();
    if (size > Capacity) {
        if (m_device.write(data, size) != size)
            throw ExportError(m_failure);
        return;
    }
    m_buffer.append(data, size);
}

void OutputBuffer::flush()
{
    if (m_buffer.isEmpty())
        return;
    // A short write throws and leaves the buffer as it was; it is cleared only after a complete
    // write.
    if (m_device.write(m_buffer) != m_buffer.size())
        throw ExportError(m_failure);
    m_buffer.clear();
}

} // namespace output
