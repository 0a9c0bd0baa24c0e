#include "output/core/GridExport.h"

#include "output/core/TextExport.h"
#include "output/core/XlsWriter.h"

#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace output {

bool exportGrid(const grid::GridData &data, ExportFormat format, const QString &fileName,
                const ExportOptions &options, const std::function<void(int rows)> &progress,
                const std::atomic_bool *stop)
{
    const QString cannotCreate = u"Can't create the export output file"_s;
    // Until commit() the rows go to a temporary file beside the target: a failed or cancelled
    // export leaves the earlier file of that name as it was, and no half-written one.
    QSaveFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::WriteOnly))
        throw ExportError(cannotCreate);
    bool complete = false;
    switch (format) {
    case ExportFormat::Csv:
        complete = writeCsv(data, file, progress, stop);
        break;
    case ExportFormat::Html:
        complete = writeHtml(data, file, options, progress, stop);
        break;
    case ExportFormat::Xml:
        complete = writeXml(data, file, options, progress, stop);
        break;
    case ExportFormat::Xls:
        complete = writeXls(data, file, fileName, progress, stop);
        break;
    }
    if (!complete || (stop && stop->load())) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw ExportError(format == ExportFormat::Xls ? u"Erro ao escrever para ficheiro XLS"_s
                                                      : cannotCreate);
    return true;
}

} // namespace output
