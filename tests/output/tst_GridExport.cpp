/*
 * Tests exportGrid in CSV, HTML, XML, XLS and XLSX by writing a shop-sales view into a temporary
 * folder and reading the result back with separate readers. arranged() builds the view in one of
 * three states, exported() writes it and returns the path, and the Header and Row constants hold
 * the cells as the CSV and HTML outputs show them. Other slots cover the failing paths:
 * cancellation through the stop flag, a text too long for a cell, a missing folder, special
 * targets and a nearly full disk. In each of these, an earlier file of that name must stay
 * unchanged and nothing may be left beside it. Each *_data slot feeds its namesake, and a few
 * reuse another's rows.
 */
#include "output/core/GridExport.h"

#include "ExportFixture.h"
#include "Readers.h"
#include "support/Files.h"
#include "support/OutputTargets.h"

#include <QBuffer>
#include <QDir>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace grid;
using namespace output;
using namespace Qt::StringLiterals;

// Registers ExportFormat with the meta-type system so that QTest::addColumn<ExportFormat> and
// QFETCH can carry it through the data-driven slots.
Q_DECLARE_METATYPE(output::ExportFormat)

namespace {

using Table = std::vector<QStringList>;

// csv_data stores the value as an int and csv() casts it back, so this enum needs no meta-type
// registration.
enum class Arrangement { None, Arranged, GroupedCollapsed };

// The view as a user may leave it: PESO hidden, NOTA moved to the front, sorted by QTD from the
// largest, the rows of a negative QTD filtered out; or grouped by CLIENTE with totals and every
// group collapsed.
GridData arranged(Arrangement arrangement)
{
    // The starting view of each case has nine columns (CLIENTE to NOTA) and the four rows Row0 to
    // Row3.
    GridData data = viewOf(shopSales());
    ColumnSet columns = data.columns();
    switch (arrangement) {
    case Arrangement::None:
        break;
    case Arrangement::Arranged: {
        // Index 3 is PESO in Header, which rearranged() also drops.
        columns[3].visible = false;
        // Visual slot 0 shows model column 8 (NOTA), and the other eight follow in their own
        // order.
        columns.setVisualOrder({8, 0, 1, 2, 3, 4, 5, 6, 7});
        // Two clicks on QTD leave the rows sorted from the largest, as csv_data expects: Row2
        // (1000000000), Row0 (3), Row3 (2).
        columns.clickSort(1, false);
        columns.clickSort(1, false);
        data.setColumns(columns);
        Filter filter;
        // Keeps rows whose column 1 (QTD) is at least 0, which drops only Row1 with its -7.
        filter.root.conditions.push_back({1, FilterOperator::GreaterOrEqual, QVariant(0), {}});
        data.setFilter(filter);
        break;
    }
    case Arrangement::GroupedCollapsed:
        // Groups by column 0 (CLIENTE), which puts Row0 and Row3 in one group of two because they
        // share "Café \"Central\"".
        data.setGrouping({0});
        // Per group, column 2 (VALOR) is summed and column 1 (QTD) is counted. For the Café group
        // this gives 1234,50 + 7,00 = 1241,50 and a count of 2.
        data.setGroupSummaries({{{2, SummaryKind::Sum}, {1, SummaryKind::Count}}});
        // Footer totals across all four rows. VALOR sums to 100001241,45 and has a max of
        // 100000000,00; QTD sums 3 - 7 + 1000000000 + 2 = 999999998.
        data.setFooterSummaries({{{2, SummaryKind::Sum}, {2, SummaryKind::Max}, {1, SummaryKind::Sum}}});
        // Collapses every group, so the tests can show that an export still writes the rows of
        // hidden groups.
        data.setAllExpanded(false);
        break;
    }
    return data;
}

// The default title carries "<" and double quotes, so each format must escape them and read them
// back intact.
QString exported(const GridData &data, ExportFormat format, const QTemporaryDir &dir,
                 const ExportOptions &options = {u"Vendas <de> \"Dezembro\""_s})
{
    const QString path = dir.filePath(u"export"_s);
    // An empty path means exportGrid returned false; callers check it with
    // QVERIFY(!path.isEmpty()).
    if (!exportGrid(data, format, path, options))
        return {};
    return path;
}

// Captions in model order. Their indices are the column numbers used by arranged() and the filter.
const QStringList Header {u"CLIENTE"_s, u"QTD"_s,     u"VALOR"_s, u"PESO"_s, u"DATA"_s,
                          u"HORA"_s,    u"MOMENTO"_s, u"PAGO"_s,  u"NOTA"_s};
// Cells as the CSV shows them: a decimal comma, dd-mm-yyyy dates, and "Verdadeiro"/"Falso"
// booleans. NOTA holds a CRLF line break and CLIENTE holds quotes.
const QStringList Row0 {
    u"Café \"Central\""_s,    u"3"_s,          u"1234,50"_s,         u"2,5"_s, u"31-12-2024"_s, u"13:45:10"_s,
    u"31-12-2024 13:45:10"_s, u"Verdadeiro"_s, u"linha1\r\nlinha2"_s};
// The empty MOMENTO is a NULL, and the xml test shows it as one. The 1899 DATA is the day the XLS
// test expects back as text.
const QStringList Row1 {u"Àgua & <Viva>"_s, u"-7"_s, u"-0,05"_s, u"0,1"_s,    u"01-01-1899"_s,
                        u"00:00:00"_s,      u""_s,   u"Falso"_s, u"€ 5; ok"_s};
// The empty CLIENTE is NULL, so this row forms the group that sorts first. Its large QTD and VALOR
// test digits beyond the compact number forms.
const QStringList Row2 {
    u""_s, u"1000000000"_s, u"100000000,00"_s, u""_s, u""_s, u""_s, u"01-03-1900 00:00:00"_s, u""_s, u"x"_s};
// Shares CLIENTE with Row0, and its PESO is the value xlsTypedCells reads back as 1234567.25.
const QStringList Row3 {u"Café \"Central\""_s,    u"2"_s,          u"7,00"_s,
                        u"1234567,25"_s,          u"29-02-2000"_s, u"23:59:59"_s,
                        u"29-02-2000 23:59:59"_s, u"Verdadeiro"_s, u""_s};

// The row with PESO left out and NOTA in front.
QStringList rearranged(QStringList row)
{
    // Removes PESO (index 3), so NOTA becomes the last element.
    row.removeAt(3);
    // Moves NOTA to the front, so Header becomes NOTA, CLIENTE, QTD, VALOR, DATA, HORA, MOMENTO,
    // PAGO.
    row.prepend(row.takeLast());
    return row;
}

// Numbers in their shortest form without an exponent ("1000000000", "-0.05").
QString text(const QJsonValue &cell)
{
    // The readers return each cell as an array of type, value and, when present, number format.
    // Index 1 is the value.
    const QJsonValue value = cell.toArray().at(1);
    // For example, 1e9 gives "1000000000" and -0.05 gives "-0.05", never "1e+09".
    return value.isDouble() ? QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest)
                            : value.toVariant().toString();
}

