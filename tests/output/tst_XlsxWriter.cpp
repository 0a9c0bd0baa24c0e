/*
 * Writes grids to XLSX with exportGrid or ExportStream, reads each file back through
 * readers::readXlsx and compares the JSON sheets it returns with expected texts. Each read cell is
 * an array of kind, value, number format, an optional formula and a flag the layout test treats as
 * bold; shown and lineOf flatten cells and lines into strings so a whole sheet compares in one
 * QCOMPARE. Every slot makes its own QTemporaryDir, so its files go when the slot returns. The
 * failure test counts entries under /proc/self/fd, so it relies on a system that lists open
 * descriptors there.
 */
#include "output/core/GridExport.h"

#include "ExportFixture.h"
#include "Readers.h"
#include "support/Files.h"
#include "support/OutputTargets.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace grid;
using namespace output;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty path when exportGrid reports failure, so a failed export is never read back as if
// it had written the file; the fixed name means a second call in the same folder overwrites the
// first.
QString exported(const GridData &data, const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"vendas.xlsx"_s);
    if (!exportGrid(data, ExportFormat::Xlsx, path))
        return {};
    return path;
}

// QJsonArray::at yields Undefined past the end, so asking for a sheet that is not there gives an
// empty row array rather than a crash.
QJsonArray rowsOf(const QJsonArray &sheets, int sheet = 0)
{
    return sheets.at(sheet).toObject().value(u"rows"_s).toArray();
}

// Row 0 is the header line; each row is an object whose "cells" array holds one array per column.
QJsonArray cellAt(const QJsonArray &rows, int row, int col)
{
    return rows.at(row).toObject().value(u"cells"_s).toArray().at(col).toArray();
}

// "number 1234.5", "text Café", "date 2024-12-31T00:00:00", "empty": what a cell holds.
QString shown(const QJsonArray &cell)
{
    // Element 0 is the cell's kind and element 1 its value.
    const QJsonValue value = cell.at(1);
    // Doubles use the shortest digits that read back the same, in fixed notation: 1234.5 stays
    // "1234.5" and 100000000 gets no exponent; dates and texts come through QVariant, so a date
    // shows in ISO form.
    const QString text = value.isDouble()
        ? QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest)
        : value.toVariant().toString();
    // A null value leaves the kind alone, as "empty".
    return cell.at(0).toString() + (value.isNull() ? QString() : u' ' + text);
}

// A line of the sheet: its outline level, "hidden" and "collapsed" when so, then its cells.
QString lineOf(const QJsonArray &rows, int row)
{
    const QJsonObject line = rows.at(row).toObject();
    // The outline level always comes first, even when it is 0, so lines of every level share one
    // shape.
    QStringList parts {QString::number(line.value(u"level"_s).toInt())};
    if (line.value(u"hidden"_s).toBool())
        parts << u"hidden"_s;
    if (line.value(u"collapsed"_s).toBool())
        parts << u"collapsed"_s;
    for (const QJsonValue &value : line.value(u"cells"_s).toArray()) {
        const QJsonArray cell = value.toArray();
        // Element 3, when a string, is the cell's formula, written after the value, as in "number
        // 15.5 =SUBTOTAL(9,C4:C5)".
        parts << shown(cell) + (cell.at(3).isString() ? u" "_s + cell.at(3).toString() : QString());
    }
    return parts.join(u" | "_s);
}

