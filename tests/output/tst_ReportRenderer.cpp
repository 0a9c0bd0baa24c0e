/*
 * Tests the PDF report produced by output::printToPdf, output::writePdf and
 * ReportRenderer::paintPage on three-column invoice grids. The areas covered are the bands
 * repeated on every page, the scale modes and their page counts, collapsed groups with their sums,
 * the filter printed in words, stopping midway, and errors for unwritable targets or a full disk.
 * A final test paints a page onto an image. Most tests write a PDF with writePdf and read it back
 * as pages of text lines through the testsupport PDF helpers. settings() fixes the caption,
 * company, level caption and print date, so the header and footer texts can be compared exactly.
 */
#include "output/ReportRenderer.h"

#include "grid/core/GridData.h"

#include "grid/TableSource.h"
#include "support/Files.h"
#include "support/OutputTargets.h"
#include "support/PdfText.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Invoices of a shop: the customer, the number and the amount (scaled by 2). Customers take
// turns, so that every group has rows on every page.
std::shared_ptr<TableSource> invoices(int count)
{
    // Row r belongs to customers[r % 3], has number 1001 + r and stores 100 * (r + 1); row 3, for
    // example, is Café Central, 1004, shown as 4,00.
    const QStringList customers = {u"Café Central"_s, u"Bar Azul"_s, u"Àgua Viva"_s};
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"NUMERO"_s, ColumnType::Integer)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    for (int row = 0; row < count; ++row)
        source->addRow(
            {customers[row % customers.size()], qlonglong(1001 + row), qlonglong(100 * (row + 1))});
    return source;
}

GridData gridOver(std::shared_ptr<DataSource> source)
{
    GridData data;
    ColumnSet columns;
    columns.rebuild(*source, u"col"_s);
    // Every column is 120 pixels wide, so page counts depend on the number of columns and not on
    // their contents.
    for (int index = 0; index < columns.count(); ++index)
        columns[index].width = 120;
    data.reset(std::move(source), columns);
    return data;
}

output::ReportSettings settings()
{
    output::ReportSettings settings;
    settings.caption = u"Faturas do mês"_s;
    settings.companyName = u"Mercearia Conceição, Lda"_s;
    settings.levelCaption = u"Faturas do mês 01-03-2024 a 31-03-2024"_s;
    settings.datePrinted = QDate(2024, 4, 2);
    return settings;
}

// The report written to a PDF in the test's folder.
QString writePdf(const QTemporaryDir &dir, const GridData &data, const output::ReportSettings &settings)
{
    const QString path = dir.filePath(u"relatorio.pdf"_s);
    // A stopped print returns false and yields an empty path, which the PDF readers then fail on.
    if (!output::printToPdf(data, settings, path))
        return {};
    return path;
}

// One report of 250 rows at its own size takes this many A4 pages.
constexpr int Rows = 250;
// This is 250 rows at 100 % on A4; the Percentage rows and the fit limits in scales_data are
// measured against it.
constexpr int NaturalPages = 5;

} // namespace

class tst_ReportRenderer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPageRepeatsItsBands();
    void scales_data();
    void scales();
    void groupsAsShown();
    void filterInWords_data();
    void filterInWords();
    void stopLeavesNoFile();
    void unwritableFileIsReported();
    void targets_data();
    void targets();
    void toDevice();
    void fullDisk_data();
    void fullDisk();
    void paintsOnAnImage();
};

