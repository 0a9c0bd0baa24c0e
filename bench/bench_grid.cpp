// bench_grid [DATABASE] [--user U] [--password P] [--sql SQL] [--text FIELD] [--number FIELD]
//            [--second FIELD] [--png FILE] [--grouped-png FILE] [--hold SECONDS]
//
// The results grid over a large result, in the steps of an execution: fetch every row through
// db::Dataset, bind it to the grid window (group-by box, view, footer) through DatasetSource
// and paint it once (rendered to a pixmap), then sort by a text column and by a numeric
// column, painting after each. Then the grouped figures: footer and group sums of the numeric
// column, grouping by the text column and by it and a second column, expanding every group,
// and scrolling the expanded million rows from top to bottom in repainted steps, with the
// longest step (the longest the window goes without a repaint). Prints the time of each step,
// the peak resident size beside the size of the same rows written as CSV. DATABASE defaults
// to /tmp/big.fdb (scripts/make-demo-db /tmp/big.fdb --lines 1000000). --png saves the grid
// as painted after the sorts, --grouped-png after grouping, to look at; --hold keeps the
// grouped window on screen that long (for a screenshot under a real display).

#include "ProcessMemory.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/Grid.h"
#include "grid/GridView.h"
#include "grid/core/ColumnSet.h"
#include "workspace/DatasetSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>

#include <cstdio>

namespace {

struct Options
{
    QString database = QStringLiteral("/tmp/big.fdb");
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString sql = QStringLiteral("select * from DOC_LINHAS");
    QString textField = QStringLiteral("DESCRICAO");
    QString numberField = QStringLiteral("TOTAL");
    QString secondField = QStringLiteral("DATA");
    QString png;
    QString groupedPng;
    int holdSeconds = 0;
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
        else if (a == u"--second")
            options.secondField = value, ++i;
        else if (a == u"--png")
            options.png = value, ++i;
        else if (a == u"--grouped-png")
            options.groupedPng = value, ++i;
        else if (a == u"--hold")
            options.holdSeconds = value.toInt(), ++i;
        else
            options.database = a;
    }
    return options;
}

