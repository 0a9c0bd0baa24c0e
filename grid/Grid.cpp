/*
 * Stacks the view's group-by box, the table view, its footer and a filter bar in one column, all
 * built on the same view. The view takes all spare height, and the box shows or hides with the
 * view's group-by setting.
 */
#include "grid/Grid.h"

#include "grid/FilterBar.h"
#include "grid/GridFooter.h"
#include "grid/GridView.h"
#include "grid/GroupByBox.h"

#include <QVBoxLayout>

namespace grid {

Grid::Grid(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new GridView(this))
    , m_groupByBox(new GroupByBox(m_tableView, this))
    , m_footer(new GridFooter(m_tableView, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_groupByBox);
    layout->addWidget(m_tableView, 1);
    layout->addWidget(m_footer);
    layout->addWidget(new FilterBar(m_tableView, this));
    m_groupByBox->setVisible(m_tableView->groupByBoxVisible());
    connect(m_tableView, &GridView::groupByBoxVisibleChanged, m_groupByBox, &QWidget::setVisible);
}

Grid::~Grid() = default;

} // namespace grid
