/*
 * Drives an output::PrintPreview over a two-column invoice grid and checks several things: the
 * dialog's title and maximised window, its Portuguese toolbar, the options that change the page
 * count, the page setup carried back into the caller's ReportSettings, printing to PDF, refused
 * file targets and cancelling. Each test builds its GridData with gridOver and passes the data,
 * its columns and a ReportSettings to the preview. exec() blocks while the dialog is open, so the
 * checks that need the open dialog are handed to a testsupport::WhenShown callback. shown.ran()
 * afterwards confirms that the callback really ran. Settings changed in the dialog are read back
 * from the same ReportSettings object once exec() returns.
 */
#include "output/PrintPreview.h"

#include "grid/core/GridData.h"

#include "grid/TableSource.h"
#include "support/CancelPresser.h"
#include "support/Modal.h"
#include "support/OutputTargets.h"
#include "support/PdfText.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

#include <algorithm>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Every row has the same customer, and the numbers run up from 1001, so a count of 3 gives 1001,
// 1002 and 1003.
std::shared_ptr<TableSource> invoices(int count)
{
    auto source = std::make_shared<TableSource>();
    // addColumn returns the source, so both columns are declared in one chain; the text column
    // comes first, which is why the header line reads CLIENTE then NUMERO.
    source->addColumn(u"CLIENTE"_s, ColumnType::Text).addColumn(u"NUMERO"_s, ColumnType::Integer);
    for (int row = 0; row < count; ++row)
        source->addRow({u"Café Central"_s, qlonglong(1001 + row)});
    return source;
}

// The column set is rebuilt from the source before reset gets both, because rebuild reads the
// source, which is then moved into the GridData.
GridData gridOver(int rows)
{
    GridData data;
    ColumnSet columns;
    auto source = invoices(rows);
    columns.rebuild(*source, u"col"_s);
    data.reset(std::move(source), columns);
    return data;
}

// The texts of the commands the preview's toolbar shows.
QStringList shownCommands(QPrintPreviewDialog *dialog)
{
    QStringList texts;
    // findChild takes the first QToolBar below the dialog, and its actions are read in toolbar
    // order.
    for (QAction *action : dialog->findChild<QToolBar *>()->actions()) {
        // Hidden actions, separators and actions without text are dropped, so only the labelled
        // commands a user can see are compared.
        if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
            texts << action->text();
    }
    return texts;
}

} // namespace

class tst_PrintPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAndCommands();
    void optionsChangeTheScale_data();
    void optionsChangeTheScale();
    void pageSetupLasts();
    void printsWhatItShows();
    void captionTakesThePageWidth_data();
    void captionTakesThePageWidth();
    void printToFileTargets_data();
    void printToFileTargets();
    void cancelClosesThePreview();
};

void tst_PrintPreview::windowAndCommands()
{
    GridData data = gridOver(100);
    output::ReportSettings settings;
    output::PrintPreview preview(data, data.columns(), settings);
    QPrintPreviewDialog *dialog = preview.dialog();
    testsupport::WhenShown shown(dialog, [&] {
        QCOMPARE(dialog->windowTitle(), u"Previzualização de impressão"_s);
        QVERIFY(dialog->windowState() & Qt::WindowMaximized);
        QVERIFY(!dialog->windowIcon().pixmap(16).isNull());
        const QStringList commands = shownCommands(dialog);
        // The ampersands are the mnemonic marks that QAction text keeps, so the expected strings
        // carry them as well.
        for (const QString &expected : {u"Config&urar página..."_s, u"&Opções..."_s, u"Im&primir..."_s})
            QVERIFY2(commands.contains(expected), qPrintable(commands.join(u", "_s)));
        // Any of these English words in a shown command means a command was left untranslated.
        const QRegularExpression english(u"page|print|zoom|fit|show|portrait|landscape"_s,
                                         QRegularExpression::CaseInsensitiveOption);
        // Commands for help, design, background or style must not be shown, whether in English or
        // in Portuguese.
        const QRegularExpression hidden(u"help|ajuda|design|desenh|background|fundo|style|estilo"_s,
                                        QRegularExpression::CaseInsensitiveOption);
        for (const QString &command : commands) {
            QVERIFY2(!english.match(command).hasMatch(), qPrintable(command));
            QVERIFY2(!hidden.match(command).hasMatch(), qPrintable(command));
        }
        // The page setup's default: the whole report on one page.
        QCOMPARE(preview.previewWidget()->pageCount(), 1);
    });
    // exec() returns only when the dialog closes, so the callback's checks have already run by the
    // time it returns.
    preview.exec();
    // A failed QCOMPARE inside the lambda only leaves the lambda; this check stops the test from
    // passing when the dialog never showed.
    QVERIFY(shown.ran());
}

