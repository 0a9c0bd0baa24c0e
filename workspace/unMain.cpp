/*
 * Builds the main window: the page with the editor and messages panel, the results page with the
 * grid and chart, the history window, actions, toolbars and a status bar with a key panel and a
 * hint label. The constructor then links the catalog loader to the editor's completion, and the
 * query's open and close to the visibility of the results tab. It ends with FormCreate, which
 * reads the saved window state and starts an empty query. Closing first asks confirmClose, then
 * saves the window state and deletes the editor before the base class handles the event. The
 * window-state file is chosen by windowStateFileFor unless a test override is set.
 */
#include "workspace/unMain.h"

#include "chart/ChartPane.h"
#include "grid/Grid.h"
#include "grid/GridView.h"

#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"
#include "history/QueryHistory.h"
#include "history/unHistory.h"
#include "output/PrintSetup.h"
#include "params/unFields.h"
#include "ui/ActionList.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"
#include "ui/KeyStatePanel.h"
#include "ui/MessageBox.h"
#include "workspace/InterfaceTexts.h"
#include "workspace/SqlEditor.h"
#include "workspace/Toolbars.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmMain *frmMain = nullptr;

namespace {

const QString stateSection = u"frmMain"_s;

// The override is a function-local static, created on the first call, so it exists whenever
// windowStateFile first asks for it.
QString &stateFileOverride()
{
    static QString path;
    return path;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    // The icons live in this static library: nothing else would pull them into the program.
    Q_INIT_RESOURCE(icons);
    // Before any window, ours or Qt's, asks for a text.
    InterfaceTexts::install();
    setObjectName(u"frmMain"_s);
    setWindowTitle(u"VLQ2 - Explorador de dados"_s);
    setFont(ui::Fonts::window());
    resize(810, 552);

    createPages();
    frmHistory = new TfrmHistory(this);
    connect(frmHistory, &TfrmHistory::chosen, this, ui::guard(this, &TfrmMain::loadFromHistory));
    createActions();
    createToolBars();

    statusBar()->setObjectName(u"statusbar"_s);
    statusBar()->setFixedHeight(20);
    // The key panel is added first, so it sits at the left. The hint label, with stretch 1, takes
    // the rest of the bar.
    keyStatePanel = new ui::KeyStatePanel(statusBar());
    statusBar()->addWidget(keyStatePanel);
    lHint = new QLabel(statusBar());
    lHint->setObjectName(u"lHint"_s);
    statusBar()->addWidget(lHint, 1);

    connect(&m_catalogLoader, &session::CatalogLoader::loaded, this,
            ui::guard([this](std::shared_ptr<const db::Catalog> catalog) {
                // The load runs in the background and may finish after destroyEditor has set mmSQL
                // to null.
                if (mmSQL)
                    mmSQL->setCatalog(std::move(catalog));
            }));
    connect(
        &m_catalogLoader, &session::CatalogLoader::failed, this, ui::guard([this](const QString &message) {
            addMessageLine(u"Os nomes da base de dados para completar não puderam ser lidos: "_s + message);
        }));
    connect(&m_session.dbQuery, &db::Dataset::afterOpen, this, ui::guard([this] {
        setResultsTabVisible(true);
        pgsMain->setCurrentWidget(tabResults);
    }));
    connect(&m_session.dbQuery, &db::Dataset::afterClose, this,
            ui::guard([this] { setResultsTabVisible(false); }));

    // FormCreate runs last because it needs the pages, the results tab and the splitters to exist.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // destroyEditor may already have run in FormClose. Deleting the null pointer it leaves behind
    // does nothing.
    destroyEditor();
}

void TfrmMain::createPages()
{
    pgsMain = new QTabWidget(this);
    pgsMain->setObjectName(u"pgsMain"_s);
    setCentralWidget(pgsMain);
    // Both pages' docks call this window's createPopupMenu, so every dock shows the same menu.
    const auto popup = [this] {
        return createPopupMenu();
    };

    // The page is created without a parent; addTab below makes pgsMain its parent.
    tabSQL = new ToolbarHost;
    tabSQL->setObjectName(u"tabSQL"_s);
    tabSQL->popupMenu = popup;
    auto *editPage = new QWidget(tabSQL);
    auto *editLayout = new QVBoxLayout(editPage);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->setSpacing(0);
    lComandosSQL = new QLabel(u" Comandos SQL"_s, editPage);
    lComandosSQL->setObjectName(u"lComandosSQL"_s);
    editLayout->addWidget(lComandosSQL);

    sliptter1 = new QSplitter(Qt::Vertical, editPage);
    sliptter1->setObjectName(u"sliptter1"_s);
    sliptter1->setHandleWidth(4);
    mmSQL = new SqlEditor(sliptter1);
    pgsBottom = new QTabWidget(sliptter1);
    pgsBottom->setObjectName(u"pgsBottom"_s);
    pgsBottom->setTabPosition(QTabWidget::South);
    mmError = new QPlainTextEdit;
    mmError->setObjectName(u"mmError"_s);
    mmError->setReadOnly(true);
    mmError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pgsBottom->addTab(mmError, u"Mensagens"_s);
    sliptter1->addWidget(mmSQL);
    sliptter1->addWidget(pgsBottom);
    // Extra height goes to the editor, not to the messages panel.
    sliptter1->setStretchFactor(0, 1);
    // The panel snaps shut when dragged small; the editor does not.
    sliptter1->setCollapsible(0, false);
    sliptter1->setSizes({440, 112});
    // This must come after both widgets are in the splitter, because handle(1), the one between
    // them, exists only then.
    setMessagesVisible(false);
    editLayout->addWidget(sliptter1, 1);
    tabSQL->setCentralWidget(editPage);
    pgsMain->addTab(tabSQL, u"Editar"_s);

    tabResults = new ToolbarHost;
    tabResults->setObjectName(u"tabResults"_s);
    tabResults->popupMenu = popup;
    splitResults = new QSplitter(Qt::Horizontal, tabResults);
    splitResults->setObjectName(u"splitResults"_s);
    gridResults = new grid::Grid(splitResults);
    gridResults->setObjectName(u"gridResults"_s);
    gridResults->setLevelCaption(u"Resultados"_s);
    gridResultsDBTableView1 = gridResults->tableView();
    gridResultsDBTableView1->setObjectName(u"gridResultsDBTableView1"_s);
    // The chart reads from the grid's view and stays hidden until showChartPane shows it.
    chartResults = new chart::ChartPane(gridResultsDBTableView1, splitResults);
    chartResults->hide();
    splitResults->addWidget(gridResults);
    splitResults->addWidget(chartResults);
    splitResults->setStretchFactor(0, 1);
    // Neither the grid nor the chart can be dragged shut.
    splitResults->setCollapsible(0, false);
    splitResults->setCollapsible(1, false);
    connect(gridResultsDBTableView1, &grid::GridView::chartSettingsChanged, this,
            ui::guard(this, &TfrmMain::showChartPane));
    tabResults->setCentralWidget(splitResults);
    connect(&m_session.dbQuery, &db::Dataset::currentChanged, this,
            ui::guard(this, &TfrmMain::followCurrentRecord));
    pgsMain->addTab(tabResults, u"Resultados"_s);
    // Whole rows by the row indicator, or a block of cells, for the clipboard.
    gridResultsDBTableView1->setSelectionBehavior(QAbstractItemView::SelectItems);
}

void TfrmMain::FormCreate()
{
    LoadWindowState();
    output::readPrintSetup(PrintSettings);
    // The session starts on the Edit page, with the results tab hidden until a query opens.
    pgsMain->setCurrentWidget(tabSQL);
    setResultsTabVisible(false);
    QueryId = 0;
    QueryName.clear();
    clearLayoutStream();
    ParamsText.clear();
}

void TfrmMain::FormShow()
{
    // mmSQL may already be null here, and table names are read only from an open connection.
    if (m_session.dbConnection.isOpen() && mmSQL)
        mmSQL->setTableNames(m_session.dbConnection.tableNames());
}

void TfrmMain::loadCatalog()
{
    if (m_session.dbConnection.isOpen())
        m_catalogLoader.load(m_session.dbConnection);
}

void TfrmMain::watchFieldsWindow(TfrmFields &fields)
{
    connect(&fields, &TfrmFields::tablesReloaded, this, ui::guard(this, &TfrmMain::loadCatalog));
}

void TfrmMain::clearLayoutStream()
{
    setLayoutBytes({});
}

void TfrmMain::setResultsTabVisible(bool visible)
{
    pgsMain->setTabVisible(pgsMain->indexOf(tabResults), visible);
}

bool TfrmMain::messagesVisible() const
{
    return !pgsBottom->isHidden();
}

void TfrmMain::setMessagesVisible(bool visible)
{
    pgsBottom->setVisible(visible);
    // isHidden is used rather than the argument's effect on isVisible, because isVisible stays
    // false while the window itself is not yet shown.
    sliptter1->handle(1)->setVisible(!pgsBottom->isHidden());
}

void TfrmMain::UpdateCaption()
{
    setWindowTitle(u"VLQ2 - Explorador de dados ["_s + QueryName + u"]"_s);
}

void TfrmMain::ShowApplicationHint(const QString &hint)
{
    lHint->setText(hint);
}

bool TfrmMain::event(QEvent *event)
{
    // Every hint of the window and its pages reaches here; the status bar's own message would
    // cover the key panel.
    if (event->type() == QEvent::StatusTip) {
        // The cast is safe because the event type was checked. Returning true keeps QMainWindow
        // from writing the tip into the status bar's own message area.
        ShowApplicationHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QMainWindow::showEvent(event);
        // Spontaneous show events come from the window system, such as restoring from minimised.
        // FormShow runs only for shows the program itself asked for.
        if (!event->spontaneous())
            FormShow();
    });
}

