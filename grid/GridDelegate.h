#pragma once

#include <QStyledItemDelegate>

namespace grid {

// Cells on one line: line breaks of long texts and text blobs show as blanks, so a row
// keeps the height of its neighbours; NULL cells stay empty. Group footer rows stand apart
// from the data on a shaded background under a line.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace grid
