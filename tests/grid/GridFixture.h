#pragma once

#include "grid/Grid.h"
#include "grid/GridView.h"

#include "grid/TableSource.h"

#include <QMenu>
#include <QSize>

#include <memory>

// A grid of the given size over a source, with a column for each of the source's; not shown yet,
// so that a test can set what must hold before it shows.
inline std::unique_ptr<grid::Grid> gridOver(std::shared_ptr<TableSource> source, QSize size)
{
    auto grid = std::make_unique<grid::Grid>();
    grid->resize(size);
    grid->tableView()->setDataSource(std::move(source));
    grid->tableView()->createColumnsFromSource();
    return grid;
}

// The menu's action with the given text; null when there is none.
inline QAction *action(QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}