void tst_ReportRenderer::everyPageRepeatsItsBands()
{
    QTemporaryDir dir;
    GridData data = gridOver(invoices(Rows));
    output::ReportSettings report = settings();
    report.scaleMode = output::ScaleMode::Percentage;
    const QString path = writePdf(dir, data, report);

    const testsupport::PdfInfo info = testsupport::pdfInfo(path);
    QCOMPARE(info.pages, NaturalPages);
    QCOMPARE(info.title, u"Faturas do mês"_s);
    QCOMPARE(info.creator, u"VLQ2"_s);
    // Every page repeats the company, the level caption and the column headers at the top. Its
    // last line holds the print date and "page de total".
    for (int page = 1; page <= NaturalPages; ++page) {
        const QStringList lines = testsupport::pdfLines(path, page);
        QVERIFY2(lines.size() > 3, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.first(), u"Mercearia Conceição, Lda"_s);
        QCOMPARE(lines.at(1), u"Faturas do mês 01-03-2024 a 31-03-2024"_s);
        QCOMPARE(testsupport::words(lines.at(2)), (QStringList {u"CLIENTE"_s, u"NUMERO"_s, u"VALOR"_s}));
        QCOMPARE(
            testsupport::words(lines.last()),
            (QStringList {u"02-04-2024"_s, QString::number(page), u"de"_s, QString::number(NaturalPages)}));
    }
    // Every row once, in order: the first of page 2 follows the last of page 1.
    const QString all = testsupport::pdfText(path);
    // The numbers are 1001, 1126 and 1250; each appears exactly once, so no row is lost or printed
    // twice across a page break.
    for (int number : {1001, 1001 + Rows / 2, 1000 + Rows})
        QCOMPARE(all.count(QString::number(number)), 1);
    const QStringList second = testsupport::pdfLines(path, 2);
    const QStringList first = testsupport::pdfLines(path, 1);
    // The line before the last is the page's last row, and customer names are two words, so word 2
    // is the invoice number.
    const int lastOfFirst = testsupport::words(first.at(first.size() - 2)).at(2).toInt();
    // Index 3 is the first row of page 2, after its three header lines.
    QCOMPARE(testsupport::words(second.at(3)).at(2).toInt(), lastOfFirst + 1);
}

void tst_ReportRenderer::scales_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<output::ScaleMode>("mode");
    QTest::addColumn<int>("wide");
    QTest::addColumn<int>("tall");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("shrink");
    QTest::addColumn<int>("pages");

    const auto fit = output::ScaleMode::FitToPages;
    const auto percentage = output::ScaleMode::Percentage;
    QTest::newRow("default: all on one page") << 3 << fit << 1 << 1 << 100 << true << 1;
    QTest::newRow("one wide, two tall") << 3 << fit << 1 << 2 << 100 << true << 2;
    // Allowing 20 pages tall does not enlarge the rows, so the report keeps its own 5 pages.
    QTest::newRow("fit never enlarges") << 3 << fit << 1 << 20 << 100 << true << NaturalPages;
    QTest::newRow("100 %") << 3 << percentage << 1 << 1 << 100 << true << NaturalPages;
    QTest::newRow("50 %") << 3 << percentage << 1 << 1 << 50 << true << 3;
    // Six columns of 120 pixels are a little wider than an A4 page.
    QTest::newRow("wide, shrunk to the page's width")
        << 6 << percentage << 1 << 1 << 100 << true << NaturalPages;
    // Without shrinking, six columns spill onto a second page across, which doubles the count to
    // 10.
    QTest::newRow("wide, across two pages") << 6 << percentage << 1 << 1 << 100 << false << 2 * NaturalPages;
    QTest::newRow("wide, fit two wide and five tall")
        << 6 << fit << 2 << 5 << 100 << true << 2 * NaturalPages;
    QTest::newRow("wide, fit one wide and five tall") << 6 << fit << 1 << 5 << 100 << true << NaturalPages;
}

void tst_ReportRenderer::scales()
{
    QFETCH(int, columns);
    QFETCH(output::ScaleMode, mode);
    QFETCH(int, wide);
    QFETCH(int, tall);
    QFETCH(int, percent);
    QFETCH(bool, shrink);
    QFETCH(int, pages);

    // Extra columns repeat the number, so that the rows stay those of the narrow grid.
    auto source = invoices(Rows);
    // The new columns are named N3, N4 and N5, and each row appends a copy of its number, which is
    // at index 1.
    for (int extra = 3; extra < columns; ++extra) {
        source->addColumn(u"N%1"_s.arg(extra), ColumnType::Integer);
        for (QVariantList &row : source->rows)
            row << row.at(1);
    }
    QTemporaryDir dir;
    GridData data = gridOver(source);
    output::ReportSettings report = settings();
    report.scaleMode = mode;
    report.pagesWide = wide;
    report.pagesTall = tall;
    report.percent = percent;
    report.shrinkToPageWidth = shrink;
    const QString path = writePdf(dir, data, report);

    QCOMPARE(testsupport::pdfInfo(path).pages, pages);
    // Whatever the scale, every row is printed once, on some page.
    const QString all = testsupport::pdfText(path);
    QVERIFY(all.contains(u"1001"_s));
    QVERIFY(all.contains(QString::number(1000 + Rows)));
    // The last page's footer reads "pages de pages", which checks the total shown in the footers.
    QVERIFY(all.contains(u"%1 de %2"_s.arg(pages).arg(pages)));
}

