// bench_chart [DATABASE] [--user U] [--password P] [--sql SQL] [--text FIELD] [--number FIELD]
//             [--date FIELD] [--png FILE]
//
// The chart beside the results grid over a large result. After the fetch, with the chart
// shown and the group footers summing the numeric column, each change the user makes is timed
// in two parts: the grid's own work (regrouping, filtering, expanding) and then the chart's
// redraw, which runs when the event loop next turns: the series read from the group totals
// the engine already holds, drawn with Qt Charts and painted. Prints wall-clock milliseconds
// and how many redraws each change cost (one is the aim); a result with an ID column is
// last grouped by it, a group per row. DATABASE defaults to /tmp/big.fdb
// (scripts/make-demo-db /tmp/big.fdb --lines 1000000); host:/path goes through a server.
// --png saves the window after the last step, to look at.

#include "BenchDatabase.h"
#include "chart/ChartPane.h"
#include "chart/SeriesChart.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QSplitter>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    QString database = u"/tmp/big.fdb"_s;
    QString user = u"SYSDBA"_s;
    QString password;
    QString sql = u"select * from DOC_LINHAS"_s;
    QString textField = u"DESCRICAO"_s;
    QString numberField = u"TOTAL"_s;
    QString dateField = u"DATA"_s;
    QString png;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const QString value = arguments.value(i + 1);
        if (a == u"--user")
            options.user = value, ++i;
        else if (a == u"--password")
            options.password = value, ++i;
        else if (a == u"--sql")
            options.sql = value, ++i;
        else if (a == u"--text")
            options.textField = value, ++i;
        else if (a == u"--number")
            options.numberField = value, ++i;
        else if (a == u"--date")
            options.dateField = value, ++i;
        else if (a == u"--png")
            options.png = value, ++i;
        else
            options.database = a;
    }
    return options;
}

double milliseconds(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());

    BenchDatabase opened(options.database, options.user, options.password);
    db::Connection &connection = opened.connection;
    db::Transaction &transaction = opened.transaction;
    if (!opened.open())
        return 1;
    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(options.sql);

    QSplitter window;
    auto *grid = new grid::Grid(&window);
    grid::GridView &view = *grid->tableView();
    view.setObjectName(u"gridResultsDBTableView1"_s);
    auto *pane = new chart::ChartPane(&view, &window);
    window.resize(1400, 800);
    window.setSizes({800, 600});
    window.show();
    view.setDataSource(std::make_shared<DatasetSource>(&dataset));

    QElapsedTimer timer;
    timer.start();
    dataset.open();
    const double fetch = milliseconds(timer) / 1000;
    view.createColumnsFromSource();
    const int textField = dataset.fieldIndex(options.textField);
    const int numberField = dataset.fieldIndex(options.numberField);
    const int dateField = dataset.fieldIndex(options.dateField);
    if (textField < 0 || numberField < 0 || dateField < 0) {
        std::fprintf(stderr, "the result lacks %s, %s or %s\n", qPrintable(options.textField),
                     qPrintable(options.numberField), qPrintable(options.dateField));
        return 1;
    }
    view.setGroupSummaries(
        grid::Summaries {{{numberField, grid::SummaryKind::Sum}, {numberField, grid::SummaryKind::Average}}});
    view.setChartSettings({true, grid::ChartKind::Automatic, {numberField, grid::SummaryKind::Sum}});
    QCoreApplication::processEvents();

    std::printf("rows %d, fetched in %.2f s\n\n", view.recordCount(), fetch);
    std::printf("%-40s %10s %10s %8s %7s\n", "change, chart shown", "grid ms", "chart ms", "redraws",
                "groups");
    const auto step = [&](const char *what, const std::function<void()> &change) {
        const int before = pane->drawCount();
        timer.restart();
        change();
        const double gridMs = milliseconds(timer);
        // The redraw the change scheduled, the chart's scene laid out in the events that
        // follow, and the window painted with it.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        QPixmap pixmap(window.size());
        window.render(&pixmap);
        const double chartMs = milliseconds(timer);
        std::printf("%-40s %10.1f %10.1f %8d %7d\n", what, gridMs, chartMs, pane->drawCount() - before,
                    view.gridModel()->gridData().tree().topLevelCount());
    };
    const QByteArray text = options.textField.toUtf8();
    const QByteArray date = options.dateField.toUtf8();
    step(("group by " + text + " (bars)").constData(), [&] { view.setGroupingColumns({textField}); });
    step("expand every group", [&] { view.fullExpand(); });
    step("chart the average instead", [&] {
        view.setChartSettings({true, grid::ChartKind::Automatic, {numberField, grid::SummaryKind::Average}});
    });
    step(("group by " + date + " (line in time)").constData(), [&] { view.setGroupingColumns({dateField}); });
    step(("and by " + text + " below it").constData(), [&] {
        view.setGroupingColumns({dateField, textField});
    });
    grid::Filter filter;
    filter.root.conditions = {{numberField, grid::FilterOperator::Greater, qlonglong(100), {}}};
    step(("filter " + options.numberField.toUtf8() + " > 100").constData(), [&] { view.setFilter(filter); });
    step(("group by " + text + " again").constData(), [&] { view.setGroupingColumns({textField}); });
    view.setFilter(grid::Filter());
    // A group per row: the largest 29 found among a million, the rest summed as "Outros".
    if (const int idField = dataset.fieldIndex(u"ID"_s); idField >= 0)
        step("group by ID, unfiltered (Outros)", [&] { view.setGroupingColumns({idField}); });
    // Every group's totals read when nothing else changed: the series alone.
    double series = 1e300;
    for (int run = 0; run < 3; ++run) {
        timer.restart();
        const chart::ChartSeries built
            = chart::buildSeries(view.gridModel()->gridData(), view.chartSettings());
        series = std::min(series, milliseconds(timer));
    }
    std::printf("\nseries alone (%d groups, best of 3)      %.2f ms\n",
                view.gridModel()->gridData().tree().topLevelCount(), series);
    if (!options.png.isEmpty())
        window.grab().save(options.png);
    return 0;
}
