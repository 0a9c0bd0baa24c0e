#pragma once

#include <QStyledItemDelegate>

namespace grid {

// Cells on one line: line breaks of long texts and text blobs show as blanks, so a row
// keeps the height of its neighbours; NULL cells stay empty.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace grid
