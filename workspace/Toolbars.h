#pragma once

#include <QDialog>
#include <QMainWindow>

#include <functional>

class QListWidget;
class QPushButton;
class QToolBar;

// A page of the main window with a toolbar dock of its own. Its toolbar-area menu is the main
// window's, so that every bar is reached from any dock.
class ToolbarHost : public QMainWindow
{
    Q_OBJECT
public:
    explicit ToolbarHost(QWidget *parent = nullptr);

    std::function<QMenu *()> popupMenu;

protected:
    QMenu *createPopupMenu() override;
};

// Where a toolbar belongs: its dock and the bar that follows it on the same row, if any.
struct ToolbarHome
{
    QToolBar *bar;
    QMainWindow *host;
    QToolBar *next = nullptr;
};

// Whether a bar is on: not hidden by the user. A bar on a page that is not shown (the results
// before the first run) is on all the same, and shows with its page.
bool toolbarOn(const QToolBar *bar);

// Puts the bar back where it was designed, shown.
void resetToolbar(const ToolbarHome &home);

// "Personalizar": the toolbars with a box each to show or hide them, and "Repor..." to put the
// selected one back where it was designed.
class ToolbarsDialog : public QDialog
{
    Q_OBJECT
public:
    ToolbarsDialog(const QList<ToolbarHome> &bars, QWidget *parent = nullptr);

    QListWidget *listBars;
    QPushButton *btnReset;
    QPushButton *btnClose;

    // Asks first; true when the bar was reset.
    bool resetSelected();

private:
    void syncChecks();

    QList<ToolbarHome> m_bars;
};
