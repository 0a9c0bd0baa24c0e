// The GridView's work on single columns: showing, hiding, alignment and best fit.
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"

namespace grid {

namespace {

// Rows measured for a best fit besides those on screen, spread evenly over the rest: a
// million rows are never all formatted.
constexpr int BestFitSample = 1000;

} // namespace

void GridView::setColumnVisible(int column, bool visible, int visualIndex)
{
    if (column < 0 || column >= m_columns.count())
        return;
    m_columns[column].visible = visible;
    m_header->setSectionHidden(column, !visible);
    if (visualIndex >= 0) {
        const int from = m_header->visualIndex(column);
        const int to = std::min(visualIndex, m_header->count() - 1);
        if (from != to)
            m_header->moveSection(from, to);
    }
    Q_EMIT columnsChanged();
}

// The cells take the alignment; the header keeps its captions to the left.
void GridView::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0 || column >= m_columns.count())
        return;
    m_columns[column].alignment = alignment;
    m_model->setColumns(m_columns);
    viewport()->update();
    Q_EMIT columnsChanged();
}

void GridView::bestFit(int column)
{
    if (column < 0 || column >= m_columns.count() || m_header->isSectionHidden(column))
        return;
    int width = m_header->fittingWidth(column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QAbstractItemModel *rows = model();
    auto measure = [&](int row) {
        if (m_model->lineKind(row) == LineKind::Group)
            return; // a group's band spans the columns: not this column's text
        const QModelIndex index = rows->index(row, column);
        width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    };
    const int count = rows->rowCount();
    if (count > 0) {
        const int first = std::max(rowAt(0), 0);
        const int last = rowAt(viewport()->height() - 1) < 0 ? count - 1 : rowAt(viewport()->height() - 1);
        for (int row = first; row <= last; ++row)
            measure(row);
        const int step = std::max(1, count / BestFitSample);
        for (int row = 0; row < count; row += step)
            measure(row);
    }
    // Group footers are few among the rows, and the sample above would mostly miss them.
    if (!groupSummaries().items.empty()) {
        std::vector<int> footers;
        for (int row = 0; row < count; ++row) {
            if (m_model->lineKind(row) == LineKind::Footer)
                footers.push_back(row);
        }
        const size_t step = std::max<size_t>(1, footers.size() / BestFitSample);
        for (size_t i = 0; i < footers.size(); i += step)
            measure(footers[i]);
    }
    for (const QString &text : footerTexts(m_model->gridData(), column))
        width = std::max(width, footerCellWidth(fontMetrics(), text));
    m_header->resizeSection(column, width + (showGrid() ? 1 : 0));
    Q_EMIT columnsChanged();
}

void GridView::bestFitAll()
{
    for (int column = 0; column < m_columns.count(); ++column)
        bestFit(column);
}

} // namespace grid