QString TfrmMain::windowStateFileFor(const QString &programFile, const QString &userSettingsFolder)
{
    const QFileInfo program(programFile);
    // completeBaseName drops only the last extension. For example, "C:/apps/tool.exe" in a
    // writable folder gives "C:/apps/tool.ini" even when that file is absent, while
    // "C:/apps/vlq2.exe" with no "vlq2.ini" beside it gives "vlq2.ini" in the user folder.
    const QString name = program.completeBaseName() + u".ini"_s;
    const QString beside = program.absoluteDir().filePath(name);
    // What is checked is whether the program's folder can be written, not the file.
    const bool writable = QFileInfo(program.absolutePath()).isWritable();
    if (writable && (QFileInfo::exists(beside) || name != u"vlq2.ini"_s))
        return beside;
    return QDir(userSettingsFolder).filePath(name);
}

QString TfrmMain::windowStateFile()
{
    if (!stateFileOverride().isEmpty())
        return stateFileOverride();
    // The per-user folder is the folder that holds the user configuration file.
    return windowStateFileFor(QCoreApplication::applicationFilePath(),
                              QFileInfo(vlq2::configLocations().userFile).absolutePath());
}

void TfrmMain::setWindowStateFile(const QString &path)
{
    stateFileOverride() = path;
}

