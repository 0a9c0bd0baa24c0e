// bench_print [DATABASE] [--user U] [--password P] [--rows N]
//
// The printed report of a result of N rows (10,000 by default) of the demo's DOC_LINHAS:
// laying out its pages, painting the first page as the preview shows it (a picture), painting
// every page as the preview does and writing every page to a PDF file, at the grid's own size
// (100 %) and at the default fit on one page; then the same grouped by ARTIGO with group and
// footer sums of TOTAL. Prints the best of three runs of each, in milliseconds of this
// thread's processor time, with the pages. DATABASE defaults to /tmp/big.fdb
// (scripts/make-demo-db /tmp/big.fdb --lines 1000000).

#include "BenchDatabase.h"
#include "BestOf.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/core/GridData.h"
#include "gridsource/DatasetSource.h"
#include "output/ReportRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The preview records each page as a picture.
double firstPage(const output::ReportRenderer &renderer)
{
    return best([&] {
        QPicture picture;
        picture.setBoundingRect(QRect(0, 0, 9921, 14031));
        QPainter painter(&picture);
        renderer.paintPage(painter, 0);
    });
}

double allPagesAsPictures(const output::ReportRenderer &renderer)
{
    return best([&] {
        for (int page = 0; page < renderer.pageCount(); ++page) {
            QPicture picture;
            QPainter painter(&picture);
            renderer.paintPage(painter, page);
        }
    });
}

void report(const char *title, const grid::GridData &data, output::ReportSettings settings,
            const QString &pdf)
{
    std::printf("%s\n", title);
    for (const auto mode : {output::ScaleMode::Percentage, output::ScaleMode::FitToPages}) {
        settings.scaleMode = mode;
        const char *name = mode == output::ScaleMode::Percentage ? "100 %" : "fit to 1 x 1";
        const double layout = best([&] { output::ReportRenderer renderer(data, settings); });
        const output::ReportRenderer renderer(data, settings);
        std::printf("  %-13s %5d pages  layout %8.1f ms  first page %8.1f ms  every page (preview) %8.1f ms"
                    "  PDF %8.1f ms\n",
                    name, renderer.pageCount(), layout, firstPage(renderer), allPagesAsPictures(renderer),
                    best([&] { output::printToPdf(data, settings, pdf); }));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString database = u"/tmp/big.fdb"_s;
    QString user = u"SYSDBA"_s;
    QString password;
    int rows = 10000;
    const QStringList arguments = app.arguments();
    for (int index = 1; index < arguments.size(); ++index) {
        const QString &argument = arguments[index];
        const QString value = arguments.value(index + 1);
        if (argument == u"--user"_s)
            user = value, ++index;
        else if (argument == u"--password"_s)
            password = value, ++index;
        else if (argument == u"--rows"_s)
            rows = value.toInt(), ++index;
        else
            database = argument;
    }

    BenchDatabase opened(database, user, password);
    db::Connection &connection = opened.connection;
    db::Transaction &transaction = opened.transaction;
    db::Dataset dataset(&connection, &transaction);
    try {
        connection.open();
        dataset.setSelectSql(u"select first %1 * from DOC_LINHAS order by ID"_s.arg(rows));
        dataset.open();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    auto source = std::make_shared<DatasetSource>(&dataset);
    grid::ColumnSet columns;
    columns.rebuild(*source, u"col"_s);
    grid::GridData data;
    data.reset(source, columns);
    std::printf("%d rows, %d columns\n", source->rowCount(), columns.count());

    QTemporaryDir folder;
    const QString pdf = folder.filePath(u"report.pdf"_s);
    output::ReportSettings settings;
    settings.companyName = u"Empresa"_s;
    settings.levelCaption = u"DOC_LINHAS"_s;
    report("Rows", data, settings, pdf);

    const int artigo = columns.indexOf(u"colARTIGO"_s);
    const int total = columns.at(columns.indexOf(u"colTOTAL"_s)).field;
    grid::Summaries sums;
    sums.items.push_back({total, grid::SummaryKind::Sum});
    data.applyLayout(columns, {artigo}, grid::Filter(), true, sums, sums);
    data.setAllExpanded(true);
    report("Grouped by ARTIGO, with sums of TOTAL", data, settings, pdf);
    return 0;
}
