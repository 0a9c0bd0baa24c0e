/*
 * Tests that the built vlq2-export program draws the chart of a query as PNG or SVG, and puts it
 * in the PDF report when the layout shows it. initTestCase makes a small demo database, copies the
 * program into a bin folder with a settings file of its own, and drives the explorer window to
 * save three query files, each with a different grouping and chart setting. writesTheChart runs
 * the program on each data row twice, once into a file and once to standard output. A PNG is
 * checked by its size and the variety of its colours, and an SVG by the texts it holds.
 * reportWithTheChart checks the PDF's page count and whether its first page has colour, which is
 * where a shown chart goes.
 */
#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "export/CommandError.h"
#include "grid/GridView.h"
#include "library/QueryFile.h"
#include "support/CommandRun.h"
#include "support/DemoDatabase.h"
#include "support/PdfText.h"
#include "workspace/SqlEditor.h"
#include "workspace/unMain.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace exportcli;

namespace {

// The query behind every saved file; the three constants below are its select-list positions, used
// directly as grid column indexes when grouping and summing.
const QString Sales = u"select NOME_CLIENTE, TIPO_DOC, TOTAL from DOC_CABECALHO"_s;
constexpr int NomeCliente = 0;
constexpr int TipoDoc = 1;
constexpr int Total = 2;

// Collects the simplified text of each <text> element in document order, nested children included,
// so a title split over tspans still compares whole.
QStringList svgTexts(const QByteArray &svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text"_s)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    // On malformed XML the list holds only the error, so a failed contains() check prints the
    // reason instead of an empty list.
    return xml.hasError() ? QStringList {u"XML error: "_s + xml.errorString()} : texts;
}

} // namespace

