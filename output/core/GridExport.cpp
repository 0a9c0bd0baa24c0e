#include "output/core/GridExport.h"

#include "base/OutputFile.h"
#include "output/core/TextExport.h"
#include "output/core/XlsWriter.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace output {

namespace {

const QString CannotCreate = u"Can't create the export output file"_s;

bool writeFormat(const grid::GridData &data, ExportFormat format, QIODevice &device,
                 const QString &spillBeside, const ExportOptions &options,
                 const std::function<void(int rows)> &progress, const std::atomic_bool *stop)
{
    switch (format) {
    case ExportFormat::Csv:
        return writeCsv(data, device, progress, stop);
    case ExportFormat::Html:
        return writeHtml(data, device, options, progress, stop);
    case ExportFormat::Xml:
        return writeXml(data, device, options, progress, stop);
    case ExportFormat::Xls:
        return writeXls(data, device, spillBeside, progress, stop);
    }
    return false;
}

} // namespace

bool exportGrid(const grid::GridData &data, ExportFormat format, const QString &fileName,
                const ExportOptions &options, const std::function<void(int rows)> &progress,
                const std::atomic_bool *stop)
{
    // Until commit() the rows go to a temporary file beside the target: a failed or cancelled
    // export leaves the earlier file of that name as it was, and no half-written one.
    std::optional<base::OutputFile> file;
    try {
        file.emplace(fileName);
    } catch (const base::OutputFileError &error) {
        // A folder keeps the message it always had; a device, a FIFO or a socket is named.
        const bool refused = error.kind() == base::OutputFileError::Kind::NotAFile && !error.isFolder();
        throw ExportError(refused ? error.message() : CannotCreate);
    }
    const bool complete
        = writeFormat(data, format, file->device(), file->targetPath(), options, progress, stop);
    if (!complete || (stop && stop->load())) {
        file->cancel();
        return false;
    }
    try {
        file->commit();
    } catch (const base::OutputFileError &error) {
        if (error.kind() == base::OutputFileError::Kind::NotAFile)
            throw ExportError(error.message());
        throw ExportError(format == ExportFormat::Xls ? u"Erro ao escrever para ficheiro XLS"_s
                                                      : CannotCreate);
    }
    return true;
}

bool exportGrid(const grid::GridData &data, ExportFormat format, QIODevice &device,
                const ExportOptions &options, const std::function<void(int rows)> &progress,
                const std::atomic_bool *stop)
{
    // The Excel sheets wait in the system's folder for temporary files.
    return writeFormat(data, format, device, QDir(QDir::tempPath()).filePath(u"vlq2-export.xls"_s), options,
                       progress, stop);
}

} // namespace output
