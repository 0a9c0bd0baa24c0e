#include "grid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace grid {

GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(this, &QHeaderView::sectionClicked, this,
            [this](int logicalIndex) { Q_EMIT sortRequested(logicalIndex, m_shiftOnRelease); });
}

void GridHeader::setSortMarks(std::vector<SortMark> marks)
{
    m_marks = std::move(marks);
    viewport()->update();
}

// QHeaderView shows one sort indicator only; the sort columns are drawn here.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    const SortMark mark = size_t(logicalIndex) < m_marks.size() ? m_marks[size_t(logicalIndex)] : SortMark();
    const bool several
        = std::count_if(m_marks.begin(), m_marks.end(), [](const SortMark &m) { return m.index >= 0; }) > 1;
    if (mark.index >= 0) {
        option.sortIndicator
            = mark.order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        if (several)
            option.text = QString::number(mark.index + 1) + u' ' + option.text;
    }
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}

// sectionClicked carries no modifiers; those of the release that made the click decide.
void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_shiftOnRelease = event->modifiers().testFlag(Qt::ShiftModifier);
    QHeaderView::mouseReleaseEvent(event);
    m_shiftOnRelease = false;
}

} // namespace grid
