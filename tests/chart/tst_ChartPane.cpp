/*
 * Tests ChartPane, a widget that draws a chart from the group summaries of a GridView. The
 * ChartedGrid fixture groups SmallGrid's customers by city, with a balance sum and an id count,
 * then shows and refreshes the pane. The tests check several behaviours. The bars follow
 * filtering, regrouping, sorting and summary changes. Redraws are deferred, merged and skipped
 * while the pane is hidden. The pane's combo boxes write into the view's chart settings, which are
 * saved with the layout. Clicking a bar or line point moves the grid to that group's header row.
 * The free functions buildSeries, saveChartImage and chartPainter write PNG, SVG and PDF output
 * that is read back.
 */
#include "chart/ChartPane.h"

#include "chart/ChartImage.h"
#include "chart/SeriesChart.h"
#include "grid/GridModel.h"
#include "grid/SmallGrid.h"
#include "support/Idle.h"
#include "support/PdfText.h"

#include <QBarSet>
#include <QBuffer>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <thread>

using namespace chart;
using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// The group a grid row shows the header of: "CIDADE : Porto (3)".
QString groupTextAt(const GridView &view, const QModelIndex &index)
{
    // The group text is read from column 0 of the index's row, whatever column the index itself is
    // in.
    return view.model()->index(index.row(), 0).data(GridModel::GroupTextRole).toString();
}

// Balances of the small grid's customers by city, grouped, with the chart shown.
struct ChartedGrid : SmallGrid
{
    // Declared in the derived struct, so it is destroyed before the SmallGrid base that owns the
    // view it follows.
    std::unique_ptr<ChartPane> pane;

    ChartedGrid()
    {
        view->groupByColumn(City);
        view->setGroupSummaries(Summaries {{{Balance, SummaryKind::Sum}, {Id, SummaryKind::Count}}});
        pane = std::make_unique<ChartPane>(view);
        pane->resize(600, 400);
        pane->show();
        // The pane draws only while visible, so the test waits until it is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        // Draws at once instead of waiting for the deferred redraw, so tests start from a drawn
        // chart.
        pane->refresh();
    }

    QStringList barLabels() const
    {
        QStringList labels;
        for (const ChartPoint &point : pane->seriesChart()->series().points)
            labels << point.label + u'=' + point.valueText;
        return labels;
    }

    // The middle of a bar, where the view shows it.
    QPoint barCentre(int index) const
    {
        // pointPosition is in scene coordinates. Mapping it to the view gives the viewport pixel a
        // mouse click needs.
        return pane->chartView->mapFromScene(pane->seriesChart()->pointPosition(index));
    }
};

QStringList svgTexts(const QByteArray &svg)
{
    QStringList texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        // Takes the full text of each <text> element, including nested children, with whitespace
        // simplified. A label split across child elements therefore compares as one string.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text"_s)
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    }
    // On a parse error, a single-entry list carrying the message is returned, so failing checks
    // print the error.
    return xml.hasError() ? QStringList {u"XML error: "_s + xml.errorString()} : texts;
}

} // namespace

class tst_ChartPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheGrid_data();
    void followsTheGrid();
    void drawsOnceForManyChangesAndNotWhileHidden();
    void choicesAreTheViewsSettings();
    void clickOnABarMovesTheGrid_data();
    void clickOnABarMovesTheGrid();
    void clickOnALinePointMovesTheGrid_data();
    void clickOnALinePointMovesTheGrid();
    void writesImagesThatReadBack_data();
    void writesImagesThatReadBack();
};

