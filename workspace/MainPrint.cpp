// The print of the results: the preview opened by Imprimir.
#include "workspace/unMain.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "output/PrintPreview.h"
#include "output/PrintSetup.h"

void TfrmMain::acImprimirExecute()
{
    // The texts are those of the last execution; the page setup is the one the user left.
    PrintSettings.caption = PrintReportTitle;
    PrintSettings.companyName = PrintPageHeaderLeft;
    PrintSettings.levelCaption = resultLevelCaption();
    const grid::GridView *view = gridResultsDBTableView1;
    const output::ReportSettings before = PrintSettings;
    output::PrintPreview preview(view->gridModel()->gridData(), view->columns(), PrintSettings, this);
    preview.exec();
    // Kept at once, not at the end: the choice outlasts a program that ends badly.
    if (!output::samePrintSetup(before, PrintSettings))
        output::writePrintSetup(PrintSettings);
}
