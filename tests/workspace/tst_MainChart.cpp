/*
 * Tests the chart beside the main window's results: shown from acGrafico over a grouped, summed
 * grid; saved and reopened with a query file's layout; refused when its section cannot be read;
 * exported from the menu; and its width kept in the window state file. Each test calls
 * startProgram, which destroys any earlier ProgramStart before making a new one on a 60-line demo
 * database, and cleanup destroys it after each test. runChartedSales is the shared setup: it runs
 * Sales, groups by customer, sums TOTAL and turns the chart on. Query files are written with
 * writeQueryFile and read back through the open dialog in openFile.
 */
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/IniFile.h"
#include "chart/ChartPane.h"
#include "chart/SeriesChart.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "library/QueryFile.h"
#include "library/unOpenSaveDlg.h"
#include "support/Corpus.h"
#include "support/DemoDatabase.h"
#include "support/Idle.h"
#include "support/Modal.h"
#include "ui/ActionList.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Uses CRLF line breaks, the same break saveToFile declares for the file.
const QString Sales = u"select NOME_CLIENTE, TIPO_DOC, TOTAL, DATA\r\nfrom DOC_CABECALHO"_s;
// Column indices in Sales' select list; TIPO_DOC at index 1 is not used.
constexpr int NomeCliente = 0;
constexpr int Total = 2;
constexpr int Data = 3;

} // namespace

