/*
 * Copies a grid view's selection to the clipboard. selectionOf turns the selection into merged
 * line ranges and a block of visible columns. copyToClipboard then runs output::copySelection,
 * directly for small copies or under a progress window for large ones, and sets the text and HTML
 * results on the clipboard. createCopyMenu offers the two kinds of copy.
 */
#include "grid/GridCopy.h"

#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "output/core/ClipboardCopy.h"
#include "ui/ErrorBoundary.h"
#include "ui/ProgressDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// The selected lines as ranges in the view's order, and the visible columns, in the header's
// order, from the leftmost to the rightmost selected one: a selection of scattered cells is
// copied as the block that holds them, as spreadsheets do.
output::CopySelection selectionOf(const GridView &view)
{
    output::CopySelection selection;
    const QItemSelection ranges = view.selectionModel()->selection();
    const QHeaderView &header = *view.horizontalHeader();
    // left starts past the end and right at -1. If no visible column is selected, the column loop
    // below never runs and the lines are cleared.
    int left = header.count();
    int right = -1;
    for (const QItemSelectionRange &range : ranges) {
        selection.lines.push_back({range.top(), range.bottom() + 1});
        for (int column = range.left(); column <= range.right(); ++column) {
            if (!header.isSectionHidden(column)) {
                left = std::min(left, header.visualIndex(column));
                right = std::max(right, header.visualIndex(column));
            }
        }
    }
    // Hidden columns inside the block are skipped, and the columns keep their visual order.
    for (int visual = left; visual <= right; ++visual) {
        const int column = header.logicalIndex(visual);
        if (!header.isSectionHidden(column))
            selection.columns.push_back(column);
    }

    std::sort(selection.lines.begin(), selection.lines.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<output::CopySelection::Lines> merged;
    for (const auto &range : selection.lines) {
        // Ranges are half-open, since each ends at bottom+1. For example, {5,8} and {7,10} merge
        // to {5,10}, and a following {10,12} also joins to make {5,12}. Each line is then copied
        // once.
        if (!merged.empty() && range.first <= merged.back().last)
            merged.back().last = std::max(merged.back().last, range.last);
        else
            merged.push_back(range);
    }
    selection.lines = std::move(merged);
    if (selection.columns.empty())
        selection.lines.clear();
    return selection;
}

} // namespace

bool hasCopySelection(const GridView &view)
{
    // The check also requires the model to have columns, since a selection with no columns yields
    // nothing.
    return view.selectionModel() && view.selectionModel()->hasSelection() && view.model()->columnCount() > 0;
}

bool copyToClipboard(GridView &view, bool withHeaders)
{
    output::CopySelection selection = selectionOf(view);
    if (selection.lines.empty())
        return false;
    selection.withHeaders = withHeaders;
    const GridData &data = view.gridModel()->gridData();
    output::ClipboardCopy copy;
    // Up to CopyProgressLines lines are copied directly, without a progress window.
    if (selection.lineCount() <= CopyProgressLines) {
        output::copySelection(data, selection, copy);
    } else {
        // The view does not paint meanwhile, so that nothing else reads the rows' source (a
        // text blob comes from the server) while the copy does.
        view.beginUpdate();
        const auto endUpdate = qScopeGuard([&view] { view.endUpdate(); });
        const bool done = ui::runWithProgress(view.window(), u"A copiar..."_s, [&](ui::Progress &progress) {
            output::copySelection(
                data, selection, copy, [&progress](qint64 lines) { progress.setCount(lines); },
                &progress.cancelledFlag());
        });
        // A cancelled copy returns before the clipboard is touched.
        if (!done)
            return false;
    }
    auto *mime = new QMimeData;
    mime->setData(u"text/plain"_s, copy.text);
    mime->setData(u"text/html"_s, copy.html);
    // The clipboard takes ownership of the QMimeData.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

std::unique_ptr<QMenu> createCopyMenu(GridView &view, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    QAction *copy = menu->addAction(u"Copiar"_s, &view, ui::guard([&view] { copyToClipboard(view); }));
    copy->setObjectName(u"copyAction"_s);
    copy->setShortcut(QKeySequence::Copy);
    QAction *withHeaders = menu->addAction(u"Copiar com cabeçalhos"_s, &view,
                                           ui::guard([&view] { copyToClipboard(view, true); }));
    withHeaders->setObjectName(u"copyWithHeadersAction"_s);
    // The enabled state is read once, when the menu is built.
    const bool enabled = hasCopySelection(view);
    copy->setEnabled(enabled);
    withHeaders->setEnabled(enabled);
    return menu;
}

} // namespace grid