QString dayOf(int row)
{
    // Folds the row number into one leap year from 2024-01-01. For example, 65534 % 366 = 20,
    // which gives "2024-01-21T00:00:00".
    return QDate(2024, 1, 1).addDays(row % 366).startOfDay().toString(Qt::ISODate);
}

QStringList types(const QJsonArray &row)
{
    QStringList result;
    for (const QJsonValue &cell : row)
        result << cell.toArray().at(0).toString();
    return result;
}

QStringList values(const QJsonArray &row)
{
    QStringList result;
    for (const QJsonValue &cell : row)
        result << text(cell);
    return result;
}

} // namespace

// QtTest pairs each *_data slot with the slot of the same name and runs that slot once for every
// row added.
class tst_GridExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csv_data();
    void csv();
    void html();
    void xml();
    void xlsTypedCells();
    void xlsGroupsAndTotals();
    void xlsOverTwoSheets();
    void textTooLongForACell_data();
    void textTooLongForACell();
    void noResult_data();
    void noResult();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void cannotCreate_data();
    void cannotCreate();
    void targets_data();
    void targets();
    void toDevice_data();
    void toDevice();
    void fullDisk_data();
    void fullDisk();
};

void tst_GridExport::csv_data()
{
    QTest::addColumn<int>("arrangement");
    QTest::addColumn<Table>("lines");
    // Without arrangement, the CSV is the header followed by the rows in source order.
    QTest::newRow("as created") << int(Arrangement::None) << Table {Header, Row0, Row1, Row2, Row3};
    QTest::newRow("hidden, moved, sorted, filtered")
        << int(Arrangement::Arranged)
        << Table {rearranged(Header), rearranged(Row2), rearranged(Row0), rearranged(Row3)};
    // Data rows only, every group's rows although every group is collapsed; groups in order of
    // their value, NULL first.
    QTest::newRow("grouped, collapsed, totalled")
        << int(Arrangement::GroupedCollapsed) << Table {Header, Row2, Row1, Row0, Row3};
}

