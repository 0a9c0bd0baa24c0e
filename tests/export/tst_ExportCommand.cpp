/*
 * End-to-end tests of the vlq2-export program against a demo database, each run as a separate
 * process from a temporary folder with its own settings. initTestCase writes a query file with a
 * damaged layout, then runInExplorer drives the explorer window: it arranges a grouped query and a
 * streamed one, saves them as query files (the grouped one in the database too), and exports both
 * through the explorer's actions, leaving reference files. Most test slots depend on those files
 * and on that order: they run the program with options and compare its output byte for byte, or
 * check its exit status, message and what it leaves on disk for failures. init rewrites the
 * settings file empty before each test, so only configuration puts a database into it. The other
 * slots cover company selection, password input, kinds of output target, standard output, a full
 * disk, memory use, the page scale and signals.
 */
#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "export/CommandError.h"
#include "grid/GridView.h"
#include "library/QueryFile.h"
#include "library/SavedQueries.h"
#include "output/Readers.h"
#include "output/SaveDialogAnswer.h"
#include "params/unParams.h"
#include "support/CommandRun.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "support/Modal.h"
#include "support/OutputTargets.h"
#include "support/PdfText.h"
#include "workspace/SqlEditor.h"
#include "workspace/unMain.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using exportcli::ExitCode;

namespace {

// Password of the demo user admin; failures also checks that it never appears in a message.
const QString Password = u"vlq2demo"_s;
// Encodes the database settings in configuration and is stored there in hex as ConfigKey.
const QByteArray Key = QByteArray::fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F0");

// Sales of company 1, location 2, grouped by customer, sorted, filtered and totalled.
const QString GroupedTitle = u"Vendas agrupadas por cliente"_s;
// Lines end in CRLF. FIRMA_ACTIVA and LOCAL_ACTIVO are built-ins filled from --firma and --local,
// which --param is refused for; the two dates come from GroupedParams or the explorer's parameters
// dialog.
const QString GroupedSql
    = u"select c.CLIENTE, c.NOME_CLIENTE, c.TIPO_DOC, c.NUMERO, c.DATA, c.TOTAL_IVA, c.TOTAL\r\n"
      u"from DOC_CABECALHO c\r\n"
      u"where c.FIRMA = :FIRMA_ACTIVA and c.LOCAL = :LOCAL_ACTIVO\r\n"
      u"  and c.DATA between :DATA_INICIAL and :DATA_FINAL"_s;
// Dates in day-month-year form, as the parameter checks require; the second name is in lower case,
// and the runs still succeed with it.
const QStringList GroupedParams
    = {u"--param"_s, u"DATA_INICIAL=01-01-2008"_s, u"--param"_s, u"data_final=31-12-2030"_s};

// Document lines many times over, more than the command fetches in a batch, with NULLs in
// numbers and texts: a layout that neither sorts nor groups lets the command write them as they
// arrive.
const QString StreamedTitle = u"Linhas vezes muitas"_s;
// The cross join repeats each line up to 200 times. nullif turns UNIDADE 'UN' into NULL, and RESTO
// into NULL when v.ID is a multiple of 5. TERCO is a double, so its footer sum depends on the
// order of its terms.
const QString StreamedSql
    = u"select l.ID, l.ARTIGO, l.DESCRICAO, nullif(l.UNIDADE, 'UN') as UNIDADE, l.QUANTIDADE, l.TOTAL,\r\n"
      u"  cast(l.TOTAL as double precision) / 3 as TERCO, nullif(mod(v.ID, 5), 0) as RESTO, l.DATA\r\n"
      u"from DOC_LINHAS l cross join (select first 200 ID from DOC_LINHAS) v\r\n"
      u"where l.DATA between :DATA_INICIAL and :DATA_FINAL"_s;

// One row from rdb$database with the active company and location as F and L, for tests where only
// the log-in and company choice matter; its CSV is "F";"L" and then the two numbers.
const QString CompanySql = u"select cast(:FIRMA_ACTIVA as integer) as F, cast(:LOCAL_ACTIVO as integer) as L "
                           u"from rdb$database"_s;

} // namespace

using testsupport::Into;
using Run = testsupport::CommandRun;

// Lets Into be a QTest data column in standardOutputFails_data.
Q_DECLARE_METATYPE(Into)

