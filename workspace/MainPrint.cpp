// The print of the results: the preview opened by Imprimir.
#include "workspace/unMain.h"

#include "chart/ChartImage.h"
#include "chart/ChartPane.h"
#include "chart/SeriesChart.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "output/PrintPreview.h"
#include "output/PrintSetup.h"

namespace {

// The chart's drawing on paper: its texts at this size are those of a chart on screen.
constexpr QSize ChartPrintSize(1000, 700);

} // namespace

void TfrmMain::acImprimirExecute()
{
    // The texts are those of the last execution; the page setup is the one the user left.
    PrintSettings.caption = PrintReportTitle;
    PrintSettings.companyName = PrintPageHeaderLeft;
    PrintSettings.levelCaption = resultLevelCaption();
    const grid::GridView *view = gridResultsDBTableView1;
    const output::ReportSettings before = PrintSettings;
    // The chart, when shown, is printed on a page of its own before the rows.
    output::ReportRenderer::PagePainter chartPage;
    if (chartVisible()) {
        chartResults->refresh();
        chartPage = chart::chartPainter(chartResults->seriesChart()->series(), ChartPrintSize);
    }
    output::PrintPreview preview(view->gridModel()->gridData(), view->columns(), PrintSettings, this,
                                 std::move(chartPage));
    preview.exec();
    // Kept at once, not at the end: the choice outlasts a program that ends badly.
    if (!output::samePrintSetup(before, PrintSettings))
        output::writePrintSetup(PrintSettings);
}
