// bench_export [DATABASE] [--user U] [--password P] [--sql SQL] [--group FIELD] [--sum FIELD]
//              [--keep FOLDER]
// bench_export [DATABASE] [--user U] [--password P] [--sql SQL] --side-by-side PROGRAM
//              [--login USER PASSWORD] [--runs N] [--keep FOLDER]
//
// The exports of a large result: fetches every row through db::Dataset (DATABASE defaults to
// /tmp/big.fdb, made by scripts/make-demo-db /tmp/big.fdb --lines 1000000), then writes it as
// CSV, HTML, XML, XLS and XLSX through output::exportGrid, beside a plain baseline in the same
// run: the same values written with fprintf, cell by cell, as a minimal CSV writer would.
// Prints for each the best of three runs in processor time of this thread, the ratio to the
// baseline, the file's size and the peak resident size while it was written beside the size
// of the held result, and XLSX's time to CSV's. --group groups the rows by FIELD with the sum
// of --sum (TOTAL) in every group's footer and the grid's, groups that HTML, XML, XLS and XLSX
// write with their rows. --keep leaves the files in FOLDER, to be opened.
//
// --side-by-side runs, each as a process of its own over the same statement, one after the
// other (an embedded database is opened by one process at a time): a plain fetch-and-convert
// loop (this program again, fetching through db::Dataset a batch at a time on one thread and
// writing each row with fprintf as it arrives, nothing held), the vlq2-export PROGRAM writing
// CSV and then XLSX as the rows arrive (logged in as --login, by default admin vlq2demo, the
// demo's) and isql-fb. Prints for each the best of --runs runs (3 by default) in wall-clock
// time, its ratio to the plain loop, the processor time, the output's size and the process's
// peak resident size.

#include "BenchDatabase.h"
#include "BestOf.h"
#include "ProcessMemory.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/core/CellFormat.h"
#include "grid/core/GridData.h"
#include "gridsource/DatasetSource.h"
#include "output/core/GridExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    QString database = u"/tmp/big.fdb"_s;
    QString user = u"SYSDBA"_s;
    QString password = u"masterkey"_s;
    QString sql = u"select * from DOC_LINHAS"_s;
    QString keep;
    QString group;
    QString sum = u"TOTAL"_s;
    QString exportProgram; // --side-by-side
    QString loginUser = u"admin"_s;
    QString loginPassword = u"vlq2demo"_s;
    int runs = 3;
    QString plainLoopOut; // the plain loop's own process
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
        else if (a == u"--keep")
            options.keep = value, ++i;
        else if (a == u"--group")
            options.group = value, ++i;
        else if (a == u"--sum")
            options.sum = value, ++i;
        else if (a == u"--side-by-side")
            options.exportProgram = value, ++i;
        else if (a == u"--login")
            options.loginUser = value, options.loginPassword = arguments.value(i + 2), i += 2;
        else if (a == u"--runs")
            options.runs = std::max(1, value.toInt()), ++i;
        else if (a == u"--plain-loop")
            options.plainLoopOut = value, ++i;
        else
            options.database = a;
    }
    return options;
}

// Every value of the rows, ';' between them, with fprintf: numbers with their decimals, dates
// and times as numbers, texts in quotes as stored.
void plainRows(const grid::DataSource &source, FILE *file)
{
    const int columns = source.columnCount();
    std::vector<grid::SourceColumn> described;
    for (int col = 0; col < columns; ++col)
        described.push_back(source.column(col));
    for (int row = 0; row < source.rowCount(); ++row) {
        for (int col = 0; col < columns; ++col) {
            if (col > 0)
                std::fputc(';', file);
            if (source.isNull(row, col))
                continue;
            const grid::SourceColumn &column = described[size_t(col)];
            switch (column.type) {
            case grid::ColumnType::Integer:
            case grid::ColumnType::Boolean:
                if (column.scale > 0) {
                    const qint64 v = source.int64(row, col);
                    qint64 unit = 1;
                    for (int i = 0; i < column.scale; ++i)
                        unit *= 10;
                    std::fprintf(file, "%s%lld,%0*lld", v < 0 ? "-" : "", std::llabs(v) / unit, column.scale,
                                 std::llabs(v) % unit);
                } else {
                    std::fprintf(file, "%lld", source.int64(row, col));
                }
                break;
            case grid::ColumnType::Float:
                std::fprintf(file, "%.15g", source.real(row, col));
                break;
            case grid::ColumnType::Date:
            case grid::ColumnType::Timestamp: {
                const QDate date = source.date(row, col);
                std::fprintf(file, "%02d-%02d-%04d", date.day(), date.month(), date.year());
                if (column.type == grid::ColumnType::Date)
                    break;
                [[fallthrough]];
            }
            case grid::ColumnType::Time: {
                const QTime time = source.time(row, col);
                std::fprintf(file, " %02d:%02d:%02d", time.hour(), time.minute(), time.second());
                break;
            }
            default:
                std::fprintf(file, "\"%s\"", source.text(row, col).toLatin1().constData());
                break;
            }
        }
        std::fputs("\r\n", file);
    }
}