void tst_ReportRenderer::groupsAsShown()
{
    GridData data = gridOver(invoices(12));
    Summaries sums;
    // The summary is a sum over column 2, VALOR, and the same Summaries object is passed twice to
    // applyLayout.
    sums.items.push_back({2, SummaryKind::Sum});
    data.applyLayout(data.columns(), {0}, Filter(), true, sums, sums);
    data.setAllExpanded(true);
    // Groups by customer, in name order: Bar Azul, Café Central, Àgua Viva (accents after).
    int barAzul = -1;
    // The group line whose text begins with "CLIENTE : Bar" provides the index that setExpanded
    // needs.
    for (int line = 0; line < data.lineCount(); ++line) {
        if (data.line(line).kind == LineKind::Group
            && data.groupText(data.line(line).index).startsWith(u"CLIENTE : Bar"_s))
            barAzul = data.line(line).index;
    }
    QVERIFY(barAzul >= 0);
    data.setExpanded(barAzul, false);

    QTemporaryDir dir;
    const QString path = writePdf(dir, data, settings());
    const QStringList lines = testsupport::pdfLines(path, 1);
    const QString text = lines.join(u'\n');
    // The 12 rows split evenly over the three customers, so each group header shows a count of 4.
    QVERIFY2(lines.contains(u"CLIENTE : Bar Azul (4)"_s), qPrintable(text));
    QVERIFY2(lines.contains(u"CLIENTE : Café Central (4)"_s), qPrintable(text));
    // Bar Azul's invoices are 1002, 1005, 1008 and 1011: collapsed, none is printed, nor its total.
    for (const QString &hidden : {u"1002"_s, u"1005"_s, u"1008"_s, u"1011"_s, u"26,00"_s})
        QVERIFY2(!text.contains(hidden), qPrintable(hidden));
    // Café Central's are printed, with its group footer: 1,00 + 4,00 + 7,00 + 10,00.
    for (const QString &shown : {u"1001"_s, u"1004"_s, u"1007"_s, u"1010"_s, u"22,00"_s})
        QVERIFY2(text.contains(shown), qPrintable(shown));
    // The footer totals every row, collapsed ones too: 1,00 + ... + 12,00.
    QCOMPARE(testsupport::words(lines.at(lines.size() - 2)), QStringList {u"78,00"_s});
}

void tst_ReportRenderer::filterInWords_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("showsLowAmounts");

    QTest::newRow("applied") << true << false;
    QTest::newRow("switched off") << false << true;
}

void tst_ReportRenderer::filterInWords()
{
    QFETCH(bool, active);
    QFETCH(bool, showsLowAmounts);

    GridData data = gridOver(invoices(12));
    Filter filter;
    // The condition on column 2 takes its value as text, "10,00". Rows 9 to 11 store 1000 to 1200,
    // shown as 10,00 to 12,00, so only invoices 1010 to 1012 pass.
    filter.root.conditions.push_back({2, FilterOperator::GreaterOrEqual, QVariant(u"10,00"_s), {}});
    data.applyLayout(data.columns(), {}, filter, active, {}, {});

    QTemporaryDir dir;
    const QStringList lines = testsupport::pdfLines(writePdf(dir, data, settings()), 1);
    // The filter's wording is printed on the line before the footer, whether the filter is applied
    // or switched off.
    QCOMPARE(lines.at(lines.size() - 2), filter.describe(*data.source()));
    // Invoice 1012 shows 12,00, which passes the filter, so it is printed in both rows.
    QVERIFY(lines.contains(u"1012"_s) || lines.join(u'\n').contains(u"1012"_s));
    QCOMPARE(lines.join(u'\n').contains(u"1001"_s), showsLowAmounts);
}