void tst_PrintPreview::optionsChangeTheScale_data()
{
    // Each row gives the radio button to choose, the pages tall, the percentage and the page count
    // the preview must then show.
    QTest::addColumn<bool>("fit");
    QTest::addColumn<int>("tall");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("pages");

    // 100 rows take two A4 pages at the grid's own size.
    QTest::newRow("one page wide, three tall: never enlarged") << true << 3 << 100 << 2;
    // At 100 % the 100 rows keep their own size, which the comment above puts at two A4 pages.
    QTest::newRow("100 %") << false << 1 << 100 << 2;
    // At 40 % the same 100 rows shrink onto a single page.
    QTest::newRow("40 %") << false << 1 << 40 << 1;
}

void tst_PrintPreview::optionsChangeTheScale()
{
    QFETCH(bool, fit);
    QFETCH(int, tall);
    QFETCH(int, percent);
    QFETCH(int, pages);

    GridData data = gridOver(100);
    output::ReportSettings settings;
    output::PrintPreview preview(data, data.columns(), settings);
    testsupport::WhenShown shown(preview.dialog(), [&] {
        // The handler is armed before the options action is triggered, because the options
        // dialog's own exec() blocks until it is answered.
        testsupport::whenModalShows<output::ReportOptionsDialog>([&](output::ReportOptionsDialog *options) {
            (fit ? options->rbAjustar : options->rbPercentagem)->setChecked(true);
            options->edAltura->setValue(tall);
            options->edPercentagem->setValue(percent);
            options->accept();
        });
        preview.optionsAction()->trigger();
        // The page count is read after accept(), once the preview has been repainted with the new
        // options.
        QCOMPARE(preview.previewWidget()->pageCount(), pages);
    });
    preview.exec();
    QVERIFY(shown.ran());
    // The choices made in the options dialog are found in the caller's settings once the preview
    // has closed.
    QCOMPARE(settings.scaleMode, fit ? output::ScaleMode::FitToPages : output::ScaleMode::Percentage);
    QCOMPARE(settings.pagesTall, tall);
}

// What the user changes in the page goes into the settings, which the next preview starts from.
void tst_PrintPreview::pageSetupLasts()
{
    GridData data = gridOver(10);
    output::ReportSettings settings;
    {
        output::PrintPreview preview(data, data.columns(), settings);
        testsupport::WhenShown shown(preview.dialog(), [&] {
            for (QAction *action : preview.dialog()->findChildren<QAction *>()) {
                // Every action with the Portuguese landscape label is triggered; the loop does not
                // stop at the first match.
                if (action->text() == u"&Horizontal"_s)
                    action->trigger();
            }
        });
        preview.exec();
    }
    QCOMPARE(settings.pageLayout.orientation(), QPageLayout::Landscape);
    // Only the orientation was changed, so the margins keep their 12.7 mm value on all four sides.
    QCOMPARE(settings.pageLayout.margins(QPageLayout::Millimeter), QMarginsF(12.7, 12.7, 12.7, 12.7));

    output::PrintPreview again(data, data.columns(), settings);
    // No exec() is needed here, because the new preview's printer already carries the stored
    // layout once construction is done.
    QCOMPARE(again.dialog()->printer()->pageLayout().orientation(), QPageLayout::Landscape);
}

