#pragma once

#include "db/MainDatabase.h"

#include <QBuffer>
#include <QMainWindow>

class QLabel;
class QTabWidget;
class QsciScintilla;

// The main window: the SQL editor, the results and the state of the current query. It owns the
// program's one database connection and the objects kept beside it.
class TfrmMain : public QMainWindow, public db::MainDatabase
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The current query.
    qint64 QueryId = 0; // ID of its row of SQL01; 0 for none or for a query read from a file
    QString QueryName;
    QBuffer LayoutStream; // the grid layout saved with it; empty for none
    QString ParamsText; // the parameter values of the last execution

    QTabWidget *pgsMain;
    QWidget *tabSQL;
    QWidget *tabResults;
    QLabel *lComandosSQL;
    QsciScintilla *mmSQL; // null once destroyed

    void LoadWindowState();
    void SaveWindowState();
    // The editor goes before the rest of the window, on close and when the start fails.
    void destroyEditor();

    // The window-state file: the program's path with ".ini" in place of its extension, beside
    // the program when that folder is writable, unless it would be "vlq2.ini" and that file
    // does not exist yet: creating it would turn the configuration into a portable install.
    // In those cases the same name in the per-user settings folder.
    static QString windowStateFileFor(const QString &programFile, const QString &userSettingsFolder);
    static QString windowStateFile();
    // Puts the window-state file elsewhere (tests); an empty path restores the rule above.
    static void setWindowStateFile(const QString &path);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
};

// The main window of the run, set by the entry point; the other windows reach it through here.
extern TfrmMain *frmMain;
