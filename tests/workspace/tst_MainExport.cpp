/*
 * Checks each export action of the results toolbar. A query over doc_cabecalho is grouped by its
 * first column, given a sum footer on its third, and fully collapsed. The export's save dialog is
 * answered with a path in a temporary folder, and the file is read back by a reader of its format.
 * CSV must hold the header and the documents only. XLS and XLSX must hold the header, a row for
 * each group, the documents and the totals; XLSX also keeps the collapsed outline and a SUBTOTAL
 * formula. HTML and XML must be well formed, escape the query name, and hold a plain row for each
 * document.
 */
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "output/Readers.h"
#include "output/SaveDialogAnswer.h"
#include "support/DemoDatabase.h"
#include "support/Files.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The results toolbar's exports, on a grouped and totalled result of the demo database.
class tst_MainExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    // Logs in to the demo database that initTestCase created.
    void logIn(TfrmMain &main) { workspacetest::logIn(main, m_database); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 40});
        QVERIFY(!m_database.isEmpty());
    }

    void exports_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("html") << u"acExportarHTML"_s << u"vendas.html"_s;
        QTest::newRow("xml") << u"acExportarXML"_s << u"vendas.xml"_s;
        QTest::newRow("csv") << u"acExportarCSV"_s << u"vendas.csv"_s;
        QTest::newRow("xls") << u"acExportarXLS"_s << u"vendas.xls"_s;
        QTest::newRow("xlsx") << u"acExportarXLSX"_s << u"vendas.xlsx"_s;
    }

    // Every document of the result, although its groups are collapsed, read back by a reader
    // of the format.
    void exports()
    {
        QFETCH(QString, action);
        QFETCH(QString, fileName);
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.show();
        // The "&" must reach HTML and XML escaped as "&amp;", which is checked near the end.
        main.QueryName = u"Vendas & clientes"_s;
        main.mmSQL->setText(u"select nome_cliente, data, total from doc_cabecalho order by id"_s);
        main.acExecutarExecute();
        grid::GridView *view = main.gridResultsDBTableView1;
        // The number of documents in the result; every format's row count is derived from it.
        const int documents = view->recordCount();
        QVERIFY(documents > 2);
        // Groups by nome_cliente, and the footer sums column 2, total.
        view->setGroupingColumns({0});
        view->setFooterSummaries({{{2, grid::SummaryKind::Sum}}});
        view->fullCollapse();

        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        // Answers the next save dialog with the path; answer.shown records that a dialog was
        // asked.
        SaveDialogAnswer answer {path};
        // The action is found by its object name, taken from the data row.
        main.findChild<QAction *>(action)->trigger();
        QVERIFY(answer.shown);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(QFileInfo::exists(path));

        // The group count comes from the model's tree, so the expected count of sheet rows follows
        // whatever grouping the data gives.
        const int groups = int(view->gridModel()->gridData().tree().groups().size());
        if (fileName.endsWith(u".csv")) {
            QString error;
            const auto lines = readers::parseCsv(testsupport::readFile(path), error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // One line per document plus the header, with no group or total lines: for example, 10
            // documents give 11 lines.
            QCOMPARE(int(lines.size()), documents + 1);
            QCOMPARE(lines[0], (QStringList {u"NOME_CLIENTE"_s, u"DATA"_s, u"TOTAL"_s}));
        } else if (fileName.endsWith(u".xls")) {
            const QJsonArray sheets = readers::readXls(path);
            QCOMPARE(sheets.size(), 1);
            const QJsonArray rows = sheets.at(0).toObject().value(u"rows").toArray();
            // The header, each group's row, the documents and the totals.
            QCOMPARE(rows.size(), 1 + groups + documents + 1);
            // Row 0 is the header and row 1 the first group, so row 2 is the first document; each
            // cell is read as an array whose first element is its type.
            const QJsonArray document = rows.at(2).toArray();
            QCOMPARE(document.at(1).toArray().at(0).toString(), u"date"_s);
            QCOMPARE(document.at(2).toArray().at(0).toString(), u"number"_s);
        } else if (fileName.endsWith(u".xlsx")) {
            const QJsonArray sheets = readers::readXlsx(path);
            QCOMPARE(sheets.size(), 1);
            const QJsonArray rows = sheets.at(0).toObject().value(u"rows").toArray();
            QCOMPARE(rows.size(), 1 + groups + documents + 1);
            // The groups collapsed in the grid are collapsed in the sheet's outline.
            const QJsonObject group = rows.at(1).toObject();
            // The group row is outline level 0 and collapsed; the document under it is level 1 and
            // hidden, as it is in the collapsed grid.
            QCOMPARE(group.value(u"level").toInt(), 0);
            QVERIFY(group.value(u"collapsed").toBool());
            const QJsonObject document = rows.at(2).toObject();
            QCOMPARE(document.value(u"level").toInt(), 1);
            QVERIFY(document.value(u"hidden").toBool());
            const QJsonArray cells = document.value(u"cells").toArray();
            QCOMPARE(cells.at(1).toArray().at(0).toString(), u"date"_s);
            QCOMPARE(cells.at(2).toArray().at(0).toString(), u"number"_s);
            const QJsonArray total
                = rows.at(rows.size() - 1).toObject().value(u"cells").toArray().at(2).toArray();
            QVERIFY2(total.at(3).toString().startsWith(u"=SUBTOTAL(9,C2:C"_s),
                     qPrintable(total.at(3).toString()));
        } else {
            // xmllint returns an empty string when the file parses; the second argument selects
            // the HTML reading.
            QCOMPARE(readers::xmllint(path, fileName.endsWith(u".html")), QString());
            const QByteArray bytes = testsupport::readFile(path);
            QVERIFY(bytes.contains("Vendas &amp; clientes"));
            // A plain row for the header of the page and for each document.
            if (fileName.endsWith(u".html"))
                QCOMPARE(int(bytes.count("<tr>")), 1 + documents);
            else
                QCOMPARE(int(bytes.count("<row>")), documents);
        }
    }
};

QTEST_MAIN(tst_MainExport)
#include "tst_MainExport.moc"
