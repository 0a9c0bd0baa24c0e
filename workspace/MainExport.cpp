#include "workspace/unMain.h"

#include "grid/GridView.h"
#include "output/ExportGrid.h"

#include <QAction>

// Each export writes what the results grid shows, titled with the query's name.
void TfrmMain::connectExportActions()
{
    connect(acExportarHTML, &QAction::triggered, this,
            [this] { output::ExportGridToHTML(gridResultsDBTableView1, QueryName); });
    connect(acExportarXML, &QAction::triggered, this,
            [this] { output::ExportGridToXML(gridResultsDBTableView1, QueryName); });
    connect(acExportarCSV, &QAction::triggered, this,
            [this] { output::ExportGridToCSV(gridResultsDBTableView1, QueryName); });
    connect(acExportarXLS, &QAction::triggered, this,
            [this] { output::ExportGridToXLS(gridResultsDBTableView1, QueryName); });
}
