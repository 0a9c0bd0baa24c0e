#include "grid/Grid.h"

#include "grid/GridView.h"

#include <QVBoxLayout>

namespace grid {

Grid::Grid(QWidget *parent)
    : QWidget(parent)
    , m_tableView(new GridView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
}

Grid::~Grid() = default;

} // namespace grid
