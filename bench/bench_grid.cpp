// bench_grid [DATABASE] [--user U] [--password P] [--sql SQL] [--text FIELD] [--number FIELD]
//            [--png FILE]
//
// The results grid over a large result, in the steps of an execution: fetch every row through
// db::Dataset, bind it to a grid view through DatasetSource and paint the view once (rendered
// to a pixmap offscreen), then sort by a text column and by a numeric column, painting after
// each. Prints the time of each step, the peak resident size beside the size of the same rows
// written as CSV. DATABASE defaults to /tmp/big.fdb (scripts/make-demo-db /tmp/big.fdb
// --lines 1000000). --png saves the view as painted after the sorts, to look at.

#include "ProcessMemory.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/GridView.h"
#include "grid/core/ColumnSet.h"
#include "gridsource/DatasetSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTemporaryFile>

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
        else if (a == u"--png")
            options.png = value, ++i;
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

void paint(grid::GridView &view)
{
    QPixmap pixmap(view.size());
    view.render(&pixmap);
}

// Sorts by one column as a header click does, and paints the first rows of the new order.
double sortBy(grid::GridView &view, int field)
{
    QElapsedTimer timer;
    timer.start();
    grid::ColumnSet columns = view.columns();
    columns.clickSort(field, false);
    view.setColumns(columns);
    paint(view);
    return seconds(timer);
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

    grid::GridView view;
    view.setObjectName(QStringLiteral("gridResultsDBTableView1"));
    view.resize(1200, 800);
    view.setDataSource(std::make_shared<DatasetSource>(&dataset));
    const qint64 baseKiB = statusKiB("VmHWM:");

    QElapsedTimer timer;
    timer.start();
    dataset.open();
    const double fetch = seconds(timer);
    const qint64 fetchedKiB = statusKiB("VmHWM:");
    view.clearColumns();
    view.createColumnsFromSource();
    paint(view);
    const double firstPaint = seconds(timer);

    const int textField = dataset.fieldIndex(options.textField);
    const int numberField = dataset.fieldIndex(options.numberField);
    const double textSort = textField >= 0 ? sortBy(view, textField) : -1;
    const double numberSort = numberField >= 0 ? sortBy(view, numberField) : -1;
    const qint64 peakKiB = statusKiB("VmHWM:");
    if (!options.png.isEmpty())
        view.grab().save(options.png);
    const qint64 csvBytes = writeCsv(*view.dataSource());

    std::printf("rows                 %d (%d columns)\n", view.recordCount(), dataset.fieldCount());
    std::printf("fetch all            %.2f s\n", fetch);
    std::printf("columns + 1st paint  %.3f s\n", firstPaint);
    std::printf("execute to 1st paint %.2f s\n", fetch + firstPaint);
    std::printf("sort by %-12s %.2f s\n", qPrintable(options.textField), textSort);
    std::printf("sort by %-12s %.2f s\n", qPrintable(options.numberField), numberSort);
    std::printf("peak RSS before open %.1f MiB\n", baseKiB / 1024.0);
    std::printf("peak RSS after fetch %.1f MiB (rows held: %.1f MiB)\n", fetchedKiB / 1024.0,
                (fetchedKiB - baseKiB) / 1024.0);
    std::printf("peak RSS after sorts %.1f MiB (rows and sorts: %.1f MiB)\n", peakKiB / 1024.0,
                (peakKiB - baseKiB) / 1024.0);
    std::printf("CSV of the rows      %.1f MiB\n", csvBytes / 1048576.0);
    return 0;
}
