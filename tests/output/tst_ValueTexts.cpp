// Averages and booleans as every output of a real result shows them: the grid on screen (cells,
// group captions, filter list, footer and group footers), the printed report and each export,
// read back by its own reader.
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/FilterDropDown.h"
#include "grid/Grid.h"
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"
#include "output/ReportRenderer.h"
#include "output/core/GridExport.h"

#include "db/DbFixture.h"
#include "output/Readers.h"
#include "support/Files.h"
#include "support/PdfText.h"

#include <QDir>
#include <QJsonObject>
#include <QListView>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using grid::SummaryKind;

Q_DECLARE_METATYPE(grid::SummaryKind)

namespace {

// Seven products in two groups, A of four and B of three, with averages that do not end:
// PRECO's is 13,69 / 7 = 1,955714...; in group A, GRANDE's has more digits than a double holds
// and TAXA's ends in a half beyond its decimals, which a double rounds the wrong way.
const QString Table = uR"(
create table PRODUTOS (
  ID integer not null primary key, GRUPO char(1),
  PEQ smallint, INTE integer, GRANDE bigint, PRECO numeric(15,2), TAXA numeric(18,4),
  DUPLO double precision, ACTIVO boolean);
insert into PRODUTOS values (1, 'A', 1, 10, 9007199254740993, 1.00, 1.0001, 0.1, true);
insert into PRODUTOS values (2, 'A', 2, 20, 0, 2.50, 2.0001, 0.2, false);
insert into PRODUTOS values (3, 'A', 2, 30, 0, 1.99, 0, 0.3, true);
insert into PRODUTOS values (4, 'A', 1, 40, 0, 3.20, 0, 0.4, null);
insert into PRODUTOS values (5, 'B', 1, -5, 1, 0.50, 0, 1.5, true);
insert into PRODUTOS values (6, 'B', 2, 0, 2, 2.25, 0, 2.5, true);
insert into PRODUTOS values (7, 'B', 1, 5, 2, 2.25, 0.0003, 3.5, true);
)"_s;

const QString Query
    = u"select ID, GRUPO, PEQ, INTE, GRANDE, PRECO, TAXA, DUPLO, ACTIVO from PRODUTOS order by ID"_s;
constexpr int GroupColumn = 1;
constexpr int BooleanColumn = 8;

// What one total looks like wherever it is shown.
struct Totals
{
    QString footer;
    QStringList groups; // A, then B
};

// The cells of each row of an HTML or XML file read back, by the row's class or element.
QList<QStringList> htmlRows(const QString &path)
{
    QList<QStringList> rows;
    QXmlStreamReader xml(testsupport::readFile(path));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"tr")
            rows.append({xml.attributes().value(u"class"_s).toString()});
        else if (xml.name() == u"td" && !rows.isEmpty())
            rows.last() << xml.readElementText();
    }
    return xml.hasError() ? QList<QStringList> {{u"error: "_s + xml.errorString()}} : rows;
}

// "group caption", "total kind text" and each row's cells joined with "|", in file order.
QStringList xmlEvents(const QString &path)
{
    QStringList events;
    QXmlStreamReader xml(testsupport::readFile(path));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"group") {
            events << u"group "_s + xml.attributes().value(u"caption"_s).toString();
        } else if (xml.name() == u"total") {
            const QString kind = xml.attributes().value(u"kind"_s).toString();
            events << u"total %1 %2"_s.arg(kind, xml.readElementText());
        } else if (xml.name() == u"row") {
            QStringList cells;
            while (xml.readNextStartElement())
                cells << xml.readElementText();
            events << cells.join(u'|');
        }
    }
    if (xml.hasError())
        events << u"error: "_s + xml.errorString();
    return events;
}

// Whether the text stands on its own among the page's words, not as the start of a longer one.
bool standsAlone(const QString &page, const QString &text)
{
    return page.contains(QRegularExpression(u"(^|\\s)"_s + QRegularExpression::escape(text) + u"(\\s|$)"_s));
}

