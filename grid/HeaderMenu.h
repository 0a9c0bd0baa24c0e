#pragma once

#include <QMenu>

namespace grid {

class GridView;

// The menu of a column's header: sorting, grouping, the group-by box, alignment, hiding the
// column, the field chooser and best fit. It acts on the view at once; the view's state when
// the menu was built decides which entries it shows and which are checked.
class HeaderMenu : public QMenu
{
    Q_OBJECT
public:
    // column: the view's ColumnSet index.
    HeaderMenu(GridView *view, int column, QWidget *parent = nullptr);
};

} // namespace grid