// vlq2-export end to end: the built program, run from a folder of its own (so that the
// settings beside it are the test's), against the demo database.
class tst_ExportCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the demo database made in initTestCase, used by logIn() and by the explorer window.
    QString m_database;
    // The copy of the built program under bin; settings are looked for there first.
    QString m_program;
    // The grouped query with its layout, written by runInExplorer.
    QString m_queryFile;
    QString m_streamedFile; // StreamedSql with its layout
    // Its layout bytes "VLQ2GRID?" cannot be read as a layout, which the damaged-layout failure
    // row relies on.
    QString m_damagedFile; // a query file whose layout bytes are not a layout
    // Row number returned when the grouped query was stored in the database, used by the --saved
    // option given as a number.
    qint64 m_savedId = 0;
    // Counted by runInExplorer with plain SQL that mirrors the layout's filter; layoutApplied and
    // standardOutput compare the CSV row count with it.
    int m_filteredRows = 0; // the documents the grouped query's filter lets through
    // Text the explorer shows for the grouped result; pdf expects it in the report.
    QString m_levelCaption; // the explorer's caption of the grouped query
    // NOME of the company record the explorer had selected; pdf and standardOutput expect it in
    // the report.
    QString m_companyName;

    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The working folder is the temporary one; input is written to standard input, and into
    // chooses how standard output is connected, a pipe by default.
    Run run(const QStringList &arguments, const QByteArray &input = {}, Into into = Into::Pipe) const
    {
        return testsupport::runCommand(m_program, arguments, m_folder.path(), input, into);
    }

    // The log-in options for the demo database, put in front of most commands.
    QStringList logIn() const { return testsupport::demoLogIn(m_database); }

    // A portable settings file beside the program, holding these values only.
    static void writeSettings(const QList<std::tuple<QString, QString, QString>> &values)
    {
        // Removed first so the file holds these values only, nothing from an earlier test.
        QFile::remove(vlq2::iniFilePath());
        vlq2::IniFile ini(vlq2::iniFilePath());
        for (const auto &[section, name, value] : values)
            QVERIFY(ini.setValue(section, name, value));
        QVERIFY(ini.save());
    }

    // The explorer's run of the grouped query: arranged by hand at the first run, saved as a
    // query file and in the database, then run again with its layout, as opening it does.
    // Writes what the explorer's export writes for that view in each format.
    void runInExplorer()
    {
        // Set before the window is built, so its saved state goes to the temporary folder.
        TfrmMain::setWindowStateFile(path(u"state.ini"_s));
        TfrmMain main;
        frmMain = &main;
        main.session().dbConnection.setDatabaseName(m_database);
        main.session().dbConnection.setUserName(u"SYSDBA"_s);
        main.session().dbConnection.open();
        main.session().dbFirmas.open();
        // Selects the second company record; the later --firma 1 --local 2 runs and the count in
        // m_filteredRows treat it as company 1, location 2.
        main.session().dbFirmas.setRecNo(2);
        // The parameters dialog is built over the session and the window's ParamsText and reached
        // through the global frmParams. The scope guard clears both globals on any way out of this
        // function, a failed QVERIFY included.
        TfrmParams parameters(main.session(), main.ParamsText);
        frmParams = &parameters;
        const auto forget = qScopeGuard([] {
            frmParams = nullptr;
            frmMain = nullptr;
        });
        // Sets and runs sql in the window. WhenShown answers the parameters dialog when it
        // appears: it types the dates when typeDates is true, and otherwise leaves the fields as
        // they are, then sends F9 to the end-date field. user.ran() fails the test if the dialog
        // never came up.
        const auto execute = [&](const QString &sql, bool typeDates) {
            testsupport::WhenShown user(&parameters, [&] {
                auto *first = parameters.tabParams->findChild<QLineEdit *>(u"edDATA_INICIAL"_s);
                auto *last = parameters.tabParams->findChild<QLineEdit *>(u"edDATA_FINAL"_s);
                QVERIFY(first && last);
                if (typeDates) {
                    // The same period as GroupedParams, 01-01-2008 to 31-12-2030, so the
                    // explorer's files and the program's runs see the same rows.
                    QTest::keyClicks(first, u"01012008"_s);
                    QTest::keyClicks(last, u"31122030"_s);
                }
                QTest::keyClick(last, Qt::Key_F9);
            });
            main.mmSQL->setText(sql);
            main.mmSQL->setModified(false);
            main.acExecutarExecute();
            QVERIFY(user.ran());
        };

        execute(GroupedSql, true);
        grid::GridView *view = main.gridResultsDBTableView1;
        // The layout is edited as a copy and never set on the view by hand; it reaches the grid
        // only through the saved bytes, as the program receives it.
        grid::GridLayout layout = view->layout();
        // Columns are found by the view's object name followed by the field name.
        const auto column = [&](const QString &field) {
            return layout.columns.indexOf(u"gridResultsDBTableView1"_s + field);
        };
        layout.grouping = {column(u"NOME_CLIENTE"_s)};
        layout.columns[column(u"TIPO_DOC"_s)].visible = false;
        layout.columns[column(u"DATA"_s)].sortOrder = Qt::DescendingOrder;
        layout.columns[column(u"DATA"_s)].sortIndex = 0;
        // The field number is not the column position: filter conditions and summaries take the
        // field, while grouping and column flags take the column index.
        const int total = layout.columns.at(column(u"TOTAL"_s)).field;
        // Keeps only documents with TOTAL > 20; m_filteredRows counts the same rows with SQL.
        layout.filter.root.conditions.push_back({total, grid::FilterOperator::Greater, 20.0, {}});
        layout.footerSummaries.items
            = {{total, grid::SummaryKind::Sum},
               {layout.columns.at(column(u"NUMERO"_s)).field, grid::SummaryKind::Count}};
        layout.groupSummaries.items = {{total, grid::SummaryKind::Sum}};
        QByteArray layoutBytes;
        {
            QBuffer buffer(&layoutBytes);
            buffer.open(QIODevice::WriteOnly);
            // saveLayout writes into layoutBytes through the buffer; the braces close the buffer
            // before the bytes are used.
            grid::saveLayout(layout, buffer);
        }
        // The file keeps the SQL with LF breaks and LineBreak::CrLf, while the database gets the
        // CRLF text as it is; sameFileAsTheExplorer compares the runs from both with one
        // reference.
        library::writeQueryFile(m_queryFile,
                                {GroupedTitle, QString(GroupedSql).replace(u"\r\n"_s, u"\n"_s),
                                 library::LineBreak::CrLf, layoutBytes});
        {
            // Committed so the program, a separate process with its own connection, can find the
            // stored query.
            db::Transaction transaction(&main.session().dbConnection);
            m_savedId = library::SavedQueries(main.session().dbConnection, transaction)
                            .insert(GroupedTitle, GroupedSql, layoutBytes);
            transaction.commit();
        }

        // The second run gives the window the title and layout bytes, as opening the saved query
        // does; one grouping column shows the layout took effect.
        main.QueryName = GroupedTitle;
        main.setLayoutBytes(layoutBytes);
        execute(GroupedSql, false);
        QCOMPARE(view->groupingColumnCount(), 1);
        m_levelCaption = main.resultLevelCaption();
        // The conditions repeat the company, location, period and filter by hand, so layoutApplied
        // does not rest on the grid's own count.
        m_filteredRows = main.session()
                             .dbConnection
                             .queryValue(u"select count(*) from DOC_CABECALHO where FIRMA = 1 and LOCAL = 2 "
                                         u"and DATA between '2008-01-01' and '2030-12-31' and TOTAL > 20"_s)
                             .toInt();
        m_companyName = main.session().dbFirmas.asText(u"NOME"_s);
        // The explorer's own export actions write the expected files.
        main.show();
        for (const auto &[action, extension] :
             {std::pair(u"acExportarCSV"_s, u"csv"_s), std::pair(u"acExportarHTML"_s, u"html"_s),
              std::pair(u"acExportarXML"_s, u"xml"_s), std::pair(u"acExportarXLS"_s, u"xls"_s)}) {
            // Answers the next save dialog with this path; shown confirms that the action asked
            // for a file.
            SaveDialogAnswer answer {path(u"explorer."_s + extension)};
            main.findChild<QAction *>(action)->trigger();
            QVERIFY(answer.shown);
        }

        // The streamed query, arranged without sorting or grouping: ARTIGO hidden, DESCRICAO
        // moved to the front, a filter, and footer totals of every kind (a floating sum, whose
        // value depends on the order of its terms, and the least and greatest text among them).
        main.QueryName.clear();
        main.setLayoutBytes(QByteArray());
        execute(StreamedSql, false);
        layout = view->layout();
        QVERIFY(layout.grouping.empty());
        QVERIFY(layout.columns.sortKeys().empty());
        // DESCRICAO is taken out of the visual order and put back in front; the CSV header must
        // then start with it.
        std::vector<int> order = layout.columns.visualOrder();
        std::erase(order, column(u"DESCRICAO"_s));
        order.insert(order.begin(), column(u"DESCRICAO"_s));
        layout.columns.setVisualOrder(order);
        layout.columns[column(u"ARTIGO"_s)].visible = false;
        const auto field = [&](const QString &name) {
            return layout.columns.at(column(name)).field;
        };
        // The same TOTAL > 20 filter as the grouped query, but with no sort or grouping.
        layout.filter.root.conditions.push_back({field(u"TOTAL"_s), grid::FilterOperator::Greater, 20.0, {}});
        layout.footerSummaries.items = {
            {field(u"TOTAL"_s), grid::SummaryKind::Sum},     {field(u"TERCO"_s), grid::SummaryKind::Sum},
            {field(u"DESCRICAO"_s), grid::SummaryKind::Min}, {field(u"DESCRICAO"_s), grid::SummaryKind::Max},
            {field(u"UNIDADE"_s), grid::SummaryKind::Count}, {field(u"RESTO"_s), grid::SummaryKind::Average},
            {field(u"DATA"_s), grid::SummaryKind::Max}};
        // Cleared because the QBuffer below opens it WriteOnly from the start; old bytes must not
        // remain.
        layoutBytes.clear();
        {
            QBuffer buffer(&layoutBytes);
            buffer.open(QIODevice::WriteOnly);
            grid::saveLayout(layout, buffer);
        }
        library::writeQueryFile(m_streamedFile,
                                {StreamedTitle, QString(StreamedSql).replace(u"\r\n"_s, u"\n"_s),
                                 library::LineBreak::CrLf, layoutBytes});
        main.QueryName = StreamedTitle;
        main.setLayoutBytes(layoutBytes);
        // Run again with the saved layout, as opening the file would, before the explorer writes
        // the references.
        execute(StreamedSql, false);
        for (const auto &[action, extension] :
             {std::pair(u"acExportarCSV"_s, u"csv"_s), std::pair(u"acExportarHTML"_s, u"html"_s),
              std::pair(u"acExportarXML"_s, u"xml"_s), std::pair(u"acExportarXLS"_s, u"xls"_s)}) {
            SaveDialogAnswer answer {path(u"explorer-streamed."_s + extension)};
            main.findChild<QAction *>(action)->trigger();
            QVERIFY(answer.shown);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // 300 document lines, each repeated up to 200 times by StreamedSql, give the CSV of more
        // than 20,000 lines that streamedSameAsHeld expects.
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 300});
        QVERIFY(!m_database.isEmpty());
        QVERIFY(QDir().mkpath(path(u"bin"_s)));
        QVERIFY(QDir().mkpath(path(u"home"_s)));
        QVERIFY(QDir().mkpath(path(u"tmp"_s)));
        m_program = path(u"bin/vlq2-export"_s);
        QVERIFY(QFile::copy(QStringLiteral(VLQ2_EXPORT_PATH), m_program));
        // Settings are looked for beside the program, then in the home folder, then in the system
        // file, all under the temporary folder.
        vlq2::setConfigLocations({path(u"bin"_s), path(u"home/VLQ2/vlq2.conf"_s), path(u"system.conf"_s)});
        m_queryFile = path(u"agrupada.vlq"_s);
        m_streamedFile = path(u"linhas.vlq"_s);
        m_damagedFile = path(u"estragada.vlq"_s);
        library::writeQueryFile(m_damagedFile,
                                {u"Estragada"_s, CompanySql, library::LineBreak::CrLf, "VLQ2GRID?"});
        // The explorer holds the embedded database while it lives; it is gone before the
        // program runs.
        runInExplorer();
        // A failed QVERIFY inside runInExplorer returns only from that function, so the failure is
        // checked here to stop initTestCase.
        QVERIFY(!QTest::currentTestFailed());
    }

    // Only the options give the database; the settings file is there to keep other stores out.
    void init() { writeSettings({}); }

    void sameFileAsTheExplorer_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("query");

        const QStringList file = {u"--file"_s, m_queryFile};
        // A saved query found by its title; the last row finds it by its number.
        const QStringList saved = {u"--saved"_s, GroupedTitle};
        QTest::newRow("csv from a query file") << u"csv"_s << file;
        QTest::newRow("html from a query file") << u"html"_s << file;
        QTest::newRow("xml from a query file") << u"xml"_s << file;
        QTest::newRow("xls from a query file") << u"xls"_s << file;
        QTest::newRow("csv from the database") << u"csv"_s << saved;
        QTest::newRow("xls from the database") << u"xls"_s << saved;
        QTest::newRow("html from the database by number")
            << u"html"_s << QStringList {u"--saved"_s, QString::number(m_savedId)};
    }

    // The stored layout is applied: the file holds the bytes the explorer's export writes.
    void sameFileAsTheExplorer()
    {
        QFETCH(QString, extension);
        QFETCH(QStringList, query);

        const QString out = path(u"cli."_s + extension);
        QFile::remove(out);
        // The string splits on spaces into four arguments, so the format given is the next one.
        const Run result
            = run(logIn() + u"--firma 1 --local 2 --format"_s.split(u' ') + QStringList {extension} + query
                  + GroupedParams + QStringList {u"--out"_s, out});
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QVERIFY(result.err.isEmpty());
        // With --out naming a file, nothing goes to standard output.
        QVERIFY(result.out.isEmpty());
        const QByteArray expected = testsupport::readFile(path(u"explorer."_s + extension));
        // Not empty, so two empty files cannot compare equal.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(testsupport::readFile(out), expected);
    }

    // The layout took effect in the explorer's file: without the hidden column, with only the
    // rows the filter lets through.
    void layoutApplied()
    {
        // The CSV ends with a newline, so the split leaves one empty element last; it is removed
        // and checked. Each remaining element keeps its trailing carriage return.
        QList<QByteArray> lines = testsupport::readFile(path(u"explorer.csv"_s)).split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QVERIFY(!lines.first().contains("TIPO_DOC"));
        QVERIFY(lines.first().contains("NOME_CLIENTE"));
        QVERIFY(m_filteredRows > 0);
        // One header line plus one line per filtered document.
        QCOMPARE(lines.size() - 1, m_filteredRows);
    }

    void streamedSameAsHeld_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("csv") << u"csv"_s;
        QTest::newRow("html") << u"html"_s;
        QTest::newRow("xml") << u"xml"_s;
        QTest::newRow("xls") << u"xls"_s;
    }

    // Rows the command writes as they arrive, in batches, are the bytes the explorer writes from
    // the rows it holds.
    void streamedSameAsHeld()
    {
        QFETCH(QString, extension);
        const QString out = path(u"cli-streamed."_s + extension);
        QFile::remove(out);
        const Run result = run(logIn() + u"--firma 1 --local 2 --format"_s.split(u' ')
                               + QStringList {extension, u"--file"_s, m_streamedFile} + GroupedParams
                               + QStringList {u"--out"_s, out});
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QVERIFY(result.err.isEmpty());
        const QByteArray expected = testsupport::readFile(path(u"explorer-streamed."_s + extension));
        QVERIFY(!expected.isEmpty());
        // The command writes as rows arrive, in batches, while the explorer writes from rows it
        // holds; the bytes must still be equal, footer sums and all.
        QCOMPARE(testsupport::readFile(out), expected);
        if (extension == u"csv"_s) {
            // More rows than one batch, hidden and moved columns, NULLs: what the comparison
            // stands on.
            const QList<QByteArray> lines = expected.split('\n');
            // More than 20,000 lines, so more rows than one batch; the message shows the count.
            QVERIFY2(lines.size() > 20000, QByteArray::number(lines.size()));
            QVERIFY(lines.first().startsWith("\"DESCRICAO\";"));
            QVERIFY(!lines.first().contains("ARTIGO"));
            // An empty quoted field between two separators, as the NULLs of UNIDADE and RESTO are
            // written.
            QVERIFY(expected.contains(";\"\";"));
        }
    }

    // A streamed export's memory does not grow with its rows: ten times the rows end at about
    // the same peak, where holding the 900,000 more rows would take some 80 MiB more (each of
    // these rows is stored in some 90 bytes, and the grid keeps numbers of its own for each).
    void streamedMemoryStaysFlat()
    {
        // Runs the program under a Python wrapper that prints its exit code and the children's
        // peak resident size, ru_maxrss, in KiB on Linux. It returns -1 on a 300-second timeout, a
        // failed run, or a file without rows + 1 lines, the header included.
        const auto peakKiB = [&](int rows) -> qint64 {
            QProcess process;
            process.setProcessEnvironment(testsupport::commandEnvironment(m_folder.path()));
            // The peak resident size of the command, from the system's account of its child.
            process.start(
                QStringLiteral(VLQ2_PYTHON),
                QStringList {u"-c"_s,
                             u"import resource, subprocess, sys\n"
                             u"code = subprocess.run(sys.argv[1:]).returncode\n"
                             u"print(code, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"_s,
                             m_program}
                    + logIn()
                    + QStringList {u"--sql"_s,
                                   u"select first %1 a.ID, b.ID as B, a.DESCRICAO, a.TOTAL, a.DATA "
                                   u"from DOC_LINHAS a, DOC_LINHAS b, DOC_LINHAS c"_s.arg(rows),
                                   u"--format"_s, u"csv"_s, u"--out"_s, path(u"fluxo.csv"_s)});
            if (!process.waitForFinished(300000))
                return -1;
            const QStringList printed = QString::fromUtf8(process.readAllStandardOutput()).split(u' ');
            if (printed.value(0).toInt() != ExitCode::Success) {
                qWarning() << process.readAllStandardError();
                return -1;
            }
            const int lines = testsupport::readFile(path(u"fluxo.csv"_s)).count('\n');
            // For 100,000 rows the file must hold 100,001 newlines; only then is the peak taken as
            // valid.
            return lines == rows + 1 ? printed.value(1).trimmed().toLongLong() : -1;
        };
        const qint64 fewer = peakKiB(100000);
        const qint64 more = peakKiB(1000000);
        QVERIFY(fewer > 0);
        QVERIFY(more > 0);
        // 20 * 1024 KiB is 20 MiB, a quarter of the 80 MiB more that holding the extra rows would
        // take.
        QVERIFY2(more - fewer < 20 * 1024,
                 qPrintable(u"%1 KiB for 100,000 rows, %2 KiB for 1,000,000"_s.arg(fewer).arg(more)));
        QFile::remove(path(u"fluxo.csv"_s));
    }

    // A query that fails after rows were already written (here at its 30,000th row, after the
    // first batch): the command ends as the failed query it is, and the file of that name stays
    // as it was, with nothing beside it.
    void streamFailingMidwayLeavesTheEarlierFile()
    {
        // A folder of its own, so the listing below sees only this test's files.
        QTemporaryDir dir;
        const QString out = dir.filePath(u"meio.csv"_s);
        QVERIFY(testsupport::writeFile(out, "antes"));
        // Row 30,000 divides by zero, so the server fails only after rows have already been sent.
        const Run result
            = run(logIn()
                  + QStringList {u"--sql"_s,
                                 u"select N, 1 / (N - 30000) as Q from (select row_number() over () as N "
                                 u"from DOC_LINHAS a, DOC_LINHAS b)"_s,
                                 u"--format"_s, u"csv"_s, u"--out"_s, out});
        QCOMPARE(result.exitCode, int(ExitCode::QueryFailed));
        QVERIFY2(result.err.startsWith(u"Erro do servidor ao executar a consulta:\n"_s),
                 qPrintable(result.err));
        QCOMPARE(testsupport::readFile(out), QByteArray("antes"));
        // QDir::Hidden also catches hidden temporary files, which must not be left either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"meio.csv"_s});
    }

    void pdf()
    {
        const QString out = path(u"cli.pdf"_s);
        const Run result = run(logIn()
                               + QStringList {u"--firma"_s, u"1"_s, u"--local"_s, u"2"_s, u"--file"_s,
                                              m_queryFile, u"--format"_s, u"pdf"_s, u"--out"_s, out}
                               + GroupedParams);
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QProcess text;
        // pdftotext writes the page text to standard output, kept in its layout.
        text.start(u"pdftotext"_s, {u"-layout"_s, out, u"-"_s});
        QVERIFY(text.waitForFinished(-1));
        // Compatibility forms undo the ligatures ("fi") that the text of a PDF may hold.
        const QString pages = QString::fromUtf8(text.readAllStandardOutput())
                                  .normalized(QString::NormalizationForm_KC)
                                  .simplified();
        QVERIFY2(pages.contains(m_companyName), qPrintable(pages.left(400)));
        QVERIFY(pages.contains(m_levelCaption.simplified()));
        // The page numbering in the form "N de M".
        QVERIFY(pages.contains(u"1 de "_s));
    }

    // The report's scale as the preview's options give it, read back from the PDF: one A4
    // page by default, as many as the grid's own size takes at 100 %, the pages asked for.
    void pdfScale_data()
    {
        QTest::addColumn<QStringList>("scale");
        // -1 means the page count of the 100 % reference PDF.
        QTest::addColumn<int>("pages"); // -1: as many as at 100 %

        QTest::newRow("default: one page") << QStringList() << 1;
        QTest::newRow("100 %") << QStringList {u"--scale"_s, u"100"_s} << -1;
        QTest::newRow("100 % with its sign") << QStringList {u"--scale"_s, u"100%"_s} << -1;
        QTest::newRow("1 page wide, 3 tall") << QStringList {u"--fit"_s, u"1x3"_s} << 3;
        QTest::newRow("2 pages wide, 2 tall: the columns fit one") << QStringList {u"--fit"_s, u"2X2"_s} << 2;
        // 1 wide by 999 tall would need enlarging, so the report stays at its natural size.
        QTest::newRow("fit never enlarges") << QStringList {u"--fit"_s, u"1x999"_s} << -1;
    }

    void pdfScale()
    {
        QFETCH(QStringList, scale);
        QFETCH(int, pages);

        const QStringList lines = {u"--sql"_s, u"select ID, ARTIGO, QUANTIDADE, TOTAL from DOC_LINHAS"_s,
                                   u"--format"_s, u"pdf"_s, u"--out"_s};
        const QString natural = path(u"natural.pdf"_s);
        // The 100 % reference is made on the first data row and reused by the rest, since the file
        // stays in m_folder.
        if (!QFile::exists(natural)) {
            const Run reference = run(logIn() + lines + QStringList {natural, u"--scale"_s, u"100"_s});
            QVERIFY2(reference.exitCode == ExitCode::Success, qPrintable(reference.err));
        }
        const int naturalPages = testsupport::pdfInfo(natural).pages;
        // More than three pages, so that the one-, two- and three-page rows differ from the
        // natural size.
        QVERIFY2(naturalPages > 3, qPrintable(QString::number(naturalPages)));

        const QString out = path(u"escala.pdf"_s);
        QFile::remove(out);
        const Run result = run(logIn() + lines + QStringList {out} + scale);
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        const testsupport::PdfInfo info = testsupport::pdfInfo(out);
        QCOMPARE(info.pages, pages < 0 ? naturalPages : pages);
        // A4 portrait, in points.
        QCOMPARE(qRound(info.pageSize.width()), 595);
        QCOMPARE(qRound(info.pageSize.height()), 842);
        // The last line of the last page, without its first word, must read "N de N" with N the
        // page count.
        QCOMPARE(testsupport::words(testsupport::pdfLines(out, info.pages).last()).mid(1),
                 (QStringList {QString::number(info.pages), u"de"_s, QString::number(info.pages)}));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        // The CSV output every row aims at; failures checks that no file of that name appears.
        const QStringList csv = {u"--format"_s, u"csv"_s, u"--out"_s, path(u"falha.csv"_s)};
        const QStringList companies = {u"--sql"_s, CompanySql};
        // Spells out the database options and then logs in as the given user, where logIn() would
        // use the demo's own.
        const auto withPassword = [&](const QString &user, const QString &password) {
            return QStringList {u"-dbpath"_s,   m_database,  u"-uname"_s, u"SYSDBA"_s,     u"-upass"_s,
                                u"masterkey"_s, u"--user"_s, user,        u"--password"_s, password}
            + companies + csv;
        };
        const QStringList dated
            = {u"--sql"_s, u"select NUMERO from DOC_CABECALHO where DATA >= :DATA_INICIAL"_s};

        QTest::newRow("wrong password")
            << withPassword(u"admin"_s, u"errada"_s) << int(ExitCode::LoginRefused)
            << u"Nome de utilizador ou palavra passe inválido!"_s;
        // A password value starting with a dash is still taken as the password, not as an option.
        QTest::newRow("a password that looks like an option")
            << withPassword(u"admin"_s, u"-h"_s) << int(ExitCode::LoginRefused)
            << u"Nome de utilizador ou palavra passe inválido!"_s;
        // A name longer than any user's gets the same refusal as a wrong password.
        QTest::newRow("user name longer than any")
            << withPassword(u"UTILIZADOR_DE_NOME_MUITO_LONGO"_s, Password) << int(ExitCode::LoginRefused)
            << u"Nome de utilizador ou palavra passe inválido!"_s;
        QTest::newRow("unknown user") << withPassword(u"ninguem"_s, Password) << int(ExitCode::LoginRefused)
                                      << u"Nome de utilizador ou palavra passe inválido!"_s;
        // An inactive account has its own exit status and message.
        QTest::newRow("disabled user")
            << withPassword(u"antigo"_s, u"antigo"_s) << int(ExitCode::AccountDisabled)
            << u"Esta conta de utilizador não está activa!"_s;
        // DATA_INICIAL is used in the query but no --param gives it.
        QTest::newRow("missing parameter") << logIn() + dated + csv << int(ExitCode::BadParameters)
                                           << u"Falta o valor do parâmetro DATA_INICIAL"_s;
        QTest::newRow("unknown parameter")
            << logIn() + dated + csv
                + QStringList {u"--param"_s, u"DATA_INICIAL=01-01-2024"_s, u"--param"_s, u"NADA=1"_s}
            << int(ExitCode::BadParameters) << u"A consulta não tem o parâmetro NADA."_s;
        // Year-first dates are refused; the dates must be day-month-year.
        QTest::newRow("date not in pt_PT form")
            << logIn() + dated + csv + QStringList {u"--param"_s, u"DATA_INICIAL=2024-12-31"_s}
            << int(ExitCode::BadParameters) << u"'2024-12-31' do parâmetro DATA_INICIAL não é válido"_s;
        // A point as the decimal separator is refused; the message asks for a comma.
        QTest::newRow("number not in pt_PT form")
            << logIn()
                + QStringList {u"--sql"_s, u"select NUMERO from DOC_CABECALHO where TOTAL > :VALOR"_s,
                               u"--param"_s, u"VALOR=12.5"_s}
                + csv
            << int(ExitCode::BadParameters)
            << u"'12.5' do parâmetro VALOR não é válido. Use a vírgula como separador decimal."_s;
        // The value parses but does not fit the parameter's type, which is checked before the
        // query runs.
        QTest::newRow("number beyond its parameter's type")
            << logIn()
                + QStringList {u"--sql"_s, u"select NUMERO from DOC_CABECALHO where TOTAL > :VALOR"_s,
                               u"--param"_s, u"VALOR=99999999999999999"_s}
                + csv
            << int(ExitCode::BadParameters)
            << u"O valor do parâmetro VALOR não é aceite: o número está fora dos limites do tipo do "
               u"parâmetro."_s;
        // 400 characters are longer than the NOME column allows; the message names the length.
        QTest::newRow("text longer than its parameter")
            << logIn()
                + QStringList {u"--sql"_s, u"select CODE from ENT_0001 where NOME = :NOME"_s, u"--param"_s,
                               u"NOME="_s + QString(400, u'x')}
                + csv
            << int(ExitCode::BadParameters)
            << u"O valor do parâmetro NOME não é aceite: o texto tem 400 caracteres"_s;
        QTest::newRow("no boolean")
            << logIn()
                + QStringList {u"--sql"_s, u"select cast(:LIGADO as boolean) as L from RDB$DATABASE"_s,
                               u"--param"_s, u"LIGADO=talvez"_s}
                + csv
            << int(ExitCode::BadParameters)
            << u"O valor 'talvez' do parâmetro LIGADO não é válido: indique Verdadeiro ou Falso"_s;
        // The name is given in lower case and still refused; the message points to --firma N
        // --local N.
        QTest::newRow("built-in given as a parameter")
            << logIn() + companies + csv + QStringList {u"--param"_s, u"firma_activa=2"_s}
            << int(ExitCode::BadParameters) << u"--firma N --local N"_s;
        QTest::newRow("unknown saved query")
            << logIn() + QStringList {u"--saved"_s, u"Não existe"_s} + csv << int(ExitCode::QueryUnavailable)
            << u"Não existe a consulta guardada 'Não existe'."_s;
        QTest::newRow("missing query file")
            << logIn() + QStringList {u"--file"_s, path(u"nenhum.vlq"_s)} + csv
            << int(ExitCode::QueryUnavailable) << u"nenhum.vlq"_s;
        QTest::newRow("damaged layout")
            << logIn() + QStringList {u"--file"_s, m_damagedFile} + csv << int(ExitCode::BadLayout)
            << u"O esquema da grelha guardado com a consulta não pode ser lido"_s;
        QTest::newRow("server error")
            << logIn() + QStringList {u"--sql"_s, u"select X from NAO_EXISTE"_s} + csv
            << int(ExitCode::QueryFailed) << u"NAO_EXISTE"_s;
        // The statement is refused without being run, so SUP_0001 keeps its names; the message
        // ends with a newline.
        QTest::newRow("statement that writes")
            << logIn() + QStringList {u"--sql"_s, u"update SUP_0001 set NOME = 'ALTERADO'"_s} + csv
            << int(ExitCode::QueryFailed)
            << u"O explorador só lê dados: este comando alteraria a base de dados e não foi executado.\n"_s;
        // No company 9 exists; the message names the pair that can be chosen.
        QTest::newRow("unknown company")
            << logIn() + companies + csv + QStringList {u"--firma"_s, u"9"_s, u"--local"_s, u"1"_s}
            << int(ExitCode::UnknownCompany) << u"--firma 1 --local 2"_s;
        QTest::newRow("bad format") << logIn() + companies
                + QStringList {u"--format"_s, u"docx"_s, u"--out"_s, path(u"falha.docx"_s)}
                                    << int(ExitCode::BadArguments) << u"Formato desconhecido: 'docx'."_s;
        // A format without --out is refused before log-in takes place.
        QTest::newRow("no output file") << logIn() + companies + QStringList {u"--format"_s, u"csv"_s}
                                        << int(ExitCode::BadArguments) << u"--out"_s;
        QTest::newRow("output folder missing") << logIn() + companies
                + QStringList {u"--format"_s, u"csv"_s, u"--out"_s, path(u"nao/existe.csv"_s)}
                                               << int(ExitCode::OutputFailed) << u"não existe"_s;
        // The bin folder is given as the output.
        QTest::newRow("output is a folder")
            << logIn() + companies + QStringList {u"--format"_s, u"xls"_s, u"--out"_s, path(u"bin"_s)}
            << int(ExitCode::OutputFailed) << u"é uma pasta"_s;
        QTest::newRow("database missing") << QStringList {u"-dbpath"_s,    path(u"nenhuma.fdb"_s),
                                                          u"-uname"_s,     u"SYSDBA"_s,
                                                          u"-upass"_s,     u"x"_s,
                                                          u"--user"_s,     u"admin"_s,
                                                          u"--password"_s, Password}
                + companies + csv << int(ExitCode::DatabaseUnavailable)
                                          << u"Ocorreu um erro ao tentar ligar à base de dados"_s;
        // No database options, and init left the settings empty; the message names the three
        // options.
        QTest::newRow("database not configured")
            << QStringList {u"--user"_s, u"admin"_s, u"--password"_s, Password} + companies + csv
            << int(ExitCode::DatabaseUnavailable) << u"-dbpath, -uname e -upass"_s;
        QTest::newRow("unknown option")
            << logIn() + companies + csv + QStringList {u"--verbose"_s} << int(ExitCode::BadArguments)
            << u"Opção desconhecida: '--verbose'."_s;
        // --sql from companies and --file together: only one query source is accepted.
        QTest::newRow("two queries") << logIn() + companies + QStringList {u"--file"_s, m_queryFile} + csv
                                     << int(ExitCode::BadArguments) << u"--file, --saved e --sql"_s;

        const QStringList pdf = {u"--format"_s, u"pdf"_s, u"--out"_s, path(u"falha.pdf"_s)};
        const auto scaled = [&](const QString &option, const QString &value) {
            return logIn() + companies + pdf + QStringList {option, value};
        };
        // Messages for --scale below 10, above 500 or not a whole number, and for --fit outside 1
        // to 99 wide or 1 to 999 tall.
        const QString percent = u"tem de ser uma percentagem inteira de 10 a 500: '%1'."_s;
        const QString pages = u"com a largura de 1 a 99 e a altura de 1 a 999 (por exemplo 1x5): '%1'."_s;
        QTest::newRow("scale below 10 %")
            << scaled(u"--scale"_s, u"5"_s) << int(ExitCode::BadArguments) << percent.arg(u"5"_s);
        QTest::newRow("scale above 500 %")
            << scaled(u"--scale"_s, u"501"_s) << int(ExitCode::BadArguments) << percent.arg(u"501"_s);
        QTest::newRow("scale not a whole number")
            << scaled(u"--scale"_s, u"85,5"_s) << int(ExitCode::BadArguments) << percent.arg(u"85,5"_s);
        QTest::newRow("scale in words")
            << scaled(u"--scale"_s, u"metade"_s) << int(ExitCode::BadArguments) << percent.arg(u"metade"_s);
        QTest::newRow("fit without a height")
            << scaled(u"--fit"_s, u"2"_s) << int(ExitCode::BadArguments) << pages.arg(u"2"_s);
        QTest::newRow("fit to no pages")
            << scaled(u"--fit"_s, u"0x5"_s) << int(ExitCode::BadArguments) << pages.arg(u"0x5"_s);
        QTest::newRow("fit taller than the options allow")
            << scaled(u"--fit"_s, u"1x1000"_s) << int(ExitCode::BadArguments) << pages.arg(u"1x1000"_s);
        QTest::newRow("fit negative")
            << scaled(u"--fit"_s, u"-1x5"_s) << int(ExitCode::BadArguments) << pages.arg(u"-1x5"_s);
        // --scale and --fit together are refused, even though each value is valid alone.
        QTest::newRow("scale and fit together")
            << scaled(u"--scale"_s, u"50"_s) + QStringList {u"--fit"_s, u"1x2"_s}
            << int(ExitCode::BadArguments)
            << u"Indique a escala do relatório com --scale ou com --fit, não com as duas."_s;
        // The scale options are refused with any format but pdf.
        QTest::newRow("scale of a csv file")
            << logIn() + companies + csv + QStringList {u"--scale"_s, u"50"_s} << int(ExitCode::BadArguments)
            << u"As opções --scale e --fit só valem com --format pdf."_s;
    }

    // A message on standard error, a distinct exit status, no file and never the password.
    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);

        // Both possible outputs are removed first, so the checks below can only see a file written
        // by this run.
        QFile::remove(path(u"falha.csv"_s));
        QFile::remove(path(u"falha.pdf"_s));
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, exitCode);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QVERIFY(!QFile::exists(path(u"falha.csv"_s)));
        QVERIFY(!QFile::exists(path(u"falha.pdf"_s)));
        // The password never appears on standard error, in any refusal.
        QVERIFY(!result.err.contains(Password));
    }

    void configuration_data()
    {
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<int>("lastFirma");
        QTest::addColumn<int>("lastLocal");
        QTest::addColumn<QStringList>("company");
        QTest::addColumn<QByteArray>("values");

        // No LastFirma and LastLocal: the company and location are both 1.
        QTest::newRow("the first without a remembered one")
            << false << 0 << 0 << QStringList() << QByteArray("\"1\";\"1\"");
        // The remembered pair 1 and 2 is used as it stands.
        QTest::newRow("the remembered one") << true << 1 << 2 << QStringList() << QByteArray("\"1\";\"2\"");
        // Company 7 does not exist, so the choice falls back to 1 and 1.
        QTest::newRow("a remembered one that is gone")
            << true << 7 << 1 << QStringList() << QByteArray("\"1\";\"1\"");
        // --firma and --local win over the remembered pair.
        QTest::newRow("the one asked for")
            << true << 1 << 2 << QStringList {u"--firma"_s, u"2"_s, u"--local"_s, u"1"_s}
            << QByteArray("\"2\";\"1\"");
    }

    // The database from the settings, decoded as the explorer decodes them; the company and
    // location of the explorer's last login.
    void configuration()
    {
        QFETCH(bool, remembered);
        QFETCH(int, lastFirma);
        QFETCH(int, lastLocal);
        QFETCH(QStringList, company);
        QFETCH(QByteArray, values);

        const auto encoded = [](const QString &text) {
            // Text goes to Windows-1252 bytes, is encoded with Key, and is stored as a Latin-1
            // string in the settings file.
            return QString::fromLatin1(cripto::encodeBytes(cp1252::encode(text), Key));
        };
        QList<std::tuple<QString, QString, QString>> settings
            = {{u"VLQ2"_s, u"DatabasePath"_s, encoded(m_database)},
               {u"VLQ2"_s, u"DatabaseUser"_s, encoded(u"SYSDBA"_s)},
               {u"VLQ2"_s, u"DatabasePass"_s, encoded(u"masterkey"_s)},
               {u"VLQ2\\Preferences"_s, u"ConfigKey"_s, QString::fromLatin1(Key.toHex())}};
        if (remembered)
            settings += {{u"VLQ2"_s, u"LastFirma"_s, QString::number(lastFirma)},
                         {u"VLQ2"_s, u"LastLocal"_s, QString::number(lastLocal)}};
        writeSettings(settings);

        const QString out = path(u"firma.csv"_s);
        // No -dbpath, -uname or -upass: the database can only come from the settings just written.
        const Run result = run(QStringList {u"--user"_s, u"admin"_s, u"--password"_s, Password, u"--sql"_s,
                                            CompanySql, u"--format"_s, u"csv"_s, u"--out"_s, out}
                               + company);
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        // Header and row, each quoted, separated by semicolons and ended by CRLF.
        QCOMPARE(testsupport::readFile(out), "\"F\";\"L\"\r\n" + values + "\r\n");
    }

    void passwordFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("fromInput");

        // Only the trailing line break is dropped.
        QTest::newRow("a file with its line break") << Password.toUtf8() + "\n" << false;
        // Only the first line is the password; its CRLF and the line after it are ignored.
        QTest::newRow("a file with more lines") << Password.toUtf8() + "\r\noutra linha\n" << false;
        // "-" reads the password from standard input.
        QTest::newRow("standard input") << Password.toUtf8() + "\n" << true;
    }

    void passwordFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, fromInput);

        const QString file = path(u"senha"_s);
        QVERIFY(testsupport::writeFile(file, contents));
        const QString out = path(u"senha.csv"_s);
        QFile::remove(out);
        // The user name has spaces around it and a capital, and still logs in as admin.
        const Run result
            = run({u"-dbpath"_s, m_database, u"-uname"_s, u"SYSDBA"_s, u"-upass"_s, u"masterkey"_s,
                   u"--user"_s, u" Admin "_s, u"--password-file"_s, fromInput ? u"-"_s : file, u"--sql"_s,
                   CompanySql, u"--format"_s, u"csv"_s, u"--out"_s, out},
                  fromInput ? contents : QByteArray());
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QVERIFY(QFile::exists(out));
    }

    void outputTargets_data()
    {
        QTest::addColumn<testsupport::TargetKind>("kind");
        QTest::addColumn<QString>("format");
        using testsupport::TargetKind;
        // Each kind of target is paired with one or two formats, to cover the held and written
        // paths.
        for (const auto &[kind, format] :
             {std::pair(TargetKind::RegularFile, u"csv"_s), std::pair(TargetKind::LinkToFile, u"csv"_s),
              std::pair(TargetKind::DanglingLink, u"pdf"_s), std::pair(TargetKind::Folder, u"csv"_s),
              std::pair(TargetKind::LinkToFolder, u"xls"_s), std::pair(TargetKind::Fifo, u"csv"_s),
              std::pair(TargetKind::LinkToFifo, u"pdf"_s), std::pair(TargetKind::Device, u"csv"_s),
              std::pair(TargetKind::Device, u"pdf"_s), std::pair(TargetKind::LinkToDevice, u"xml"_s),
              std::pair(TargetKind::Socket, u"html"_s)})
            QTest::addRow("%s to %s", qPrintable(format), qPrintable(testsupport::targetKindName(kind)))
                << kind << format;
    }

    // --out names only a regular file or a name not taken (a link is followed and stays): a
    // folder, a device, a FIFO or a socket is refused before the query runs, with exit status
    // 11 and the reason, and left as it was.
    void outputTargets()
    {
        QFETCH(testsupport::TargetKind, kind);
        QFETCH(QString, format);
        QTemporaryDir dir;
        const testsupport::OutputTarget target
            = testsupport::makeOutputTarget(dir, kind, u"saida"_s, "earlier");
        // A kind this system cannot make here is skipped.
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        // A snapshot of the folder, so a refusal can be shown to change nothing.
        const QString before = target.state(dir);
        const Run result = run(
            logIn() + QStringList {u"--sql"_s, CompanySql, u"--format"_s, format, u"--out"_s, target.name});
        // A refused target gets exit status OutputFailed, a message starting with the name, the
        // reason, and an untouched folder.
        if (!target.writable) {
            QCOMPARE(result.exitCode, int(ExitCode::OutputFailed));
            QVERIFY2(result.err.startsWith(u"Não é possível escrever o ficheiro '%1': "_s.arg(target.name)),
                     qPrintable(result.err));
            QVERIFY2(result.err.contains(target.refusal), qPrintable(result.err));
            QCOMPARE(target.state(dir), before);
            return;
        }
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        if (format == u"csv"_s)
            QCOMPARE(testsupport::readFile(target.file), QByteArray("\"F\";\"L\"\r\n\"1\";\"1\"\r\n"));
        else
            QCOMPARE(testsupport::pdfInfo(target.file).pages, 1);
        // A link followed for writing is still a link afterwards.
        if (!target.link.isEmpty())
            QVERIFY(QFileInfo(target.link).isSymLink());
    }

    void standardOutput_data()
    {
        QTest::addColumn<QString>("format");
        for (const QString &format : {u"csv"_s, u"html"_s, u"xml"_s, u"xls"_s, u"pdf"_s})
            QTest::newRow(qPrintable(format)) << format;
    }

    // --out - streams the file to standard output, for a pipe: the bytes of the explorer's
    // export, read by the same readers as the files; the PDF report with its pages.
    void standardOutput()
    {
        QFETCH(QString, format);
        const Run result = run(logIn()
                               + QStringList {u"--firma"_s, u"1"_s, u"--local"_s, u"2"_s, u"--file"_s,
                                              m_queryFile, u"--format"_s, format, u"--out"_s, u"-"_s}
                               + GroupedParams);
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QVERIFY(result.err.isEmpty());
        // "-" means standard output, never a file of that name.
        QVERIFY(!QFile::exists(path(u"-"_s)));
        // (Qt keeps a runtime folder there when the session has none.)
        const QStringList left = QDir(path(u"tmp"_s)).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u", "_s)));
        const QString copy = path(u"saida-padrao."_s + format);
        // Kept as a file because the xls and xmllint readers take a path.
        QVERIFY(testsupport::writeFile(copy, result.bytes));
        if (format == u"pdf"_s) {
            QVERIFY(result.bytes.startsWith("%PDF-"));
            QVERIFY(testsupport::pdfText(copy).contains(m_companyName));
            return;
        }
        // For every format but pdf, the bytes on the pipe equal the explorer's file.
        QCOMPARE(result.bytes, testsupport::readFile(path(u"explorer."_s + format)));
        if (format == u"csv"_s) {
            QString error;
            const std::vector<QStringList> lines = readers::parseCsv(result.bytes, error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // A header line plus the filtered rows.
            QCOMPARE(int(lines.size()), m_filteredRows + 1);
        } else if (format == u"xls"_s) {
            const QJsonArray sheets = readers::readXls(copy);
            QCOMPARE(sheets.size(), 1);
        } else {
            // xmllint returns its messages, and an empty string means the file parsed; the flag
            // selects HTML.
            const QString lint = readers::xmllint(copy, format == u"html"_s);
            QVERIFY2(lint.isEmpty(), qPrintable(lint));
        }
    }

    void booleanParameter_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("received");

        // given is typed by the user, cell is what the CSV shows, and received is what the server
        // saw.
        QTest::newRow("Verdadeiro") << u"Verdadeiro"_s << u"Verdadeiro"_s << u"TRUE"_s;
        QTest::newRow("sim") << u"sim"_s << u"Verdadeiro"_s << u"TRUE"_s;
        QTest::newRow("TRUE") << u"TRUE"_s << u"Verdadeiro"_s << u"TRUE"_s;
        QTest::newRow("1") << u"1"_s << u"Verdadeiro"_s << u"TRUE"_s;
        QTest::newRow("falso") << u"falso"_s << u"Falso"_s << u"FALSE"_s;
        QTest::newRow("NÃO") << u"NÃO"_s << u"Falso"_s << u"FALSE"_s;
        QTest::newRow("False") << u"False"_s << u"Falso"_s << u"FALSE"_s;
        QTest::newRow("0") << u"0"_s << u"Falso"_s << u"FALSE"_s;
        // An empty value becomes NULL, shown as an empty cell.
        QTest::newRow("empty is NULL") << QString() << QString() << u"NULL"_s;
    }

    // A BOOLEAN parameter takes the words the explorer writes and those other programs do; the
    // server receives a boolean, or NULL.
    void booleanParameter()
    {
        QFETCH(QString, given);
        QFETCH(QString, cell);
        QFETCH(QString, received);
        // The same parameter is read as a boolean and as a word for the value the server received;
        // trim removes padding, so NULL and TRUE compare as written.
        const QString sql = u"select cast(:LIGADO as boolean) as LIGADO, "
                            u"trim(case when cast(:LIGADO as boolean) then 'TRUE' "
                            u"when not cast(:LIGADO as boolean) then 'FALSE' else 'NULL' end) as RECEBIDO "
                            u"from RDB$DATABASE"_s;
        const Run result = run(logIn()
                               + QStringList {u"--sql"_s, sql, u"--param"_s, u"ligado="_s + given,
                                              u"--format"_s, u"csv"_s, u"--out"_s, u"-"_s});
        QVERIFY2(result.exitCode == ExitCode::Success, qPrintable(result.err));
        QString error;
        const std::vector<QStringList> lines = readers::parseCsv(result.bytes, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // A header and one data row.
        QCOMPARE(int(lines.size()), 2);
        QCOMPARE(lines[1], (QStringList {cell, received}));
    }

    void standardOutputFails_data()
    {
        QTest::addColumn<Into>("into");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("streamed");
        // Held rows (grouped file) and streamed rows (streamed file), to a full device or to a
        // pipe closed by the reader.
        QTest::newRow("csv to a full device") << Into::FullDevice << u"csv"_s << false;
        QTest::newRow("pdf to a full device") << Into::FullDevice << u"pdf"_s << false;
        QTest::newRow("xls to a pipe closed") << Into::ClosedPipe << u"xls"_s << false;
        QTest::newRow("pdf to a pipe closed") << Into::ClosedPipe << u"pdf"_s << false;
        QTest::newRow("csv streamed to a full device") << Into::FullDevice << u"csv"_s << true;
        QTest::newRow("html streamed to a pipe closed") << Into::ClosedPipe << u"html"_s << true;
        QTest::newRow("xls streamed to a pipe closed") << Into::ClosedPipe << u"xls"_s << true;
    }

    // A standard output that cannot be written ends the command with exit status 11 and the
    // system's reason, whether the rows were held or written as they arrived.
    void standardOutputFails()
    {
        QFETCH(Into, into);
        QFETCH(QString, format);
        QFETCH(bool, streamed);
        // The streamed file gives rows written as they arrive, the grouped file rows held first.
        const Run result = run(logIn()
                                   + QStringList {u"--firma"_s, u"1"_s, u"--local"_s, u"2"_s, u"--file"_s,
                                                  streamed ? m_streamedFile : m_queryFile, u"--format"_s,
                                                  format, u"--out"_s, u"-"_s}
                                   + GroupedParams,
                               {}, into);
        QCOMPARE(result.exitCode, int(ExitCode::OutputFailed));
        QVERIFY2(result.err.startsWith(u"Não foi possível escrever na saída padrão: "_s),
                 qPrintable(result.err));
        // The system's reason: no space left on device for a full device, broken pipe for a closed
        // pipe.
        QVERIFY2(
            result.err.contains(into == Into::FullDevice ? u"No space left on device"_s : u"Broken pipe"_s),
            qPrintable(result.err));
    }

    // The same formats as standardOutput.
    void fullDisk_data() { standardOutput_data(); }

    // On a nearly full disk every format fails with exit status 11, and the earlier file of
    // that name stays whole with nothing beside it.
    void fullDisk()
    {
        QFETCH(QString, format);
        // A small disk for writing to; the test is skipped where one cannot be made.
        testsupport::SmallDisk disk;
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));
        const QStringList query
            = {u"--sql"_s, u"select * from DOC_LINHAS"_s, u"--format"_s, format, u"--out"_s};
        // Written where there is room, it is larger than the room left below.
        const QString roomy = path(u"linhas."_s + format);
        const Run written = run(logIn() + query + QStringList {roomy});
        QVERIFY2(written.exitCode == ExitCode::Success, qPrintable(written.err));
        // More than 3 * 4096 = 12,288 bytes, well above the 8,192 bytes left free below, so the
        // same output cannot fit there.
        QVERIFY(QFileInfo(roomy).size() > 3 * 4096);

        const QString name = u"linhas."_s + format;
        const QString out = disk.filePath(name);
        // 3,000 bytes of 'e' that must survive whole.
        const QByteArray earlier(3000, 'e');
        QVERIFY(testsupport::writeFile(out, earlier));
        // The earlier file is written before the disk is filled, so only 8,192 bytes remain for
        // the new output.
        QVERIFY(disk.leaveFree(8192));
        const Run result = run(logIn() + query + QStringList {out});
        QCOMPARE(result.exitCode, int(ExitCode::OutputFailed));
        QVERIFY2(result.err.startsWith(u"Não foi possível escrever o ficheiro '%1': "_s.arg(out)),
                 qPrintable(result.err));
        QCOMPARE(testsupport::readFile(out), earlier);
        // Only the earlier file is left: no temporary or partial file remains beside it.
        QCOMPARE(disk.entries(), QStringList {name});
    }

    void help()
    {
        // --help needs no log-in and succeeds.
        const Run result = run({u"--help"_s});
        QCOMPARE(result.exitCode, int(ExitCode::Success));
        // The usage text goes to standard output and includes the exit codes and the options
        // checked below.
        QVERIFY(result.out.startsWith(u"Utilização:"_s));
        for (const QString &line :
             {u"--password-file FICHEIRO"_s, u"Códigos de saída:"_s,
              u"11  não foi possível escrever o ficheiro"_s, u"--out FICHEIRO|-"_s,
              u"Com \"-\" o resultado é escrito"_s, u"--scale PERCENTAGEM"_s, u"--fit LARGURAxALTURA"_s})
            QVERIFY2(result.out.contains(line), qPrintable(line));
        QVERIFY(result.err.isEmpty());
    }

    // Under a limit of the process's address space, as a machine short of memory: the rows of a
    // report, which holds them to lay out its pages, that do not fit end the command with its
    // own status and a message, not a crash.
    void resultTooLargeForMemory()
    {
        // prlimit from util-linux sets the limit for the child alone.
        const QString prlimit = QStandardPaths::findExecutable(u"prlimit"_s);
        if (prlimit.isEmpty())
            QSKIP("prlimit (util-linux) is not installed");
        QProcess process;
        process.start(prlimit,
                      QStringList {u"--as=%1"_s.arg(200 << 20), m_program} + logIn()
                          + QStringList {u"--sql"_s,
                                         u"select a.ID, b.ID as B, c.ID as C, a.DESCRICAO from DOC_LINHAS a, "
                                         u"DOC_LINHAS b, DOC_LINHAS c"_s,
                                         u"--format"_s, u"pdf"_s, u"--out"_s, path(u"grande.pdf"_s)});
        QVERIFY(process.waitForFinished(120000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // A normal exit, not a crash from a failed allocation.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == ExitCode::ResultTooLarge, qPrintable(err));
        // The message gives the count of records read and must be the whole of standard error.
        QVERIFY2(QRegularExpression(
                     u"^O resultado não cabe na memória disponível \\(foram lidos \\d+ registos\\)\\. "
                     u"Restrinja a consulta\\.\n$"_s)
                     .match(err)
                     .hasMatch(),
                 qPrintable(err));
        // No partial PDF is left.
        QVERIFY(!QFile::exists(path(u"grande.pdf"_s)));
    }

    void endsOnSignalDuringALongQuery_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // Nobody waits for a command that was told to stop: it ends at once, as a failure, even in
    // the middle of a query that would run for minutes.
    void endsOnSignalDuringALongQuery()
    {
        QFETCH(int, signalNumber);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Settings under the test's home folder.
        environment.insert(u"XDG_CONFIG_HOME"_s, path(u"home"_s));
        environment.remove(u"QT_QPA_PLATFORM"_s);
        process.setProcessEnvironment(environment);
        // A count over four copies of RDB$FIELDS takes minutes, so the signal arrives during the
        // query.
        process.start(m_program,
                      logIn()
                          + QStringList {u"--firma"_s, u"1"_s, u"--local"_s, u"2"_s, u"--format"_s, u"csv"_s,
                                         u"--out"_s, path(u"longa.csv"_s), u"--sql"_s,
                                         u"select count(*) from RDB$FIELDS a, RDB$FIELDS b, "
                                         u"RDB$FIELDS c, RDB$FIELDS d"_s});
        // Kills and waits for the process if any check fails, so it does not outlive the test.
        const auto stop = qScopeGuard([&process] {
            process.kill();
            process.waitForFinished();
        });
        // Still running after 1.5 s, so the signal is sent mid-query.
        QVERIFY(!process.waitForFinished(1500));
        QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
        // It must end within 2 s of the signal.
        QVERIFY2(process.waitForFinished(2000), "still running 2 s after the signal");
        // Either killed by the signal or ended with a non-zero status; both count as failure.
        QVERIFY(process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0);
    }
};

QTEST_MAIN(tst_ExportCommand)
#include "tst_ExportCommand.moc"
