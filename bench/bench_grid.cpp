// bench_grid [DATABASE] [--user U] [--password P] [--sql SQL] [--text FIELD] [--number FIELD]
//            [--second FIELD] [--png FILE] [--grouped-png FILE] [--hold SECONDS]
//
// The results grid over a large result, in the steps of an execution: fetch every row through
// db::Dataset, bind it to the grid window (group-by box, view, footer) through DatasetSource
// and paint it once (rendered to a pixmap), then sort by a text column and by a numeric
// column, painting after each. Then the grouped figures: footer and group sums of the numeric
// column, grouping by the text column and by it and a second column, expanding every group,
// and scrolling the expanded million rows from top to bottom in repainted steps, with the
// longest step (the longest the window goes without a repaint), and the filter drop-down's
// listing of the text column's distinct values. Prints the time of each step,
// the peak resident size beside the size of the same rows written as CSV. DATABASE defaults
// to /tmp/big.fdb (scripts/make-demo-db /tmp/big.fdb --lines 1000000). --png saves the grid
// as painted after the sorts, --grouped-png after grouping, to look at; --hold keeps the
// grouped window on screen that long (for a screenshot under a real display).
//
// Over the demo's DOC_LINHAS, the grid engine's work on the result follows (sorts, groupings
// with totals, filters), each done twice: through DatasetSource's whole-column readers and
// through the same source read cell by cell, as a source without them is read.

#include "BenchDatabase.h"
#include "BestOf.h"
#include "ProcessMemory.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/ResultView.h"
#include "db/Transaction.h"
#include "grid/Grid.h"
#include "grid/GridView.h"
#include "grid/core/ColumnSet.h"
#include "grid/core/DistinctValues.h"
#include "grid/core/Filter.h"
#include "grid/core/Grouping.h"
#include "grid/core/Sorting.h"
#include "grid/core/Summary.h"
#include "gridsource/DatasetSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>

using namespace Qt::StringLiterals;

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

// The same rows with only the cell readers: the engine then reads every column cell by cell.
class CellReads : public grid::DataSource
{
public:
    explicit CellReads(std::shared_ptr<grid::DataSource> rows)
        : m_rows(std::move(rows))
    { }

    int rowCount() const override { return m_rows->rowCount(); }
    int columnCount() const override { return m_rows->columnCount(); }
    grid::SourceColumn column(int col) const override { return m_rows->column(col); }
    bool isNull(int row, int col) const override { return m_rows->isNull(row, col); }
    qint64 int64(int row, int col) const override { return m_rows->int64(row, col); }
    double real(int row, int col) const override { return m_rows->real(row, col); }
    QString text(int row, int col) const override { return m_rows->text(row, col); }
    QDate date(int row, int col) const override { return m_rows->date(row, col); }
    QTime time(int row, int col) const override { return m_rows->time(row, col); }
    QString displayText(int row, int col) const override { return m_rows->displayText(row, col); }

private:
    std::shared_ptr<grid::DataSource> m_rows;
};