void tst_GridExport::csv()
{
    QFETCH(int, arrangement);
    QFETCH(Table, lines);
    QTemporaryDir dir;
    // The data is kept whole so the grouping can be checked after the export, as well as exported.
    const GridData data = arranged(Arrangement(arrangement));
    const QString path = exported(data, ExportFormat::Csv, dir);
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = testsupport::readFile(path);
    // Windows-1252, not UTF-8: "é" is one byte, "€" is 0x80.
    QVERIFY(bytes.contains("Caf\xE9"));
    QString error;
    // parseCsv reports problems through error instead of returning an empty table, so the error is
    // checked before the comparison.
    const Table read = readers::parseCsv(bytes, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(read, lines);
    // Makes sure the collapsed case really had groups. Otherwise the expected ungrouped-looking
    // lines would prove nothing.
    QVERIFY(!data.tree().groups().empty() || arrangement != int(Arrangement::GroupedCollapsed));
}

void tst_GridExport::html()
{
    QTemporaryDir dir;
    const QString path = exported(arranged(Arrangement::GroupedCollapsed), ExportFormat::Html, dir);
    QVERIFY(!path.isEmpty());
    // xmllint returns its complaints as text, so an empty string means the page validated. The
    // flag is true for HTML, as in readBack().
    QCOMPARE(readers::xmllint(path, true), QString());

    // The page is also well-formed XML: read its cells back by class.
    const QByteArray bytes = testsupport::readFile(path);
    QVERIFY(bytes.startsWith("<!DOCTYPE html>"));
    QVERIFY(bytes.contains("<meta charset=\"utf-8\"/>"));
    QXmlStreamReader xml(bytes);
    QString title;
    QStringList headers;
    // Each <tr> starts a new entry holding its class attribute, which is empty for data rows. The
    // <td> texts that follow are appended to it.
    Table rows; // first cell: the row's class
    QStringList numberCells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"title")
            title = xml.readElementText();
        else if (xml.name() == u"th")
            headers << xml.readElementText();
        else if (xml.name() == u"tr")
            rows.push_back({xml.attributes().value(u"class"_s).toString()});
        else if (xml.name() == u"td") {
            // Cells with class "n" are the ones drawn right-aligned. They are gathered so the
            // check at the end can tell numbers from dates.
            const bool number = xml.attributes().value(u"class"_s) == u"n";
            const QString cell = xml.readElementText();
            // Assumes a <td> never comes before the first <tr>; otherwise rows.back() would be
            // undefined.
            rows.back() << cell;
            if (number && !cell.isEmpty())
                numberCells << cell;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, u"Vendas <de> \"Dezembro\""_s);
    QCOMPARE(headers, Header);
    // The first <tr> holds only <th> cells, which were already gathered into headers.
    rows.erase(rows.begin()); // the header's row
    const auto dataRow = [](QStringList row) {
        // Data rows carry no class, so an empty string stands in the first slot.
        row.prepend(QString());
        // NOTA moves to index 9 after the prepend. An XML parser turns a literal CRLF into LF, so
        // Row0's "linha1\r\nlinha2" reads back as "linha1\nlinha2".
        row[9].replace(u"\r\n"_s, u"\n"_s);
        return row;
    };
    const QStringList noTotals(8, QString());
    const auto totals = [&](const QString &kind, const QString &quantity, const QString &value) {
        // A total row has its class, an empty CLIENTE cell, the QTD and VALOR summaries, and then
        // six empty cells, which makes ten entries like a data row.
        QStringList row {kind, QString(), quantity, value};
        row += QStringList(6, QString());
        return row;
    };
    const Table expected {
        {u"group level-0"_s, u"CLIENTE :  (1)"_s},
        dataRow(Row2),
        totals(u"group-totals"_s, u"1"_s, u"100000000,00"_s),
        {u"group level-0"_s, u"CLIENTE : Àgua & <Viva> (1)"_s},
        dataRow(Row1),
        totals(u"group-totals"_s, u"1"_s, u"-0,05"_s),
        {u"group level-0"_s, u"CLIENTE : Café \"Central\" (2)"_s},
        dataRow(Row0),
        dataRow(Row3),
        totals(u"group-totals"_s, u"2"_s, u"1241,50"_s),
        totals(u"totals"_s, u"999999998"_s, u"100001241,45   100000000,00"_s),
    };
    QCOMPARE(rows, expected);
    // Numbers are right-aligned, other values are not.
    QVERIFY(numberCells.contains(u"1234567,25"_s));
    QVERIFY(!numberCells.contains(u"31-12-2024"_s));
}

