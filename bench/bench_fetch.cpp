// bench_fetch DATABASE [--server] [--user U] [--password P] [--sql SQL] [--cancel-sql SQL] [--repeat N]
//             [--fill ROWS]
//
// Fetches a large result several ways and prints rows per second, by the wall clock and by the
// processor time the process took, and peak memory of each:
//   raw      a plain fbclient loop that only fetches,
//   text     the same loop converting every value to text,
//   dataset  db::Dataset::open, which fetches every row into memory on the calling thread,
//   worker   the same fetch on a worker thread while this one waits in its event loop, as
//            the main window runs it,
//   window   the main window's execution (F9) of the statement up to the grid's first paint.
// Then the time from "Cancelar" to a usable window (the execution has returned and the window
// is back in its event loop), pressed once the progress window shows:
//   cancel-exec   while the server executes --cancel-sql (by default a count of the cross join
//                 of DOC_LINHAS with itself three times, which runs for hours),
//   cancel-fetch  while the rows of --sql are being fetched.
// Each phase runs in a child process of its own, so that its peak resident size (VmHWM) is
// its own. --fill creates table DOC_LINHAS with that many rows of mixed columns first.

#include "ProcessMemory.h"
#include "base/Cp1252.h"
#include "base/Error.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/FbApi.h"
#include "db/Transaction.h"
#include "grid/GridView.h"
#include "session/QueryRunner.h"
#include "ui/ProgressDialog.h"
#include "workspace/unMain.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Options
{
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString sql = QStringLiteral("select * from DOC_LINHAS");
    QString cancelSql = QStringLiteral("select count(*) from DOC_LINHAS a cross join DOC_LINHAS b cross join "
                                       "DOC_LINHAS c cross join DOC_LINHAS d");
    int repeat = 3;
    int fill = 0;
};

struct Result
{
    qint64 rows = 0;
    double seconds = 0;
    double cpuSeconds = 0; // of every thread of the process, the embedded engine's included
    qint64 peakKiB = 0; // VmHWM at the end of the phase
    qint64 baseKiB = 0; // VmHWM once attached, before the fetch
};

// On a machine shared with other work the wall clock tells little; the processor time the
// phase took does not depend on it.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

QByteArray parameterBlock(const Options &options)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray &value) {
        if (value.isEmpty())
            return;
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    add(isc_dpb_user_name, options.user.toLatin1());
    add(isc_dpb_password, options.password.toLatin1());
    add(isc_dpb_lc_ctype, QByteArray("ISO8859_1"));
    return dpb;
}

// A value as text, the work a program does at the least with every fetched value.
qsizetype textLength(const XSQLVAR &v)
{
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return 0;
    const auto scaled = [&](qint64 n) {
        return v.sqlscale < 0 ? QString::number(double(n) * std::pow(10.0, v.sqlscale), 'f', -v.sqlscale)
                              : QString::number(n);
    };
    switch (db::fb::baseType(v.sqltype)) {
    case SQL_SHORT:
        return scaled(*reinterpret_cast<const qint16 *>(v.sqldata)).size();
    case SQL_LONG:
        return scaled(*reinterpret_cast<const qint32 *>(v.sqldata)).size();
    case SQL_INT64:
        return scaled(*reinterpret_cast<const qint64 *>(v.sqldata)).size();
    case SQL_FLOAT:
        return QString::number(*reinterpret_cast<const float *>(v.sqldata)).size();
    case SQL_DOUBLE:
        return QString::number(*reinterpret_cast<const double *>(v.sqldata)).size();
    case SQL_TYPE_DATE:
        return QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(v.sqldata) + db::fb::JulianDayOffset)
            .toString(Qt::ISODate)
            .size();
    case SQL_TEXT:
        return cp1252::decode(QByteArrayView(v.sqldata, v.sqllen)).size();
    case SQL_VARYING:
        return cp1252::decode(QByteArrayView(v.sqldata + 2, *reinterpret_cast<const short *>(v.sqldata)))
            .size();
    default:
        return 1;
    }
}