// Sales by region and customer: two grouping levels, a NULL to count, and a group of each
// state: open, collapsed, and inside a collapsed one.
GridData regionSales()
{
    // VALOR is an integer column with 2 decimals, so the stored 1000, 550 and 125 come out in the
    // sheet as 10, 5.5 and 1.25.
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"REGIAO"_s, ColumnType::Text)
        .addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"QTD"_s, ColumnType::Integer);
    source->addRow({u"Norte"_s, u"Ana"_s, qlonglong(1000), qlonglong(1)})
        .addRow({u"Norte"_s, u"Ana"_s, qlonglong(550), qlonglong(2)})
        .addRow({u"Norte"_s, u"Rui"_s, qlonglong(125), QVariant()})
        .addRow({u"Sul"_s, u"Eva"_s, qlonglong(700), qlonglong(4)});
    GridData data = viewOf(source);
    data.setGrouping({0, 1});
    data.setGroupSummaries({{{2, SummaryKind::Sum}, {3, SummaryKind::Count}}});
    // The footer also counts column 0, which holds the group captions; the expected sheet shows
    // that total as the plain number 4, the count of data lines.
    data.setFooterSummaries({{{2, SummaryKind::Sum}, {3, SummaryKind::Count}, {0, SummaryKind::Count}}});
    // Everything is opened first, so only the two groups matched below end up collapsed; Eva's
    // group stays expanded but sits hidden inside the collapsed Sul.
    data.setAllExpanded(true);
    const std::vector<GroupNode> &groups = data.tree().groups();
    for (size_t group = 0; group < groups.size(); ++group) {
        const QString text = data.groupText(int(group));
        // Groups are found by caption text because their indexes depend on the tree's order.
        if (text.startsWith(u"CLIENTE : Rui"_s) || text.startsWith(u"REGIAO : Sul"_s))
            data.setExpanded(int(group), false);
    }
    return data;
}

// One text column holding `text`.
GridData oneText(const QString &text)
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOTA"_s, ColumnType::Text);
    source->addRow({text});
    return viewOf(source);
}

} // namespace

class tst_XlsxWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedCells_data();
    void typedCells();
    void sheetLayout();
    void groupsAsOutline();
    void deepGroupingSharesTheLastLevel();
    void texts_data();
    void texts();
    void failureLetsGoOfFiles_data();
    void failureLetsGoOfFiles();
    void overTwoSheets();
    void streamedAsHeld();
};

void tst_XlsxWriter::typedCells_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("format");
    // Row 1 is the first data line, under the header; the fourth column is the number format the
    // cell must carry.
    QTest::newRow("text") << 1 << 0 << u"text Café \"Central\""_s << u"General"_s;
    QTest::newRow("whole number") << 1 << 1 << u"number 3"_s << u"General"_s;
    QTest::newRow("number with decimals") << 1 << 2 << u"number 1234.5"_s << u"0.00"_s;
    QTest::newRow("floating number") << 1 << 3 << u"number 2.5"_s << u"General"_s;
    QTest::newRow("date") << 1 << 4 << u"date 2024-12-31T00:00:00"_s << u"dd-mm-yyyy"_s;
    QTest::newRow("time") << 1 << 5 << u"date 13:45:10"_s << u"hh:mm:ss"_s;
    QTest::newRow("timestamp") << 1 << 6 << u"date 2024-12-31T13:45:10"_s << u"dd-mm-yyyy hh:mm:ss"_s;
    QTest::newRow("true") << 1 << 7 << u"boolean true"_s << u"General"_s;
    QTest::newRow("line break") << 1 << 8 << u"text linha1\r\nlinha2"_s << u"General"_s;
    QTest::newRow("markup") << 2 << 0 << u"text Àgua & <Viva>"_s << u"General"_s;
    QTest::newRow("negative with decimals") << 2 << 2 << u"number -0.05"_s << u"0.00"_s;
    // A date before the first day the sheet can count is written as text in the grid's dd-mm-yyyy
    // form, not as a date.
    QTest::newRow("day before the first counted") << 2 << 4 << u"text 01-01-1899"_s << u"General"_s;
    QTest::newRow("midnight") << 2 << 5 << u"date 00:00:00"_s << u"hh:mm:ss"_s;
    QTest::newRow("NULL timestamp") << 2 << 6 << u"empty"_s << u"General"_s;
    QTest::newRow("false") << 2 << 7 << u"boolean false"_s << u"General"_s;
    QTest::newRow("beyond Latin-1") << 2 << 8 << u"text € 5; ok"_s << u"General"_s;
    QTest::newRow("NULL text") << 3 << 0 << u"empty"_s << u"General"_s;
    QTest::newRow("large number") << 3 << 2 << u"number 100000000"_s << u"0.00"_s;
    QTest::newRow("first counted day") << 3 << 6 << u"date 1900-03-01T00:00:00"_s << u"dd-mm-yyyy hh:mm:ss"_s;
    QTest::newRow("leap day") << 4 << 4 << u"date 2000-02-29T00:00:00"_s << u"dd-mm-yyyy"_s;
    QTest::newRow("float beyond hundredths") << 4 << 3 << u"number 1234567.25"_s << u"General"_s;
}

