/*
 * Runs both ways an export is made. exportGrid holds every row of the view: it opens an
 * ExportTarget, picks the format's sink, walks the lines and writes the footer totals before
 * committing. ExportStream takes rows a batch at a time for a view that neither sorts nor groups,
 * filtering each batch, gathering the footer totals as it goes and writing the rows at once. Its
 * calls go construction, any number of write() calls, then finish(), which commits; destroying it
 * before finish() cancels the target.
 */
#include "output/core/GridExport.h"

#include "base/OutputFile.h"
#include "grid/core/SummaryStream.h"
#include "output/core/ExportRows.h"
#include "output/core/TextExport.h"
#include "output/core/XlsWriter.h"
#include "output/core/XlsxWriter.h"

#include <QDir>

#include <numeric>
#include <optional>

using namespace Qt::StringLiterals;

namespace output {

namespace {

// The same words the text sinks use when a write fails.
const QString CannotCreate = u"Can't create the export output file"_s;

std::unique_ptr<ExportSink> makeSink(const grid::GridData &layout, ExportFormat format, QIODevice &device,
                                     const QString &spillBeside, const ExportOptions &options)
{
    switch (format) {
    case ExportFormat::Csv:
        // CSV leaves the switch to share the fallback below, which also serves a format value
        // outside the enumerators.
        break;
    case ExportFormat::Html:
        return htmlSink(layout, device, options);
    case ExportFormat::Xml:
        return xmlSink(layout, device, options);
    case ExportFormat::Xls:
        return xlsSink(layout, device, spillBeside);
    case ExportFormat::Xlsx:
        return xlsxSink(layout, device, spillBeside);
    }
    return csvSink(layout, device);
}

// Where an export's bytes go: a named file through a temporary one beside it, renamed over it
// when complete (a failed or cancelled export leaves the earlier file of that name as it was,
// and no half-written one), or an open device written straight through.
class ExportTarget
{
public:
    ExportTarget(const QString &fileName, ExportFormat format)
        : m_format(format)
    {
        // Creating the temporary file can fail before any byte is written. A name that is a
        // device, FIFO or socket keeps OutputFile's own message; every other failure, a folder of
        // that name included, becomes CannotCreate.
        try {
            m_file.emplace(fileName);
        } catch (const base::OutputFileError &error) {
            // A folder keeps the message it always had; a device, a FIFO or a socket is named.
            const bool refused = error.kind() == base::OutputFileError::Kind::NotAFile && !error.isFolder();
            throw ExportError(refused ? error.message() : CannotCreate);
        }
        // The Excel writers put their spilled data beside the final target path.
        m_device = &m_file->device();
        m_spillBeside = m_file->targetPath();
    }

    // The Excel sheets wait in the system's folder for temporary files.
    ExportTarget(QIODevice &device, ExportFormat format)
        : m_format(format)
        , m_device(&device)
        , m_spillBeside(QDir(QDir::tempPath()).filePath(u"vlq2-export.xls"_s))
    { }

    QIODevice &device() const { return *m_device; }
    const QString &spillBeside() const { return m_spillBeside; }

    // A device target has nothing to rename and is not flushed here. A failed rename or write
    // throws the format's message, or OutputFile's own for a name that is not a regular file.
    void commit()
    {
        if (!m_file)
            return;
        try {
            m_file->commit();
        } catch (const base::OutputFileError &error) {
            if (error.kind() == base::OutputFileError::Kind::NotAFile)
                throw ExportError(error.message());
            throw ExportError(m_format == ExportFormat::Xls        ? u"Erro ao escrever para ficheiro XLS"_s
                                  : m_format == ExportFormat::Xlsx ? u"Erro ao escrever para ficheiro XLSX"_s
                                                                   : CannotCreate);
        }
    }

