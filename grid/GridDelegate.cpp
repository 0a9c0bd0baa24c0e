#include "grid/GridDelegate.h"

#include "grid/GridModel.h"

namespace grid {

void GridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(GridModel::NullRole).toBool()) {
        option->text.clear();
        return;
    }
    for (QChar &c : option->text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    }
}

} // namespace grid
