#pragma once

#include <QString>

namespace grid {
class GridView;
}

namespace output {

// The export routines of the results grid: each asks for a file name (proposing "Sem
// titulo.<ext>"), forces the format's extension on it and writes every row of the view, groups
// expanded, with a progress window whose "Cancelar" leaves no file behind. A cancelled dialog
// does nothing; an error is shown in the program's error box. `title` is the query's name.
void ExportGridToCSV(grid::GridView *grid, const QString &title = {});
void ExportGridToHTML(grid::GridView *grid, const QString &title = {});
void ExportGridToXLS(grid::GridView *grid, const QString &title = {});
void ExportGridToXLSX(grid::GridView *grid, const QString &title = {});
void ExportGridToXML(grid::GridView *grid, const QString &title = {});

// fileName with its extension replaced by `extension` (without the dot), or with it added
// when it has none.
QString forceExtension(const QString &fileName, const QString &extension);

} // namespace output
