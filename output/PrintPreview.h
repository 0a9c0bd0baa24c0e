#pragma once

#include "output/ReportRenderer.h"

#include <QDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

class QAction;
class QCheckBox;
class QPrintPreviewWidget;
class QRadioButton;
class QSpinBox;

namespace output {

// The scale of a report: fitted to a number of pages across and down, or a percentage of the
// grid's own size, optionally no wider than a page.
class ReportOptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportOptionsDialog(QWidget *parent = nullptr);

    void load(const ReportSettings &settings);
    void store(ReportSettings &settings) const;

    QRadioButton *rbAjustar;
    QSpinBox *edLargura;
    QSpinBox *edAltura;
    QRadioButton *rbPercentagem;
    QSpinBox *edPercentagem;
    QCheckBox *cbReduzir;
};

// The print preview of a grid: maximised, captioned "Previzualização de impressão", with the
// commands to print, to set the page up and to choose the scale. The page is painted from the
// grid's state at every change; what the user changes in the page setup and the options goes
// into the settings it was given. Painting that takes long shows a progress window whose
// "Cancelar" closes the preview without printing.
class PrintPreview
{
public:
    // The data and the settings must outlive the preview. `leadingPage`, when given, is
    // printed on a page of its own before the grid (ReportRenderer::setLeadingPage).
    PrintPreview(const grid::GridData &data, const grid::ColumnSet &columns, ReportSettings &settings,
                 QWidget *parent = nullptr, ReportRenderer::PagePainter leadingPage = {});
    ~PrintPreview();

    int exec();
    QPrintPreviewDialog *dialog() { return &m_dialog; }
    QPrintPreviewWidget *previewWidget() const;
    QAction *printAction() const { return m_printAction; }
    QAction *pageSetupAction() const { return m_pageSetupAction; }
    QAction *optionsAction() const { return m_optionsAction; }
    // Whether painting was stopped with "Cancelar".
    bool wasCancelled() const { return m_cancelled; }

    // Opens the options; when confirmed, the pages are painted again at the new scale.
    void showOptions();

private:
    void translateCommands();
    void paintReport(QPrinter *printer);

    const grid::GridData &m_data;
    const grid::ColumnSet m_columns;
    ReportSettings &m_settings;
    const ReportRenderer::PagePainter m_leadingPage;
    QPrinter m_printer;
    QPrintPreviewDialog m_dialog;
    QAction *m_printAction = nullptr;
    QAction *m_pageSetupAction = nullptr;
    QAction *m_optionsAction = nullptr;
    bool m_cancelled = false;
};

} // namespace output