    // Discards the temporary file, so no partial file appears; on a device target this does
    // nothing.
    void cancel()
    {
        if (m_file)
            m_file->cancel();
    }

private:
    ExportFormat m_format;
    // Empty for a device target; set for a named file.
    std::optional<base::OutputFile> m_file;
    QIODevice *m_device = nullptr;
    QString m_spillBeside;
};

bool writeHeld(const grid::GridData &data, ExportFormat format, ExportTarget &target,
               const ExportOptions &options, const std::function<void(int rows)> &progress,
               const std::atomic_bool *stop)
{
    const std::unique_ptr<ExportSink> sink
        = makeSink(data, format, target.device(), target.spillBeside(), options);
    // The stop flag is read again after the walk, since it may be set after the last block's
    // check; either way nothing is finished or committed.
    if (!walkLines(data, *sink, progress, stop) || (stop && stop->load())) {
        target.cancel();
        return false;
    }
    // The footer is written last, and the target is committed only after finish() has flushed the
    // sink's bytes.
    sink->finish(totalsOf(data.footerSummaries(), data.footerTotals(), *data.source()));
    target.commit();
    return true;
}

} // namespace

bool exportGrid(const grid::GridData &data, ExportFormat format, const QString &fileName,
                const ExportOptions &options, const std::function<void(int rows)> &progress,
                const std::atomic_bool *stop)
{
    // The target is made before any sink, so a name that cannot be created throws before anything
    // is written.
    ExportTarget target(fileName, format);
    return writeHeld(data, format, target, options, progress, stop);
}

bool exportGrid(const grid::GridData &data, ExportFormat format, QIODevice &device,
                const ExportOptions &options, const std::function<void(int rows)> &progress,
                const std::atomic_bool *stop)
{
    ExportTarget target(device, format);
    return writeHeld(data, format, target, options, progress, stop);
}

bool canStream(const grid::GridData &layout)
{
    // Sorting and grouping need every row before the first is written; filtering, hidden columns
    // and totals work on each batch alone.
    return layout.grouping().empty() && layout.columns().sortKeys().empty();
}

struct ExportStream::Private
{
    // The sink's initializer reads this->target because the parameter has already been moved into
    // the member. It works only because `target` is declared before `sink`, and members initialize
    // in declaration order.
    Private(const grid::GridData &layout, ExportFormat format, std::unique_ptr<ExportTarget> target,
            const ExportOptions &options)
        : layout(layout)
        , target(std::move(target))
        , sink(makeSink(layout, format, this->target->device(), this->target->spillBeside(), options))
        , totals(layout.footerSummaries(), *layout.source())
    { }

    const grid::GridData &layout;
    std::unique_ptr<ExportTarget> target;
    std::unique_ptr<ExportSink> sink;
    // Gathers the footer's totals over every filtered row of every batch, read with the layout
    // source's column descriptions.
    grid::SummaryStream totals;
    // Reused from batch to batch: first every row of the batch, then those passing the filter.
    std::vector<int> rows;
    qint64 written = 0;
    bool finished = false;
};

ExportStream::ExportStream(const grid::GridData &layout, ExportFormat format, const QString &fileName,
                           const ExportOptions &options)
{
    // Checked only in debug builds; release builds do not check the layout.
    Q_ASSERT(canStream(layout));
    d = std::make_unique<Private>(layout, format, std::make_unique<ExportTarget>(fileName, format), options);
}

ExportStream::ExportStream(const grid::GridData &layout, ExportFormat format, QIODevice &device,
                           const ExportOptions &options)
{
    Q_ASSERT(canStream(layout));
    d = std::make_unique<Private>(layout, format, std::make_unique<ExportTarget>(device, format), options);
}

ExportStream::~ExportStream()
{
    // A stream never finished removes its temporary file, leaving any earlier file of that name
    // untouched.
    if (d && !d->finished)
        d->target->cancel();
}

void ExportStream::write(const grid::DataSource &batch)
{
    Q_ASSERT(!d->finished);
    d->rows.resize(size_t(batch.rowCount()));
    // Starts from every batch row in order, 0 to rowCount - 1, which the filter then narrows.
    std::iota(d->rows.begin(), d->rows.end(), 0);
    // The view's own filter and totals, batch by batch: the engine decides as it does for the
    // rows a view holds.
    if (d->layout.filtering())
        d->rows = grid::filteredRows(batch, d->layout.filter(), d->rows);
    // Totals take only the rows that passed the filter, the same rows the sink is given.
    d->totals.add(batch, d->rows);
    // The same block size walkLines uses, so a large batch is read in bounded pieces.
    for (size_t from = 0; from < d->rows.size(); from += ExportBlockRows) {
        const size_t count = std::min(d->rows.size() - from, size_t(ExportBlockRows));
        d->sink->rows(batch, std::span<const int>(d->rows.data() + from, count));
    }
    d->written += qint64(d->rows.size());
}

qint64 ExportStream::rowsWritten() const
{
    return d->written;
}

void ExportStream::finish()
{
    Q_ASSERT(!d->finished);
    // Kept in a local because Totals holds only a span of the values, which must outlive the
    // finish() call.
    const std::vector<grid::SummaryValue> values = d->totals.values();
    d->sink->finish({d->layout.footerSummaries(), values, d->totals.texts()});
    // Marked before committing, so the destructor never cancels after a commit has been attempted.
    d->finished = true;
    d->target->commit();
}

} // namespace output
