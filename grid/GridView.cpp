#include "grid/GridView.h"

#include "grid/GridDelegate.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/core/Layout.h"

#include <QStyle>

namespace grid {

namespace {

constexpr int MinimumColumnWidth = 48;
constexpr int MaximumInitialWidth = 320;
constexpr int SampledRows = 50;

} // namespace

GridView::GridView(QWidget *parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
    , m_header(new GridHeader(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // All rows keep one height: dragging one row's edge sets the height of every row.
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumSectionSize(fontMetrics().height() / 2 + 2);
    connect(rows, &QHeaderView::sectionResized, this, [rows](int, int, int size) {
        if (size != rows->defaultSectionSize())
            rows->setDefaultSectionSize(size);
    });

    connect(m_header, &GridHeader::sortRequested, this, &GridView::sortBy);
    // Kept here too, so that a column hidden later keeps the width it was given.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical < m_columns.count())
            m_columns[logical].width = size;
    });
}

GridView::~GridView() = default;

// Wide enough for the caption with a sort arrow and for the first rows' values, so that a
// fresh result reads without resizing; very long texts are cut and left to the user.
int GridView::initialWidth(const DataSource &source, const Column &column) const
{
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header) + 8;
    int width = m_header->fontMetrics().horizontalAdvance(column.caption) + margin
        + m_header->fontMetrics().height();
    const QFontMetrics cells = fontMetrics();
    for (int row = 0; row < std::min(source.rowCount(), SampledRows) && width < MaximumInitialWidth; ++row)
        width = std::max(width, cells.horizontalAdvance(source.displayText(row, column.field)) + margin);
    return std::clamp(width, MinimumColumnWidth, MaximumInitialWidth);
}

void GridView::setDataSource(std::shared_ptr<DataSource> source)
{
    m_model->reset(std::move(source), m_columns);
    showColumns();
}

std::shared_ptr<DataSource> GridView::dataSource() const
{
    return m_model->source();
}

void GridView::clearColumns()
{
    m_columns.clear();
    m_model->reset(m_model->source(), m_columns);
    showSortMarks();
}

void GridView::createColumnsFromSource()
{
    const auto &source = m_model->source();
    if (!source) {
        clearColumns();
        return;
    }
    m_columns.rebuild(*source, objectName());
    for (int i = 0; i < m_columns.count(); ++i)
        m_columns[i].width = initialWidth(*source, m_columns.at(i));
    m_model->reset(source, m_columns);
    showColumns();
}

void GridView::beginUpdate()
{
    if (m_updateDepth++ == 0)
        setUpdatesEnabled(false);
}

void GridView::endUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        setUpdatesEnabled(true);
}

ColumnSet GridView::columns() const
{
    ColumnSet columns = m_columns;
    for (int logical = 0; logical < columns.count(); ++logical) {
        Column &column = columns[logical];
        column.position = m_header->visualIndex(logical);
        column.visible = !m_header->isSectionHidden(logical);
    }
    return columns;
}

void GridView::setColumns(const ColumnSet &columns)
{
    m_columns = columns;
    m_model->setColumns(m_columns);
    showColumns();
}

void GridView::saveLayout(QIODevice &device) const
{
    grid::saveLayout(columns(), device);
}

void GridView::restoreLayout(QIODevice &device)
{
    ColumnSet restored = columns();
    grid::restoreLayout(restored, device);
    beginUpdate();
    setColumns(restored);
    endUpdate();
}

int GridView::recordCount() const
{
    const auto &source = m_model->source();
    return source ? source->rowCount() : 0;
}

void GridView::setGroupByBoxVisible(bool visible)
{
    if (visible == m_groupByBoxVisible)
        return;
    m_groupByBoxVisible = visible;
    Q_EMIT groupByBoxVisibleChanged(visible);
}

void GridView::sortBy(int logicalIndex, bool add)
{
    if (logicalIndex < 0 || logicalIndex >= m_columns.count())
        return;
    m_columns.clickSort(logicalIndex, add);
    m_model->setColumns(m_columns);
    showSortMarks();
}

// Puts the set's geometry on the header: widths, hidden sections, then the order.
void GridView::showColumns()
{
    for (int logical = 0; logical < m_columns.count(); ++logical) {
        const Column &column = m_columns.at(logical);
        m_header->setSectionHidden(logical, !column.visible);
        m_header->resizeSection(logical, column.width);
    }
    const std::vector<int> order = m_columns.visualOrder();
    for (int visual = 0; visual < int(order.size()); ++visual) {
        const int from = m_header->visualIndex(order[size_t(visual)]);
        if (from != visual)
            m_header->moveSection(from, visual);
    }
    showSortMarks();
}

void GridView::showSortMarks()
{
    std::vector<GridHeader::SortMark> marks;
    for (const Column &column : m_columns.columns())
        marks.push_back({column.sortIndex, column.sortOrder});
    m_header->setSortMarks(std::move(marks));
}

} // namespace grid