void tst_GridExport::xml()
{
    QTemporaryDir dir;
    const QString path = exported(arranged(Arrangement::GroupedCollapsed), ExportFormat::Xml, dir);
    QVERIFY(!path.isEmpty());
    // The false flag makes xmllint check plain XML rather than HTML.
    QCOMPARE(readers::xmllint(path, false), QString());

    QXmlStreamReader xml(testsupport::readFile(path));
    QStringList columns;
    QStringList events; // what the file holds, in order
    QString title;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == u"export") {
            title = attributes.value(u"title"_s).toString();
        } else if (xml.name() == u"column") {
            // Each column is recorded as caption:type, plus :scale when the attribute exists.
            // VALOR's scale of 2 matches its two decimal places.
            columns << attributes.value(u"caption"_s).toString() + u':'
                    + attributes.value(u"type"_s).toString()
                    + (attributes.hasAttribute(u"scale"_s) ? u":"_s + attributes.value(u"scale"_s).toString()
                                                           : QString());
        } else if (xml.name() == u"group") {
            events << u"group %1 %2 [%3] %4"_s.arg(attributes.value(u"level"_s), attributes.value(u"count"_s),
                                                   attributes.value(u"value"_s),
                                                   attributes.value(u"caption"_s));
        } else if (xml.name() == u"row") {
            QStringList cells;
            // Reads the row's cells in order. A cell with null="true" is recorded as NULL, so an
            // empty string and a NULL can be told apart.
            while (xml.readNextStartElement()) {
                const bool null = xml.attributes().value(u"null"_s) == u"true";
                const QString cell = xml.readElementText();
                cells << (null ? u"NULL"_s : cell);
            }
            events << cells.join(u'|');
        } else if (xml.name() == u"total") {
            const QString column = attributes.value(u"column"_s).toString();
            const QString kind = attributes.value(u"kind"_s).toString();
            // Totals are recorded as they appear, so their position (after a group's rows, or at
            // the end for the footer) is part of the comparison.
            events << u"total %1 %2 %3"_s.arg(column, kind, xml.readElementText());
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(title, u"Vendas <de> \"Dezembro\""_s);
    QCOMPARE(columns,
             (QStringList {u"CLIENTE:text"_s, u"QTD:integer"_s, u"VALOR:decimal:2"_s, u"PESO:float"_s,
                           u"DATA:date"_s, u"HORA:time"_s, u"MOMENTO:timestamp"_s, u"PAGO:boolean"_s,
                           u"NOTA:text"_s}));
    const QStringList expected {
        u"group 0 1 [] CLIENTE :  (1)"_s,
        u"NULL|1000000000|100000000,00|NULL|NULL|NULL|01-03-1900 00:00:00|NULL|x"_s,
        u"total gridQTD count 1"_s,
        u"total gridVALOR sum 100000000,00"_s,
        u"group 0 1 [Àgua & <Viva>] CLIENTE : Àgua & <Viva> (1)"_s,
        Row1.join(u'|').replace(u"||Falso"_s, u"|NULL|Falso"_s),
        u"total gridQTD count 1"_s,
        u"total gridVALOR sum -0,05"_s,
        u"group 0 2 [Café \"Central\"] CLIENTE : Café \"Central\" (2)"_s,
        Row0.join(u'|'),
        Row3.join(u'|'),
        u"total gridQTD count 2"_s,
        u"total gridVALOR sum 1241,50"_s,
        u"total gridQTD sum 999999998"_s,
        u"total gridVALOR sum 100001241,45"_s,
        u"total gridVALOR max 100000000,00"_s,
    };
    QCOMPARE(events, expected);
}

