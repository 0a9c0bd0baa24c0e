// bench_export [DATABASE] [--user U] [--password P] [--sql SQL] [--group FIELD] [--sum FIELD]
//              [--keep FOLDER]
//
// The exports of a large result: fetches every row through db::Dataset (DATABASE defaults to
// /tmp/big.fdb, made by scripts/make-demo-db /tmp/big.fdb --lines 1000000), then writes it as
// CSV, HTML, XML and XLS through output::exportGrid, beside a plain baseline in the same run:
// the same values written with fprintf, cell by cell, as a minimal CSV writer would. Prints
// for each the best of three runs in processor time of this thread, the ratio to the
// baseline, the file's size and the peak resident size while it was written beside the
// size of the held result. --group groups the rows by FIELD with the sum of --sum (TOTAL) in
// every group's footer and the grid's, groups that HTML, XML and XLS write with their rows.
// --keep leaves the files in FOLDER, to be opened.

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
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Options
{
    QString database = u"/tmp/big.fdb"_s;
    QString user = u"SYSDBA"_s;
    QString password;
    QString sql = u"select * from DOC_LINHAS"_s;
    QString keep;
    QString group;
    QString sum = u"TOTAL"_s;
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
        else
            options.database = a;
    }
    return options;
}

// The peak resident size from here on (Linux: writing 5 to clear_refs resets it).
void resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Every value of the rows, ';' between them, with fprintf: numbers with their decimals, dates
// and times as numbers, texts in quotes as stored.
void plainCsv(const grid::DataSource &source, const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return;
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
    std::fclose(file);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());

    db::Connection connection;
    connection.setDatabaseName(options.database);
    connection.setUserName(options.user);
    connection.setPassword(options.password);
    db::Transaction transaction(&connection);
    connection.setDefaultTransaction(&transaction);
    db::Dataset dataset(&connection, &transaction);
    auto source = std::make_shared<DatasetSource>(&dataset);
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
                   {"XLS", output::ExportFormat::Xls, "xls"}};
    for (const auto &format : formats) {
        const QString path = folder + u"/export."_s + QLatin1StringView(format.extension);
        resetPeak();
        try {
            const double taken = best([&] { output::exportGrid(data, format.format, path, {u"bench"_s}); });
            report(format.name, taken / 1000.0, path);
        } catch (const output::ExportError &error) {
            std::fprintf(stderr, "%s: %s\n", format.name, qPrintable(error.message()));
        }
    }
    return 0;
}