void TfrmMain::LoadWindowState()
{
    const vlq2::IniFile ini(windowStateFile());
    // A negative stored width becomes 0, which means the default share of the results.
    m_chartWidth = std::max(0, ini.readInteger(stateSection, u"ChartWidth"_s, 0));
    // A maximised window skips the saved position and size.
    if (ini.readInteger(stateSection, u"WindowsState"_s, 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    setWindowState(Qt::WindowNoState);
    // A position that the file does not give stays the system's choice.
    if (ini.value(stateSection, u"Top"_s))
        move(x(), ini.readInteger(stateSection, u"Top"_s, y()));
    if (ini.value(stateSection, u"Left"_s))
        move(ini.readInteger(stateSection, u"Left"_s, x()), y());
    // Width and height are applied separately, each falling back to the current value when the key
    // is absent.
    resize(ini.readInteger(stateSection, u"Width"_s, width()), height());
    resize(width(), ini.readInteger(stateSection, u"Height"_s, height()));
}

// Top and Left are the position of the window's frame, Width and Height the size inside it:
// what move() and resize() take back, whatever frame the window manager draws.
void TfrmMain::SaveWindowState()
{
    vlq2::IniFile ini(windowStateFile());
    // A minimised window saves nothing, so the values from the last normal close remain.
    if (isMinimized())
        return;
    // The splitter gives the chart's width only while the chart shows; otherwise the last known
    // width is kept.
    if (chartVisible())
        m_chartWidth = splitResults->sizes().value(1);
    // A width of 0 is not written.
    if (m_chartWidth > 0)
        ini.setInteger(stateSection, u"ChartWidth"_s, m_chartWidth);
    // 2 is the value that LoadWindowState reads back as maximised.
    ini.setInteger(stateSection, u"WindowsState"_s, isMaximized() ? 2 : 0);
    ini.setInteger(stateSection, u"Top"_s, y());
    ini.setInteger(stateSection, u"Left"_s, x());
    ini.setInteger(stateSection, u"Width"_s, width());
    ini.setInteger(stateSection, u"Height"_s, height());
    ini.save();
}

void TfrmMain::destroyEditor()
{
    delete mmSQL;
    mmSQL = nullptr;
}

bool TfrmMain::FormCloseQuery()
{
    // With no editor, or no user edits, the window closes without asking.
    if (!mmSQL || !mmSQL->isModified())
        return true;
    return ui::MessageBox::question(
        u"O comando SQL da consulta foi alterado.\r\rTem a certeza de que deseja sair e "
        u"perder as alterações efectuadas?"_s,
        u"Confirma perder as alterações"_s, this);
}

void TfrmMain::FormClose()
{
    SaveWindowState();
    destroyEditor();
}

bool TfrmMain::confirmClose()
{
    return ui::guardedOr(false, [this] { return FormCloseQuery(); });
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (!confirmClose()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    ui::guarded([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}