void plainCsv(const grid::DataSource &source, const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return;
    plainRows(source, file);
    std::fclose(file);
}

// The plain loop: each batch written as it is fetched, on this one thread, and let go.
int plainLoop(db::Dataset &dataset, const Options &options)
{
    FILE *file = std::fopen(QFile::encodeName(options.plainLoopOut).constData(), "wb");
    if (!file)
        return 1;
    DatasetSource source(&dataset);
    dataset.fetchBatches(4096, [&](db::FetchedBatch batch) {
        dataset.showBatch(std::move(batch));
        plainRows(source, file);
    });
    return std::fclose(file) == 0 ? 0 : 1;
}

// The three programs over the same statement, one after the other.
int sideBySide(const Options &options)
{
    QTemporaryDir temporary;
    const QString folder = options.keep.isEmpty() ? temporary.path() : options.keep;
    QDir().mkpath(folder);
    const QString script = folder + u"/statement.sql"_s;
    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::WriteOnly))
        return 1;
    scriptFile.write(options.sql.toUtf8() + ";\n");
    scriptFile.close();
    const QString self = QCoreApplication::applicationFilePath();
    const QString isql = QStandardPaths::findExecutable(u"isql-fb"_s);
    const auto exportArguments = [&](const QString &format) {
        return QStringList {u"-dbpath"_s,    options.database,
                            u"-uname"_s,     options.user,
                            u"-upass"_s,     options.password,
                            u"--user"_s,     options.loginUser,
                            u"--password"_s, options.loginPassword,
                            u"--sql"_s,      options.sql,
                            u"--format"_s,   format,
                            u"--out"_s,      folder + u"/vlq2-export."_s + format};
    };
    const struct
    {
        const char *name;
        QString program;
        QStringList arguments;
        QString output; // the file it writes; its standard output otherwise
    } programs[] = {
        {"plain loop",
         self,
         {options.database, u"--user"_s, options.user, u"--password"_s, options.password, u"--sql"_s,
          options.sql, u"--plain-loop"_s, folder + u"/plain.csv"_s},
         folder + u"/plain.csv"_s},
        {"export csv", options.exportProgram, exportArguments(u"csv"_s), folder + u"/vlq2-export.csv"_s},
        {"export xlsx", options.exportProgram, exportArguments(u"xlsx"_s), folder + u"/vlq2-export.xlsx"_s},
        {"isql-fb",
         isql,
         {u"-q"_s, u"-user"_s, options.user, u"-password"_s, options.password, u"-i"_s, script,
          options.database},
         {}},
    };
    std::printf("%s, each as a process of its own, best of %d\n", qPrintable(options.sql), options.runs);
    std::printf("%-12s %10s %8s %10s %11s %16s\n", "program", "wall (s)", "x plain", "cpu (s)", "size (MiB)",
                "peak RSS (MiB)");
    double plain = 0;
    for (const auto &program : programs) {
        if (program.program.isEmpty()) {
            std::printf("%-12s not found\n", program.name);
            continue;
        }
        const QString standardOutput = folder + u"/"_s + QLatin1StringView(program.name) + u".out"_s;
        ProcessRun best;
        for (int run = 0; run < options.runs; ++run) {
            const ProcessRun done = runProcess(program.program, program.arguments, standardOutput);
            if (done.status != 0) {
                std::printf("%-12s failed (exit status %d)\n", program.name, done.status);
                best.status = done.status;
                break;
            }
            if (run == 0 || done.seconds < best.seconds)
                best = done;
        }
        if (best.status != 0)
            continue;
        if (plain == 0)
            plain = best.seconds;
        const QString written = program.output.isEmpty() ? standardOutput : program.output;
        std::printf("%-12s %10.2f %8.2f %10.2f %11.1f %16.1f\n", program.name, best.seconds,
                    best.seconds / plain, best.cpuSeconds, QFileInfo(written).size() / 1048576.0,
                    best.peakKiB / 1024.0);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (!options.exportProgram.isEmpty())
        return sideBySide(options);

    BenchDatabase opened(options.database, options.user, options.password);
    db::Connection &connection = opened.connection;
    db::Transaction &transaction = opened.transaction;
    db::Dataset dataset(&connection, &transaction);
    auto source = std::make_shared<DatasetSource>(&dataset);
    const qint64 baseKiB = statusKiB("VmRSS:");
    try {
        connection.open();
        dataset.setSelectSql(options.sql);
        if (!options.plainLoopOut.isEmpty())
            return plainLoop(dataset, options);
        dataset.open();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const qint64 heldKiB = statusKiB("VmRSS:") - baseKiB;

    grid::ColumnSet columns;
    columns.rebuild(*source, u"grid"_s);
    grid::GridData data;
    data.reset(source, columns);
    if (!options.group.isEmpty()) {
        const int group = dataset.fieldIndex(options.group);
        const int sum = dataset.fieldIndex(options.sum);
        if (group < 0 || sum < 0) {
            std::fprintf(stderr, "no field %s or %s\n", qPrintable(options.group), qPrintable(options.sum));
            return 1;
        }
        const grid::Summaries sums {{{sum, grid::SummaryKind::Sum}}};
        data.setGroupSummaries(sums);
        data.setFooterSummaries(sums);
        data.setGrouping({group});
        std::printf("grouped by %s: %zu groups\n", qPrintable(options.group), data.tree().groups().size());
    }

    QTemporaryDir temporary;
    const QString folder = options.keep.isEmpty() ? temporary.path() : options.keep;
    QDir().mkpath(folder);
    std::printf("%d rows of %d columns (%s); result held: %.1f MiB\n", source->rowCount(),
                source->columnCount(), qPrintable(options.sql), heldKiB / 1024.0);
    std::printf("%-14s %10s %8s %10s %16s\n", "format", "best (s)", "x plain", "size (MiB)",
                "peak RSS (MiB)");

    const QString plainPath = folder + u"/plain.csv"_s;
    resetPeak();
    const double plain = best([&] { plainCsv(*source, plainPath); }) / 1000.0;
    const auto report = [&](const char *name, double secondsTaken, const QString &path) {
        std::printf("%-14s %10.2f %8.2f %10.1f %16.1f\n", name, secondsTaken, secondsTaken / plain,
                    QFileInfo(path).size() / 1048576.0, statusKiB("VmHWM:") / 1024.0);
    };
    report("plain fprintf", plain, plainPath);

    const struct
    {
        const char *name;
        output::ExportFormat format;
        const char *extension;
    } formats[] = {{"CSV", output::ExportFormat::Csv, "csv"},
                   {"HTML", output::ExportFormat::Html, "html"},
                   {"XML", output::ExportFormat::Xml, "xml"},
                   {"XLS", output::ExportFormat::Xls, "xls"},
                   {"XLSX", output::ExportFormat::Xlsx, "xlsx"}};
    double csv = 0;
    for (const auto &format : formats) {
        const QString path = folder + u"/export."_s + QLatin1StringView(format.extension);
        resetPeak();
        try {
            const double taken = best([&] { output::exportGrid(data, format.format, path, {u"bench"_s}); });
            report(format.name, taken / 1000.0, path);
            if (format.format == output::ExportFormat::Csv)
                csv = taken;
            else if (format.format == output::ExportFormat::Xlsx && csv > 0)
                std::printf("XLSX takes %.2f times the time of CSV\n", taken / csv);
        } catch (const output::ExportError &error) {
            std::fprintf(stderr, "%s: %s\n", format.name, qPrintable(error.message()));
        }
    }
    return 0;
}