// Printing paints the same pages to the printer, here a PDF file.
void tst_PrintPreview::printsWhatItShows()
{
    QTemporaryDir dir;
    GridData data = gridOver(100);
    output::ReportSettings settings;
    settings.caption = u"Faturas"_s;
    settings.companyName = u"Mercearia Conceição, Lda"_s;
    // The Percentage mode with 100 rows gives two pages, so the footer on the last page reads 2 de
    // 2.
    settings.scaleMode = output::ScaleMode::Percentage;
    output::PrintPreview preview(data, data.columns(), settings);
    const QString path = dir.filePath(u"impresso.pdf"_s);
    testsupport::WhenShown shown(preview.dialog(), [&] {
        QPrinter *printer = preview.dialog()->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        // print() paints to the dialog's printer, which has just been turned into a PDF writer at
        // path.
        preview.previewWidget()->print();
    });
    preview.exec();

    const testsupport::PdfInfo info = testsupport::pdfInfo(path);
    QCOMPARE(info.pages, preview.previewWidget()->pageCount());
    QCOMPARE(info.title, u"Faturas"_s);
    // The first line of page 2 is the company name. After the first word, the last line holds the
    // page number out of the total.
    QCOMPARE(testsupport::pdfLines(path, 2).first(), u"Mercearia Conceição, Lda"_s);
    QCOMPARE(testsupport::words(testsupport::pdfLines(path, 2).last()).mid(1),
             (QStringList {u"2"_s, u"de"_s, u"2"_s}));
}

void tst_PrintPreview::captionTakesThePageWidth_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("wraps");

    const QString parameters
        = u"(Cliente: Café Central; Data inicial: 01-03-2024; Data final: 31-03-2024; Vendedor: 12)"_s;
    // The first caption is wider than two 120-pixel-free columns but still fits the page width on
    // one line.
    QTest::newRow("wider than the grid") << u"Faturas do mês "_s + parameters << false;
    // The parameters repeated three times are too long for one line, so this caption must break
    // over several lines.
    QTest::newRow("wider than the page")
        << u"Faturas do mês "_s + parameters + u' ' + parameters + u' ' + parameters << true;
}

// The query's name and its parameters above the grid are printed whole: across the page when
// the grid is narrower, on more lines when the page is too.
void tst_PrintPreview::captionTakesThePageWidth()
{
    QFETCH(QString, caption);
    QFETCH(bool, wraps);

    QTemporaryDir dir;
    GridData data = gridOver(10);
    output::ReportSettings settings;
    settings.companyName = u"Mercearia Conceição, Lda"_s;
    settings.levelCaption = caption;
    output::PrintPreview preview(data, data.columns(), settings);
    const QString path = dir.filePath(u"impresso.pdf"_s);
    testsupport::WhenShown shown(preview.dialog(), [&] {
        QCOMPARE(preview.previewWidget()->pageCount(), 1);
        QPrinter *printer = preview.dialog()->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        preview.previewWidget()->print();
    });
    preview.exec();
    QVERIFY(shown.ran());

    // Between the page header and the column headers.
    const QStringList lines = testsupport::pdfLines(path, 1);
    // This is the index of the first line whose words are exactly the two column headers; find_if
    // returns end when there is none, which makes headers equal lines.size().
    const qsizetype headers
        = std::ranges::find_if(lines,
                               [](const QString &line) {
                                   return testsupport::words(line) == QStringList {u"CLIENTE"_s, u"NUMERO"_s};
                               })
        - lines.cbegin();
    QCOMPARE(lines.first(), u"Mercearia Conceição, Lda"_s);
    // When the header line is missing, headers equals the size and this check fails, printing the
    // whole page text.
    QVERIFY2(headers < lines.size(), qPrintable(lines.join(u'\n')));
    const QStringList captionLines = lines.mid(1, headers - 1);
    QCOMPARE(captionLines.size() > 1, wraps);
    // Compatibility forms undo the ligatures ("fi") that the text of a PDF may hold.
    QCOMPARE(testsupport::words(captionLines.join(u' ').normalized(QString::NormalizationForm_KC)),
             testsupport::words(caption));
}