Result plainLoop(const Options &options, bool convert)
{
    using namespace db::fb;
    Result result;
    AttachmentHandle db;
    TransactionHandle tr;
    StatementHandle stmt;
    Status status;
    const QByteArray path = QFile::encodeName(options.database);
    const QByteArray dpb = parameterBlock(options);
    isc_attach_database(status, 0, path.constData(), db.ptr(), short(dpb.size()), dpb.constData());
    status.check("isc_attach_database");
    static const char tpb[]
        = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
    isc_start_transaction(status, tr.ptr(), 1, db.ptr(), short(sizeof tpb), tpb);
    status.check("isc_start_transaction");
    isc_dsql_allocate_statement(status, db.ptr(), stmt.ptr());
    status.check("isc_dsql_allocate_statement");
    Sqlda out(1);
    const QByteArray sql = cp1252::encode(options.sql);
    isc_dsql_prepare(status, tr.ptr(), stmt.ptr(), 0, sql.constData(), SQL_DIALECT_V6, out.get());
    status.check("isc_dsql_prepare");
    if (out.ensure(out.get()->sqld)) {
        isc_dsql_describe(status, stmt.ptr(), SQL_DIALECT_V6, out.get());
        status.check("isc_dsql_describe");
    }
    out.allocateData();
    result.baseKiB = statusKiB("VmHWM:");

    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    isc_dsql_execute(status, tr.ptr(), stmt.ptr(), SQL_DIALECT_V6, nullptr);
    status.check("isc_dsql_execute");
    qsizetype characters = 0;
    while (isc_dsql_fetch(status, stmt.ptr(), SQL_DIALECT_V6, out.get()) == 0) {
        ++result.rows;
        if (convert) {
            for (int i = 0; i < out.count(); ++i)
                characters += textLength(out.var(i));
        }
    }
    status.check("isc_dsql_fetch");
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    result.peakKiB = statusKiB("VmHWM:");
    if (characters < 0) // keeps the conversions from being optimised away
        std::puts("");
    return result;
}

void connect(db::Connection &connection, const Options &options)
{
    connection.setDatabaseName(options.database);
    connection.setUserName(options.user);
    connection.setPassword(options.password);
    connection.open();
}

Result datasetLoop(const Options &options)
{
    Result result;
    db::Connection connection;
    connect(connection, options);
    db::Transaction transaction(&connection);
    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(options.sql);
    dataset.prepare();
    result.baseKiB = statusKiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    dataset.open();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    result.rows = dataset.recordCount();
    result.peakKiB = statusKiB("VmHWM:");
    return result;
}

Result workerLoop(const Options &options)
{
    Result result;
    db::Connection connection;
    connect(connection, options);
    db::Transaction transaction(&connection);
    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(options.sql);
    dataset.prepare();
    result.baseKiB = statusKiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    session::openInBackground(nullptr, dataset);
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    result.rows = dataset.recordCount();
    result.peakKiB = statusKiB("VmHWM:");
    return result;
}

// F9, then "Cancelar" once the progress window shows (and, with waitForRows, once it counts
// rows): the seconds from the press until the execution has returned to the event loop. The
// rows are those the window shows afterwards.
Result cancelLoop(const Options &options, const QString &sql, bool waitForRows)
{
    Result result;
    TfrmMain main;
    connect(main.session().dbConnection, options);
    main.session().dbFirmas.open();
    main.mmSQL->setText(sql);
    result.baseKiB = statusKiB("VmHWM:");
    QElapsedTimer pressed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<ui::ProgressDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            if (waitForRows && dialog->lRegistos->text() == QStringLiteral("Registos: 0"))
                return;
            poll.stop();
            pressed.start();
            dialog->btnCancelar->click();
        }
    });
    poll.start(5);
    try {
        main.acExecutarExecute();
    } catch (const base::SilentAbort &) { }
    if (!pressed.isValid())
        return result;
    result.seconds = pressed.nsecsElapsed() / 1e9;
    result.rows = main.session().dbQuery.isActive() ? main.resultRecordCount() : 0;
    result.peakKiB = statusKiB("VmHWM:");
    return result;
}