void tst_GridExport::xlsTypedCells()
{
    // A text long enough to run over from one record of the shared strings into the next, with
    // a character that needs two bytes, and another of one-byte characters.
    auto source = shopSales();
    // 9000 + 1 + 100 = 9101 characters, with one two-byte character near the end.
    const QString wide = QString(9000, u'a') + u"€"_s + QString(100, u'b');
    const QString narrow = QString(20000, u'ç');
    // Source rows 2 and 3 are exported as sheet rows 3 and 4, after the header. The checks at the
    // end read NOTA (cell 8) there.
    source->rows[2][8] = wide;
    source->rows[3][8] = narrow;
    QTemporaryDir dir;
    const QString path = exported(viewOf(source), ExportFormat::Xls, dir);
    QVERIFY(!path.isEmpty());
    // Checks only the file's fixed leading signature bytes before the workbook is parsed.
    QVERIFY(testsupport::readFile(path).startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    const QJsonArray sheets = readers::readXls(path);
    QCOMPARE(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    QCOMPARE(sheet.value(u"name"_s).toString(), u"Folha1"_s);
    const QJsonArray rows = sheet.value(u"rows"_s).toArray();
    // One header row plus the four data rows.
    QCOMPARE(rows.size(), 5);
    QCOMPARE(values(rows.at(0).toArray()), Header);
    // The header cells are written as text, whatever the column type.
    QCOMPARE(types(rows.at(0).toArray()), QStringList(9, u"text"_s));

    const QStringList typesOf0 {u"text"_s, u"number"_s, u"number"_s,  u"number"_s, u"date"_s,
                                u"date"_s, u"date"_s,   u"boolean"_s, u"text"_s};
    QCOMPARE(types(rows.at(1).toArray()), typesOf0);
    QCOMPARE(
        values(rows.at(1).toArray()),
        (QStringList {u"Café \"Central\""_s, u"3"_s, u"1234.5"_s, u"2.5"_s, u"2024-12-31T00:00:00"_s,
                      u"1899-12-31T13:45:10"_s, u"2024-12-31T13:45:10"_s, u"true"_s, u"linha1\r\nlinha2"_s}));
    // Index 2 of a cell is its number format. VALOR's two decimal places appear as "0.00".
    QCOMPARE(rows.at(1).toArray().at(2).toArray().at(2).toString(), u"0.00"_s);
    // A DATA cell is a date serial with a day format. HORA alone is read back as a date on
    // 1899-12-31, as the values above show.
    QCOMPARE(rows.at(1).toArray().at(4).toArray().at(2).toString(), u"dd-mm-yyyy"_s);
    QCOMPARE(rows.at(1).toArray().at(6).toArray().at(2).toString(), u"dd-mm-yyyy hh:mm:ss"_s);

    // A day before the first one a spreadsheet counts is written as its text; NULL is empty.
    QCOMPARE(types(rows.at(2).toArray()),
             (QStringList {u"text"_s, u"number"_s, u"number"_s, u"number"_s, u"text"_s, u"date"_s, u"empty"_s,
                           u"boolean"_s, u"text"_s}));
    QCOMPARE(values(rows.at(2).toArray()),
             (QStringList {u"Àgua & <Viva>"_s, u"-7"_s, u"-0.05"_s, u"0.1"_s, u"01-01-1899"_s,
                           u"1899-12-31T00:00:00"_s, u""_s, u"false"_s, u"€ 5; ok"_s}));

    // Numbers beyond the compact forms keep every digit.
    QCOMPARE(types(rows.at(3).toArray()),
             (QStringList {u"empty"_s, u"number"_s, u"number"_s, u"empty"_s, u"empty"_s, u"empty"_s,
                           u"date"_s, u"empty"_s, u"text"_s}));
    // 1000000000 and 100000000 come back exactly, not rounded.
    QCOMPARE(rows.at(3).toArray().at(1).toArray().at(1).toDouble(), 1e9);
    QCOMPARE(rows.at(3).toArray().at(2).toArray().at(1).toDouble(), 1e8);
    QCOMPARE(text(rows.at(3).toArray().at(6)), u"1900-03-01T00:00:00"_s);
    // The 9101-character text with "€" comes back whole.
    QCOMPARE(text(rows.at(3).toArray().at(8)), wide);

    // PESO of Row3 keeps its fraction exactly.
    QCOMPARE(rows.at(4).toArray().at(3).toArray().at(1).toDouble(), 1234567.25);
    QCOMPARE(text(rows.at(4).toArray().at(5)), u"1899-12-31T23:59:59"_s);
    // The 20000 "ç" characters come back whole.
    QCOMPARE(text(rows.at(4).toArray().at(8)), narrow);
}

void tst_GridExport::xlsGroupsAndTotals()
{
    QTemporaryDir dir;
    const QString path = exported(arranged(Arrangement::GroupedCollapsed), ExportFormat::Xls, dir);
    QVERIFY(!path.isEmpty());
    const QJsonArray sheets = readers::readXls(path);
    QCOMPARE(sheets.size(), 1);
    const QJsonArray rows = sheets.at(0).toObject().value(u"rows"_s).toArray();
    QStringList lines;
    for (const QJsonValue &row : rows) {
        const QJsonArray cells = row.toArray();
        // For each row this records the first cell's text, the types of cells 1 and 2, and their
        // texts, so group rows, data rows and totals can be told apart by type.
        lines << text(cells.at(0)) + u'|' + types(cells).mid(1, 2).join(u',') + u'|' + text(cells.at(1))
                + u'|' + text(cells.at(2));
    }
    const QStringList expected {
        u"CLIENTE|text,text|QTD|VALOR"_s,
        u"CLIENTE :  (1)|empty,empty||"_s,
        u"|number,number|1000000000|100000000"_s,
        u"|number,number|1|100000000"_s, // the group's count and sum
        u"CLIENTE : Àgua & <Viva> (1)|empty,empty||"_s,
        u"Àgua & <Viva>|number,number|-7|-0.05"_s,
        u"|number,number|1|-0.05"_s,
        u"CLIENTE : Café \"Central\" (2)|empty,empty||"_s,
        u"Café \"Central\"|number,number|3|1234.5"_s,
        u"Café \"Central\"|number,number|2|7"_s,
        u"|number,number|2|1241.5"_s,
        // Two totals on one column are written as the footer shows them.
        u"|number,text|999999998|100001241,45   100000000,00"_s,
    };
    QCOMPARE(lines, expected);
}

void tst_GridExport::xlsOverTwoSheets()
{
    QTemporaryDir dir;
    const int count = 70000;
    // 70000 rows cannot fit the 65536 rows of one XLS sheet together with a header.
    const QString path = exported(viewOf(std::make_shared<CountingSource>(count)), ExportFormat::Xls, dir);
    QVERIFY(!path.isEmpty());
    const QJsonArray sheets = readers::readXls(path);
    QCOMPARE(sheets.size(), 2);
    const QJsonObject first = sheets.at(0).toObject();
    const QJsonObject second = sheets.at(1).toObject();
    QCOMPARE(first.value(u"name"_s).toString(), u"Folha1"_s);
    QCOMPARE(second.value(u"name"_s).toString(), u"Folha2"_s);
    // Each sheet under its own header row: 65,535 rows on the first, the rest on the second.
    QCOMPARE(first.value(u"nrows"_s).toInt(), 65536);
    // 70000 - 65535 = 4465 data rows plus the repeated header gives 4466.
    QCOMPARE(second.value(u"nrows"_s).toInt(), count - 65535 + 1);
    // The second sheet's first row is a copy of the header, and its second row continues the
    // numbering at 65535.
    QCOMPARE(values(second.value(u"first"_s).toArray().at(0).toArray()),
             (QStringList {u"N"_s, u"NOME"_s, u"DIA"_s}));
    QCOMPARE(values(first.value(u"last"_s).toArray()),
             (QStringList {u"65534"_s, u"Linha 65534"_s, dayOf(65534)}));
    QCOMPARE(values(second.value(u"first"_s).toArray().at(1).toArray()),
             (QStringList {u"65535"_s, u"Linha 65535"_s, dayOf(65535)}));
    QCOMPARE(values(second.value(u"last"_s).toArray()),
             (QStringList {u"69999"_s, u"Linha 69999"_s, dayOf(69999)}));
}

void tst_GridExport::textTooLongForACell_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("xls") << ExportFormat::Xls;
    QTest::newRow("xlsx") << ExportFormat::Xlsx;
}

// A text longer than an Excel cell holds is refused, never cut short, with a message that says
// where it is; the earlier file stays and nothing is left beside it.
void tst_GridExport::textTooLongForACell()
{
    QFETCH(ExportFormat, format);
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOTA"_s, ColumnType::Text);
    // 32767 characters still fit in a cell; 32768 do not. The long row is the third data row,
    // sheet row 4 after the header, which is why the message names "linha 4".
    source->addRow({u"curta"_s}).addRow({QString(32767, u'y')}).addRow({QString(32768, u'x')});
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vendas"_s);
    QVERIFY(testsupport::writeFile(path, "earlier"));
    QString message;
    try {
        // The return value is not checked, because this input must throw ExportError.
        exportGrid(viewOf(source), format, path);
    } catch (const ExportError &error) {
        message = error.message();
    }
    QCOMPARE(message,
             u"A coluna \"NOTA\" tem um texto de 32768 caracteres (Folha1, linha 4), mais do que os "
             u"32767 que uma célula do Excel aceita. Exporte estes resultados noutro formato."_s);
    QCOMPARE(testsupport::readFile(path), QByteArray("earlier"));
    // Hidden files are listed too, so a leftover temporary file would also fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"vendas"_s});
}

void tst_GridExport::noResult_data()
{
    // Reuses the five format rows.
    cancelLeavesNoFile_data();
}

// A grid without a result (nothing executed yet) exports an empty file of its format.
void tst_GridExport::noResult()
{
    QFETCH(ExportFormat, format);
    QTemporaryDir dir;
    // A default GridData has no result at all.
    const QString path = exported(GridData(), format, dir);
    QVERIFY(QFileInfo::exists(path));
    switch (format) {
    case ExportFormat::Csv:
        // The CSV has no header line when there are no columns.
        QCOMPARE(QFileInfo(path).size(), 0);
        break;
    case ExportFormat::Html:
    case ExportFormat::Xml:
        QCOMPARE(readers::xmllint(path, format == ExportFormat::Html), QString());
        break;
    case ExportFormat::Xls: {
        const QJsonArray sheets = readers::readXls(path);
        QCOMPARE(sheets.size(), 1);
        // The XLS workbook still has its one sheet, but with no rows.
        QVERIFY(sheets.at(0).toObject().value(u"rows"_s).toArray().isEmpty());
        break;
    }
    case ExportFormat::Xlsx: {
        const QJsonArray sheets = readers::readXlsx(path);
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(sheets.at(0).toObject().value(u"name"_s).toString(), u"Folha1"_s);
        break;
    }
    }
}

void tst_GridExport::cancelLeavesNoFile_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("csv") << ExportFormat::Csv;
    QTest::newRow("html") << ExportFormat::Html;
    QTest::newRow("xml") << ExportFormat::Xml;
    QTest::newRow("xls") << ExportFormat::Xls;
    QTest::newRow("xlsx") << ExportFormat::Xlsx;
}