void tst_ChartPane::followsTheGrid_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("bars");

    // Values use a decimal comma, and bars follow the grid's ascending city order.
    QTest::newRow("as grouped") << 0 << QStringList {u"Aveiro=0,00"_s, u"Évora=996,99"_s, u"Porto=10,75"_s};
    QTest::newRow("filtered") << 1 << QStringList {u"Évora=996,99"_s, u"Porto=10,75"_s};
    // Regrouped by name. Álvaro comes before ana and Anabela, so the order ignores case and
    // accents. Bruno's value text is empty.
    QTest::newRow("regrouped") << 2 << QStringList {u"Álvaro=0,00"_s,    u"ana=-3,00"_s, u"Anabela=0,25"_s,
                                                    u"Beatriz=999,99"_s, u"Bruno="_s,    u"Carla=10,50"_s};
    // Sorting the city column in descending order reverses the bars.
    QTest::newRow("turned round") << 3 << QStringList {u"Porto=10,75"_s, u"Évora=996,99"_s, u"Aveiro=0,00"_s};
    // After the summaries are set to a count only and then cleared, the bars show each group's row
    // count: 1, 2 and 3.
    QTest::newRow("summary removed") << 4 << QStringList {u"Aveiro=1"_s, u"Évora=2"_s, u"Porto=3"_s};
    // With no grouping there are no bars, and the note label is shown instead (checked below).
    QTest::newRow("ungrouped") << 5 << QStringList();
}

void tst_ChartPane::followsTheGrid()
{
    QFETCH(int, change);
    QFETCH(QStringList, bars);
    ChartedGrid grid;
    switch (change) {
    case 1: {
        Filter filter;
        filter.root.conditions = {{SmallGrid::City, FilterOperator::NotEqual, u"Aveiro"_s, {}}};
        grid.view->setFilter(filter);
        break;
    }
    case 2:
        grid.view->setGroupingColumns({SmallGrid::Name});
        break;
    case 3:
        grid.view->sortBy(SmallGrid::City, false);
        break;
    case 4:
        grid.view->setGroupSummaries(Summaries {{{SmallGrid::Id, SummaryKind::Count}}});
        grid.view->setGroupSummaries(Summaries());
        break;
    case 5:
        grid.view->setGroupingColumns({});
        break;
    }
    // QTRY, because the pane redraws later from the event loop rather than inside the change call.
    QTRY_COMPARE(grid.barLabels(), bars);
    // The note is visible exactly when there are no bars.
    QCOMPARE(grid.pane->lNota->isVisibleTo(grid.pane.get()), bars.isEmpty());
}

void tst_ChartPane::drawsOnceForManyChangesAndNotWhileHidden()
{
    ChartedGrid grid;
    const int before = grid.pane->drawCount();
    grid.view->setGroupSummaries(Summaries {{{SmallGrid::Id, SummaryKind::Count}}});
    grid.view->setGroupingColumns({SmallGrid::Name});
    grid.view->fullExpand();
    // Three changes in a row cause no draw during the calls themselves.
    QCOMPARE(grid.pane->drawCount(), before);
    // They are merged into a single draw once events run.
    QTRY_COMPARE(grid.pane->drawCount(), before + 1);
    QCoreApplication::processEvents();
    // A further pass of the event loop adds no second draw.
    QCOMPARE(grid.pane->drawCount(), before + 1);

    grid.pane->hide();
    grid.view->setGroupingColumns({SmallGrid::City});
    QCoreApplication::processEvents();
    // While hidden, a grid change causes no draw.
    QCOMPARE(grid.pane->drawCount(), before + 1);
    grid.pane->show();
    // Showing the pane draws at once, inside show(), with the grouping made while hidden.
    QCOMPARE(grid.pane->drawCount(), before + 2);
    QCOMPARE(grid.pane->seriesChart()->series().groupCaption, u"CIDADE"_s);
}