// vlq2-export --format png|svg: the built program, without a display, writes the query's
// chart.
class tst_ExportChart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path of the demo database the fixture creates, passed to the explorer and to each run's
    // log-in options.
    QString m_database;
    // The copy of the built program under bin, so the settings file saved beside it is the one it
    // reads.
    QString m_program;

    QString path(const QString &name) const { return m_folder.filePath(name); }

    // The query run in the explorer, arranged, and saved to a file with its layout.
    void saveFromExplorer(const QString &fileName, const std::function<void(grid::GridView &)> &arrange)
    {
        // The window is local, but the global frmMain points at it while it runs, so code that
        // reaches the main window through that global finds this one. The connection opens before
        // dbFirmas, and arrange runs only after the query has filled the grid, so the columns it
        // names exist.
        TfrmMain main;
        frmMain = &main;
        main.session().dbConnection.setDatabaseName(m_database);
        main.session().dbConnection.setUserName(u"SYSDBA"_s);
        main.session().dbConnection.open();
        main.session().dbFirmas.open();
        main.mmSQL->setText(Sales);
        main.acExecutarExecute();
        arrange(*main.gridResultsDBTableView1);
        // currentLayout() is read after arrange, so the file carries the grouping, summaries and
        // chart just set, with CRLF line breaks for the SQL.
        library::writeQueryFile(fileName,
                                {.title = u"Vendas"_s,
                                 .sql = Sales,
                                 .lineBreak = library::LineBreak::CrLf,
                                 .layout = main.currentLayout()});
        // Cleared before main is destroyed at the end of the scope, so the global never points at
        // a dead window.
        frmMain = nullptr;
    }

    // Puts the demo log-in options first, then the format and output, then the query's own
    // options, and runs in the temporary folder. Standard error goes to *errors, and the returned
    // bytes are the standard output, which holds the result when out is "-".
    std::pair<int, QByteArray> run(const QStringList &query, const QString &format, const QString &out,
                                   QString *errors)
    {
        const testsupport::CommandRun done = testsupport::runCommand(
            m_program,
            testsupport::demoLogIn(m_database) + QStringList {u"--format"_s, format, u"--out"_s, out} + query,
            m_folder.path());
        *errors = done.err;
        return {done.exitCode, done.bytes};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // The database and every file the tests write live inside m_folder and go with it.
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 60});
        QVERIFY(!m_database.isEmpty());
        QVERIFY(QDir().mkpath(path(u"bin"_s)));
        m_program = path(u"bin/vlq2-export"_s);
        // VLQ2_EXPORT_PATH is given by the build; the program runs from this copy, not from the
        // build tree.
        QVERIFY(QFile::copy(QStringLiteral(VLQ2_EXPORT_PATH), m_program));
        // A portable settings file of its own keeps every other store out.
        vlq2::setConfigLocations({path(u"bin"_s), path(u"home/VLQ2/vlq2.conf"_s), path(u"system.conf"_s)});
        // An empty settings file is saved at the first location, beside the program, so it exists
        // before any run.
        QVERIFY(vlq2::IniFile(vlq2::iniFilePath()).save());
        // The explorer windows keep their state in the temporary folder while the files are saved.
        TfrmMain::setWindowStateFile(path(u"state.ini"_s));

        // Grouped by customer with a sum of Total per group, and a bar chart of that sum that is
        // stored but not shown (the first chart field is false).
        saveFromExplorer(path(u"com gráfico.vlq"_s), [](grid::GridView &view) {
            view.groupByColumn(NomeCliente);
            view.setGroupSummaries(grid::Summaries {{{Total, grid::SummaryKind::Sum}}});
            // Hidden in the explorer, the chart is still the query's.
            view.setChartSettings({false, grid::ChartKind::Bars, {Total, grid::SummaryKind::Sum}});
        });
        // Grouped by customer with the chart shown and of automatic kind, with no value of its
        // own; reportWithTheChart expects this one to print an extra page.
        saveFromExplorer(path(u"gráfico à vista.vlq"_s), [](grid::GridView &view) {
            view.groupByColumn(NomeCliente);
            view.setChartSettings({true, grid::ChartKind::Automatic, {}});
        });
        // Grouped by TipoDoc with a group sum and no chart settings at all: the program must
        // choose what to draw.
        saveFromExplorer(path(u"sem gráfico.vlq"_s), [](grid::GridView &view) {
            view.groupByColumn(TipoDoc);
            view.setGroupSummaries(grid::Summaries {{{Total, grid::SummaryKind::Sum}}});
        });
    }

    // title and label are checked only for SVG; the PNG row leaves them empty.
    void writesTheChart_data()
    {
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");

        const QStringList charted {u"--file"_s, path(u"com gráfico.vlq"_s)};
        const QStringList plain {u"--file"_s, path(u"sem gráfico.vlq"_s)};
        const QStringList sql {u"--sql"_s, u"select TIPO_DOC, TOTAL from DOC_CABECALHO"_s};
        QTest::newRow("stored chart as png") << charted << u"png"_s << QString() << QString();
        // With the stored chart the title names the summed Total by customer, and a customer name
        // appears among the labels.
        QTest::newRow("stored chart as svg")
            << charted << u"svg"_s << u"Soma de TOTAL por NOME_CLIENTE"_s << u"Consumidor final"_s;
        // With no chart stored the program counts rows per group, so the title speaks of the
        // number of records per TIPO_DOC.
        QTest::newRow("grouped, no chart stored: row counts")
            << plain << u"svg"_s << u"Número de registos por TIPO_DOC"_s << u"FT"_s;
        // Plain SQL without a layout: TIPO_DOC is the first column, so the same title and label as
        // the grouped file are expected.
        QTest::newRow("not grouped: the first column's values")
            << sql << u"svg"_s << u"Número de registos por TIPO_DOC"_s << u"FT"_s;
    }

    void writesTheChart()
    {
        QFETCH(QStringList, query);
        QFETCH(QString, format);
        QFETCH(QString, title);
        QFETCH(QString, label);

        // The first pass writes grafico.<format> in the temporary folder, the second "-" for
        // standard output; the earlier file is removed first so a stale one cannot pass.
        for (const QString &out : {path(u"grafico."_s + format), u"-"_s}) {
            QFile::remove(out);
            QString errors;
            const auto [exitCode, written] = run(query, format, out, &errors);
            // QVERIFY2 shows the program's standard error when the exit status is not Success.
            QVERIFY2(exitCode == Success, qPrintable(errors));
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            QFile file(out);
            const QByteArray bytes
                = out == u"-"_s ? written : (file.open(QIODevice::ReadOnly) ? file.readAll() : "");
            if (format == u"png"_s) {
                const QImage image = QImage::fromData(bytes, "PNG");
                // The PNG must decode and be 1200 by 700 pixels.
                QCOMPARE(image.size(), QSize(1200, 700));
                QSet<QRgb> colours;
                // Every fifth pixel in each direction is sampled: 240 by 140, or 33,600 samples
                // for 1200 by 700. More than 8 distinct colours tells a drawn chart from a blank
                // or nearly blank image.
                for (int y = 0; y < image.height(); y += 5) {
                    for (int x = 0; x < image.width(); x += 5)
                        colours.insert(image.pixel(x, y));
                }
                QVERIFY2(colours.size() > 8, qPrintable(u"%1 colours"_s.arg(colours.size())));
            } else {
                // Title and label must each be the whole text of some <text> element, not just a
                // part of one; the message lists every text found.
                const QStringList texts = svgTexts(bytes);
                QVERIFY2(texts.contains(title), qPrintable(texts.join(u" | "_s)));
                QVERIFY2(texts.contains(label), qPrintable(texts.join(u" | "_s)));
            }
        }
    }

    // The report prints a chart shown with the grid on a page before the rows, as the
    // explorer's print does; a hidden one is not printed.
    void reportWithTheChart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("pages");
        // The shown chart adds a page before the rows, so two pages in all.
        QTest::newRow("chart shown") << u"gráfico à vista.vlq"_s << 2;
        // The file whose chart is hidden prints the rows alone on one page.
        QTest::newRow("chart hidden") << u"com gráfico.vlq"_s << 1;
    }

    void reportWithTheChart()
    {
        QFETCH(QString, file);
        QFETCH(int, pages);
        QString errors;
        const QString out = path(u"relatorio.pdf"_s);
        // Same query options as the chart runs, with pdf as the format.
        const int exitCode = run({u"--file"_s, path(file)}, u"pdf"_s, out, &errors).first;
        QVERIFY2(exitCode == Success, qPrintable(errors));
        QCOMPARE(testsupport::pdfInfo(out).pages, pages);
        // More than 20 coloured points on page 1 is expected exactly when there are two pages, so
        // the chart must come first and a rows-only page must stay nearly colourless.
        QCOMPARE(testsupport::pdfColouredPoints(out, 1) > 20, pages == 2);
    }
};

QTEST_MAIN(tst_ExportChart)
#include "tst_ExportChart.moc"
