// The main window's actions, their update rules and the toolbars that show them.

#include "workspace/unMain.h"

#include "chart/ChartPane.h"
#include "grid/GridCopy.h"
#include "grid/GridView.h"
#include "params/unFields.h"
#include "ui/ActionList.h"
#include "ui/ErrorBoundary.h"
#include "workspace/SqlEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The text control that the edit actions work on: the focused editor, memo or edit box.
struct TextControl
{
    // A null widget means no text control has the focus. The defaults, read-only and no selection,
    // then make the cut, copy and paste rules disable their actions.
    QWidget *widget = nullptr;
    bool readOnly = true;
    bool hasSelection = false;
};

// Walks from the focused widget up through its parents and stops before leaving the window. It
// returns the first Scintilla editor, plain text edit or line edit it meets, with that control's
// read-only flag and whether text is selected, so the rules and the handlers always judge the same
// control.
TextControl focusedTextControl()
{
    // The focus may rest on a part of the control (a scroll area's viewport).
    for (QWidget *w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *editor = qobject_cast<QsciScintilla *>(w))
            return {editor, editor->isReadOnly(), editor->hasSelectedText()};
        // A plain text edit has no selection query of its own, so its text cursor is asked
        // instead.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            return {memo, memo->isReadOnly(), memo->textCursor().hasSelection()};
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return {edit, edit->isReadOnly(), edit->hasSelectedText()};
    }
    // No text control was found inside the window, so the result has no widget, is read-only and
    // has no selection.
    return {};
}

// The grid that has the focus (it may rest on the viewport): "Copiar" copies its selection.
grid::GridView *focusedGrid()
{
    // Same upward walk as focusedTextControl, so a focus resting on the grid's viewport still
    // finds the grid. The walk ends at the window.
    for (QWidget *w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto *view = qobject_cast<grid::GridView *>(w))
            return view;
    }
    return nullptr;
}