void tst_ChartPane::choicesAreTheViewsSettings()
{
    ChartedGrid grid;
    // One entry per group summary. The first, the balance sum, is chosen by default.
    QCOMPARE(grid.pane->cbValor->count(), 2);
    QCOMPARE(grid.pane->cbValor->currentText(), u"Soma de SALDO"_s);
    // Emits the signal as a user's choice would. The choice is stored in the view's chartSettings,
    // not only in the pane.
    grid.pane->cbValor->activated(1);
    QCOMPARE(grid.view->chartSettings().summary, (SummaryItem {SmallGrid::Id, SummaryKind::Count}));
    const int pie = grid.pane->cbTipo->findText(u"Circular"_s);
    // The index is set before activated is emitted, since emitting the signal alone does not move
    // the combo box.
    grid.pane->cbTipo->setCurrentIndex(pie);
    grid.pane->cbTipo->activated(pie);
    QCOMPARE(grid.view->chartSettings().kind, ChartKind::Pie);
    QTRY_COMPARE(grid.pane->seriesChart()->series().kind, SeriesKind::Pie);
    QCOMPARE(grid.pane->cbValor->currentText(), u"Contar de ID"_s);
    // QChart::series() is qualified because seriesChart's own series() returns the ChartSeries.
    QVERIFY(qobject_cast<QPieSeries *>(grid.pane->seriesChart()->QChart::series().constFirst()));

    // Kept with the layout, and brought back by it.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    grid.view->saveLayout(buffer);
    // Empty settings bring back the default bar chart.
    grid.view->setChartSettings({});
    QTRY_COMPARE(grid.pane->seriesChart()->series().kind, SeriesKind::Bars);
    buffer.seek(0);
    // An empty string means the layout was restored without error.
    QCOMPARE(grid.view->restoreLayout(buffer), QString());
    QTRY_COMPARE(grid.pane->cbTipo->currentText(), u"Circular"_s);
    QCOMPARE(grid.pane->cbValor->currentText(), u"Contar de ID"_s);
}

void tst_ChartPane::clickOnABarMovesTheGrid_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("group");
    QTest::newRow("first") << 0 << u"CIDADE : Aveiro (1)"_s;
    QTest::newRow("tallest") << 1 << u"CIDADE : Évora (2)"_s;
    QTest::newRow("last") << 2 << u"CIDADE : Porto (3)"_s;
}

void tst_ChartPane::clickOnABarMovesTheGrid()
{
    QFETCH(int, bar);
    QFETCH(QString, group);
    ChartedGrid grid;
    grid.view->fullExpand();
    // A zero has no height to click: every bar is drawn with some.
    grid.view->setGroupSummaries(Summaries {{{SmallGrid::Id, SummaryKind::Count}}});
    QTRY_COMPARE(grid.barLabels(), (QStringList {u"Aveiro=1"_s, u"Évora=2"_s, u"Porto=3"_s}));
    // The current index starts on the last row, column 1. The click must move the row and keep the
    // column.
    grid.view->setCurrentIndex(grid.view->model()->index(grid.view->model()->rowCount() - 1, 1));
    QTest::mouseClick(grid.pane->chartView->viewport(), Qt::LeftButton, {}, grid.barCentre(bar));
    QCOMPARE(groupTextAt(*grid.view, grid.view->currentIndex()), group);
    QCOMPARE(grid.view->currentIndex().column(), 1);
}

void tst_ChartPane::clickOnALinePointMovesTheGrid_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("group");
    QTest::newRow("first day") << 0 << u"DATA : 01-03-2025 (1)"_s;
    QTest::newRow("next day") << 1 << u"DATA : 02-03-2025 (2)"_s;
    QTest::newRow("after a week without sales") << 2 << u"DATA : 10-03-2025 (1)"_s;
}

// Sales on three days, a week apart at the end: a line in time whose points are clicked.
void tst_ChartPane::clickOnALinePointMovesTheGrid()
{
    QFETCH(int, point);
    QFETCH(QString, group);
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"DATA"_s, ColumnType::Date).addColumn(u"VALOR"_s, ColumnType::Integer);
    // Two rows on 2 March make that group's count 2. The jump to 10 March leaves a week with no
    // points.
    source->addRow({QDate(2025, 3, 1), qlonglong(5)})
        .addRow({QDate(2025, 3, 2), qlonglong(1)})
        .addRow({QDate(2025, 3, 2), qlonglong(2)})
        .addRow({QDate(2025, 3, 10), qlonglong(9)});
    Grid grid;
    grid.resize(400, 300);
    GridView *view = grid.tableView();
    view->setDataSource(source);
    view->createColumnsFromSource();
    view->groupByColumn(0);
    // Grouping by a date column with a sum gives a line on a time axis, as the next checks
    // confirm.
    view->setGroupSummaries(Summaries {{{1, SummaryKind::Sum}}});
    grid.show();
    ChartPane pane(view);
    pane.resize(600, 400);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.refresh();
    QCOMPARE(pane.seriesChart()->series().kind, SeriesKind::Line);
    QVERIFY(pane.seriesChart()->series().timeAxis);
    testsupport::waitForIdle();

    // The click goes to the point's drawn position, mapped from scene to viewport pixels like a
    // bar's.
    const QPoint at = pane.chartView->mapFromScene(pane.seriesChart()->pointPosition(point));
    QTest::mouseClick(pane.chartView->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(groupTextAt(*view, view->currentIndex()), group);
}

