#include "grid/GridHeader.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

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

// QHeaderView shows one sort indicator only: the section is painted as usual, then each sort
// column gets its arrow at the right edge, with its place among several sort columns.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    const SortMark mark = size_t(logicalIndex) < m_marks.size() ? m_marks[size_t(logicalIndex)] : SortMark();
    if (mark.index < 0 || !rect.isValid())
        return;
    const int arrow = std::min(rect.height() / 2, 10);
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(rect.right() - arrow - 4, rect.center().y() - arrow / 2, arrow, arrow);
    painter->save();
    style()->drawPrimitive(mark.order == Qt::AscendingOrder ? QStyle::PE_IndicatorArrowUp
                                                            : QStyle::PE_IndicatorArrowDown,
                           &option, painter, this);
    const bool several
        = std::count_if(m_marks.begin(), m_marks.end(), [](const SortMark &m) { return m.index >= 0; }) > 1;
    if (several) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        painter->setFont(small);
        const QRect number(option.rect.left() - arrow - 2, rect.top(), arrow + 2, rect.height());
        painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter, QString::number(mark.index + 1));
    }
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