bool clipboardHasText()
{
    // The clipboard may hold no data at all, and a null result counts as having no text.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// Each of the three controls has the slots cut(), copy() and paste().
void runOnFocusedText(const char *slot)
{
    // The slot is called by name, so the same call serves all three control kinds without a cast.
    // When nothing is focused, nothing is called.
    if (QWidget *widget = focusedTextControl().widget)
        QMetaObject::invokeMethod(widget, slot);
}

// The host may be a page as well as the main window, so each page carries its own bars. The object
// name lets the bar be told apart from the others, for example when the window's state is saved
// and restored.
QToolBar *newBar(QMainWindow *host, const QString &name, const QString &title)
{
    QToolBar *bar = host->addToolBar(title);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    return bar;
}

// An item that shows its caption beside its icon.
void addCaptioned(QToolBar *bar, QAction *action)
{
    bar->addAction(action);
    // The bar builds a tool button for the action. Only that button's style changes, and an action
    // without a button is left as it is.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void addMenu(QToolBar *bar, QMenu *menu)
{
    // InstantPopup makes a click open the menu at once, instead of running the menu action and
    // showing the menu only from the arrow.
    bar->addAction(menu->menuAction());
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(menu->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
}

} // namespace

// Every action is made through make, which registers it in actionsMain together with its update
// rule. The rules set the enabled, checked or visible state from the editor, the focused control,
// the query or the chart. Handlers are connected only after every action exists.
void TfrmMain::createActions()
{
    actionsMain = new ui::ActionList(this);
    actionsMain->setObjectName(u"actionsMain"_s);
    // An empty hint leaves the status tip and tooltip unset, and an empty icon name leaves the
    // action without an icon. An icon name maps to a resource path, so "abrir" becomes
    // ":/workspace/abrir.png". Leaving out the rule passes an empty one.
    const auto make = [this](const QString &name, const QString &caption, const QString &hint,
                             const QString &icon, ui::ActionList::UpdateRule rule = {}) {
        auto *action = new QAction(caption, this);
        action->setObjectName(name);
        if (!hint.isEmpty()) {
            action->setStatusTip(hint);
            action->setToolTip(hint);
        }
        if (!icon.isEmpty())
            action->setIcon(QIcon(u":/workspace/"_s + icon + u".png"_s));
        return actionsMain->add(action, std::move(rule));
    };
    // Actions that work on the SQL text are enabled only while the editor holds text.
    const auto whileText = [this](QAction *action) {
        action->setEnabled(editorHasText());
    };
    // On record 1 of 10, recNo() > 1 fails, so "Primeiro" and "Anterior" are disabled. An inactive
    // query disables them too.
    const auto notAtStart = [this](QAction *action) {
        action->setEnabled(m_session.dbQuery.isActive() && m_session.dbQuery.recNo() > 1);
    };
    // On record 10 of 10, recNo() < recordCount() fails, so "Seguinte" and "Último" are disabled.
    const auto notAtEnd = [this](QAction *action) {
        action->setEnabled(m_session.dbQuery.isActive()
                           && m_session.dbQuery.recNo() < m_session.dbQuery.recordCount());
    };
    const QString exportIcon = u"exportar"_s;

    acAbrir = make(u"acAbrir"_s, u"Abrir"_s, u"Abrir um comando de SQL existente"_s, u"abrir"_s);
    acGuardar = make(u"acGuardar"_s, u"Guardar"_s, u"Guardar o comando de SQL"_s, u"guardar"_s, whileText);
    // Cutting needs a control that can be changed and that has a selection.
    acCortar = make(u"acCortar"_s, u"Cortar"_s, u"Cortar"_s, u"cortar"_s, [](QAction *action) {
        const TextControl text = focusedTextControl();
        action->setEnabled(!text.readOnly && text.hasSelection);
    });
    // A focused grid decides by its own copy selection. Otherwise the text control's selection
    // decides, and read-only text can still be copied.
    acCopiar = make(u"acCopiar"_s, u"Copiar"_s, u"Copiar"_s, u"copiar"_s, [](QAction *action) {
        const grid::GridView *grid = focusedGrid();
        action->setEnabled(grid ? grid::hasCopySelection(*grid) : focusedTextControl().hasSelection);
    });
    // The rule reads the cached clipboard flag rather than asking the clipboard each time it runs.
    // The flag is refreshed on every clipboard change.
    acColar = make(u"acColar"_s, u"Colar"_s, u"Colar"_s, u"colar"_s, [this](QAction *action) {
        const TextControl text = focusedTextControl();
        action->setEnabled(text.widget && !text.readOnly && m_clipboardHasText);
    });
    acExecutar = make(u"acExecutar"_s, u"Executar"_s, u"Executar o comando SQL"_s, u"executar"_s, whileText);
    acExecutarComando
        = make(u"acExecutarComando"_s, u"Executar comando"_s,
               u"Executar o texto seleccionado ou o comando onde está o cursor"_s, u"executar"_s, whileText);
    acLimpar = make(u"acLimpar"_s, u"Limpar"_s, u"Limpar o comando SQL"_s, u"limpar"_s, whileText);
    acPrimeiro = make(u"acPrimeiro"_s, u"Primeiro"_s, u"Primeiro"_s, u"primeiro"_s, notAtStart);
    acAnterior = make(u"acAnterior"_s, u"Anterior"_s, u"Anterior"_s, u"anterior"_s, notAtStart);
    acSeguinte = make(u"acSeguinte"_s, u"Seguinte"_s, u"Seguinte"_s, u"seguinte"_s, notAtEnd);
    acUltimo = make(u"acUltimo"_s, u"Último"_s, u"Último"_s, u"ultimo"_s, notAtEnd);
    acExportarHTML = make(u"acExportarHTML"_s, u"Exportar para HTML"_s, u"Exportar os resultados para HTML"_s,
                          exportIcon);
    acExportarXML
        = make(u"acExportarXML"_s, u"Exportar para XML"_s, u"Exportar os resultados para XML"_s, exportIcon);
    acExportarCSV = make(u"acExportarCSV"_s, u"Exportar para texto (CSV)"_s,
                         u"Exportar os resultados para um ficheiro de texto"_s, exportIcon);
    acExportarXLS = make(u"acExportarXLS"_s, u"Exportar para Excel (XLS)"_s,
                         u"Exportar os resultados para Excel"_s, exportIcon);
    acExportarXLSX = make(u"acExportarXLSX"_s, u"Exportar para Excel (XLSX)"_s,
                          u"Exportar os resultados para Excel (XLSX)"_s, exportIcon);
    acImprimir = make(u"acImprimir"_s, u"Imprimir"_s, u"Imprimir os resultados"_s, u"imprimir"_s);
    acContarRegistos = make(u"acContarRegistos"_s, u"Contar Registos"_s,
                            u"Contar o número de registos dos resultados"_s, u"contar"_s);
    // When frmFields does not exist, the box stays unchecked.
    acCampos = make(u"acCampos"_s, u"Campos e variáveis"_s,
                    u"Mostrar ou ocultar a janela de tabelas, campos e variáveis"_s, u"campos"_s,
                    [](QAction *action) { action->setChecked(frmFields && frmFields->isVisible()); });
    // The action becomes checkable only after make. Its checked state then comes from the rule and
    // not from the user's clicks.
    acCampos->setCheckable(true);
    acHistorico = make(u"acHistorico"_s, u"Histórico"_s, u"Mostrar o histórico dos comandos executados"_s,
                       u"historico"_s);
    acGroupByBox = make(u"acGroupByBox"_s, u"Caixa de Agrupar"_s,
                        u"Mostrar ou ocultar a caixa para agrupar os dados"_s, QString(),
                        [this](QAction *action) { action->setChecked(groupByBoxVisible()); });
    acGroupByBox->setCheckable(true);
    acAcercaDe = make(u"acAcercaDe"_s, u"Acerca de VLQ2"_s, u"Acerda do VLQ2"_s, u"acercade"_s);
    // Expanding and collapsing are hidden, not just disabled, while the results have no grouping.
    const auto whileGrouped = [this](QAction *action) {
        action->setVisible(resultGroupingCount() > 0);
    };
    acFullExpand = make(u"acFullExpand"_s, u"Expandir Todos"_s, QString(), QString(), whileGrouped);
    acFullCollapse = make(u"acFullCollapse"_s, u"Fechar Todos"_s, QString(), QString(), whileGrouped);
    acResetGrid
        = make(u"acResetGrid"_s, u"Repor Colunas"_s, u"Repor as colunas na forma original"_s, QString());
    acGrafico
        = make(u"acGrafico"_s, u"Gráfico"_s, u"Mostrar ou ocultar o gráfico dos grupos ao lado da grelha"_s,
               QString(), [this](QAction *action) { action->setChecked(chartVisible()); });
    acGrafico->setCheckable(true);
    acExportarGrafico = make(u"acExportarGrafico"_s, u"Exportar gráfico…"_s,
                             u"Guardar o gráfico numa imagem PNG ou SVG, ou num PDF"_s, exportIcon,
                             [this](QAction *action) { action->setEnabled(chartVisible()); });

    acCortar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    acCopiar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    acColar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    acExecutar->setShortcut(QKeySequence(Qt::Key_F9));
    acHistorico->setShortcut(QKeySequence(Qt::Key_F8));
    // Both the main Return key and the keypad Enter key run the command.
    acExecutarComando->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // Cut and copy wait for their rule to find a selection.
    acCortar->setEnabled(false);
    acCopiar->setEnabled(false);

    // The flag starts from the clipboard's current content, so paste is judged correctly before
    // the first change.
    m_clipboardHasText = clipboardHasText();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            ui::guard([this] { m_clipboardHasText = clipboardHasText(); }));

    connect(acAbrir, &QAction::triggered, this, ui::guard(this, &TfrmMain::acAbrirExecute));
    connect(acGuardar, &QAction::triggered, this, ui::guard(this, &TfrmMain::acGuardarExecute));
    connect(acCampos, &QAction::triggered, this, ui::guard(this, &TfrmMain::acCamposExecute));
    connect(acHistorico, &QAction::triggered, this, ui::guard(this, &TfrmMain::acHistoricoExecute));
    connectExportActions();
    // Cut, copy and paste act on whatever has the focus when they are triggered, and that is found
    // again at that moment.
    connect(acCortar, &QAction::triggered, this, ui::guard([] { runOnFocusedText("cut"); }));
    // The grid is checked first, matching the order the copy rule uses, so the enabled state and
    // the action agree.
    connect(acCopiar, &QAction::triggered, this, ui::guard([] {
                if (grid::GridView *grid = focusedGrid())
                    grid::copyToClipboard(*grid);
                else
                    runOnFocusedText("copy");
            }));
    connect(acColar, &QAction::triggered, this, ui::guard([] { runOnFocusedText("paste"); }));
    connect(acExecutar, &QAction::triggered, this, ui::guard(this, &TfrmMain::acExecutarExecute));
    connect(acExecutarComando, &QAction::triggered, this,
            ui::guard(this, &TfrmMain::acExecutarComandoExecute));
    connect(acImprimir, &QAction::triggered, this, ui::guard(this, &TfrmMain::acImprimirExecute));
    connect(acLimpar, &QAction::triggered, this, ui::guard(this, &TfrmMain::acLimparExecute));
    // Navigation moves the query's current record. The rules of these four buttons then read the
    // new position.
    connect(acPrimeiro, &QAction::triggered, this, ui::guard([this] { m_session.dbQuery.first(); }));
    connect(acAnterior, &QAction::triggered, this, ui::guard([this] { m_session.dbQuery.prior(); }));
    connect(acSeguinte, &QAction::triggered, this, ui::guard([this] { m_session.dbQuery.next(); }));
    connect(acUltimo, &QAction::triggered, this, ui::guard([this] { m_session.dbQuery.last(); }));
    connect(acContarRegistos, &QAction::triggered, this, ui::guard(this, &TfrmMain::acContarRegistosExecute));
    // These toggles flip the window's current state rather than trust the action's checked flag,
    // which only the rule keeps in step.
    connect(acGroupByBox, &QAction::triggered, this,
            ui::guard([this] { setGroupByBoxVisible(!groupByBoxVisible()); }));
    connect(acAcercaDe, &QAction::triggered, this, ui::guard(this, &TfrmMain::acAcercaDeExecute));
    connect(acFullExpand, &QAction::triggered, this, ui::guard(this, &TfrmMain::expandAllGroups));
    connect(acFullCollapse, &QAction::triggered, this, ui::guard(this, &TfrmMain::collapseAllGroups));
    connect(acResetGrid, &QAction::triggered, this, ui::guard(this, &TfrmMain::acResetGridExecute));
    connect(acGrafico, &QAction::triggered, this, ui::guard([this] { setChartVisible(!chartVisible()); }));
    // The chart is saved under the query's name as it stands when the action runs.
    connect(acExportarGrafico, &QAction::triggered, this,
            ui::guard([this] { chartResults->exportChart(QueryName); }));

    // The shortcuts work on every page, also while a bar that shows the action is hidden.
    addActions(actionsMain->actions());
}

// Uses the actions from createActions and adds bars to the pages tabSQL and tabResults, so both
// must exist before this runs.
void TfrmMain::createToolBars()
{
    barPrincipal = newBar(this, u"barPrincipal"_s, u"Principal"_s);
    addCaptioned(barPrincipal, acAbrir);
    addCaptioned(barPrincipal, acGuardar);
    barPrincipal->addSeparator();
    barPrincipal->addActions({acCopiar, acCortar, acColar});

    barAjuda = newBar(this, u"barAjuda"_s, u"Ajuda"_s);
    barAjuda->addAction(acAcercaDe);

    barEditar = newBar(tabSQL, u"barEditar"_s, u"Editar"_s);
    addCaptioned(barEditar, acExecutar);
    barEditar->addSeparator();
    addCaptioned(barEditar, acLimpar);
    barEditar->addSeparator();
    addCaptioned(barEditar, acCampos);
    barEditar->addSeparator();
    addCaptioned(barEditar, acHistorico);

    // The data exports come first. A separator sets the chart export apart, and its rule keeps it
    // disabled while no chart shows.
    mnuExportar = new QMenu(u"Exportar"_s, this);
    mnuExportar->setObjectName(u"mnuExportar"_s);
    mnuExportar->setIcon(QIcon(u":/workspace/exportar.png"_s));
    mnuExportar->addActions({acExportarHTML, acExportarXML, acExportarCSV, acExportarXLS, acExportarXLSX});
    mnuExportar->addSeparator();
    mnuExportar->addAction(acExportarGrafico);
    mnuMostrar = new QMenu(u"Mostrar"_s, this);
    mnuMostrar->setObjectName(u"mnuMostrar"_s);
    mnuMostrar->addAction(acGroupByBox);
    mnuMostrar->addAction(acGrafico);
    mnuMostrar->addSeparator();
    mnuMostrar->addAction(acResetGrid);

    // The results bar sits on the results page and holds the record navigation, printing, the
    // export and show menus, counting and group expansion.
    barResultados = newBar(tabResults, u"barResultados"_s, u"Resultados"_s);
    barResultados->addActions({acPrimeiro, acAnterior, acSeguinte, acUltimo});
    barResultados->addSeparator();
    addCaptioned(barResultados, acImprimir);
    addMenu(barResultados, mnuExportar);
    barResultados->addSeparator();
    addMenu(barResultados, mnuMostrar);
    barResultados->addSeparator();
    addCaptioned(barResultados, acContarRegistos);
    barResultados->addSeparator();
    barResultados->addActions({acFullExpand, acFullCollapse});
}

// Pairs each bar with the window that holds it. The popup menu and the customize dialog both read
// this list, so a bar missing here appears in neither.
QList<ToolbarHome> TfrmMain::toolbarHomes()
{
    return {
        {barPrincipal, this, barAjuda}, {barAjuda, this}, {barEditar, tabSQL}, {barResultados, tabResults}};
}

// Lists the bars of every page, not just those of the main window, each with its show or hide
// toggle, and ends with the customize entry.
QMenu *TfrmMain::createPopupMenu()
{
    auto *menu = new QMenu(this);
    for (const ToolbarHome &home : toolbarHomes()) {
        // Qt checks a bar's box only once the bar has been on screen.
        QAction *toggle = home.bar->toggleViewAction();
        toggle->setChecked(toolbarOn(home.bar));
        menu->addAction(toggle);
    }
    menu->addSeparator();
    // Opens the modal toolbar dialog for the same bars.
    menu->addAction(u"Personali&zar..."_s, this, &TfrmMain::customizeToolBars);
    return menu;
}

void TfrmMain::customizeToolBars()
{
    ToolbarsDialog dialog(toolbarHomes(), this);
    dialog.exec();
}

void TfrmMain::acCamposExecute()
{
    // Does nothing when frmFields does not exist. Otherwise it closes a visible window or shows a
    // hidden one, and the "Campos e variáveis" rule then mirrors the result.
    if (!frmFields)
        return;
    if (frmFields->isVisible())
        frmFields->close();
    else
        frmFields->show();
}
