/*
 * Keeps each cell to one line and marks footer rows. initStyleOption swaps line breaks and tabs in
 * the shown text for spaces and blanks NULL cells. Footer rows get the window background in
 * italics, and paint draws a line above them.
 */
#include "grid/GridDelegate.h"

#include "grid/GridModel.h"

#include <QPainter>

namespace grid {

namespace {

bool isFooter(const QModelIndex &index)
{
    return index.data(GridModel::LineKindRole).toInt() == int(LineKind::Footer);
}

} // namespace

void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    // The default paint comes first, so the footer's line is drawn on top of the cell.
    QStyledItemDelegate::paint(painter, option, index);
    if (isFooter(index)) {
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.topLeft(), option.rect.topRight());
        painter->restore();
    }
}

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (isFooter(index)) {
        option->backgroundBrush = option->palette.brush(QPalette::Window);
        option->font.setItalic(true);
        return;
    }
    if (index.data(GridModel::NullRole).toBool()) {
        // NULL cells show nothing, whatever text the model returns.
        option->text.clear();
        return;
    }
    // Only the shown text changes; the model's value stays as it is.
    for (QChar &c : option->text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
}

} // namespace grid
