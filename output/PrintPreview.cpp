/*
 * Provides the scale options dialog and the print preview of a grid, a wrapper that owns a
 * QPrinter and the QPrintPreviewDialog built on it. The constructor configures the printer from
 * the ReportSettings, puts Portuguese words on Qt's own preview commands and adds an options
 * command before the print one. Each paintRequested of the dialog runs paintReport, which paints
 * the pages through a ReportRenderer under a progress window. The options dialog loads the
 * settings, stores them back when confirmed, and the preview is then repainted.
 */
#include "output/PrintPreview.h"

#include "ui/ErrorBoundary.h"
#include "ui/ProgressDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The icon lives in this static library: nothing else would pull it into the program.
static void initPrintResources()
{
    Q_INIT_RESOURCE(print);
}

namespace output {

namespace {

// The preview's own commands, by the words Qt gives them, in Portuguese.
const QHash<QString, QString> &commandTexts()
{
    // Built once, on the first call; the keys are the exact English texts of QPrintPreviewDialog's
    // actions, and the ampersands mark the Portuguese accelerators.
    static const QHash<QString, QString> texts = {
        {u"Print"_s, u"Im&primir..."_s},
        {u"Page setup"_s, u"Config&urar página..."_s},
        {u"Fit width"_s, u"&Largura da página"_s},
        {u"Fit page"_s, u"Página &inteira"_s},
        {u"Zoom in"_s, u"&Aumentar"_s},
        {u"Zoom out"_s, u"&Diminuir"_s},
        {u"Portrait"_s, u"&Vertical"_s},
        {u"Landscape"_s, u"&Horizontal"_s},
        {u"First page"_s, u"&Primeira página"_s},
        {u"Previous page"_s, u"Página &anterior"_s},
        {u"Next page"_s, u"Página &seguinte"_s},
        {u"Last page"_s, u"Ú&ltima página"_s},
        {u"Show single page"_s, u"&Uma página"_s},
        {u"Show facing pages"_s, u"&Duas páginas"_s},
        {u"Show overview of all pages"_s, u"&Múltiplas páginas"_s},
    };
    return texts;
}

// A command's words as its tip shows them: no accelerator mark, no trailing dots.
QString tipOf(QString text)
{
    // For example "Im&primir..." loses its mark and its three dots and becomes the tip "Imprimir".
    text.remove(u'&');
    if (text.endsWith(u"..."_s))
        text.chop(3);
    return text;
}

QSpinBox *spinBox(QWidget *parent, const QString &name, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // Every box starts at 1; the percentage box then has its minimum raised to
    // ScaleLimits::MinPercent.
    box->setRange(1, maximum);
    return box;
}

} // namespace

ReportOptionsDialog::ReportOptionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"frmReportOptions"_s);
    setWindowTitle(u"Opções"_s);

    auto *scale = new QGroupBox(u" Escala "_s, this);
    rbAjustar = new QRadioButton(u"A&justar a"_s, scale);
    rbAjustar->setObjectName(u"rbAjustar"_s);
    edLargura = spinBox(scale, u"edLargura"_s, ScaleLimits::MaxPagesWide);
    edAltura = spinBox(scale, u"edAltura"_s, ScaleLimits::MaxPagesTall);
    rbPercentagem = new QRadioButton(u"&Percentagem do tamanho normal:"_s, scale);
    rbPercentagem->setObjectName(u"rbPercentagem"_s);
    edPercentagem = spinBox(scale, u"edPercentagem"_s, ScaleLimits::MaxPercent);
    edPercentagem->setSuffix(u" %"_s);
    edPercentagem->setMinimum(ScaleLimits::MinPercent);
    cbReduzir = new QCheckBox(u"&Reduzir à largura da página"_s, scale);
    cbReduzir->setObjectName(u"cbReduzir"_s);

    auto *grid = new QGridLayout(scale);
    grid->addWidget(rbAjustar, 0, 0);
    auto *pages = new QHBoxLayout;
    pages->addWidget(edLargura);
    pages->addWidget(new QLabel(u"página(s) de largura por"_s, scale));
    pages->addWidget(edAltura);
    pages->addWidget(new QLabel(u"de altura"_s, scale));
    pages->addStretch();
    grid->addLayout(pages, 0, 1);
    grid->addWidget(rbPercentagem, 1, 0);
    grid->addWidget(edPercentagem, 1, 1, Qt::AlignLeft);
    grid->addWidget(cbReduzir, 2, 0, 1, 2);

    // Connected to rbAjustar alone: both radio buttons sit in the same group box, so they exclude
    // each other, and checking rbPercentagem toggles rbAjustar off, which runs this too.
    const auto follow = [this] {
        edLargura->setEnabled(rbAjustar->isChecked());
        edAltura->setEnabled(rbAjustar->isChecked());
        edPercentagem->setEnabled(rbPercentagem->isChecked());
        cbReduzir->setEnabled(rbPercentagem->isChecked());
    };
    connect(rbAjustar, &QRadioButton::toggled, this, follow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Cancelar"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scale);
    layout->addWidget(buttons);
    // Starts in the fit-to-pages mode, with only its boxes enabled, until load sets the real
    // state.
    rbAjustar->setChecked(true);
    follow();
}

