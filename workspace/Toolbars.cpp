/*
 * Gives each page of the main window a toolbar dock whose context menu comes from a function the
 * owner sets, and a dialog that lists the toolbars with a check box each and a button that puts
 * the selected bar back in its home dock. The dialog keeps its list of ToolbarHome entries in the
 * same order as its rows, so a row number picks the bar. Ticking a box shows or hides that bar at
 * once. syncChecks rewrites every box from the bars' hidden state after a reset.
 */
#include "workspace/Toolbars.h"

#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ToolbarHost::ToolbarHost(QWidget *parent)
    : QMainWindow(parent)
{
    // Qt::Widget makes this QMainWindow sit inside its parent as an ordinary child widget rather
    // than open as a top-level window.
    setWindowFlags(Qt::Widget);
}

QMenu *ToolbarHost::createPopupMenu()
{
    // With no function set, the dock falls back to QMainWindow's own toolbar menu.
    return popupMenu ? popupMenu() : QMainWindow::createPopupMenu();
}

bool toolbarOn(const QToolBar *bar)
{
    return !bar->isHidden();
}

void resetToolbar(const ToolbarHome &home)
{
    // addToolBar appends the bar at the end of the top area. When the following bar also sits
    // there, insertToolBar moves this bar in front of it. If that bar was moved to another area,
    // this one stays at the end.
    home.host->addToolBar(Qt::TopToolBarArea, home.bar);
    if (home.next && home.host->toolBarArea(home.next) == Qt::TopToolBarArea)
        home.host->insertToolBar(home.next, home.bar);
    home.bar->show();
}

ToolbarsDialog::ToolbarsDialog(const QList<ToolbarHome> &bars, QWidget *parent)
    : QDialog(parent)
    , m_bars(bars)
{
    setObjectName(u"dlgPersonalizar"_s);
    setWindowTitle(u"Personalizar"_s);

    auto *label = new QLabel(u"Barras de &ferramentas:"_s, this);
    listBars = new QListWidget(this);
    listBars->setObjectName(u"listBars"_s);
    label->setBuddy(listBars);
    for (const ToolbarHome &home : bars) {
        auto *item = new QListWidgetItem(home.bar->windowTitle(), listBars);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    syncChecks();
    listBars->setCurrentRow(0);
    connect(listBars, &QListWidget::itemChanged, this, ui::guard([this](QListWidgetItem *item) {
                // The row number indexes m_bars because the items were created in the same order
                // as the bars.
                m_bars.at(listBars->row(item)).bar->setVisible(item->checkState() == Qt::Checked);
            }));

    btnReset = new QPushButton(u"&Repor..."_s, this);
    btnClose = new QPushButton(u"Fechar"_s, this);
    connect(btnReset, &QPushButton::clicked, this, ui::guard(this, &ToolbarsDialog::resetSelected));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *row = new QHBoxLayout;
    row->addWidget(listBars, 1);
    row->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
}

bool ToolbarsDialog::resetSelected()
{
    const int row = listBars->currentRow();
    // With no row selected, nothing is asked and false is returned.
    if (row < 0)
        return false;
    const ToolbarHome &home = m_bars.at(row);
    QString text = u"Tem a certeza de que deseja repor a barra '%s'?"_s;
    text.replace(u"%s"_s, home.bar->windowTitle());
    if (!ui::MessageBox::question(text, u"Personalizar"_s, this))
        return false;
    resetToolbar(home);
    syncChecks();
    return true;
}

void ToolbarsDialog::syncChecks()
{
    // Blocking the list's signals keeps itemChanged from firing while the boxes are rewritten, so
    // the rewrite does not set the bars' visibility again.
    const QSignalBlocker blocker(listBars);
    for (int i = 0; i < m_bars.size(); ++i)
        listBars->item(i)->setCheckState(toolbarOn(m_bars.at(i).bar) ? Qt::Checked : Qt::Unchecked);
}