void tst_ChartPane::writesImagesThatReadBack_data()
{
    QTest::addColumn<ChartKind>("kind");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("bars") << ChartKind::Bars << QStringList {u"Aveiro"_s, u"Évora"_s, u"Porto"_s};
    // The total is 0,00 + 996,99 + 10,75 = 1007,74. Évora's share is 996,99 / 1007,74 = 98,9% and
    // Porto's is 10,75 / 1007,74 = 1,1%.
    QTest::newRow("pie") << ChartKind::Pie << QStringList {u"Évora (98,9%)"_s, u"Porto (1,1%)"_s};
}

void tst_ChartPane::writesImagesThatReadBack()
{
    QFETCH(ChartKind, kind);
    QFETCH(QStringList, labels);
    SmallGrid small;
    small.view->groupByColumn(SmallGrid::City);
    small.view->setGroupSummaries(Summaries {{{SmallGrid::Balance, SummaryKind::Sum}}});
    // The series is built straight from the model's data, with no pane involved. The same series
    // feeds every output below.
    const ChartSeries series = buildSeries(small.view->gridModel()->gridData(), {true, kind, {}});
    QTemporaryDir dir;

    const QString png = dir.filePath(u"grafico.png"_s);
    saveChartImage(series, QSize(800, 500), ImageFormat::Png, u"Saldos"_s, png);
    const QImage image(png);
    QCOMPARE(image.size(), QSize(800, 500));
    QSet<QRgb> colours;
    // Every fourth pixel in each direction is sampled. More than 8 distinct colours shows the
    // chart was drawn, not just a blank background.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 8, qPrintable(u"%1 colours"_s.arg(colours.size())));

    const QString svg = dir.filePath(u"grafico.svg"_s);
    saveChartImage(series, QSize(800, 500), ImageFormat::Svg, u"Saldos"_s, svg);
    QFile svgFile(svg);
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QStringList texts = svgTexts(svgFile.readAll());
    // The chart title joins the summary caption and the group column: "Soma de SALDO por CIDADE".
    QVERIFY2(texts.contains(u"Soma de SALDO por CIDADE"_s), qPrintable(texts.join(u" | "_s)));
    for (const QString &label : labels)
        QVERIFY2(texts.contains(label), qPrintable(label + u" not in "_s + texts.join(u" | "_s)));

    const QString pdf = dir.filePath(u"grafico.pdf"_s);
    saveChartImage(series, QSize(800, 500), ImageFormat::Pdf, u"Saldos"_s, pdf);
    // Recorded here, painted on a report's page on a thread of its own.
    const auto painter = chartPainter(series, QSize(800, 500));
    const QString page = dir.filePath(u"pagina.pdf"_s);
    const auto run = [&] {
        QPdfWriter writer(page);
        QPainter on(&writer);
        // The chart fills the page minus 100 on each side and 200 at the top and bottom.
        painter(on, QRectF(QPointF(100, 200), QSizeF(writer.width() - 200, writer.height() - 400)));
    };
    // join() ensures the writer and painter are destroyed, and the page finished, before it is
    // inspected.
    std::thread(run).join();
    // The text comes from the PDF written by saveChartImage, where labels stay readable as text.
    const QString text = testsupport::pdfText(pdf);
    QVERIFY2(text.contains(u"Soma de SALDO por CIDADE"_s), qPrintable(text));
    for (const QString &label : labels)
        QVERIFY2(text.contains(label), qPrintable(text));
    // On a report's page the texts are drawn as shapes: what is there is seen, not read.
    QVERIFY2(testsupport::pdfColouredPoints(page, 1) > 20,
             qPrintable(QString::number(testsupport::pdfColouredPoints(page, 1))));
}

// The full application main is used, not the GUI-less one, because these tests show widgets and
// wait for windows.
QTEST_MAIN(tst_ChartPane)
#include "tst_ChartPane.moc"
