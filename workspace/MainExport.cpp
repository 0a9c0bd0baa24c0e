/*
 * Connects each results export action to the matching output::ExportGrid function, which receives
 * the results grid view and the query's name. createActions calls connectExportActions once the
 * export actions exist.
 */
#include "workspace/unMain.h"

#include "grid/GridView.h"
#include "output/ExportGrid.h"
#include "ui/ErrorBoundary.h"

#include <QAction>

// Each export writes what the results grid shows, titled with the query's name.
void TfrmMain::connectExportActions()
{
    // QueryName is read when the action runs, so each export uses the current name.
    connect(acExportarHTML, &QAction::triggered, this,
            ui::guard([this] { output::ExportGridToHTML(gridResultsDBTableView1, QueryName); }));
    connect(acExportarXML, &QAction::triggered, this,
            ui::guard([this] { output::ExportGridToXML(gridResultsDBTableView1, QueryName); }));
    connect(acExportarCSV, &QAction::triggered, this,
            ui::guard([this] { output::ExportGridToCSV(gridResultsDBTableView1, QueryName); }));
    connect(acExportarXLS, &QAction::triggered, this,
            ui::guard([this] { output::ExportGridToXLS(gridResultsDBTableView1, QueryName); }));
    connect(acExportarXLSX, &QAction::triggered, this,
            ui::guard([this] { output::ExportGridToXLSX(gridResultsDBTableView1, QueryName); }));
}