void tst_PrintPreview::printToFileTargets_data()
{
    // One row is added for each kind of target: a regular file, a free name, a link, a folder, a
    // device, a FIFO or a socket.
    testsupport::addTargetKindRows();
}

// Printing to a PDF file writes as every file of the program is written: a regular file or a
// name not taken, a link followed and kept; a folder, a device, a FIFO or a socket is refused
// in a message and left as it was.
void tst_PrintPreview::printToFileTargets()
{
    QFETCH(testsupport::TargetKind, kind);
    QTemporaryDir dir;
    const testsupport::OutputTarget target
        = testsupport::makeOutputTarget(dir, kind, u"impresso.pdf"_s, "older");
    // Some kinds cannot be made on every system; in that case the target says why, and the row is
    // skipped.
    if (!target.skip.isEmpty())
        QSKIP(qPrintable(target.skip));
    // This snapshot of the target is compared with its later state to prove that a refused target
    // was left untouched.
    const QString before = target.state(dir);
    GridData data = gridOver(100);
    output::ReportSettings settings;
    settings.caption = u"Faturas"_s;
    settings.scaleMode = output::ScaleMode::Percentage;
    output::PrintPreview preview(data, data.columns(), settings);
    // The script records each message box shown while it lives, so a refusal shows up in shown()
    // instead of blocking the test.
    ui::MessageScript script;
    int pages = 0;
    testsupport::WhenShown shown(preview.dialog(), [&] {
        QPrinter *printer = preview.dialog()->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target.name);
        // The page count is taken before printing, so that it can be compared with the pages of
        // the written PDF.
        pages = preview.previewWidget()->pageCount();
        preview.previewWidget()->print();
    });
    preview.exec();
    QVERIFY(shown.ran());
    // A refused target must produce exactly one error message containing the refusal reason, and
    // the target must be unchanged.
    if (!target.writable) {
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().at(0).kind, ui::MessageKind::Error);
        QVERIFY2(script.shown().at(0).text.contains(target.refusal), qPrintable(script.shown().at(0).text));
        QCOMPARE(target.state(dir), before);
        return;
    }
    QVERIFY(script.shown().isEmpty());
    const testsupport::PdfInfo info = testsupport::pdfInfo(target.file);
    QCOMPARE(info.pages, pages);
    QCOMPARE(info.title, u"Faturas"_s);
    // For the link kind, the PDF lands in the link's target, and the link itself must still be a
    // symbolic link.
    if (!target.link.isEmpty())
        QVERIFY(QFileInfo(target.link).isSymLink());
}

// "Cancelar" while the pages are being painted closes the preview: nothing is printed.
void tst_PrintPreview::cancelClosesThePreview()
{
    // 100000 rows keep the pages painting long enough for the Cancelar button to be pressed while
    // painting is under way.
    GridData data = gridOver(100000);
    output::ReportSettings settings;
    settings.scaleMode = output::ScaleMode::Percentage;
    output::PrintPreview preview(data, data.columns(), settings);
    testsupport::CancelPresser cancel(false);
    // Cancelling ends the preview as rejected, without the test closing it.
    QCOMPARE(preview.exec(), int(QDialog::Rejected));
    QVERIFY(cancel.pressed);
    QVERIFY(preview.wasCancelled());
    QVERIFY(!preview.dialog()->isVisible());
}

QTEST_MAIN(tst_PrintPreview)
#include "tst_PrintPreview.moc"