void tst_ReportRenderer::stopLeavesNoFile()
{
    QTemporaryDir dir;
    GridData data = gridOver(invoices(Rows));
    output::ReportSettings report = settings();
    report.scaleMode = output::ScaleMode::Percentage;
    const QString path = dir.filePath(u"relatorio.pdf"_s);
    QVERIFY(testsupport::writeFile(path, "older report"));

    // The callback gets each painted page's number. Setting stop on page 2 ends the print after
    // two pages, and printToPdf reads the flag through the pointer.
    std::atomic_bool stop {false};
    QList<int> painted;
    const bool finished = output::printToPdf(
        data, report, path,
        [&](int page) {
            painted << page;
            stop = page == 2;
        },
        &stop);

    QVERIFY(!finished);
    QCOMPARE(painted, (QList<int> {1, 2}));
    // A stopped print leaves the earlier file's bytes as they were.
    QCOMPARE(testsupport::readFile(path), QByteArray("older report"));
    // No partly written file is left beside the report.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {u"relatorio.pdf"_s});
}

void tst_ReportRenderer::unwritableFileIsReported()
{
    QTemporaryDir dir;
    GridData data = gridOver(invoices(3));
    // The folder "falta" is never created, so the file cannot be created inside it.
    const QString path = dir.filePath(u"falta/relatorio.pdf"_s);
    try {
        output::printToPdf(data, settings(), path);
        QFAIL("no error");
    } catch (const output::ReportError &error) {
        QVERIFY2(error.message().startsWith(u"Não foi possível criar o ficheiro "_s + path),
                 qPrintable(error.message()));
    }
    // After the error, nothing exists at the path.
    QVERIFY(!QFile::exists(path));
}

void tst_ReportRenderer::targets_data()
{
    testsupport::addTargetKindRows();
}

// Only a regular file or a name not taken is written, a link is followed and stays; anything
// else is refused, named in Portuguese, and left as it was.
void tst_ReportRenderer::targets()
{
    QFETCH(testsupport::TargetKind, kind);
    QTemporaryDir dir;
    const testsupport::OutputTarget target
        = testsupport::makeOutputTarget(dir, kind, u"relatorio.pdf"_s, "older report");
    if (!target.skip.isEmpty())
        QSKIP(qPrintable(target.skip));
    const QString before = target.state(dir);
    GridData data = gridOver(invoices(30));
    try {
        QVERIFY(output::printToPdf(data, settings(), target.name));
        QVERIFY2(target.writable, "a target that is not a file was accepted");
    } catch (const output::ReportError &error) {
        QVERIFY2(!target.writable, qPrintable(error.message()));
        QVERIFY2(error.message().startsWith(u"Não foi possível criar o ficheiro "_s + target.name + u":\r"_s),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(target.refusal), qPrintable(error.message()));
        // A refused target is left exactly as it was captured before the print.
        QCOMPARE(target.state(dir), before);
        return;
    }
    QCOMPARE(testsupport::pdfInfo(target.file).title, u"Faturas do mês"_s);
    QCOMPARE(testsupport::pdfLines(target.file, 1).first(), u"Mercearia Conceição, Lda"_s);
    if (!target.link.isEmpty())
        QVERIFY(QFileInfo(target.link).isSymLink());
}

// The PDF written to an open device holds the same pages as the file.
void tst_ReportRenderer::toDevice()
{
    QTemporaryDir dir;
    GridData data = gridOver(invoices(Rows));
    output::ReportSettings report = settings();
    report.scaleMode = output::ScaleMode::Percentage;
    QBuffer buffer;
    // writePdf writes into an open device; the buffer's bytes are then saved to a file so the same
    // PDF readers can check them.
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(output::writePdf(output::ReportRenderer(data, report), buffer));
    const QString path = dir.filePath(u"copia.pdf"_s);
    QVERIFY(testsupport::writeFile(path, buffer.data()));
    QCOMPARE(testsupport::pdfInfo(path).pages, NaturalPages);
    QCOMPARE(testsupport::pdfLines(path, 1).first(), u"Mercearia Conceição, Lda"_s);
}

void tst_ReportRenderer::fullDisk_data()
{
    QTest::addColumn<int>("free");
    QTest::newRow("64 KB free") << 65536;
    QTest::newRow("nearly nothing free") << 4096;
}