// The user cancels after the first rows: the earlier file of that name stays as it was and
// nothing else is left in the folder.
void tst_GridExport::cancelLeavesNoFile()
{
    QFETCH(ExportFormat, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vendas.out"_s);
    QVERIFY(testsupport::writeFile(path, "earlier"));
    // exportGrid checks this flag while writing; the progress callback below sets it.
    std::atomic_bool stop = false;
    int heard = 0;
    const bool done = exportGrid(
        viewOf(std::make_shared<CountingSource>(20000)), format, path, {},
        [&](int rows) {
            // The callback receives a row count, and a positive count shows it was called after
            // rows were written.
            heard = rows;
            stop = true;
        },
        &stop);
    // A cancelled export returns false instead of throwing.
    QVERIFY(!done);
    QVERIFY(heard > 0);
    QCOMPARE(testsupport::readFile(path), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"vendas.out"_s});
}

void tst_GridExport::cannotCreate_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("message");
    // Every format reports a missing folder with the same message.
    QTest::newRow("csv") << ExportFormat::Csv << u"Can't create the export output file"_s;
    QTest::newRow("html") << ExportFormat::Html << u"Can't create the export output file"_s;
    QTest::newRow("xml") << ExportFormat::Xml << u"Can't create the export output file"_s;
    QTest::newRow("xls") << ExportFormat::Xls << u"Can't create the export output file"_s;
    QTest::newRow("xlsx") << ExportFormat::Xlsx << u"Can't create the export output file"_s;
}

