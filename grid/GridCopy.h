#pragma once

#include <QtGlobal>

#include <memory>

class QMenu;
class QWidget;

namespace grid {

class GridView;

// A copy of more lines than this runs beside the window, which shows its progress window
// with "Cancelar" if the copy takes long.
inline constexpr qint64 CopyProgressLines = 100000;

// Whether the view has something selected to copy.
bool hasCopySelection(const GridView &view);

// Puts the selected lines of the view on the clipboard as text and as an HTML table
// (output/core/ClipboardCopy.h): whole rows, or the block of columns the selected cells span,
// the visible columns in the view's order. A cancelled copy, or a selection of nothing, leaves
// the clipboard as it was; false then.
bool copyToClipboard(GridView &view, bool withHeaders = false);

// The menu of the view's data and group rows: "Copiar" and "Copiar com cabeçalhos".
std::unique_ptr<QMenu> createCopyMenu(GridView &view, QWidget *parent);

} // namespace grid
