#pragma once

#include "grid/GridHeader.h" // ColumnMimeType

#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;

namespace grid {

class GridView;

// The strip above a view that holds its grouping columns, left to right by level, each a
// button stepping down from its outer one. A header dropped on it groups by that column at
// the place it was dropped; a button dragged along it changes the levels, dragged away
// ungroups; a click on a button turns its groups round.
class GroupByBox : public QWidget
{
    Q_OBJECT
public:
    explicit GroupByBox(GridView *view, QWidget *parent = nullptr);
    ~GroupByBox() override;

    GridView *view() const { return m_view; }
    // The rectangle of the button of this grouping level.
    QRect buttonRect(int level) const;
    // The level at which a column dropped at this point would group.
    int dropLevel(const QPoint &position) const;
    // The menu of a button (or of the empty strip for -1), its actions ready to trigger.
    std::unique_ptr<QMenu> createMenu(int level);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    int levelAt(const QPoint &position) const;
    // The column a drag carries, when it comes from this view and may group; otherwise -1.
    int draggedColumn(const QDropEvent *event) const;
    int buttonHeight() const;

    QPointer<GridView> m_view;
    int m_pressedLevel = -1;
    QPoint m_pressPosition;
    int m_dropMark = -1; // level where a drop would land, shown while dragging over
};

} // namespace grid