// Every kind of value as a typed cell, in the grid's pt_PT formats.
void tst_XlsxWriter::typedCells()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, cell);
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QJsonArray sheets = readers::readXlsx(exported(viewOf(shopSales()), dir));
    QCOMPARE(sheets.size(), 1);
    const QJsonArray read = cellAt(rowsOf(sheets), row, col);
    QCOMPARE(shown(read), cell);
    QCOMPARE(read.at(2).toString(), format);
}

// A bold header row, frozen under its autofilter, and the grid's column widths.
void tst_XlsxWriter::sheetLayout()
{
    GridData data = viewOf(shopSales());
    ColumnSet columns = data.columns();
    // Widths are in pixels; the sheet's widths are compared below in characters of seven pixels.
    columns[0].width = 300;
    columns[1].width = 70;
    // Hiding column 3 drops it from the sheet: eight header cells remain, and the autofilter spans
    // columns A to H over the header and four data lines, A1:H5.
    columns[3].visible = false;
    data.setColumns(columns);
    QTemporaryDir dir;
    const QJsonArray sheets = readers::readXlsx(exported(data, dir));
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    QCOMPARE(sheet.value(u"name"_s).toString(), u"Folha1"_s);
    QCOMPARE(sheet.value(u"freeze"_s).toString(), u"A2"_s);
    QCOMPARE(sheet.value(u"filter"_s).toString(), u"A1:H5"_s);
    QStringList header;
    for (const QJsonValue &cell :
         sheet.value(u"rows"_s).toArray().at(0).toObject().value(u"cells"_s).toArray()) {
        // Element 4 is set on every header cell and, as checked below, not on a data cell.
        QVERIFY(cell.toArray().at(4).toBool());
        header << shown(cell.toArray());
    }
    QCOMPARE(header,
             (QStringList {u"text CLIENTE"_s, u"text QTD"_s, u"text VALOR"_s, u"text DATA"_s, u"text HORA"_s,
                           u"text MOMENTO"_s, u"text PAGO"_s, u"text NOTA"_s}));
    QVERIFY(!cellAt(rowsOf(sheets), 1, 0).at(4).toBool());
    // Widths in characters of seven pixels.
    const QJsonArray widths = sheet.value(u"widths"_s).toArray();
    // 300 pixels over 7 is about 42.86 characters; the tolerance of 0.2 allows for the writer's
    // rounding.
    QVERIFY2(qAbs(widths.at(0).toDouble() - 300.0 / 7) < 0.2,
             qPrintable(QString::number(widths.at(0).toDouble())));
    QVERIFY2(qAbs(widths.at(1).toDouble() - 70.0 / 7) < 0.2,
             qPrintable(QString::number(widths.at(1).toDouble())));
}