// PDF writing tells of no failed write: the full disk is still reported, and the earlier
// report stays whole with nothing beside it.
void tst_ReportRenderer::fullDisk()
{
    QFETCH(int, free);
    // The disk is a 256k filesystem; where it cannot be made, the test is skipped with the reason.
    testsupport::SmallDisk disk(u"256k"_s);
    if (!disk.skip().isEmpty())
        QSKIP(qPrintable(disk.skip()));
    const QString path = disk.filePath(u"relatorio.pdf"_s);
    GridData data = gridOver(invoices(3));
    // The first, 3-row report must fit; it is kept as the earlier report that the failed write may
    // not touch.
    QVERIFY(output::printToPdf(data, settings(), path));
    const QByteArray earlier = testsupport::readFile(path);
    // Only free bytes are left, and the 3000-row report needs more than that.
    QVERIFY(disk.leaveFree(free));
    GridData large = gridOver(invoices(3000));
    try {
        output::printToPdf(large, settings(), path);
        QFAIL("the full disk went unnoticed");
    } catch (const output::ReportError &error) {
        QVERIFY2(error.message().startsWith(u"Erro ao escrever o ficheiro "_s + path + u":\r"_s),
                 qPrintable(error.message()));
        // The system's "No space left on device" text is appended after the path.
        QVERIFY2(error.message().contains(u"No space left on device"_s), qPrintable(error.message()));
    }
    QCOMPARE(testsupport::readFile(path), earlier);
    // Apart from the earlier report, no other file remains on the disk.
    QCOMPARE(disk.entries(), QStringList {u"relatorio.pdf"_s});
}

// A page painted on an image at the screen's resolution: the grid's lines and texts land
// inside the margins, and the page header and footer in their bands.
void tst_ReportRenderer::paintsOnAnImage()
{
    GridData data = gridOver(invoices(30));
    Summaries sums;
    // Column 2 is summed and column 1 counted, grouping by column 0; with group 0 collapsed, group
    // and footer bands both appear on page 0.
    sums.items = {{2, SummaryKind::Sum}, {1, SummaryKind::Count}};
    Filter filter;
    filter.root.conditions.push_back({2, FilterOperator::GreaterOrEqual, QVariant(u"10,00"_s), {}});
    data.applyLayout(data.columns(), {0}, filter, true, sums, sums);
    data.setAllExpanded(true);
    data.setExpanded(0, false);
    output::ReportSettings report = settings();
    report.scaleMode = output::ScaleMode::Percentage;
    const output::ReportRenderer renderer(data, report);

    // The full paper size in inches times 96 gives the image size: A4's 210 mm is 8.27 inches,
    // which is 794 pixels.
    const QSizeF paper = report.pageLayout.fullRect(QPageLayout::Inch).size();
    QImage image(qRound(paper.width() * 96), qRound(paper.height() * 96), QImage::Format_RGB32);
    // 96 / 0.0254 is about 3780 dots per metre, so the painter sees the image as a 96-dpi device.
    image.setDotsPerMeterX(qRound(96 / 0.0254));
    image.setDotsPerMeterY(qRound(96 / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderer.paintPage(painter, 0);
    }

    // 12.7 mm is 48 pixels at 96 to the inch: nothing is painted nearer the sides.
    const auto inked = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixelColor(x, y).lightness() < 128)
                    return true;
            }
        }
        return false;
    };
    // These strips are the 47 pixels at each side, just inside the 48-pixel margin.
    QVERIFY(!inked(QRect(0, 0, 47, image.height())));
    QVERIFY(!inked(QRect(image.width() - 47, 0, 47, image.height())));
    // 6.35 mm is 24 pixels at 96 dpi, so the first 23 rows must stay blank.
    QVERIFY(!inked(QRect(0, 0, image.width(), 23))); // above the page header, at 6.35 mm
    QVERIFY(inked(QRect(48, 24, 200, 16))); // the company's name
    QVERIFY(inked(QRect(48, 48, 200, 60))); // the caption and the column headers
    // The date sits in the footer band, 40 pixels above the bottom edge of the image.
    QVERIFY(inked(QRect(48, image.height() - 40, 100, 16))); // the date
}

QTEST_MAIN(tst_ReportRenderer)
#include "tst_ReportRenderer.moc"