// The whole pipeline a user waits for: F9 in the main window until the grid has painted.
Result windowLoop(const Options &options)
{
    Result result;
    TfrmMain main;
    connect(main.session().dbConnection, options);
    main.session().dbFirmas.open();
    main.mmSQL->setText(options.sql);
    result.baseKiB = statusKiB("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    main.acExecutarExecute();
    main.gridResultsDBTableView1->resize(800, 500);
    main.gridResultsDBTableView1->grab();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    result.rows = main.resultRecordCount();
    result.peakKiB = statusKiB("VmHWM:");
    return result;
}

void fill(const Options &options)
{
    db::Connection connection;
    connect(connection, options);
    db::Transaction transaction(&connection);
    db::Dataset statement(&connection, &transaction);
    statement.setSelectSql(QStringLiteral(
        "create table DOC_LINHAS (ID bigint not null primary key, DOC_ID integer, LINHA smallint, FIRMA "
        "integer, "
        "ARTIGO varchar(20), DESCRICAO varchar(100), UNIDADE char(3), QUANTIDADE numeric(15,3), "
        "PRECO_UNITARIO numeric(15,4), DESCONTO numeric(5,2), TAXA_IVA numeric(5,2), TOTAL numeric(15,2), "
        "DATA date, ARMAZEM integer)"));
    statement.execute();
    transaction.commit();
    // Row numbers from a cross join of digits: a PSQL loop would need ":I", which the layer reads
    // as a parameter of the statement.
    statement.setSelectSql(QStringLiteral("create table BENCH_DIGITOS (N integer)"));
    statement.execute();
    transaction.commit();
    statement.setSelectSql(
        QStringLiteral("insert into BENCH_DIGITOS select 0 from RDB$DATABASE union all select 1 "
                       "from RDB$DATABASE union all select 2 from RDB$DATABASE union all select 3 "
                       "from RDB$DATABASE union all select 4 from RDB$DATABASE union all select 5 "
                       "from RDB$DATABASE union all select 6 from RDB$DATABASE union all select 7 "
                       "from RDB$DATABASE union all select 8 from RDB$DATABASE union all select 9 "
                       "from RDB$DATABASE"));
    statement.execute();
    QString number = QStringLiteral("d0.N");
    QString from = QStringLiteral("BENCH_DIGITOS d0");
    for (int digits = 1, scale = 10; scale < options.fill; ++digits, scale *= 10) {
        number += QStringLiteral(" + %1 * d%2.N").arg(scale).arg(digits);
        from += QStringLiteral(" cross join BENCH_DIGITOS d%1").arg(digits);
    }
    statement.setSelectSql(
        QStringLiteral(
            "insert into DOC_LINHAS select I, I / 7, mod(I, 7) + 1, mod(I, 3) + 1, 'ART' || mod(I, 5000), "
            "'Artigo de demonstração número ' || mod(I, 5000) || ' com descrição', 'UN', "
            "mod(I, 97) + 0.5, mod(I, 1000) / 7.0, mod(I, 10), 23, mod(I, 100000) / 3.0, "
            "dateadd(mod(I, 3650) day to date '2015-01-01'), mod(I, 4) "
            "from (select %1 as I from %2) where I < %3")
            .arg(number, from)
            .arg(options.fill));
    statement.execute();
    statement.setSelectSql(QStringLiteral("drop table BENCH_DIGITOS"));
    transaction.commit();
    statement.execute();
    transaction.commit();
}

template<typename Phase> Result inChild(Phase phase)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Result result;
        try {
            result = phase();
        } catch (const db::DatabaseError &error) {
            std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        }
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    Result result;
    if (read(fds[0], &result, sizeof result) != sizeof result)
        result = {};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // The window phase paints without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Options options;
    bool server = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1StringView("--server")) {
            server = true;
        } else if (a == QLatin1StringView("--user")) {
            options.user = value, ++i;
        } else if (a == QLatin1StringView("--password")) {
            options.password = value, ++i;
        } else if (a == QLatin1StringView("--sql")) {
            options.sql = value, ++i;
        } else if (a == QLatin1StringView("--cancel-sql")) {
            options.cancelSql = value, ++i;
        } else if (a == QLatin1StringView("--repeat")) {
            options.repeat = std::max(1, value.toInt()), ++i;
        } else if (a == QLatin1StringView("--fill")) {
            options.fill = value.toInt(), ++i;
        } else if (options.database.isEmpty() && !a.startsWith(u'-')) {
            options.database = a;
        } else {
            options.database.clear();
            break;
        }
    }
    if (options.database.isEmpty()) {
        std::fprintf(stderr,
                     "uso: bench_fetch BASE_DE_DADOS [--server] [--user U] [--password P] [--sql SQL] "
                     "[--cancel-sql SQL] [--repeat N] [--fill LINHAS]\n");
        return 2;
    }
    if (server)
        options.database = QStringLiteral("127.0.0.1:") + options.database;
    if (options.fill > 0) {
        const Result filled = inChild([&] {
            fill(options);
            return Result {options.fill, 0, 0, 0};
        });
        if (filled.rows == 0)
            return 1;
    }

    QTextStream out(stdout);
    out << "database " << options.database << "\nsql      " << options.sql << '\n';
    const auto best = [&](const char *name, auto phase) {
        Result best;
        for (int i = 0; i < options.repeat; ++i) {
            const Result r = inChild(phase);
            if (best.seconds == 0 || (r.seconds > 0 && r.seconds < best.seconds))
                best = r;
        }
        out << qSetFieldWidth(8) << Qt::left << name << qSetFieldWidth(0) << best.rows << " rows  "
            << qSetRealNumberPrecision(3) << Qt::fixed << best.seconds << " s  " << qSetRealNumberPrecision(0)
            << (best.seconds > 0 ? best.rows / best.seconds : 0) << " rows/s  processor "
            << qSetRealNumberPrecision(2) << best.cpuSeconds << " s  " << qSetRealNumberPrecision(0)
            << (best.cpuSeconds > 0 ? best.rows / best.cpuSeconds : 0) << " rows/s  peak RSS "
            << best.peakKiB / 1024 << " MiB (+" << (best.peakKiB - best.baseKiB) / 1024
            << " MiB in the fetch)\n";
        out.flush();
        return best;
    };
    const Result raw = best("raw", [&] { return plainLoop(options, false); });
    const Result text = best("text", [&] { return plainLoop(options, true); });
    const Result dataset = best("dataset", [&] { return datasetLoop(options); });
    const Result worker = best("worker", [&] { return workerLoop(options); });
    const Result window = best("window", [&] { return windowLoop(options); });
    if (raw.cpuSeconds > 0 && dataset.cpuSeconds > 0)
        out << qSetRealNumberPrecision(2) << "dataset / raw  processor time ratio "
            << dataset.cpuSeconds / raw.cpuSeconds << '\n';
    if (raw.seconds > 0 && text.seconds > 0 && dataset.seconds > 0) {
        out << qSetRealNumberPrecision(2) << "dataset / raw  time ratio " << dataset.seconds / raw.seconds
            << "\ndataset / text time ratio " << dataset.seconds / text.seconds << '\n';
    }
    if (text.seconds > 0 && window.seconds > 0)
        out << "window  / text time ratio " << window.seconds / text.seconds << '\n';
    if (dataset.seconds > 0 && worker.seconds > 0)
        out << "worker  / dataset time ratio " << worker.seconds / dataset.seconds << '\n';
    // The worst press of each kind: the figure a user may meet.
    const auto worst = [&](const char *name, auto phase) {
        Result worst;
        for (int i = 0; i < options.repeat; ++i) {
            const Result r = inChild(phase);
            if (r.seconds > worst.seconds)
                worst = r;
        }
        out << qSetFieldWidth(13) << Qt::left << name << qSetFieldWidth(0) << qSetRealNumberPrecision(3)
            << Qt::fixed << worst.seconds << " s from Cancelar to a usable window (worst of "
            << options.repeat << "), " << worst.rows << " rows shown\n";
        out.flush();
    };
    worst("cancel-exec", [&] { return cancelLoop(options, options.cancelSql, false); });
    worst("cancel-fetch", [&] { return cancelLoop(options, options.sql, true); });
    return 0;
}