// The chart beside the results: shown from "Mostrar", kept with the query it was saved with,
// its width kept with the window's state.
class tst_MainChart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;
    QString m_stateFile;

    // Holds the running program; the tests reach the window only through main().
    std::unique_ptr<workspacetest::ProgramStart> m_start;

    void startProgram()
    {
        // Resetting first destroys the previous window before the next one is built, so only one
        // exists at a time.
        m_start.reset();
        m_start = std::make_unique<workspacetest::ProgramStart>(m_database);
        TfrmMain &main = *m_start->main;
        // A fixed size gives the results splitter a known width to divide.
        main.resize(1000, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
    }

    TfrmMain &main() const { return *m_start->main; }
    grid::GridView *view() const { return main().gridResultsDBTableView1; }
    // The series the chart currently draws, which the tests compare against the grid's grouping.
    const chart::ChartSeries &drawn() const { return main().chartResults->seriesChart()->series(); }

    bool chartShown() const { return main().chartResults->isVisible(); }

    // The sales grouped by customer, totalled, with the chart shown from "Mostrar".
    void runChartedSales()
    {
        main().mmSQL->setText(Sales);
        main().acExecutarExecute();
        view()->groupByColumn(NomeCliente);
        view()->setGroupSummaries(grid::Summaries {{{Total, grid::SummaryKind::Sum}}});
        // Waits for pending work so the grouping and summaries are applied before the chart is
        // turned on.
        testsupport::waitForIdle();
        // A fresh program starts with the chart off, so one trigger turns it on.
        QVERIFY(!main().acGrafico->isChecked());
        main().acGrafico->trigger();
        testsupport::waitForIdle();
        QVERIFY(main().acGrafico->isChecked());
        QVERIFY(chartShown());
    }

    QString saveToFile(const QString &name)
    {
        const QString fileName = m_folder.filePath(name);
        // The layout comes from currentLayout, which carries the chart settings; the charted file
        // reopening with its chart bears this out.
        library::writeQueryFile(fileName,
                                {.title = u"Vendas por cliente"_s,
                                 .sql = Sales,
                                 .lineBreak = library::LineBreak::CrLf,
                                 .layout = main().currentLayout()});
        return fileName;
    }

    void openFile(const QString &fileName)
    {
        // The file dialog is answered with fileName, and WhenShown presses "open file" once the
        // open/save dialog appears.
        ui::FileDialogScript files({fileName});
        testsupport::WhenShown user(frmOpenSaveDlg, [] { frmOpenSaveDlg->acAbrirFicheiro->trigger(); });
        main().acAbrir->trigger();
        // Fails if the open/save dialog never appeared.
        QVERIFY(user.ran());
        testsupport::waitForIdle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_stateFile = m_folder.filePath(u"state.ini"_s);
        TfrmMain::setWindowStateFile(m_stateFile);
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 60});
        QVERIFY(!m_database.isEmpty());
    }

    // Destroys the program after each test, so no window state or chart carries into the next
    // test.
    void cleanup() { m_start.reset(); }

    void shownFromMostrarAndFollowingTheGrid()
    {
        startProgram();
        runChartedSales();
        QCOMPARE(drawn().valueCaption, u"Soma de TOTAL"_s);
        // The chart draws at most 30 groups: 45 customer groups give 30 points, 12 give 12.
        QCOMPARE(int(drawn().points.size()),
                 std::min(view()->gridModel()->gridData().tree().topLevelCount(), 30));
        QCOMPARE(main().chartResults->cbValor->currentText(), u"Soma de TOTAL"_s);
        testsupport::waitForIdle();
        // Screenshots are saved only when VLQ2_SCREENSHOTS names a folder.
        if (!qEnvironmentVariableIsEmpty("VLQ2_SCREENSHOTS"))
            main().grab().save(qEnvironmentVariable("VLQ2_SCREENSHOTS") + u"/grafico-barras.png"_s);

        // Grouped by date instead: a line in time.
        view()->setGroupingColumns({Data});
        // QTRY_COMPARE polls because the chart follows the new grouping after a delay.
        QTRY_COMPARE(drawn().kind, chart::SeriesKind::Line);
        QVERIFY(drawn().timeAxis);
        testsupport::waitForIdle();
        if (!qEnvironmentVariableIsEmpty("VLQ2_SCREENSHOTS"))
            main().grab().save(qEnvironmentVariable("VLQ2_SCREENSHOTS") + u"/grafico-linha.png"_s);

        // A second trigger hides the chart and unchecks the action.
        main().acGrafico->trigger();
        testsupport::waitForIdle();
        QVERIFY(!chartShown());
        QVERIFY(!main().acGrafico->isChecked());
    }

    void savedQueryReopensWithItsChart()
    {
        startProgram();
        runChartedSales();
        const int pie = main().chartResults->cbTipo->findText(u"Circular"_s);
        main().chartResults->cbTipo->setCurrentIndex(pie);
        // setCurrentIndex does not emit activated, which Qt emits only on a user's choice, so it
        // is emitted here by hand.
        main().chartResults->cbTipo->activated(pie);
        const QString charted = saveToFile(u"vendas com gráfico.vlq"_s);
        testsupport::keepForFuzzing(u"layouts"_s, main().currentLayout());
        // Hiding the chart before the second save gives a layout whose chart is off.
        main().acGrafico->trigger();
        const QString plain = saveToFile(u"vendas sem gráfico.vlq"_s);

        // A fresh program, so the chart state can come only from the opened file.
        startProgram();
        ui::MessageScript messages;
        openFile(charted);
        QVERIFY(chartShown());
        QVERIFY(main().acGrafico->isChecked());
        QCOMPARE(view()->chartSettings().kind, grid::ChartKind::Pie);
        QCOMPARE(main().chartResults->cbTipo->currentText(), u"Circular"_s);
        QCOMPARE(drawn().valueCaption, u"Soma de TOTAL"_s);
        QCOMPARE(drawn().groupCaption, u"NOME_CLIENTE"_s);
        QVERIFY(!drawn().points.empty());
        testsupport::waitForIdle();
        if (!qEnvironmentVariableIsEmpty("VLQ2_SCREENSHOTS"))
            main().grab().save(qEnvironmentVariable("VLQ2_SCREENSHOTS") + u"/grafico-circular.png"_s);

        openFile(plain);
        QVERIFY(!chartShown());
        QVERIFY(!main().acGrafico->isChecked());
        // Opening the plain file only hides the chart; the view keeps the pie kind from before.
        QCOMPARE(view()->chartSettings().kind, grid::ChartKind::Pie); // kept, hidden
        QVERIFY(messages.shown().isEmpty());
    }

    // A chart section this program cannot read (a later one's values) leaves the chart off and
    // says so; the grid's arrangement is applied all the same.
    void unreadableChartKeepsTheGrid()
    {
        startProgram();
        runChartedSales();
        QByteArray layout = main().currentLayout();
        // The chart's section comes last; its last byte is the summary's kind.
        layout[layout.size() - 1] = char(9);
        const QByteArrayView body = QByteArrayView(layout).sliced(16);
        // The checksum over the bytes from offset 16 onward is recomputed and stored big-endian at
        // offset 14, so the layout still passes its check and only the chart section is refused.
        qToBigEndian<quint16>(qChecksum(body), layout.data() + 14);
        const QString fileName = m_folder.filePath(u"gráfico ilegível.vlq"_s);
        library::writeQueryFile(
            fileName,
            {.title = u"Vendas"_s, .sql = Sales, .lineBreak = library::LineBreak::CrLf, .layout = layout});

        startProgram();
        ui::MessageScript messages;
        openFile(fileName);
        // Exactly one information box explains that the chart was dropped.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown()[0].kind, ui::MessageKind::Information);
        QCOMPARE(messages.shown()[0].caption, u"Gráfico"_s);
        QCOMPARE(messages.shown()[0].text,
                 u"As definições do gráfico guardadas com a disposição da grelha não puderam ser lidas: a "
                 u"grelha é "
                 u"aplicada sem o gráfico."_s);
        // The grid's grouping and its one summary still come from the layout.
        QCOMPARE(view()->groupingColumns(), std::vector<int> {NomeCliente});
        QCOMPARE(view()->groupSummaries().items.size(), size_t(1));
        QVERIFY(!chartShown());
    }

    // "Exportar gráfico…" in the Exportar menu: enabled while the chart shows, the format
    // named by the file's extension, PNG when it names none.
    void exportedFromTheMenu_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        // Each row gives the name typed, the name written and the first bytes of the format. The
        // extension decides the format regardless of case, and a name without one gets ".png"
        // added.
        QTest::newRow("svg") << u"vendas.svg"_s << u"vendas.svg"_s << QByteArray("<?xml");
        QTest::newRow("pdf") << u"vendas.PDF"_s << u"vendas.PDF"_s << QByteArray("%PDF");
        QTest::newRow("no extension") << u"vendas"_s << u"vendas.png"_s << QByteArray("\x89PNG");
    }

    void exportedFromTheMenu()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        startProgram();
        main().mmSQL->setText(Sales);
        main().acExecutarExecute();
        testsupport::waitForIdle();
        // With results but no chart, export is disabled.
        QVERIFY(!main().acExportarGrafico->isEnabled());
        runChartedSales();
        QVERIFY(main().acExportarGrafico->isEnabled());
        QVERIFY(main().mnuExportar->actions().contains(main().acExportarGrafico));

        ui::MessageScript messages;
        ui::FileDialogScript files({m_folder.filePath(answer)});
        main().acExportarGrafico->trigger();
        QCOMPARE(files.shown().size(), 1);
        // The dialog shown must be a save dialog, not an open dialog.
        QVERIFY(files.shown()[0].save);
        QFile file(m_folder.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must begin with the signature of the format its name asks for.
        QVERIFY(file.readAll().startsWith(start));
        QVERIFY(messages.shown().isEmpty());
    }

    void chartWidthKeptWithTheWindow()
    {
        startProgram();
        runChartedSales();
        const QList<int> sizes = main().splitResults->sizes();
        // Gives the chart pane 280 px and the rest to the grid, keeping the total width.
        main().splitResults->setSizes({sizes[0] + sizes[1] - 280, 280});
        // Closing the window writes its state; -1 is returned when ChartWidth is missing from the
        // frmMain section.
        main().close();
        QCOMPARE(vlq2::IniFile(m_stateFile).readInteger(u"frmMain"_s, u"ChartWidth"_s, -1), 280);

        startProgram();
        // The new program reads the width from the state file before any chart is shown.
        QCOMPARE(main().chartWidth(), 280);
        runChartedSales();
        // Once the chart shows, its pane takes the stored width.
        QCOMPARE(main().splitResults->sizes().value(1), 280);
    }
};

QTEST_MAIN(tst_MainChart)
#include "tst_MainChart.moc"