void tst_GridExport::cannotCreate()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString shown;
    try {
        // The parent folder "nao-existe" is never created, so opening the file must fail.
        exportGrid(viewOf(shopSales()), format, dir.filePath(u"nao-existe/vendas.csv"_s));
    } catch (const ExportError &error) {
        shown = error.message();
    }
    QCOMPARE(shown, message);
}

namespace {

// The names label the data rows; targets_data also uses them in its row names.
const QList<std::pair<const char *, ExportFormat>> Formats = {{"csv", ExportFormat::Csv},
                                                              {"html", ExportFormat::Html},
                                                              {"xml", ExportFormat::Xml},
                                                              {"xls", ExportFormat::Xls},
                                                              {"xlsx", ExportFormat::Xlsx}};

// What a real reader makes of the file: empty when it reads it as the export of shopSales().
QString readBack(ExportFormat format, const QString &path)
{
    switch (format) {
    case ExportFormat::Csv: {
        QString error;
        const Table lines = readers::parseCsv(testsupport::readFile(path), error);
        // The CSV must read back as exactly the header and four rows. A different table turns into
        // the error "other lines".
        if (error.isEmpty() && lines != Table {Header, Row0, Row1, Row2, Row3})
            error = u"other lines"_s;
        return error;
    }
    case ExportFormat::Html:
    case ExportFormat::Xml:
        // HTML and XML are only checked for validity, not for their contents.
        return readers::xmllint(path, format == ExportFormat::Html);
    case ExportFormat::Xls: {
        const QJsonArray sheets = readers::readXls(path);
        if (sheets.size() != 1)
            return u"not a workbook of one sheet"_s;
        // Five rows: the header plus shopSales()'s four data rows.
        return sheets.at(0).toObject().value(u"rows"_s).toArray().size() == 5 ? QString() : u"other rows"_s;
    }
    case ExportFormat::Xlsx: {
        const QJsonArray sheets = readers::readXlsx(path);
        if (sheets.size() != 1)
            return u"not a workbook of one sheet"_s;
        return sheets.at(0).toObject().value(u"rows"_s).toArray().size() == 5 ? QString() : u"other rows"_s;
    }
    }
    return u"unknown format"_s;
}

} // namespace

void tst_GridExport::targets_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<testsupport::TargetKind>("kind");
    for (const auto &[name, format] : Formats) {
        // One data row for each format and each kind of target, named for example "csv to <kind>".
        for (testsupport::TargetKind kind : testsupport::allTargetKinds())
            QTest::addRow("%s to %s", name, qPrintable(testsupport::targetKindName(kind))) << format << kind;
    }
}