double seconds(QElapsedTimer &timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

// Lays out what changed (the group-by box grows with its levels) and paints, as the event
// loop would.
void paint(QWidget &window)
{
    QCoreApplication::sendPostedEvents();
    QPixmap pixmap(window.size());
    window.render(&pixmap);
}

// Sorts by one column as a header click does, and paints the first rows of the new order.
double sortBy(grid::Grid &window, int field)
{
    QElapsedTimer timer;
    timer.start();
    grid::GridView &view = *window.tableView();
    grid::ColumnSet columns = view.columns();
    columns.clickSort(field, false);
    view.setColumns(columns);
    paint(window);
    return seconds(timer);
}

template<typename Step> double timed(grid::Grid &window, Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    paint(window);
    return seconds(timer);
}

struct Scroll
{
    int steps = 0;
    double total = 0;
    double longest = 0;
    int longestStep = -1;
};

// The plain baseline of a total: one pass over every row of a column through the source,
// as a footer sum reads it.
double scanColumn(const grid::DataSource &source, int field)
{
    QElapsedTimer timer;
    timer.start();
    qint64 sum = 0;
    for (int row = 0; row < source.rowCount(); ++row) {
        if (!source.isNull(row, field))
            sum += source.int64(row, field);
    }
    const double s = seconds(timer);
    std::printf("(scan sum %lld)\n", static_cast<long long>(sum));
    return s;
}

// Drags the scroll bar from top to bottom in even steps, painting after each as the window
// would; the longest step is the longest the user waits for a repaint.
Scroll scrollThrough(grid::Grid &window, int steps)
{
    QScrollBar *bar = window.tableView()->verticalScrollBar();
    Scroll scroll;
    QElapsedTimer timer;
    for (int i = 0; i <= steps; ++i) {
        timer.start();
        bar->setValue(int(qint64(bar->maximum()) * i / steps));
        paint(window);
        const double s = timer.nsecsElapsed() / 1e9;
        scroll.total += s;
        if (s > scroll.longest) {
            scroll.longest = s;
            scroll.longestStep = i;
        }
        ++scroll.steps;
    }
    return scroll;
}

// The rows as the grid shows them, separated by ';', texts quoted.
qint64 writeCsv(const grid::DataSource &source)
{
    QTemporaryFile file;
    if (!file.open())
        return -1;
    QByteArray line;
    for (int row = 0; row < source.rowCount(); ++row) {
        line.clear();
        for (int col = 0; col < source.columnCount(); ++col) {
            if (col > 0)
                line += ';';
            const QString text = source.displayText(row, col);
            const grid::ColumnType type = source.column(col).type;
            if (type == grid::ColumnType::Text || type == grid::ColumnType::TextBlob)
                line += '"' + text.toUtf8().replace('"', "\"\"") + '"';
            else
                line += text.toUtf8();
        }
        line += '\n';
        file.write(line);
    }
    file.flush();
    return file.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());

    db::Connection connection;
    connection.setDatabaseName(options.database);
    connection.setUserName(options.user);
    connection.setPassword(options.password);
    db::Transaction transaction(&connection);
    connection.setDefaultTransaction(&transaction);
    try {
        connection.open();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(options.sql);

    grid::Grid window;
    grid::GridView &view = *window.tableView();
    view.setObjectName(QStringLiteral("gridResultsDBTableView1"));
    window.resize(1200, 800);
    window.show();
    view.setDataSource(std::make_shared<DatasetSource>(&dataset));
    const qint64 baseKiB = statusKiB("VmHWM:");

    QElapsedTimer timer;
    timer.start();
    dataset.open();
    const double fetch = seconds(timer);
    const qint64 fetchedKiB = statusKiB("VmHWM:");
    view.clearColumns();
    view.createColumnsFromSource();
    paint(window);
    const double firstPaint = seconds(timer);

    const int textField = dataset.fieldIndex(options.textField);
    const int numberField = dataset.fieldIndex(options.numberField);
    const double textSort = textField >= 0 ? sortBy(window, textField) : -1;
    const double numberSort = numberField >= 0 ? sortBy(window, numberField) : -1;
    const qint64 peakKiB = statusKiB("VmHWM:");
    if (!options.png.isEmpty())
        window.grab().save(options.png);

    const int secondField = dataset.fieldIndex(options.secondField);
    double scan = -1, sums = -1, groupOne = -1, groupTwo = -1, expandAll = -1, collapseAll = -1;
    Scroll scroll;
    int lines = 0;
    if (textField >= 0 && numberField >= 0 && secondField >= 0) {
        scan = scanColumn(*view.dataSource(), numberField);
        view.setGroupByBoxVisible(true);
        grid::Summaries footer;
        footer.items = {{numberField, grid::SummaryKind::Sum}, {textField, grid::SummaryKind::Count}};
        grid::Summaries groups;
        groups.items = {{numberField, grid::SummaryKind::Sum}};
        sums = timed(window, [&] {
            view.setFooterSummaries(footer);
            view.setGroupSummaries(groups);
        });
        groupOne = timed(window, [&] { view.setGroupingColumns({textField}); });
        groupTwo = timed(window, [&] { view.setGroupingColumns({textField, secondField}); });
        expandAll = timed(window, [&] { view.fullExpand(); });
        lines = view.model()->rowCount();
        scroll = scrollThrough(window, 400);
        if (!options.groupedPng.isEmpty()) {
            view.verticalScrollBar()->setValue(0);
            window.grab().save(options.groupedPng);
        }
        if (options.holdSeconds > 0) {
            view.verticalScrollBar()->setValue(0);
            QTimer::singleShot(options.holdSeconds * 1000, &app, &QApplication::quit);
            app.exec();
        }
        collapseAll = timed(window, [&] { view.fullCollapse(); });
    }
    const qint64 groupedKiB = statusKiB("VmHWM:");
    const qint64 csvBytes = writeCsv(*view.dataSource());

    std::printf("rows                 %d (%d columns)\n", view.recordCount(), dataset.fieldCount());
    std::printf("fetch all            %.2f s\n", fetch);
    std::printf("columns + 1st paint  %.3f s\n", firstPaint);
    std::printf("execute to 1st paint %.2f s\n", fetch + firstPaint);
    std::printf("sort by %-12s %.2f s\n", qPrintable(options.textField), textSort);
    std::printf("sort by %-12s %.2f s\n", qPrintable(options.numberField), numberSort);
    std::printf("plain scan of %-6s %.2f s (one pass over the rows through the source)\n",
                qPrintable(options.numberField), scan);
    std::printf("footer + group sums  %.2f s\n", sums);
    std::printf("group by %-11s %.2f s\n", qPrintable(options.textField), groupOne);
    std::printf("  and by %-11s %.2f s\n", qPrintable(options.secondField), groupTwo);
    std::printf("expand all           %.2f s (%d lines)\n", expandAll, lines);
    std::printf("scroll, %d repaints %.2f s, longest step %.1f ms (step %d)\n", scroll.steps, scroll.total,
                scroll.longest * 1000, scroll.longestStep);
    std::printf("collapse all         %.2f s\n", collapseAll);
    std::printf("peak RSS before open %.1f MiB\n", baseKiB / 1024.0);
    std::printf("peak RSS after fetch %.1f MiB (rows held: %.1f MiB)\n", fetchedKiB / 1024.0,
                (fetchedKiB - baseKiB) / 1024.0);
    std::printf("peak RSS after sorts %.1f MiB (rows and sorts: %.1f MiB)\n", peakKiB / 1024.0,
                (peakKiB - baseKiB) / 1024.0);
    std::printf("peak RSS grouped     %.1f MiB\n", groupedKiB / 1024.0);
    std::printf("CSV of the rows      %.1f MiB\n", csvBytes / 1048576.0);
    return 0;
}