// The grid's groups are the sheet's outline, collapsed as the grid shows them, with totals
// that a filter in the spreadsheet works out again.
void tst_XlsxWriter::groupsAsOutline()
{
    QTemporaryDir dir;
    const QJsonArray sheets = readers::readXlsx(exported(regionSales(), dir));
    QCOMPARE(sheets.size(), 1);
    // The +/- of a group on its header, above its lines.
    QCOMPARE(sheets.at(0).toObject().value(u"summaryBelow"_s).toBool(true), false);
    const QJsonArray rows = rowsOf(sheets);
    QStringList lines;
    for (int row = 0; row < rows.size(); ++row)
        lines << lineOf(rows, row);
    // Sheet rows are one more than the indexes here: Ana's lines are indexes 3 and 4, so her
    // totals cover C4:C5. SUBTOTAL skips other SUBTOTAL cells in its range, so Norte's C3:C9 adds
    // 10, 5.5 and 1.25 once, giving 16.75, and hidden lines stay inside every range.
    const QStringList expected {
        u"0 | text REGIAO | text CLIENTE | text VALOR | text QTD"_s,
        u"0 | text REGIAO : Norte (3) | empty | empty | empty"_s,
        u"1 | text CLIENTE : Ana (2) | empty | empty | empty"_s,
        u"2 | text Norte | text Ana | number 10 | number 1"_s,
        u"2 | text Norte | text Ana | number 5.5 | number 2"_s,
        u"1 | empty | empty | number 15.5 =SUBTOTAL(9,C4:C5) | number 2 =SUBTOTAL(3,D4:D5)"_s,
        u"1 | collapsed | text CLIENTE : Rui (1) | empty | empty | empty"_s,
        u"2 | hidden | text Norte | text Rui | number 1.25 | empty"_s,
        u"1 | empty | empty | number 1.25 =SUBTOTAL(9,C8:C8) | number 0 =SUBTOTAL(3,D8:D8)"_s,
        u"0 | empty | empty | number 16.75 =SUBTOTAL(9,C3:C9) | number 2 =SUBTOTAL(3,D3:D9)"_s,
        u"0 | collapsed | text REGIAO : Sul (1) | empty | empty | empty"_s,
        u"1 | hidden | text CLIENTE : Eva (1) | empty | empty | empty"_s,
        u"2 | hidden | text Sul | text Eva | number 7 | number 4"_s,
        u"1 | hidden | empty | empty | number 7 =SUBTOTAL(9,C13:C13) | number 1 =SUBTOTAL(3,D13:D13)"_s,
        u"0 | empty | empty | number 7 =SUBTOTAL(9,C12:C14) | number 1 =SUBTOTAL(3,D12:D14)"_s,
        // A count over the group headers' column would count the headers: it is its number.
        u"0 | number 4 | empty | number 23.75 =SUBTOTAL(9,C2:C15) | number 3 =SUBTOTAL(3,D2:D15)"_s,
    };
    QCOMPARE(lines, expected);
    // Totals keep VALOR's two-decimal format, both in a group footer and in the grid footer.
    QCOMPARE(cellAt(rows, 5, 2).at(2).toString(), u"0.00"_s);
    QCOMPARE(cellAt(rows, 15, 2).at(2).toString(), u"0.00"_s);
    QVERIFY(cellAt(rows, 15, 2).at(4).toBool());
    QCOMPARE(sheets.at(0).toObject().value(u"filter"_s).toString(), u"A1:D16"_s);
}

// A sheet's outline has seven levels: groups deeper than that share the seventh, and every
// line is still there.
void tst_XlsxWriter::deepGroupingSharesTheLastLevel()
{
    auto source = std::make_shared<TableSource>();
    for (int col = 0; col < 9; ++col)
        source->addColumn(u"C%1"_s.arg(col), ColumnType::Integer);
    source->addRow({qlonglong(1), qlonglong(2), qlonglong(3), qlonglong(4), qlonglong(5), qlonglong(6),
                    qlonglong(7), qlonglong(8), qlonglong(9)});
    GridData data = viewOf(source);
    // Eight grouping levels over nine columns, with one data line and no totals, so the sheet has
    // a header, eight captions and that line.
    data.setGrouping({0, 1, 2, 3, 4, 5, 6, 7});
    data.setAllExpanded(true);
    QTemporaryDir dir;
    const QJsonArray rows = rowsOf(readers::readXlsx(exported(data, dir)));
    QStringList levels;
    for (const QJsonValue &row : rows)
        levels << QString::number(row.toObject().value(u"level"_s).toInt());
    // Header and first caption sit at level 0, the captions go down to 6, and the eighth caption
    // and the data line both share level 7.
    QCOMPARE(levels.join(u' '), u"0 0 1 2 3 4 5 6 7 7"_s);
    // Index 9 is the data line; its last column holds the only value outside the grouping.
    QCOMPARE(shown(cellAt(rows, 9, 8)), u"number 9"_s);
}

