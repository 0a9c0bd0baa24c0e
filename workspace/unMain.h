#pragma once

#include "library/QueryHost.h"
#include "output/ReportRenderer.h"
#include "session/CatalogLoader.h"
#include "session/Session.h"
#include "workspace/SqlEditor.h"
#include "workspace/Toolbars.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QDateTime;
class TfrmFields;
class TfrmHistory;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;

namespace ui {
class ActionList;
class KeyStatePanel;
} // namespace ui

class QModelIndex;

namespace history {
class QueryHistory;
} // namespace history

namespace grid {
class Grid;
class GridView;
} // namespace grid

namespace chart {
class ChartPane;
} // namespace chart

// The main window: the SQL editor, the results and the state of the current query. The current
// query (QueryId, QueryName, LayoutStream, ParamsText) is the library::QueryHost part.
class TfrmMain : public QMainWindow, public library::QueryHost
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The program's one database connection and the objects kept beside it.
    session::Session &session() { return m_session; }

    // What the print of the last execution puts above the grid: its title and the left part
    // of the page header.
    QString PrintReportTitle;
    QString PrintPageHeaderLeft;
    // The page setup and scale of the print, as the preview last left them: kept in the
    // per-user settings, they outlast the program (output/PrintSetup.h).
    output::ReportSettings PrintSettings;

    QTabWidget *pgsMain;
    ToolbarHost *tabSQL; // a page with a toolbar dock of its own
    ToolbarHost *tabResults;
    QLabel *lComandosSQL;
    SqlEditor *mmSQL; // null once destroyed
    QSplitter *sliptter1;
    QTabWidget *pgsBottom; // the messages panel
    QPlainTextEdit *mmError;
    QSplitter *splitResults; // the grid, and beside it the chart
    grid::Grid *gridResults;
    grid::GridView *gridResultsDBTableView1;
    chart::ChartPane *chartResults;
    ui::KeyStatePanel *keyStatePanel;
    QLabel *lHint; // the status bar's text panel

    QToolBar *barPrincipal;
    QToolBar *barAjuda;
    QToolBar *barEditar;
    QToolBar *barResultados;
    QMenu *mnuExportar;
    QMenu *mnuMostrar;
    TfrmHistory *frmHistory;

    ui::ActionList *actionsMain;
    QAction *acAbrir;
    QAction *acGuardar;
    QAction *acCortar;
    QAction *acCopiar;
    QAction *acColar;
    QAction *acExecutar;
    QAction *acExecutarComando;
    QAction *acLimpar;
    QAction *acPrimeiro;
    QAction *acAnterior;
    QAction *acSeguinte;
    QAction *acUltimo;
    QAction *acExportarHTML;
    QAction *acExportarXML;
    QAction *acExportarCSV;
    QAction *acExportarXLS;
    QAction *acExportarXLSX;
    QAction *acImprimir;
    QAction *acContarRegistos;
    QAction *acCampos;
    QAction *acHistorico;
    QAction *acGroupByBox;
    QAction *acAcercaDe;
    QAction *acFullExpand;
    QAction *acFullCollapse;
    QAction *acResetGrid;
    QAction *acGrafico;
    QAction *acExportarGrafico;

    // Opens the About window; the entry point sets it (the window lives above this library).
    std::function<void()> onAbout;

    void LoadWindowState();
    void SaveWindowState();
    // The editor goes before the rest of the window, on close and when the start fails.
    void destroyEditor();

    // Runs the editor's SQL. A server error lands in the messages panel and ends the operation
    // with a base::SilentAbort; other errors pass to the caller.
    void acExecutarExecute();
    // Runs the selected text, or with nothing selected the statement under the caret, as
    // acExecutarExecute runs the whole text.
    void acExecutarComandoExecute();
    // A new, empty query.
    void acLimparExecute();
    void acContarRegistosExecute();
    void acResetGridExecute();
    // The print preview of the results, from which the user prints (MainPrint.cpp).
    void acImprimirExecute();

    // The statements the user runs from here on are kept in the history file (MainHistory.cpp);
    // until then nothing is kept. A history that cannot be used says so in the messages panel.
    void openHistory(const QString &userName, const QString &file);
    history::QueryHistory *queryHistory() const { return m_history.get(); }
    // Shows the window "Histórico", in front.
    void acHistoricoExecute();
    // A statement chosen in the history replaces the editor's text, as a new query that was
    // never saved; unsaved changes are asked about first.
    void loadFromHistory(const QString &sql);
    // A line added to the messages panel, which shows.
    void addMessageLine(const QString &line);

    // Reads the database's names and descriptions for completion in the editor, in the
    // background: once after the login and again whenever the fields window reads its lists.
    void loadCatalog();
    // The fields window's every reading of the lists reads the names for completion again.
    void watchFieldsWindow(TfrmFields &fields);
    session::CatalogLoader &catalogLoader() { return m_catalogLoader; }

    // "VLQ2 - Explorador de dados [name]".
    void UpdateCaption() override;

    // Opening and saving the query (MainLibrary.cpp).
    QString queryText() const override;
    library::LineBreak queryLineBreak() const override;
    void loadQueryText(const QString &text) override;
    QByteArray currentLayout() const override;
    void ShowApplicationHint(const QString &hint);
    // The messages panel and its splitter, always together.
    bool messagesVisible() const;
    void setMessagesVisible(bool visible);
    // The editor holds a text to act on: some text, or at least one (empty) line.
    bool editorHasText() const;
    // The toolbars in their order with where each belongs, and the dialog that shows, hides
    // and resets them.
    QList<ToolbarHome> toolbarHomes();
    void customizeToolBars();
    // The menu of the toolbar docks: a box for each bar, and "Personalizar...".
    QMenu *createPopupMenu() override;

    // The window-state file: the program's path with ".ini" in place of its extension, beside
    // the program when that folder is writable, unless it would be "vlq2.ini" and that file
    // does not exist yet: creating it would turn the configuration into a portable install.
    // In those cases the same name in the per-user settings folder.
    static QString windowStateFileFor(const QString &programFile, const QString &userSettingsFolder);
    static QString windowStateFile();
    // Puts the window-state file elsewhere (tests); an empty path restores the rule above.
    static void setWindowStateFile(const QString &path);

    // Ending with nobody there to answer (a termination signal), and the next start
    // (MainRecovery.cpp). The editor's unsaved text goes to this file in the per-user settings
    // folder; empty when the program has no such folder.
    static QString recoveryFile();
    // What closing does, without the question: an unsaved text is kept in the recovery file.
    void endWithoutQuestion();
    // Before the window shows: a kept text is offered back, as a new unsaved query, and the
    // file removed whatever the answer.
    void offerRecoveredText();
    // The close question, asked only when the editor's text changed (also when the desktop
    // session ends); false keeps the window. A failure while asking counts as false, so that
    // nothing unsaved is lost.
    bool confirmClose();

    // The results grid, as the window uses it.
    void clearResultColumns();
    void rebuildResultColumns();
    void applyStoredLayout();
    int resultRecordCount() const;
    int resultGroupingCount() const;
    void expandAllGroups();
    void collapseAllGroups();
    bool groupByBoxVisible() const;
    void setGroupByBoxVisible(bool visible);
    QString resultLevelCaption() const;
    void setResultLevelCaption(const QString &caption);
    // The chart beside the grid, a setting of the grid's layout (MainResults.cpp).
    bool chartVisible() const;
    void setChartVisible(bool visible);
    // The width the chart is given when it shows; the user's choice is kept with the
    // window's state.
    int chartWidth() const { return m_chartWidth; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Built before the window's widgets, which hold on to its datasets.
    session::Session m_session;
    std::unique_ptr<history::QueryHistory> m_history;
    session::CatalogLoader m_catalogLoader;

    void createPages();
    void createActions();
    void createToolBars();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void clearLayoutStream();
    void setResultsTabVisible(bool visible);
    void executeSql(const QString &sql);
    // Keeps a run in the history, when there is one; a failed run with its error on one line.
    void recordRun(const QString &sql, const QDateTime &ranAt, qint64 durationMs, qint64 rows,
                   const QString &error);
    // Asks for the parameters of the prepared query (the parameter dialog fills the built-in
    // ones itself); 1 when it may be opened.
    int executeParams();
    void notAvailable(QAction *action);
    // The four export actions (MainExport.cpp).
    void connectExportActions();
    void acAbrirExecute();
    void acGuardarExecute();
    void acAcercaDeExecute();
    // Shows the fields window, or closes it while it shows.
    void acCamposExecute();

    // Whether the clipboard holds text, read when it changes: asking the desktop's clipboard
    // at every idle moment could wait on another program.
    bool m_clipboardHasText = false;
    // Keeps the grid's current row and the current record of dbQuery together.
    void followCurrentRecord();
    void followCurrentRow(const QModelIndex &current);
    bool m_following = false;
    QMetaObject::Connection m_followingRows;

    // Shows or hides the chart pane as the grid's chart settings say.
    void showChartPane();
    int m_chartWidth = 0; // 0: two fifths of the results
};

// The main window of the run, set by the entry point; the other windows reach it through here.
extern TfrmMain *frmMain;
