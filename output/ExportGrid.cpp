#include "output/ExportGrid.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "output/core/GridExport.h"
#include "ui/Application.h"
#include "ui/ProgressDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace output {

namespace {

struct FormatSettings
{
    ExportFormat format;
    QString proposedName;
    QString filter; // "Description (*.ext)|*.ext"
    QString extension;
};

// The dialog shows the description, with its pattern, of a "Description|pattern" filter.
QString dialogFilter(const QString &filter)
{
    return filter.section(u'|', 0, 0);
}

void exportGrid(grid::GridView *view, const FormatSettings &settings, const QString &title)
{
    if (!view)
        return;
    QFileDialog dialog(view->window(), u"Guardar como"_s, QString(), dialogFilter(settings.filter));
    dialog.setObjectName(u"exportDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without a question.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(settings.extension);
    dialog.selectFile(settings.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty() || QFileInfo(chosen).fileName().isEmpty())
        return;
    const QString fileName = forceExtension(chosen, settings.extension);

    // The export reads a copy of what the view shows, in the header's order and visibility,
    // on a thread of its own; the view does not paint meanwhile, so that nothing else reads
    // the rows' source (a text blob comes from the server) while the export does.
    grid::GridData data = view->gridModel()->gridData();
    data.setColumns(view->columns());
    view->beginUpdate();
    const auto endUpdate = qScopeGuard([view] { view->endUpdate(); });
    try {
        ui::runWithProgress(view->window(), u"A exportar..."_s, [&](ui::Progress &progress) {
            exportGrid(
                data, settings.format, fileName, {title}, [&progress](int rows) { progress.setCount(rows); },
                &progress.cancelledFlag());
        });
    } catch (const ExportError &error) {
        ui::Application::showException(error);
    }
}

} // namespace

QString forceExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString path = fileName.left(fileName.size() - name.size());
    return path + base + u'.' + extension;
}

void ExportGridToCSV(grid::GridView *grid, const QString &title)
{
    exportGrid(grid, {ExportFormat::Csv, u"Sem titulo.csv"_s, u"Ficheiro de texto (*.csv)|*.csv"_s, u"csv"_s},
               title);
}

void ExportGridToHTML(grid::GridView *grid, const QString &title)
{
    exportGrid(grid,
               {ExportFormat::Html, u"Sem titulo.html"_s, u"Ficheiro HTML (*.html)|*.html"_s, u"html"_s},
               title);
}

void ExportGridToXLS(grid::GridView *grid, const QString &title)
{
    exportGrid(grid, {ExportFormat::Xls, u"Sem titulo.xls"_s, u"Ficheiro de Excel (*.xls)|*.xls"_s, u"xls"_s},
               title);
}

void ExportGridToXLSX(grid::GridView *grid, const QString &title)
{
    exportGrid(grid,
               {ExportFormat::Xlsx, u"Sem titulo.xlsx"_s, u"Ficheiro de Excel (*.xlsx)|*.xlsx"_s, u"xlsx"_s},
               title);
}

void ExportGridToXML(grid::GridView *grid, const QString &title)
{
    exportGrid(grid, {ExportFormat::Xml, u"Sem titulo.xml"_s, u"Ficheiro XML (*.xml)|*.xml"_s, u"xml"_s},
               title);
}

} // namespace output
