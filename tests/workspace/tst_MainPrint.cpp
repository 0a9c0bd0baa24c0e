#include "grid/GridView.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "support/DemoDatabase.h"
#include "support/Modal.h"
#include "support/PdfText.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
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
        testsupport::whenModalShows<QPrintPreviewDialog>([&](QPrintPreviewDialog *preview) {
            shown = true;
            if (look)
                look(preview);
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(path);
            preview->findChild<QPrintPreviewWidget *>()->print();
        });
        main.acImprimir->trigger();
        return shown ? path : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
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
        QCOMPARE(lines.first(), main.session().dbFirmas.asText(u"NOME"_s));
        QCOMPARE(lines.at(1), u"Linhas de venda"_s);
        QCOMPARE(testsupport::words(lines.at(2)), (QStringList {u"ID"_s, u"ARTIGO"_s, u"TOTAL"_s}));
        QCOMPARE(testsupport::words(lines.last()),
                 (QStringList {QDate::currentDate().toString(u"dd-MM-yyyy"_s), u"1"_s, u"de"_s, u"1"_s}));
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
            for (QAction *action : preview->findChildren<QAction *>()) {
                if (action->text() == u"&Horizontal"_s)
                    action->trigger();
            }
        });

        execute(main, u"Segunda"_s, u"select id, total from doc_linhas"_s);
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        const QString path = printFromPreview(main, u"segunda.pdf"_s, [&](QPrintPreviewDialog *preview) {
            orientation = preview->printer()->pageLayout().orientation();
        });
        QCOMPARE(orientation, QPageLayout::Landscape);
        QCOMPARE(testsupport::pdfInfo(path).title, u"Segunda"_s);
        QCOMPARE(testsupport::pdfLines(path, 1).at(1), u"Segunda"_s);
    }
};

QTEST_MAIN(tst_MainPrint)
#include "tst_MainPrint.moc"