void ReportOptionsDialog::load(const ReportSettings &settings)
{
    (settings.scaleMode == ScaleMode::FitToPages ? rbAjustar : rbPercentagem)->setChecked(true);
    // QSpinBox clamps a value outside its range, so a stored percent below MinPercent comes back
    // as MinPercent.
    edLargura->setValue(settings.pagesWide);
    edAltura->setValue(settings.pagesTall);
    edPercentagem->setValue(settings.percent);
    cbReduzir->setChecked(settings.shrinkToPageWidth);
}

void ReportOptionsDialog::store(ReportSettings &settings) const
{
    // Both modes' values are stored, whichever is chosen, so switching modes later finds the
    // other's numbers kept.
    settings.scaleMode = rbAjustar->isChecked() ? ScaleMode::FitToPages : ScaleMode::Percentage;
    settings.pagesWide = edLargura->value();
    settings.pagesTall = edAltura->value();
    settings.percent = edPercentagem->value();
    settings.shrinkToPageWidth = cbReduzir->isChecked();
}

PrintPreview::PrintPreview(const grid::GridData &data, const grid::ColumnSet &columns,
                           ReportSettings &settings, QWidget *parent, ReportRenderer::PagePainter leadingPage)
    : m_data(data)
    , m_columns(columns)
    , m_settings(settings)
    , m_leadingPage(std::move(leadingPage))
    , m_printer(QPrinter::HighResolution)
    , m_dialog(&m_printer, parent)
{
    // Registers the resources before the window icon below is read from them.
    initPrintResources();
    // paintReport writes the layout back into the settings after the user changes it.
    m_printer.setPageLayout(settings.pageLayout);
    // The report keeps its margins itself and paints from the paper's corner.
    m_printer.setFullPage(true);
    m_printer.setDocName(settings.caption);
    m_printer.setCreator(settings.creator);

    m_dialog.setObjectName(u"frmPrintPreview"_s);
    m_dialog.setWindowTitle(u"Previzualização de impressão"_s);
    m_dialog.setWindowIcon(QIcon(u":/output/previzualizar.png"_s));
    m_dialog.setWindowState(Qt::WindowMaximized);
    // Must run before the options action is inserted: it finds the print action that the new one
    // goes before.
    translateCommands();

    m_optionsAction = new QAction(u"&Opções..."_s, &m_dialog);
    m_optionsAction->setObjectName(u"acOpcoes"_s);
    m_optionsAction->setToolTip(u"Opções"_s);
    m_optionsAction->setIcon(m_dialog.style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    // With no print action found, m_printAction is null and Qt appends the options action at the
    // end of the bar.
    if (auto *bar = m_dialog.findChild<QToolBar *>())
        bar->insertAction(m_printAction, m_optionsAction);
    QObject::connect(m_optionsAction, &QAction::triggered, &m_dialog, ui::guard([this] { showOptions(); }));
    QObject::connect(&m_dialog, &QPrintPreviewDialog::paintRequested, &m_dialog,
                     ui::guard([this](QPrinter *printer) { paintReport(printer); }));
}

PrintPreview::~PrintPreview() = default;

int PrintPreview::exec()
{
    return m_dialog.exec();
}

QPrintPreviewWidget *PrintPreview::previewWidget() const
{
    return m_dialog.findChild<QPrintPreviewWidget *>();
}

void PrintPreview::translateCommands()
{
    // Actions whose text is not in the table keep their words.
    for (QAction *action : m_dialog.findChildren<QAction *>()) {
        const QString english = action->text();
        const auto found = commandTexts().find(english);
        if (found == commandTexts().end())
            continue;
        action->setText(*found);
        action->setToolTip(tipOf(*found));
        // english holds the text read before setText, so Qt's words still identify the action.
        if (english == u"Print"_s)
            m_printAction = action;
        else if (english == u"Page setup"_s)
            m_pageSetupAction = action;
    }
}

void PrintPreview::showOptions()
{
    ReportOptionsDialog options(&m_dialog);
    options.load(m_settings);
    // A cancelled options dialog leaves the settings and the pages untouched.
    if (options.exec() != QDialog::Accepted)
        return;
    options.store(m_settings);
    // updatePreview makes the dialog emit paintRequested again, which repaints the pages through
    // paintReport.
    if (QPrintPreviewWidget *widget = previewWidget())
        widget->updatePreview();
}

void PrintPreview::paintReport(QPrinter *printer)
{
    // The page setup and the orientation buttons change the printer: they last as the settings.
    m_settings.pageLayout = printer->pageLayout();
    ReportRenderer renderer(m_data, m_columns, m_settings);
    renderer.setLeadingPage(m_leadingPage);
    // The preview records pages as pictures; a printer prints the range the user chose.
    const bool previewing = printer->paintEngine() && printer->paintEngine()->type() == QPaintEngine::Picture;
    int first = 0;
    int last = -1;
    // fromPage is 0 when no range was chosen; a range of pages 3 to 5 gives first 2 and last 4,
    // counted from 0. Otherwise first 0 and last -1 are passed.
    if (!previewing && printer->fromPage() > 0) {
        first = printer->fromPage() - 1;
        last = printer->toPage() - 1;
    }

    // The pictures of the pages shown so far go when painting begins: nothing may show them
    // until the new ones are there.
    QPrintPreviewWidget *widget = previewWidget();
    // Switched off before painting and back on after it, even when cancelled, so the widget never
    // paints from half-gathered pictures.
    if (widget)
        widget->setUpdatesEnabled(false);
    // Printing to a PDF file: written as every file of the program is (printToPdf), so that a
    // device or a FIFO of that name is refused and a full disk leaves the earlier file whole;
    // the printer, which would write over whatever has the name and tell of no failed write,
    // is left unused.
    const QString pdfFile = !previewing && printer->outputFormat() == QPrinter::PdfFormat
        ? printer->outputFileName()
        : QString();
    const bool finished
        = ui::runWithProgress(&m_dialog, u"A preparar a impressão..."_s, [&](ui::Progress &progress) {
              // `pages` counts the pages painted from `first` on; with first 2 and one page done,
              // the progress shows the lines through page index 2.
              const auto heard = [&](int pages) {
                  progress.setCount(renderer.linesThrough(first + pages - 1));
              };
              // Returns before a QPainter is opened on the printer, so the printer never starts.
              if (!pdfFile.isEmpty()) {
                  printToPdf(renderer, pdfFile, first, last, heard, &progress.cancelledFlag());
                  return;
              }
              QPainter painter(printer);
              const bool painted
                  = renderer.paint(*printer, painter, first, last, heard, &progress.cancelledFlag());
              // Only a real print is aborted; in the preview the gathered pictures are simply
              // dropped.
              if (!painted && !previewing)
                  printer->abort();
          });
    if (widget)
        widget->setUpdatesEnabled(true);
    // runWithProgress returns false when the painting was stopped with "Cancelar"; the flag is
    // then read through wasCancelled.
    if (!finished) {
        m_cancelled = true;
        // Queued so that the dialog closes only after this paintRequested handler has returned to
        // the event loop.
        QMetaObject::invokeMethod(&m_dialog, &QDialog::reject, Qt::QueuedConnection);
    }
}

} // namespace output
