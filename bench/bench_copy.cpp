// bench_copy [DATABASE] [--user U] [--password P] [--sql SQL] [--group FIELD]
//
// The copy of a whole large result to the clipboard: fetches every row through db::Dataset
// (DATABASE defaults to /tmp/big.fdb, made by scripts/make-demo-db /tmp/big.fdb --lines
// 1000000) into the grid window, selects every row and copies them as Ctrl+C does. Prints the
// engine's building of the text and the HTML (best of three, processor time of this thread),
// the sizes of both, then the copy as the user meets it, in wall-clock time: the copy on its
// thread behind the progress window, with the longest the interface thread went without
// handling its events meanwhile (what the user would see as a frozen window), and the peak
// resident size beside the size of the held result. --group groups the rows by FIELD, all
// groups expanded, so that the copy holds every group's caption too.

#include "BenchDatabase.h"
#include "BestOf.h"
#include "ProcessMemory.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/Grid.h"
#include "grid/GridCopy.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"
#include "output/core/ClipboardCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    QString database = u"/tmp/big.fdb"_s;
    QString user = u"SYSDBA"_s;
    QString password;
    QString sql = u"select * from DOC_LINHAS"_s;
    QString group;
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
        else if (a == u"--group")
            options.group = value, ++i;
        else
            options.database = a;
    }
    return options;
}

double mib(qint64 bytes)
{
    return double(bytes) / 1048576.0;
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
    db::Dataset dataset(&connection, &transaction);
    const qint64 baseKiB = statusKiB("VmRSS:");
    try {
        connection.open();
        dataset.setSelectSql(options.sql);
        dataset.open();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const qint64 heldKiB = statusKiB("VmRSS:") - baseKiB;

    grid::Grid window;
    grid::GridView &view = *window.tableView();
    window.resize(1200, 800);
    window.show();
    view.setDataSource(std::make_shared<DatasetSource>(&dataset));
    view.createColumnsFromSource();
    if (!options.group.isEmpty()) {
        const int field = dataset.fieldIndex(options.group);
        if (field < 0) {
            std::fprintf(stderr, "no field %s\n", qPrintable(options.group));
            return 1;
        }
        view.groupByColumn(field);
        view.fullExpand();
    }
    view.selectAll();
    const grid::GridData &data = view.gridModel()->gridData();
    std::printf("%d rows of %d columns, %d lines shown (%s); result held: %.1f MiB\n", dataset.recordCount(),
                int(dataset.fieldCount()), data.lineCount(), qPrintable(options.sql), heldKiB / 1024.0);

    output::CopySelection selection;
    selection.lines.push_back({0, data.lineCount()});
    for (int visual = 0; visual < view.horizontalHeader()->count(); ++visual)
        selection.columns.push_back(view.horizontalHeader()->logicalIndex(visual));
    output::ClipboardCopy copy;
    resetPeak();
    const double built = best([&] { output::copySelection(data, selection, copy); }) / 1000.0;
    std::printf("engine: text and HTML built in %.2f s (best of 3, processor time); text %.1f MiB, HTML "
                "%.1f MiB; peak RSS %.1f MiB\n",
                built, mib(copy.text.size()), mib(copy.html.size()), statusKiB("VmHWM:") / 1024.0);
    copy = {};

    // The interface thread's longest wait for its events while the copy runs.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
    tick.start(10);
    QApplication::clipboard()->clear();
    resetPeak();
    QElapsedTimer wall;
    wall.start();
    sinceTick.start();
    const bool copied = grid::copyToClipboard(view);
    const double copySeconds = wall.nsecsElapsed() / 1e9;
    tick.stop();
    const QMimeData *clipboard = QApplication::clipboard()->mimeData();
    std::printf(
        "Ctrl+C: %s in %.2f s (wall clock); longest wait of the window's events %lld ms; clipboard text "
        "%.1f MiB, HTML %.1f MiB; peak RSS %.1f MiB (%.1f MiB over the result held)\n",
        copied ? "copied" : "NOT copied", copySeconds, longestGapMs,
        mib(clipboard->data(u"text/plain"_s).size()), mib(clipboard->data(u"text/html"_s).size()),
        statusKiB("VmHWM:") / 1024.0, (statusKiB("VmHWM:") - baseKiB - heldKiB) / 1024.0);
    return copied ? 0 : 1;
}
