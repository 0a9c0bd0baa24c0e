/*
 * Keeps a tool window listing a grid view's hidden columns, and moves columns between it and the
 * view. refresh rebuilds the list from GridView::columns() when the window is shown, or when the
 * columns change while it is visible. Checking or double-clicking an item asks the view, one event
 * later, to show that column. ColumnList carries columns out by drag as column mime data, and
 * takes back header sections of the same view by hiding the dropped column.
 */
#include "grid/FieldChooser.h"

#include "grid/GridHeader.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Item data holding the column's index in the view's ColumnSet; every drag and every show reads it
// back from here.
constexpr int ColumnRole = Qt::UserRole + 1;

// Items leave as columns for the header; header sections arrive to be hidden.
class ColumnList : public QListWidget
{
public:
    explicit ColumnList(GridView *view, QWidget *parent)
        : QListWidget(parent)
        , m_view(view)
    {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    // The supported actions passed in are not used: the drag always carries the current item's
    // column as column mime data, offers only a move, and shows a snapshot of the item as its
    // image.
    void startDrag(Qt::DropActions) override
    {
        const QListWidgetItem *item = currentItem();
        if (!item)
            return;
        auto *drag = new QDrag(this);
        drag->setMimeData(columnMimeData(item->data(ColumnRole).toInt()));
        drag->setPixmap(viewport()->grab(visualItemRect(item)));
        drag->exec(Qt::MoveAction);
    }

    void dragEnterEvent(QDragEnterEvent *event) override { acceptFromHeader(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { acceptFromHeader(event); }
    void dropEvent(QDropEvent *event) override
    {
        if (!acceptFromHeader(event))
            return;
        m_view->setColumnVisible(columnFromMimeData(event->mimeData()), false);
    }

private:
    // Called on enter, move and drop alike, so a drop is checked again. Only a GridHeader of this
    // list's own view, with a column index inside its ColumnSet, is taken; anything else is
    // ignored and its drop does nothing.
    bool acceptFromHeader(QDropEvent *event)
    {
        const int column = columnFromMimeData(event->mimeData());
        const bool ours = qobject_cast<const GridHeader *>(event->source())
            && gridViewOf(event->source()) == m_view && column >= 0 && column < m_view->columns().count();
        if (ours) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
        return ours;
    }

    GridView *m_view;
};

} // namespace

FieldChooser *FieldChooser::showFor(GridView *view)
{
    // Direct children only, so the view's one chooser is found again rather than a new one being
    // made on each call.
    auto *chooser = view->findChild<FieldChooser *>(QString(), Qt::FindDirectChildrenOnly);
    if (!chooser) {
        chooser = new FieldChooser(view);
        chooser->resize(200, 260);
        // A Tool window is top-level, so it is placed in global coordinates with its bottom-right
        // corner on the view's: a view ending at (900, 700) puts the 200 by 260 chooser at (700,
        // 440).
        const QPoint corner = view->mapToGlobal(view->rect().bottomRight());
        chooser->move(corner - QPoint(chooser->width(), chooser->height()));
    }
    chooser->show();
    chooser->raise();
    return chooser;
}

FieldChooser::FieldChooser(GridView *view)
    : QWidget(view, Qt::Tool)
    , m_view(view)
    , m_list(new ColumnList(view, this))
{
    setWindowTitle(u"Selector de campos"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_list);
    // A hidden chooser is not refreshed here; showEvent fills it when it appears.
    connect(view, &GridView::columnsChanged, this, ui::guard([this] {
                if (isVisible())
                    refresh();
            }));
    // Queued: the list is filled again once the item that was checked is done with.
    connect(m_list, &QListWidget::itemChanged, this, ui::guard([this](QListWidgetItem *item) {
                if (item->checkState() == Qt::Checked)
                    showColumn(item->data(ColumnRole).toInt());
            }));
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            ui::guard([this](QListWidgetItem *item) { showColumn(item->data(ColumnRole).toInt()); }));
}

void FieldChooser::showColumn(int column)
{
    // Checks and double-clicks both end here. If the view then reports columnsChanged, refresh
    // deletes the list's items, so the call waits for the event loop instead of running inside the
    // item's own signal.
    QMetaObject::invokeMethod(this, ui::guard([this, column] { m_view->setColumnVisible(column, true); }),
                              Qt::QueuedConnection);
}

void FieldChooser::refresh()
{
    const ColumnSet columns = m_view->columns();
    std::vector<int> hidden;
    for (int i = 0; i < columns.count(); ++i) {
        if (!columns.at(i).visible)
            hidden.push_back(i);
    }
    // Ordered by caption in the user's locale, not by position in the view.
    std::sort(hidden.begin(), hidden.end(), [&columns](int a, int b) {
        return QString::localeAwareCompare(columns.at(a).caption, columns.at(b).caption) < 0;
    });
    // Blocked so that clearing the list and setting each new item Unchecked send no itemChanged,
    // which would otherwise reach the check handler.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const int column : hidden) {
        auto *item = new QListWidgetItem(columns.at(column).caption, m_list);
        item->setData(ColumnRole, column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
                       | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void FieldChooser::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        // Refilled before the base event, so the window never appears with the list it had when it
        // was hidden.
        refresh();
        QWidget::showEvent(event);
    });
}

} // namespace grid
