#pragma once

#include <QHeaderView>

#include <vector>

namespace grid {

// The column header of a grid: sections move by dragging and resize; a click sorts by the
// column, a shift-click adds it to the sort columns. Every sort column shows its arrow, and
// its place among them when there are several.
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

Q_SIGNALS:
    void sortRequested(int logicalIndex, bool add);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::vector<SortMark> m_marks;
    bool m_shiftOnRelease = false;
};

} // namespace grid