// Each operation on the view's source with its whole-column readers, then on the same rows
// read cell by cell; the results must agree.
void benchEngine(grid::Grid &window, const db::Dataset &dataset)
{
    grid::GridView &view = *window.tableView();
    const auto field = [&](const char *name) {
        return dataset.fieldIndex(QLatin1StringView(name));
    };
    const int artigo = field("ARTIGO"), descricao = field("DESCRICAO"), armazem = field("ARMAZEM");
    const int quantidade = field("QUANTIDADE"), total = field("TOTAL"), data = field("DATA");
    if (std::min({artigo, descricao, armazem, quantidade, total, data}) < 0) {
        std::printf("(engine figures need the fields of DOC_LINHAS)\n");
        return;
    }
    const std::shared_ptr<grid::DataSource> columns = view.dataSource();
    const auto cells = std::make_shared<CellReads>(columns);
    std::vector<int> all(size_t(columns->rowCount()));
    std::iota(all.begin(), all.end(), 0);
    grid::Summaries sums;
    sums.items = {{total, grid::SummaryKind::Sum},
                  {quantidade, grid::SummaryKind::Sum},
                  {total, grid::SummaryKind::Count}};
    grid::Summaries otherSums;
    otherSums.items = {
        {total, grid::SummaryKind::Sum}, {total, grid::SummaryKind::Average}, {data, grid::SummaryKind::Max}};
    grid::Filter dateRange;
    dateRange.root.conditions
        = {{data, grid::FilterOperator::Between, QDate(2023, 1, 1), QDate(2023, 12, 31)},
           {total, grid::FilterOperator::Greater, u"100,00"_s, {}}};
    grid::Filter contains;
    contains.root.conditions = {{descricao, grid::FilterOperator::Contains, u"a"_s, {}}};

    // Each operation leaves what it made for the results to be compared.
    struct Outcome
    {
        std::vector<int> rows = {};
        size_t groups = 0;
        std::vector<grid::SummaryValue> totals = {};
        bool operator==(const Outcome &o) const
        {
            return rows == o.rows && groups == o.groups
                && std::ranges::equal(totals, o.totals, [](const auto &a, const auto &b) {
                       return a.isNull == b.isNull && a.integer == b.integer && a.real == b.real;
                   });
        }
    };
    const auto grouped = [&](const grid::DataSource &source, const std::vector<grid::SortKey> &groupBy) {
        grid::GroupTree tree;
        tree.build(source, groupBy, all, sums);
        return Outcome {
            .rows = tree.rows(), .groups = tree.groups().size(), .totals = sums.compute(source, tree.rows())};
    };
    grid::GroupTree twoLevels;
    twoLevels.build(*columns, {{armazem, Qt::AscendingOrder}, {descricao, Qt::AscendingOrder}}, all, sums);
    const std::pair<const char *, std::function<Outcome(const grid::DataSource &)>> operations[] = {
        {"sort by DESCRICAO (view, painted)",
         [&](const grid::DataSource &) {
             sortBy(window, descricao);
             return Outcome {};
         }},
        {"sort by DESCRICAO, DATA",
         [&](const grid::DataSource &source) {
             return Outcome {.rows = grid::sortedRows(
                                 source, {{descricao, Qt::AscendingOrder}, {data, Qt::DescendingOrder}})};
         }},
        {"group by ARTIGO, footer and group sums",
         [&](const grid::DataSource &source) {
             return grouped(source, {{artigo, Qt::AscendingOrder}});
         }},
        {"group by ARMAZEM, DESCRICAO, sums",
         [&](const grid::DataSource &source) {
             return grouped(source, {{armazem, Qt::AscendingOrder}, {descricao, Qt::AscendingOrder}});
         }},
        {"filter: DATA in 2023 and TOTAL > 100,00",
         [&](const grid::DataSource &source) {
             return Outcome {.rows = grid::filteredRows(source, dateRange, all)};
         }},
        {"filter: DESCRICAO contains \"a\"",
         [&](const grid::DataSource &source) {
             return Outcome {.rows = grid::filteredRows(source, contains, all)};
         }},
        {"clear the filter",
         [&](const grid::DataSource &source) {
             return Outcome {.rows = grid::filteredRows(source, grid::Filter {}, all)};
         }},
        {"footer totals, all rows",
         [&](const grid::DataSource &source) {
             return Outcome {.totals = sums.compute(source, all)};
         }},
        {"recompute totals, 3 items, 2 levels",
         [&](const grid::DataSource &source) {
             twoLevels.recomputeSummaries(source, otherSums);
             return Outcome {.totals = twoLevels.totals()};
         }},
    };
    std::printf("\n%-42s %12s %12s %8s\n", "engine on the result", "columns", "cell reads", "faster");
    for (const auto &[what, operation] : operations) {
        Outcome withColumns, withCells;
        view.setDataSource(columns);
        const double fast = best([&] { withColumns = operation(*columns); });
        view.setDataSource(cells);
        const double slow = best([&] { withCells = operation(*cells); });
        std::printf("%-42s %9.1f ms %9.1f ms %7.1fx  %s\n", what, fast, slow, slow / fast,
                    withColumns == withCells ? "same result" : "RESULTS DIFFER");
    }
    view.setDataSource(columns);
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
    const qint64 heldBytes = db::ResultView(&dataset).heldBytes();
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
    double scan = -1, sums = -1, groupOne = -1, groupTwo = -1, expandAll = -1, bestFit = -1, collapseAll = -1;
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
        // Every column measured, the group footers' totals and the footer's among them.
        bestFit = timed(window, [&] { view.bestFitAll(); });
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
    // What a column's filter drop-down lists: its distinct values over every row.
    double dropDown = -1;
    int distinct = 0;
    if (textField >= 0) {
        QElapsedTimer listing;
        listing.start();
        distinct = grid::DistinctValues(*view.dataSource(), textField).count();
        dropDown = seconds(listing);
    }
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
    std::printf("best fit, all columns %.2f s (with the totals)\n", bestFit);
    std::printf("scroll, %d repaints %.2f s, longest step %.1f ms (step %d)\n", scroll.steps, scroll.total,
                scroll.longest * 1000, scroll.longestStep);
    std::printf("collapse all         %.2f s\n", collapseAll);
    std::printf("drop-down values     %.2f s (%d distinct %s)\n", dropDown, distinct,
                qPrintable(options.textField));
    std::printf("peak RSS before open %.1f MiB\n", baseKiB / 1024.0);
    std::printf("peak RSS after fetch %.1f MiB (rows held: %.1f MiB)\n", fetchedKiB / 1024.0,
                (fetchedKiB - baseKiB) / 1024.0);
    std::printf("peak RSS after sorts %.1f MiB (rows and sorts: %.1f MiB)\n", peakKiB / 1024.0,
                (peakKiB - baseKiB) / 1024.0);
    std::printf("peak RSS grouped     %.1f MiB\n", groupedKiB / 1024.0);
    std::printf("CSV of the rows      %.1f MiB (the store: %.1f MiB, %.2f of it)\n", csvBytes / 1048576.0,
                heldBytes / 1048576.0, double(heldBytes) / double(csvBytes));
    benchEngine(window, dataset);
    return 0;
}