void tst_XlsxWriter::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("control characters") << u"a\x01z\x1f!\x0b\x0c"_s;
    QTest::newRow("NUL") << QString(u"a\0b"_s);
    QTest::newRow("carriage returns") << u"x\r\ny\rz"_s;
    QTest::newRow("tab and line feed") << u"a\tb\nc"_s;
    // Text shaped like the sheet format's escapes must come back literally, not be turned into
    // other characters on reading.
    QTest::newRow("text that looks like an escape") << u"_x0041_ e _x005F_x0041_ e _X0041_"_s;
    QTest::newRow("not an escape") << u"_x00G1_ _x12_ __x__ _"_s;
    QTest::newRow("beyond Latin-1") << u"€ ç Ä ½"_s;
    // 32767 characters, the most one cell can hold.
    QTest::newRow("longest a cell holds") << QString(32767, u'ç');
    // 32760 + 3 + 4 characters, again 32767, so characters that need escaping must not push the
    // text past the limit.
    QTest::newRow("longest with control characters")
        << QString(32760, u'a') + u"\x01\x02\r"_s + QString(4, u'b');
}

// A spreadsheet reads back every text exactly as the grid holds it.
void tst_XlsxWriter::texts()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QJsonArray sheets = readers::readXlsx(exported(oneText(text), dir));
    QCOMPARE(sheets.size(), 1);
    const QJsonArray cell = cellAt(rowsOf(sheets), 1, 0);
    QCOMPARE(cell.at(0).toString(), u"text"_s);
    QCOMPARE(cell.at(1).toString(), text);
}

void tst_XlsxWriter::failureLetsGoOfFiles_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("cancelled") << u"cancelled"_s;
    QTest::newRow("text too long") << u"text too long"_s;
    QTest::newRow("full disk") << u"full disk"_s;
}

// An export that does not end with its file closes every file it wrote to: a sheet's rows
// left open and deleted would hold their disk space until the program ends.
void tst_XlsxWriter::failureLetsGoOfFiles()
{
    QFETCH(QString, failure);
    // A small disk of 256k that the full-disk case fills; skip() is non-empty when one cannot be
    // made.
    testsupport::SmallDisk disk(u"256k"_s);
    QTemporaryDir dir;
    QString path = dir.filePath(u"vendas.xlsx"_s);
    // 20000 lines let the cancelled case stop after 8000.
    auto source = std::make_shared<CountingSource>(20000);
    GridData data = viewOf(source);
    if (failure == u"text too long"_s) {
        auto texts = std::make_shared<TableSource>();
        texts->addColumn(u"NOTA"_s, ColumnType::Text);
        for (int row = 0; row < 5000; ++row)
            texts->addRow({u"linha %1"_s.arg(row)});
        // 40000 characters exceed a cell's 32767, after 5000 lines already written, so the export
        // fails partway through.
        texts->addRow({QString(40000, u'x')});
        data = viewOf(texts);
    } else if (failure == u"full disk"_s) {
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));
        path = disk.filePath(u"vendas.xlsx"_s);
        // 200000 lines are too many for the 256k disk, so writing stops for lack of space.
        data = viewOf(std::make_shared<CountingSource>(200000));
    }
    // Both counts are taken the same way, so the descriptor the listing itself opens cancels out.
    const auto openFiles = [] {
        return QDir(u"/proc/self/fd"_s)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
            .size();
    };
    const qsizetype before = openFiles();
    std::atomic_bool stop = false;
    // Starts true so the check below catches an export that neither returns false nor throws
    // ExportError.
    bool done = true;
    try {
        done = exportGrid(
            data, ExportFormat::Xlsx, path, {},
            [&](int rows) { stop = failure == u"cancelled"_s && rows > 8000; }, &stop);
    } catch (const ExportError &) {
        done = false;
    }
    QVERIFY(!done);
    QCOMPARE(openFiles(), before);
    // A failed export leaves no file behind at the target path.
    QVERIFY(!QFileInfo::exists(path));
}