// Only a regular file or a name not taken is written, a link is followed and stays; a
// device, a FIFO or a socket is refused in Portuguese and a folder with the message it always
// had, each left as it was.
void tst_GridExport::targets()
{
    QFETCH(ExportFormat, format);
    QFETCH(testsupport::TargetKind, kind);
    QTemporaryDir dir;
    // The target is prepared under the name "vendas" with "earlier" as its prior content. skip is
    // filled when this system cannot make that kind of target.
    const testsupport::OutputTarget target = testsupport::makeOutputTarget(dir, kind, u"vendas"_s, "earlier");
    if (!target.skip.isEmpty())
        QSKIP(qPrintable(target.skip));
    // A snapshot of the target taken before exporting, so a refused export can be shown to have
    // changed nothing.
    const QString before = target.state(dir);
    try {
        QVERIFY(exportGrid(viewOf(shopSales()), format, target.name));
        // Reaching this line without an exception is only correct for a writable target.
        QVERIFY2(target.writable, "a target that is not a file was accepted");
    } catch (const ExportError &error) {
        QVERIFY2(!target.writable, qPrintable(error.message()));
        // A folder, or a link to one, gives the generic creation error rather than the Portuguese
        // refusal.
        if (kind == testsupport::TargetKind::Folder || kind == testsupport::TargetKind::LinkToFolder) {
            QCOMPARE(error.message(), u"Can't create the export output file"_s);
        } else {
            QVERIFY2(error.message().contains(target.refusal), qPrintable(error.message()));
            // The refusal names the target as given, inside quotes, after a fixed prefix.
            QVERIFY2(error.message().startsWith(u"Não é possível escrever em \""_s + target.name + u"\": "_s),
                     qPrintable(error.message()));
        }
        QCOMPARE(target.state(dir), before);
        return;
    }
    // target.file is the file actually written, which for a link is the file it points to.
    const QString read = readBack(format, target.file);
    QVERIFY2(read.isEmpty(), qPrintable(read));
    if (!target.link.isEmpty())
        QVERIFY(QFileInfo(target.link).isSymLink());
}

void tst_GridExport::toDevice_data()
{
    QTest::addColumn<ExportFormat>("format");
    for (const auto &[name, format] : Formats)
        QTest::newRow(name) << format;
}

// To an open device (the command's standard output): the bytes of the file, and an Excel
// workbook's sheets wait in the system's temporary folder, of which nothing is left.
void tst_GridExport::toDevice()
{
    QFETCH(ExportFormat, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"vendas"_s);
    // Exports to a real file first, as the reference for the device output.
    QVERIFY(exportGrid(viewOf(shopSales()), format, path));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The system's temporary folder, here one of the test's own.
    QTemporaryDir temporary;
    const std::optional<QByteArray> systemTemporary
        = qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    // On Unix QDir::tempPath() follows TMPDIR, so this redirects the export's temporary files into
    // a folder the test can inspect.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    // Restores TMPDIR when the slot returns, even after a failed check, so later tests see the
    // real temporary folder.
    const auto restore = qScopeGuard([&] {
        if (systemTemporary)
            qputenv("TMPDIR", *systemTemporary);
        else
            qunsetenv("TMPDIR");
    });
    // Makes sure the redirect took effect; otherwise the emptiness check at the end would prove
    // nothing.
    QCOMPARE(QDir::tempPath(), temporary.path());
    QVERIFY(exportGrid(viewOf(shopSales()), format, buffer));
    if (format == ExportFormat::Xlsx) {
        // The workbook holds the time it was made: what a reader finds in it is the same.
        const QString copy = dir.filePath(u"copia"_s);
        QVERIFY(testsupport::writeFile(copy, buffer.data()));
        // Both workbooks are compared through the reader, because their raw bytes differ in the
        // creation time.
        QCOMPARE(readers::readXlsx(copy), readers::readXlsx(path));
    } else {
        QCOMPARE(buffer.data(), testsupport::readFile(path));
    }
    // Anything left in the redirected folder, hidden entries included, fails the test.
    QCOMPARE(QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void tst_GridExport::fullDisk_data()
{
    // Reuses the list of five formats.
    toDevice_data();
}

// On a nearly full disk the export fails, and the earlier file of that name stays whole with
// nothing beside it.
void tst_GridExport::fullDisk()
{
    QFETCH(ExportFormat, format);
    testsupport::SmallDisk disk;
    if (!disk.skip().isEmpty())
        QSKIP(qPrintable(disk.skip()));
    const QString path = disk.filePath(u"vendas"_s);
    // 3000 bytes of prior content, which must survive the failed export unchanged.
    const QByteArray earlier(3000, 'e');
    QVERIFY(testsupport::writeFile(path, earlier));
    // Leaves only 8192 bytes free, too little for 2000 rows in any of the formats.
    QVERIFY(disk.leaveFree(8192));
    try {
        exportGrid(viewOf(std::make_shared<CountingSource>(2000)), format, path);
        // The export must throw; returning in any way counts as a failure.
        QFAIL("the full disk went unnoticed");
    } catch (const ExportError &error) {
        QCOMPARE(error.message(),
                 format == ExportFormat::Xls        ? u"Erro ao escrever para ficheiro XLS"_s
                     : format == ExportFormat::Xlsx ? u"Erro ao escrever para ficheiro XLSX"_s
                                                    : u"Can't create the export output file"_s);
    }
    QCOMPARE(testsupport::readFile(path), earlier);
    // Only the earlier file may remain; no partial or temporary file is left beside it.
    QCOMPARE(disk.entries(), QStringList {u"vendas"_s});
}

// Runs the tests without a GUI application, since no widgets are needed.
QTEST_GUILESS_MAIN(tst_GridExport)
#include "tst_GridExport.moc"