// The window with a popup over it, as the screen shows them; kept as a PNG in the folder that
// VLQ2_SCREENSHOTS names, when it does, for a person to look at.
QImage screen(QWidget *window, QWidget *popup, const QString &name)
{
    QImage image = window->grab().toImage();
    if (popup) {
        QPainter painter(&image);
        painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    if (const QString folder = qEnvironmentVariable("VLQ2_SCREENSHOTS"); !folder.isEmpty())
        image.save(QDir(folder).filePath(name + u".png"_s));
    return image;
}

} // namespace

class tst_ValueTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Dataset> m_dataset;
    std::unique_ptr<grid::Grid> m_grid;

    grid::GridView *view() const { return m_grid->tableView(); }
    const grid::GridData &data() const { return view()->gridModel()->gridData(); }

    QString exported(output::ExportFormat format, const QString &extension)
    {
        const QString file = m_dir.filePath(u"produtos."_s + extension);
        output::exportGrid(data(), format, file, {u"Produtos"_s});
        return file;
    }

    QString printed()
    {
        const QString file = m_dir.filePath(u"produtos.pdf"_s);
        output::ReportSettings settings;
        settings.pageLayout.setOrientation(QPageLayout::Landscape);
        output::printToPdf(output::ReportRenderer(data(), view()->columns(), settings), file);
        return file;
    }

    // The texts of the view's group footers under a column, top to bottom.
    QStringList groupFooterTexts(int column) const
    {
        QStringList texts;
        const QAbstractItemModel *model = view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (view()->gridModel()->lineKind(row) == grid::LineKind::Footer)
                texts << model->index(row, column).data().toString();
        }
        return texts;
    }

    // Whether a column is wide enough for these footer texts, whole.
    bool fits(int column, const QStringList &texts) const
    {
        const int width = view()->gridHeader()->sectionSize(column);
        return std::all_of(texts.begin(), texts.end(), [&](const QString &text) {
            return grid::footerCellWidth(view()->fontMetrics(), text) <= width;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"produtos.fdb"_s);
        QVERIFY(dbtest::createDatabase(m_path, Table));
    }

    void init()
    {
        m_connection = std::make_unique<db::Connection>();
        m_connection->setDatabaseName(m_path);
        m_connection->setUserName(u"SYSDBA"_s);
        m_transaction = std::make_unique<db::Transaction>(m_connection.get());
        m_connection->setDefaultTransaction(m_transaction.get());
        m_connection->open();
        m_dataset = std::make_unique<db::Dataset>(m_connection.get(), m_transaction.get());
        m_dataset->setSelectSql(Query);
        m_dataset->open();
        m_grid = std::make_unique<grid::Grid>();
        view()->setObjectName(u"gridResultsDBTableView1"_s);
        view()->setDataSource(std::make_shared<DatasetSource>(m_dataset.get()));
        view()->createColumnsFromSource();
        m_grid->resize(1100, 500);
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }

    void cleanup()
    {
        m_grid.reset();
        m_dataset.reset();
        m_transaction.reset();
        m_connection.reset();
    }

    void totals_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<SummaryKind>("kind");
        QTest::addColumn<QString>("firstCell");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QStringList>("groups");

        // Whole numbers: two decimals.
        QTest::newRow("SMALLINT") << 2 << SummaryKind::Average << u"1"_s << u"1,43"_s
                                  << QStringList {u"1,50"_s, u"1,33"_s};
        QTest::newRow("INTEGER") << 3 << SummaryKind::Average << u"10"_s << u"14,29"_s
                                 << QStringList {u"25,00"_s, u"0,00"_s};
        QTest::newRow("BIGINT") << 4 << SummaryKind::Average << u"9007199254740993"_s
                                << u"1286742750677285,43"_s
                                << QStringList {u"2251799813685248,25"_s, u"1,67"_s};
        // The scale of a NUMERIC, halves away from zero.
        QTest::newRow("NUMERIC(15,2)")
            << 5 << SummaryKind::Average << u"1,00"_s << u"1,96"_s << QStringList {u"2,17"_s, u"1,67"_s};
        QTest::newRow("NUMERIC(18,4)") << 6 << SummaryKind::Average << u"1,0001"_s << u"0,4286"_s
                                       << QStringList {u"0,7501"_s, u"0,0001"_s};
        // A floating column's own digits.
        QTest::newRow("DOUBLE") << 7 << SummaryKind::Average << u"0,1"_s << u"1,21428571428571"_s
                                << QStringList {u"0,25"_s, u"2,5"_s};
        QTest::newRow("BOOLEAN") << BooleanColumn << SummaryKind::Min << u"Verdadeiro"_s << u"Falso"_s
                                 << QStringList {u"Falso"_s, u"Verdadeiro"_s};
    }

    // One total on a column, in the footer and in the footer of each group, everywhere it is
    // shown; the column's first cell beside it.
    void totals()
    {
        QFETCH(int, column);
        QFETCH(SummaryKind, kind);
        QFETCH(QString, firstCell);
        QFETCH(QString, footer);
        QFETCH(QStringList, groups);

        view()->setFooterSummaries({{{column, kind}}});
        view()->setGroupSummaries({{{column, kind}}});
        view()->setGroupingColumns({GroupColumn});
        view()->fullExpand();

        // On screen, and wide enough for them after "Ajustar largura de todas as colunas".
        QCOMPARE(m_grid->footer()->texts(column), QStringList {footer});
        QCOMPARE(groupFooterTexts(column), groups);
        QCOMPARE(view()->model()->index(1, column).data().toString(), firstCell);
        view()->bestFitAll();
        QVERIFY(fits(column, QStringList {footer} + groups));
        QVERIFY(!screen(m_grid.get(), nullptr, u"totais-"_s + QString::fromLatin1(QTest::currentDataTag()))
                     .isNull());

        // Printed, each total whole.
        const QString page = testsupport::pdfText(printed());
        for (const QString &text : QStringList {footer} + groups)
            QVERIFY2(standsAlone(page, text), qPrintable(text + u" not in:\n"_s + page));

        // HTML: the group totals, then the footer's.
        QStringList html;
        for (const QStringList &row : htmlRows(exported(output::ExportFormat::Html, u"html"_s))) {
            if (row.value(0).endsWith(u"totals"_s))
                html << row.value(0) + u' ' + row.value(column + 1);
            else if (row.value(0).isEmpty() && html.isEmpty() && row.size() > column + 1)
                html << u"cell "_s + row.value(column + 1);
        }
        QCOMPARE(html,
                 (QStringList {u"cell "_s + firstCell, u"group-totals "_s + groups[0],
                               u"group-totals "_s + groups[1], u"totals "_s + footer}));

        // XML.
        const QString kindName = kind == SummaryKind::Average ? u"average"_s : u"min"_s;
        QStringList xml;
        for (const QString &event : xmlEvents(exported(output::ExportFormat::Xml, u"xml"_s))) {
            if (event.startsWith(u"total "_s) || event.startsWith(u"error"_s))
                xml << event;
        }
        QCOMPARE(xml,
                 (QStringList {u"total %1 %2"_s.arg(kindName, groups[0]),
                               u"total %1 %2"_s.arg(kindName, groups[1]),
                               u"total %1 %2"_s.arg(kindName, footer)}));

        // CSV: the cells, without totals.
        QString error;
        const std::vector<QStringList> csv
            = readers::parseCsv(testsupport::readFile(exported(output::ExportFormat::Csv, u"csv"_s)), error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(csv.at(1).value(column), firstCell);

        // XLS: an average is the number itself, shown with the footer's decimals; a boolean's
        // total is the footer's text.
        const QJsonArray sheets = readers::readXls(exported(output::ExportFormat::Xls, u"xls"_s));
        QCOMPARE(sheets.size(), 1);
        const QJsonArray rows = sheets.at(0).toObject().value(u"rows"_s).toArray();
        // Header, group A (caption, 4 rows, totals), group B (caption, 3 rows, totals), footer.
        QCOMPARE(rows.size(), 1 + 6 + 5 + 1);
        for (const auto &[line, text] : {std::pair {6, groups[0]}, {11, groups[1]}, {12, footer}}) {
            const QJsonArray cell = rows.at(line).toArray().at(column).toArray();
            if (kind == SummaryKind::Average) {
                QCOMPARE(cell.at(0).toString(), u"number"_s);
                const qsizetype decimals = text.size() - text.indexOf(u',') - 1;
                QCOMPARE(cell.at(2).toString(),
                         column == 7 ? u"General"_s : u"0."_s + QString(decimals, u'0'));
                // Within the double's precision of the exact average.
                const double shown = QString(text).replace(u',', u'.').toDouble();
                QVERIFY2(std::abs(cell.at(1).toDouble() - shown) <= std::max(1.0, std::abs(shown)) * 1e-15
                                 + 0.5 * std::pow(10.0, -double(decimals)),
                         qPrintable(QString::number(cell.at(1).toDouble(), 'g', 17)));
            } else {
                QCOMPARE(cell.at(0).toString(), u"text"_s);
                QCOMPARE(cell.at(1).toString(), text);
            }
        }
    }

    // Grouped by a BOOLEAN column: its words in the captions and the filter list, and a
    // condition chosen there, on screen, in print and in every export.
    void booleanGroupsAndFilter()
    {
        view()->setGroupingColumns({BooleanColumn});
        view()->fullExpand();
        QStringList captions;
        for (int row = 0; row < view()->model()->rowCount(); ++row) {
            if (view()->gridModel()->lineKind(row) == grid::LineKind::Group)
                captions << view()->model()->index(row, 0).data(grid::GridModel::GroupTextRole).toString();
        }
        const QStringList expected {u"ACTIVO :  (1)"_s, u"ACTIVO : Falso (1)"_s,
                                    u"ACTIVO : Verdadeiro (5)"_s};
        QCOMPARE(captions, expected);

        // (The page's text comes with its blanks run together.)
        const QString page = testsupport::pdfText(printed()).simplified();
        for (const QString &caption : expected)
            QVERIFY2(page.contains(caption.simplified()), qPrintable(page));
        QStringList htmlGroups;
        for (const QStringList &row : htmlRows(exported(output::ExportFormat::Html, u"html"_s))) {
            if (row.value(0).startsWith(u"group level"_s))
                htmlGroups << row.value(1);
        }
        QCOMPARE(htmlGroups, expected);
        const QStringList xml = xmlEvents(exported(output::ExportFormat::Xml, u"xml"_s));
        QCOMPARE(
            xml.filter(u"group "_s),
            (QStringList {u"group "_s + expected[0], u"group "_s + expected[1], u"group "_s + expected[2]}));
        QVERIFY(xml.contains(u"2|A|2|20|0|2,50|2,0001|0,2|Falso"_s));
        const QJsonArray rows = readers::readXls(exported(output::ExportFormat::Xls, u"xls"_s))
                                    .at(0)
                                    .toObject()
                                    .value(u"rows"_s)
                                    .toArray();
        QCOMPARE(rows.at(3).toArray().at(0).toArray().at(1).toString(), expected[1]);
        // A boolean stays a typed boolean cell, which the spreadsheet words in its own language.
        QCOMPARE(rows.at(4).toArray().at(BooleanColumn).toArray(),
                 (QJsonArray {u"boolean"_s, false, u"General"_s}));

        // The filter list offers the two words; choosing one filters by it.
        grid::GridHeader *header = view()->gridHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          header->filterButtonRect(BooleanColumn).center());
        auto *dropDown = view()->findChild<grid::FilterDropDown *>();
        QVERIFY(dropDown);
        QTRY_VERIFY(dropDown->isVisible());
        QVERIFY(!screen(m_grid.get(), dropDown, u"filtro-booleano"_s).isNull());
        QStringList listed;
        const QAbstractItemModel *list = dropDown->list()->model();
        for (int row = grid::FilterDropDown::FirstValue; row < list->rowCount(); ++row)
            listed << list->index(row, 0).data().toString();
        QCOMPARE(listed, (QStringList {u"Falso"_s, u"Verdadeiro"_s}));
        dropDown->choose(grid::FilterDropDown::FirstValue + 1);
        QString error;
        const std::vector<QStringList> csv
            = readers::parseCsv(testsupport::readFile(exported(output::ExportFormat::Csv, u"csv"_s)), error);
        QCOMPARE(int(csv.size()), 1 + 5);
        for (size_t line = 1; line < csv.size(); ++line)
            QCOMPARE(csv[line].value(BooleanColumn), u"Verdadeiro"_s);
    }
};

QTEST_MAIN(tst_ValueTexts)
#include "tst_ValueTexts.moc"