// Past a sheet's 1,048,576 rows the lines go on to "Folha2" under its own header, and the
// footer's total adds up the lines of both sheets.
void tst_XlsxWriter::overTwoSheets()
{
    const int count = 1100000;
    GridData data = viewOf(std::make_shared<CountingSource>(count));
    ColumnSet columns = data.columns();
    // Only column 0 stays, so each line is one number.
    columns[1].visible = false;
    columns[2].visible = false;
    data.setColumns(columns);
    data.setFooterSummaries({{{0, SummaryKind::Sum}}});
    QTemporaryDir dir;
    const QJsonArray sheets = readers::readXlsx(exported(data, dir), true);
    QCOMPARE(sheets.size(), 2);
    const QJsonObject first = sheets.at(0).toObject();
    const QJsonObject second = sheets.at(1).toObject();
    QCOMPARE(first.value(u"name"_s).toString(), u"Folha1"_s);
    QCOMPARE(second.value(u"name"_s).toString(), u"Folha2"_s);
    // 1,048,576 rows are the header plus 1,048,575 lines; the last holds 1048574, so a line's
    // value is one less than its place in the source.
    QCOMPARE(first.value(u"nrows"_s).toInt(), 1048576);
    QCOMPARE(shown(first.value(u"last"_s).toArray().at(0).toArray()), u"number 1048574"_s);
    // 1,100,000 − 1,048,575 = 51,425 lines, plus the second sheet's header and the footer, gives
    // 51,427 rows.
    QCOMPARE(second.value(u"nrows"_s).toInt(), count - 1048575 + 2);
    const QJsonArray secondFirst = second.value(u"first"_s).toArray();
    QCOMPARE(shown(secondFirst.at(0).toArray().at(0).toArray()), u"text N"_s);
    QCOMPARE(shown(secondFirst.at(1).toArray().at(0).toArray()), u"number 1048575"_s);
    QCOMPARE(shown(secondFirst.at(2).toArray().at(0).toArray()), u"number 1048576"_s);
    const QJsonArray footer = second.value(u"last"_s).toArray().at(0).toArray();
    // The total covers every data row of both sheets: Folha1 rows 2 to 1048576 and Folha2 rows 2
    // to 51426, the footer being row 51427.
    QCOMPARE(footer.at(3).toString(), u"=SUBTOTAL(9,Folha1!A2:A1048576,A2:A51426)"_s);
}

// Rows that arrive a batch at a time make the workbook the held rows make.
void tst_XlsxWriter::streamedAsHeld()
{
    const std::shared_ptr<TableSource> source = shopSales();
    GridData view = viewOf(source);
    view.setFooterSummaries({{{2, SummaryKind::Sum}, {1, SummaryKind::Count}, {0, SummaryKind::Max}}});
    QTemporaryDir dir;
    const QString streamed = dir.filePath(u"streamed.xlsx"_s);
    {
        ExportStream stream(view, ExportFormat::Xlsx, streamed);
        stream.write(*source);
        stream.finish();
    }
    const QJsonArray read = readers::readXlsx(streamed);
    QCOMPARE(read.size(), 1);
    // The whole read workbook must equal the one exportGrid writes from the same view, written to
    // a different name in the same folder.
    QCOMPARE(read, readers::readXlsx(exported(view, dir)));
    // Row 5 is the footer under four data lines: the count of QTD, the sum of VALOR, and the
    // maximum of the text column, which is the text "Café \"Central\"".
    QCOMPARE(
        lineOf(rowsOf(read), 5),
        u"0 | text Café \"Central\" | number 4 =SUBTOTAL(3,B2:B5) | number 100001241.45 =SUBTOTAL(9,C2:C5) | "
        u"empty | empty | empty | empty | empty | empty"_s);
}

// No widget is shown here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_XlsxWriter)
#include "tst_XlsxWriter.moc"
