#pragma once

#include <QHeaderView>

#include <vector>

class QMimeData;

namespace grid {

class GridView;

// A column dragged between the header, the group-by box and the field chooser of one view
// (ColumnMimeType in grid/GroupByBox.h).
QMimeData *columnMimeData(int column);
// -1 when the data carries no column.
int columnFromMimeData(const QMimeData *data);
// The view a drag source belongs to (the source itself or one of its parents, or the view of
// a group-by box), or null: a column dragged from another view or program is not taken.
GridView *gridViewOf(const QObject *object);

// The column header of a grid: sections move by dragging sideways and resize; a click sorts
// by the column, a shift-click adds it to the sort columns. Every sort column shows its
// arrow, and its place among them when there are several. Each column that can be filtered
// shows a filter button at its right, highlighted while the filter has a condition on it.
// A section dragged up or down out of the header leaves it: dropped back on the header it
// goes where it was dropped, dropped where nothing takes it the column is hidden.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    struct SortMark
    {
        int index = -1; // place among the sort columns; -1 when not sorted
        Qt::SortOrder order = Qt::AscendingOrder;
    };

    explicit GridHeader(QWidget *parent = nullptr);

    // One mark per logical section.
    void setSortMarks(std::vector<SortMark> marks);

    // The width that shows the section's caption, sort mark and filter button whole.
    int fittingWidth(int logicalIndex) const;
    // The filter button of a section, in viewport coordinates; empty when it has none.
    QRect filterButtonRect(int logicalIndex) const;
    // Shows a dragged column at the place of a point on the viewport (hidden columns too).
    void dropColumn(int column, const QPoint &pos);

Q_SIGNALS:
    void sortRequested(int logicalIndex, bool add);
    void filterButtonClicked(int logicalIndex, QPoint globalBottomLeft);

protected:
    bool event(QEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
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
    struct SectionState
    {
        bool filterable = false;
        bool filtered = false;
    };

    GridView *view() const;
    void followView();
    const SectionState &state(int logicalIndex) const;
    int decorationWidth(int logicalIndex) const;
    bool onResizeHandle(const QPoint &pos) const;
    int dropVisualIndex(int column, const QPoint &pos) const;
    int dropMarkerX(const QPoint &pos) const;
    bool acceptsDrag(const QDropEvent *event) const;
    void leaveHeader();

    std::vector<SortMark> m_marks;
    mutable std::vector<SectionState> m_states; // refreshed from the view when stale
    mutable bool m_statesStale = true;
    int m_pressed = -1; // section pressed with the left button, while it may be dragged out
    QPoint m_pressPos;
    int m_filterPressed = -1; // section whose filter button was pressed
    int m_dropMarker = -1; // x of the place a dragged column would go; -1 when none
    bool m_shiftOnRelease = false;
    QMetaObject::Connection m_filterConnection;
};

} // namespace grid
