/*
 * Tests Imprimir: each test logs a new main window into a small demo database and runs a named
 * query. printFromPreview then triggers acImprimir while a hook on the modal preview dialog lets
 * the caller look at it, switches the printer to PDF and prints into the temporary folder. PDF
 * helpers read back the title, page count, text lines and coloured points. The tests check the
 * header and footer texts, a chart page printed before the rows, orientation kept between runs,
 * and scale and page setup kept between starts through config locations pointed into the temporary
 * folder.
 */
#include "grid/GridView.h"
#include "grid/core/Summary.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/unVLQ2Tools.h"
#include "output/PrintPreview.h"
#include "support/DemoDatabase.h"
#include "support/Modal.h"
#include "support/PdfText.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Imprimir: the preview of the results, with the texts of the last execution.
class tst_MainPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    void logIn(TfrmMain &main) { workspacetest::logIn(main, m_database); }

    // The query name is set before the run because the printout takes its title from the last
    // execution.
    static void execute(TfrmMain &main, const QString &name, const QString &sql)
    {
        main.QueryName = name;
        main.mmSQL->setText(sql);
        main.acExecutarExecute();
    }

    // Opens the preview with Imprimir, lets `look` see it and prints it to a PDF file.
    QString printFromPreview(TfrmMain &main, const QString &fileName,
                             const std::function<void(QPrintPreviewDialog *)> &look = {})
    {
        const QString path = m_folder.filePath(fileName);
        bool shown = false;
        // The hook must be armed before the trigger: the preview is modal, so the trigger returns
        // only after it closes. look runs first so it can change the printer before printing.
        testsupport::whenModalShows<QPrintPreviewDialog>([&](QPrintPreviewDialog *preview) {
            shown = true;
            if (look)
                look(preview);
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(path);
            preview->findChild<QPrintPreviewWidget *>()->print();
        });
        main.acImprimir->trigger();
        // An empty path tells the caller the preview never appeared.
        return shown ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        // 40 lines keeps a plain result on one page, which the page checks below rely on.
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 40});
        QVERIFY(!m_database.isEmpty());
    }

    void previewOfTheResults()
    {
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.show();
        execute(main, u"Linhas de venda"_s, u"select id, artigo, total from doc_linhas order by id"_s);

        const QString path = printFromPreview(main, u"linhas.pdf"_s, [](QPrintPreviewDialog *preview) {
            QCOMPARE(preview->windowTitle(), u"Previzualização de impressão"_s);
            QVERIFY(preview->windowState() & Qt::WindowMaximized);
        });
        QVERIFY(!path.isEmpty());
        QCOMPARE(testsupport::pdfInfo(path).title, u"Linhas de venda"_s);
        const QStringList lines = testsupport::pdfLines(path, 1);
        // First line is the active company's name, second the query name, third the column
        // captions, last the date and "1 de 1".
        QCOMPARE(lines.first(), main.session().dbFirmas.asText(u"NOME"_s));
        QCOMPARE(lines.at(1), u"Linhas de venda"_s);
        QCOMPARE(testsupport::words(lines.at(2)), (QStringList {u"ID"_s, u"ARTIGO"_s, u"TOTAL"_s}));
        QCOMPARE(testsupport::words(lines.last()),
                 (QStringList {QDate::currentDate().toString(u"dd-MM-yyyy"_s), u"1"_s, u"de"_s, u"1"_s}));
        QVERIFY(script.shown().isEmpty());
    }

    // The chart shown beside the grid is printed first, on a page of its own numbered with the
    // rest; a hidden one is not printed.
    void chartOnAPageBeforeTheRows_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("chart shown") << true;
        QTest::newRow("chart hidden") << false;
    }

    void chartOnAPageBeforeTheRows()
    {
        QFETCH(bool, shown);
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.show();
        execute(main, u"Vendas por artigo"_s, u"select artigo, total from doc_linhas"_s);
        main.gridResultsDBTableView1->groupByColumn(0);
        // A sum of column 1 per group of column 0 is set before the chart is shown or hidden.
        main.gridResultsDBTableView1->setGroupSummaries(grid::Summaries {{{1, grid::SummaryKind::Sum}}});
        main.setChartVisible(shown);

        const QString path = printFromPreview(main, u"grafico.pdf"_s);
        QVERIFY(!path.isEmpty());
        const int pages = testsupport::pdfInfo(path).pages;
        // A shown chart adds one page before the rows, so 2 pages; a hidden one leaves 1.
        QCOMPARE(pages, shown ? 2 : 1);
        const QStringList first = testsupport::pdfLines(path, 1);
        QCOMPARE(first.first(), main.session().dbFirmas.asText(u"NOME"_s));
        // mid(1) drops the date, leaving the page number, "de" and the total; the chart page
        // counts in that total.
        QCOMPARE(testsupport::words(first.last()).mid(1),
                 (QStringList {u"1"_s, u"de"_s, QString::number(pages)}));
        // The chart's texts are drawn as shapes: the page is seen to hold more than its bands.
        QCOMPARE(testsupport::pdfColouredPoints(path, 1) > 20, shown);
        const QStringList rows = testsupport::pdfLines(path, pages);
        QCOMPARE(rows.at(1), u"Vendas por artigo"_s);
        QCOMPARE(testsupport::words(rows.last()).mid(1),
                 (QStringList {QString::number(pages), u"de"_s, QString::number(pages)}));
        QVERIFY(script.shown().isEmpty());
    }

    // A page setup lasts until the program ends; each execution brings its own texts.
    void pageSetupLastsAcrossRuns()
    {
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.show();
        execute(main, u"Primeira"_s, u"select id, artigo from doc_linhas"_s);
        printFromPreview(main, u"primeira.pdf"_s, [](QPrintPreviewDialog *preview) {
            // The preview's Horizontal action switches the printer to landscape.
            for (QAction *action : preview->findChildren<QAction *>()) {
                if (action->text() == u"&Horizontal"_s)
                    action->trigger();
            }
        });

        execute(main, u"Segunda"_s, u"select id, total from doc_linhas"_s);
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        const QString path = printFromPreview(main, u"segunda.pdf"_s, [&](QPrintPreviewDialog *preview) {
            // The second run's preview only reads the orientation, so Landscape can only have come
            // from the first run.
            orientation = preview->printer()->pageLayout().orientation();
        });
        QCOMPARE(orientation, QPageLayout::Landscape);
        // The title and header come from the second run, not the first.
        QCOMPARE(testsupport::pdfInfo(path).title, u"Segunda"_s);
        QCOMPARE(testsupport::pdfLines(path, 1).at(1), u"Segunda"_s);
    }

    // The scale and the page setup chosen in one start are those of the next; a start with
    // nothing kept prints on one page.
    void scaleAndPageSetupLastAcrossStarts()
    {
        QDir(m_folder.path()).mkdir(u"program"_s);
        // Config is redirected into the temporary folder; the guard puts it back even when a check
        // fails.
        vlq2::setConfigLocations(
            {m_folder.filePath(u"program"_s), m_folder.filePath(u"vlq2.conf"_s), QString()});
        const auto forget = qScopeGuard([] { vlq2::setConfigLocations({}); });
        // The self-join gives many rows, so at 100% the result needs several pages, while the
        // default scale fits it on one.
        const QString sql = u"select a.ID, a.ARTIGO, b.ID as OUTRO from DOC_LINHAS a, DOC_LINHAS b"_s;
        int pagesAt100 = 0;
        {
            ui::MessageScript script;
            TfrmMain main;
            logIn(main);
            main.show();
            execute(main, u"Primeira"_s, sql);
            const QString path = printFromPreview(main, u"primeira.pdf"_s, [&](QPrintPreviewDialog *preview) {
                auto *widget = preview->findChild<QPrintPreviewWidget *>();
                QCOMPARE(widget->pageCount(), 1);
                for (QAction *action : preview->findChildren<QAction *>()) {
                    if (action->text() == u"&Horizontal"_s)
                        action->trigger();
                }
                // The options dialog hook is armed before acOpcoes, as that dialog is modal too.
                testsupport::whenModalShows<output::ReportOptionsDialog>(
                    [](output::ReportOptionsDialog *options) {
                        options->rbPercentagem->setChecked(true);
                        options->edPercentagem->setValue(100);
                        options->accept();
                    });
                preview->findChild<QAction *>(u"acOpcoes"_s)->trigger();
                // The page count is read after the options are accepted, when the preview shows
                // the 100% scale.
                pagesAt100 = widget->pageCount();
            });
            QVERIFY(pagesAt100 > 1);
            QCOMPARE(testsupport::pdfInfo(path).pages, pagesAt100);
            QVERIFY(script.shown().isEmpty());
        }

        ui::MessageScript script;
        TfrmMain next;
        // A new window reads the kept settings when it is built, before any login.
        QCOMPARE(next.PrintSettings.scaleMode, output::ScaleMode::Percentage);
        QCOMPARE(next.PrintSettings.percent, 100);
        logIn(next);
        next.show();
        execute(next, u"Segunda"_s, sql);
        const QString path = printFromPreview(next, u"segunda.pdf"_s);
        const testsupport::PdfInfo info = testsupport::pdfInfo(path);
        QCOMPARE(info.pages, pagesAt100);
        QVERIFY(info.pageSize.width() > info.pageSize.height()); // A4 across
        // 842 points is the long side of A4, so the page is A4 in landscape.
        QCOMPARE(qRound(info.pageSize.width()), 842);
        QCOMPARE(testsupport::pdfLines(path, 1).at(1), u"Segunda"_s);
        QVERIFY(script.shown().isEmpty());
    }
};

QTEST_MAIN(tst_MainPrint)
#include "tst_MainPrint.moc"
