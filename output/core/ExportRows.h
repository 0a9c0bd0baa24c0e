#pragma once

#include "grid/core/GridData.h"

#include <QString>

#include <atomic>
#include <functional>
#include <span>
#include <vector>

class QIODevice;

namespace output {

// A column as an export writes it: a visible column of the view, in the view's order.
struct ExportColumn
{
    const grid::Column *column;
    grid::SourceColumn source;
};

std::vector<ExportColumn> exportColumns(const grid::GridData &data);

// The cells of a block of rows, read a column at a time (a source reads whole columns many
// times faster than cell by cell) and formatted as the grid shows them.
class CellBlock
{
public:
    void read(const grid::DataSource &source, const std::vector<ExportColumn> &columns,
              std::span<const int> rows);

    int rowCount() const { return m_rowCount; }
    bool isNull(size_t col, int i) const { return m_values[col].nulls[size_t(i)] != 0; }
    const grid::ColumnValues &values(size_t col) const { return m_values[col]; }
    // The text the grid shows for the cell.
    QString text(size_t col, int i) const;

private:
    const std::vector<ExportColumn> *m_columns = nullptr;
    std::vector<grid::ColumnValues> m_values;
    int m_rowCount = 0;
};

// A line of totals as a file writes it: the items, their values and the values' texts as the
// footer shows them.
struct Totals
{
    const grid::Summaries &summaries;
    std::span<const grid::SummaryValue> values;
    std::vector<QString> texts; // one per value
};

// The totals of these values, their texts read from the source the values were made of.
Totals totalsOf(const grid::Summaries &summaries, std::span<const grid::SummaryValue> values,
                const grid::DataSource &source);

// One total of a column, as the footer shows it.
struct ColumnTotal
{
    const grid::SummaryItem *item;
    const grid::SummaryValue *value;
    QString text;
};

// The totals of each export column (several side by side when a column has more than one).
std::vector<std::vector<ColumnTotal>> columnTotals(const std::vector<ExportColumn> &columns,
                                                   const Totals &totals);

// What a file is told as the lines of the view go by, groups expanded, and at the end.
class ExportSink
{
public:
    virtual ~ExportSink();
    virtual void groupHeader(int group) = 0;
    // Consecutive data rows of one group (or of the view when it is not grouped), rows of
    // `source`: the view's own, or a batch of them.
    virtual void rows(const grid::DataSource &source, std::span<const int> sourceRows) = 0;
    // After a group's rows and subgroups; `withTotals` when the view totals groups.
    virtual void groupEnd(int group, bool withTotals) = 0;
    // The grid's footer (written when it has items) and the end of the file.
    virtual void finish(const Totals &footer) = 0;
};

// The rows an export writes at a time: reading a source a block of rows at a time keeps the
// cells read small whatever the rows.
inline constexpr int ExportBlockRows = 4096;

// Walks every line of the view with all groups expanded. Progress is the count of data rows
// written; false when *stop became true.
bool walkLines(const grid::GridData &data, ExportSink &sink, const std::function<void(int rows)> &progress,
               const std::atomic_bool *stop);

// The word for a kind of total in the XML file ("sum", "count"...).
const char *summaryKindName(grid::SummaryKind kind);

// Buffered writes to a device; a failed write throws ExportError with `failure`.
class OutputBuffer
{
public:
    OutputBuffer(QIODevice &device, QString failure);
    ~OutputBuffer();
    void append(const char *data, qsizetype size);
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(char c)
    {
        if (m_buffer.size() >= Capacity)
            flush();
        m_buffer.append(c);
        ++m_written;
    }
    void flush();
    // Every byte appended so far, flushed or not.
    qint64 written() const { return m_written; }

private:
    static constexpr qsizetype Capacity = 1 << 20;
    QIODevice &m_device;
    QString m_failure;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

} // namespace output
