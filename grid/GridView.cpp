/*
 * Shows a read-only table of a GridModel, keeps the column set (captions, widths, sorting) and
 * puts its geometry on a GridHeader, and runs grouping, filtering, totals and layout changes
 * through the model, emitting one signal per kind of change. Changes that rebuild the lines go
 * through keepingPlace, which anchors the current and selected rows before the change and selects
 * their new rows after it. Group header rows are drawn as bands across the whole viewport over the
 * base class's painting, so selection and current-row changes repaint whole rows. Mouse clicks on
 * the expand sign, double clicks and keys open and close groups.
 */
#include "grid/GridView.h"

#include "grid/ColumnCustomizeButton.h"
#include "grid/FilterDropDown.h"
#include "grid/GridCopy.h"
#include "grid/GridDelegate.h"
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/IncrementalSearch.h"
#include "ui/ErrorBoundary.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>

namespace grid {

namespace {

// initialWidth clamps between these two widths and measures at most SampledRows rows of the
// source.
constexpr int MinimumColumnWidth = 48;
constexpr int MaximumInitialWidth = 320;
constexpr int SampledRows = 50;
// Pixels per group level that the expand sign moves right: a level 2 sign starts at x = 2 * 16 + 4
// = 36.
constexpr int LevelIndent = 16;
// Above this many selected rows, keepingPlace anchors only the current row, so the change clears
// the selection.
constexpr qsizetype MaximumKeptSelection = 10000;

} // namespace

GridView::GridView(QWidget *parent)
    : QTableView(parent)
    , m_model(new GridModel(this))
    , m_header(new GridHeader(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    // No edit triggers keep every cell read-only.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(true);

    // All rows keep one height: dragging one row's edge sets the height of every row.
    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    // With a 16-pixel font the rows start 22 pixels high and cannot be dragged below 10.
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumSectionSize(fontMetrics().height() / 2 + 2);
    connect(rows, &QHeaderView::sectionResized, this, ui::guard([rows](int, int, int size) {
                // Once the default equals the dragged size, the comparison keeps the call from
                // being made again.
                if (size != rows->defaultSectionSize())
                    rows->setDefaultSectionSize(size);
            }));

    connect(m_header, &GridHeader::sortRequested, this, ui::guard(this, &GridView::sortBy));
    connect(m_header, &GridHeader::filterButtonClicked, this,
            ui::guard([this](int column, QPoint at) { showFilterDropDown(this, column, at); }));
    // Kept here too, so that a column hidden later keeps the width it was given.
    connect(m_header, &QHeaderView::sectionResized, this, ui::guard([this](int logical, int, int size) {
                // A size of zero is not stored, so hiding a column keeps its width in the set, and
                // indexes past the set are ignored.
                if (size > 0 && logical < m_columns.count())
                    m_columns[logical].width = size;
                // Emitted on every resize, including a resize to zero.
                Q_EMIT columnsChanged();
            }));
    connect(m_header, &QHeaderView::sectionMoved, this, &GridView::columnsChanged);
    new ColumnCustomizeButton(this);
    new IncrementalSearch(this);
}

GridView::~GridView() = default;

// Wide enough for the caption with a sort arrow and for the first rows' values, so that a
// fresh result reads without resizing; very long texts are cut and left to the user.
int GridView::initialWidth(const DataSource &source, const Column &column) const
{
    // The style's header margin on both sides plus 8 pixels: with a margin of 4 this gives 16.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header) + 8;
    // Room for the sort mark and, on a filterable column, the filter button.
    const int decorations
        = m_header->fontMetrics().height() * (column.type == ColumnType::BinaryBlob ? 1 : 2);
    int width = m_header->fontMetrics().horizontalAdvance(column.caption) + margin + decorations;
    const QFontMetrics cells = fontMetrics();
    // Sampling stops at the first 50 rows or as soon as the width reaches the maximum, since more
    // rows could not widen it. Cells are measured in the view's font and the caption in the
    // header's font.
    for (int row = 0; row < std::min(source.rowCount(), SampledRows) && width < MaximumInitialWidth; ++row)
        width = std::max(width, cells.horizontalAdvance(source.displayText(row, column.field)) + margin);
    // With a 14-pixel font, a 30-pixel caption and a margin of 16, a non-blob column starts at 30
    // + 16 + 28 = 74, then widens to its longest sampled value up to 320.
    return std::clamp(width, MinimumColumnWidth, MaximumInitialWidth);
}

void GridView::setDataSource(std::shared_ptr<DataSource> source)
{
    // The set is unchanged, so after the model is reset its widths, hidden columns and order are
    // put on the header again.
    m_model->reset(std::move(source), m_columns);
    showColumns();
}

std::shared_ptr<DataSource> GridView::dataSource() const
{
    return m_model->source();
}

// A fresh set of columns starts ungrouped, unfiltered and without totals.
void GridView::resetArrangement()
{
    // Read before the arrangement is dropped, so each signal fires only when its part held
    // something. A filter switched off counts even with no conditions.
    const GridData &data = m_model->gridData();
    const bool grouped = !data.grouping().empty();
    const bool filtered = !data.filter().isEmpty() || !data.isFilterActive();
    const bool totalled = !data.footerSummaries().items.empty() || !data.groupSummaries().items.empty();
    m_model->resetArrangement();
    // Emits chartSettingsChanged only when the chart held something other than the defaults.
    setChartSettings(ChartSettings());
    if (grouped)
        Q_EMIT groupingChanged();
    if (filtered)
        Q_EMIT filterChanged();
    if (totalled)
        Q_EMIT summariesChanged();
}

void GridView::clearColumns()
{
    m_columns.clear();
    resetArrangement();
    // Keeps the current source, which may be null, under the now empty set.
    m_model->reset(m_model->source(), m_columns);
    showSortMarks();
}

void GridView::createColumnsFromSource()
{
    const auto &source = m_model->source();
    // Without a source there are no fields, so the view ends with no columns.
    if (!source) {
        clearColumns();
        return;
    }
    m_columns.rebuild(*source, objectName());
    // The grouping holds indexes into the old set, so the arrangement is dropped before the new
    // set reaches the model.
    resetArrangement();
    // Widths are measured before the reset so that showColumns puts them on the header.
    for (int i = 0; i < m_columns.count(); ++i)
        m_columns[i].width = initialWidth(*source, m_columns.at(i));
    m_model->reset(source, m_columns);
    showColumns();
}

void GridView::beginUpdate()
{
    // Only the outermost beginUpdate turns painting off, and only the matching last endUpdate
    // turns it back on. An endUpdate at depth zero does nothing.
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
    // The header holds the user's moves and hides, so they are laid over the copy, while widths
    // already reach m_columns through the sectionResized handler.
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
    // Sorting is moved by the model itself, which keeps persistent indexes, so keepingPlace is not
    // needed here.
    m_model->setColumns(m_columns);
    showColumns();
    Q_EMIT columnsChanged();
}

GridLayout GridView::layout() const
{
    const GridData &data = m_model->gridData();
    GridLayout layout;
    layout.columns = columns();
    layout.grouping = data.grouping();
    layout.filter = data.filter();
    layout.filterActive = data.isFilterActive();
    layout.footerSummaries = data.footerSummaries();
    layout.groupSummaries = data.groupSummaries();
    layout.rowHeight = verticalHeader()->defaultSectionSize();
    layout.groupByBoxVisible = m_groupByBoxVisible;
    layout.chart = m_chart;
    return layout;
}

void GridView::setLayout(const GridLayout &layout)
{
    const GridData &data = m_model->gridData();
    // Compared before the layout applies. The filter counts as changed whenever the old or the new
    // one has conditions or the active flag differs, without comparing the conditions.
    const bool regrouped = layout.grouping != data.grouping();
    const bool refiltered = layout.filterActive != data.isFilterActive() || !layout.filter.isEmpty()
        || !data.filter().isEmpty();
    // Assigned first, because showColumns puts m_columns on the header.
    m_columns = layout.columns;
    keepingPlace([&] { m_model->applyLayout(layout); });
    showColumns();
    // A row height of zero or less keeps the current one.
    if (layout.rowHeight > 0)
        verticalHeader()->setDefaultSectionSize(layout.rowHeight);
    setGroupByBoxVisible(layout.groupByBoxVisible);
    setChartSettings(layout.chart);
    Q_EMIT columnsChanged();
    if (regrouped)
        Q_EMIT groupingChanged();
    if (refiltered)
        Q_EMIT filterChanged();
    // Emitted on every layout, whether or not the totals differ.
    Q_EMIT summariesChanged();
}

void GridView::saveLayout(QIODevice &device) const
{
    grid::saveLayout(layout(), device);
}

QString GridView::restoreLayout(QIODevice &device)
{
    // The layout's columns start as the current arrangement, filled from the bytes by
    // grid::restoreLayout.
    GridLayout restored;
    restored.columns = columns();
    // Read before beginUpdate, so a LayoutError thrown on bad bytes leaves the update depth and
    // the view as they were.
    const QString leftOut = grid::restoreLayout(restored, device);
    beginUpdate();
    setLayout(restored);
    endUpdate();
    return leftOut;
}

int GridView::recordCount() const
{
    const auto &source = m_model->source();
    return source ? source->rowCount() : 0;
}

void GridView::setGroupByBoxVisible(bool visible)
{
    // Same value: no signal.
    if (visible == m_groupByBoxVisible)
        return;
    m_groupByBoxVisible = visible;
    Q_EMIT groupByBoxVisibleChanged(visible);
}

void GridView::setChartSettings(const ChartSettings &settings)
{
    if (settings == m_chart)
        return;
    m_chart = settings;
    Q_EMIT chartSettingsChanged();
}

// A grouped column's header turns its groups round and leaves the sorting within them.
void GridView::sortBy(int logicalIndex, bool add)
{
    // A logical index outside the set is ignored.
    if (logicalIndex < 0 || logicalIndex >= m_columns.count())
        return;
    const std::vector<int> &grouping = m_model->gridData().grouping();
    // A grouped column only flips its direction and keeps its place among the sort columns, so its
    // groups turn round. Any other column is sorted as the header comment describes.
    if (std::find(grouping.begin(), grouping.end(), logicalIndex) != grouping.end()) {
        Column &column = m_columns[logicalIndex];
        column.sortOrder = column.sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        m_columns.clickSort(logicalIndex, add);
    }
    m_model->setColumns(m_columns);
    showSortMarks();
    Q_EMIT columnsChanged();
}

// Puts the set's geometry on the header: widths, hidden sections, then the order.
void GridView::showColumns()
{
    for (int logical = 0; logical < m_columns.count(); ++logical) {
        const Column &column = m_columns.at(logical);
        m_header->setSectionHidden(logical, !column.visible);
        m_header->resizeSection(logical, column.width);
    }
    // Logical indexes in visual order, each moved to its slot from left to right, so earlier slots
    // are already settled. With order {2, 0, 1} on an unmoved header, logical 2 moves from 2 to 0,
    // after which 0 and 1 already stand at 1 and 2.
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
    // One mark per logical column, including unsorted ones, in logical order.
    for (const Column &column : m_columns.columns())
        marks.push_back({column.sortIndex, column.sortOrder});
    m_header->setSortMarks(std::move(marks));
}

template<typename Change> void GridView::keepingPlace(Change change)
{
    // A reference, so after change() it answers from the rebuilt lines.
    const GridData &data = m_model->gridData();
    const QModelIndex current = currentIndex();
    std::vector<LineAnchor> anchors;
    // The current row's anchor goes first: lines[0] is its new row, and the selection loop starts
    // past it.
    if (current.isValid())
        anchors.push_back(data.anchorOf(current.row()));
    // A selection of very many rows (all of a million) is not worth finding again row by row.
    const QItemSelection selection = selectionModel()->selection();
    qsizetype selectedRows = 0;
    // The rows are counted first, so no anchor is built for a selection that is too large.
    for (const QItemSelectionRange &range : selection)
        selectedRows += range.height();
    if (selectedRows <= MaximumKeptSelection) {
        for (const QItemSelectionRange &range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                anchors.push_back(data.anchorOf(row));
        }
    }

    change();

    const std::vector<int> lines = data.linesOf(anchors);
    QItemSelection kept;
    const int lastColumn = m_model->columnCount() - 1;
    // Anchors whose line is negative (no longer shown, for example filtered out or collapsed)
    // select nothing.
    for (size_t i = current.isValid() ? 1 : 0; i < lines.size(); ++i) {
        if (lines[i] >= 0)
            kept.select(m_model->index(lines[i], 0), m_model->index(lines[i], lastColumn));
    }
    // ClearAndSelect replaces the old selection even when nothing was kept.
    selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection just restored, and keeps the
    // current column.
    if (current.isValid() && lines[0] >= 0)
        selectionModel()->setCurrentIndex(m_model->index(lines[0], current.column()),
                                          QItemSelectionModel::NoUpdate);
}

std::vector<int> GridView::groupingColumns() const
{
    return m_model->gridData().grouping();
}

void GridView::setGroupingColumns(std::vector<int> columns)
{
    // The same grouping changes nothing and emits nothing.
    if (columns == m_model->gridData().grouping())
        return;
    QString refused;
    keepingPlace([&] { refused = m_model->setGrouping(std::move(columns)); });
    // A refusal leaves the model as it was, so no signal follows.
    if (!refused.isEmpty())
        return;
    showSortMarks();
    Q_EMIT groupingChanged();
}

bool GridView::canGroupBy(int column) const
{
    if (column < 0 || column >= m_columns.count())
        return false;
    const ColumnType type = m_columns.at(column).type;
    return type != ColumnType::BinaryBlob && type != ColumnType::TextBlob;
}

void GridView::groupByColumn(int column, int level)
{
    std::vector<int> grouping = groupingColumns();
    // Erased first, so a column that is already grouped moves rather than appears twice. With
    // grouping {3, 5, 7}, groupByColumn(5, 0) gives {5, 3, 7}, and groupByColumn(2, 9) appends 2.
    std::erase(grouping, column);
    const auto at = level < 0 || level > int(grouping.size()) ? grouping.end() : grouping.begin() + level;
    grouping.insert(at, column);
    setGroupingColumns(std::move(grouping));
}

void GridView::removeFromGrouping(int column)
{
    std::vector<int> grouping = groupingColumns();
    std::erase(grouping, column);
    setGroupingColumns(std::move(grouping));
}

int GridView::groupingColumnCount() const
{
    return int(m_model->gridData().grouping().size());
}

void GridView::fullExpand()
{
    // Without grouping there are no groups to open.
    if (groupingColumnCount() > 0)
        keepingPlace([this] { m_model->setAllExpanded(true); });
}

void GridView::fullCollapse()
{
    if (groupingColumnCount() > 0)
        keepingPlace([this] { m_model->setAllExpanded(false); });
}

bool GridView::isGroupExpanded(int row) const
{
    // Out-of-range and data rows answer false, and a footer row answers for its own group.
    if (row < 0 || row >= m_model->rowCount() || m_model->lineKind(row) == LineKind::Row)
        return false;
    return m_model->gridData().tree().groups()[size_t(m_model->groupAt(row))].expanded;
}

void GridView::setGroupExpanded(int row, bool expanded)
{
    if (row < 0 || row >= m_model->rowCount() || m_model->lineKind(row) == LineKind::Row)
        return;
    const int group = m_model->groupAt(row);
    // Not wrapped in keepingPlace: the model keeps rows outside the group in place itself.
    m_model->setExpanded(group, expanded);
    // When collapsing took away the current row, the current row goes to the group's header.
    if (!currentIndex().isValid())
        setCurrentIndex(m_model->index(m_model->rowOfGroup(group), 0));
}

int GridView::owningGroup(int row) const
{
    // A header answers with its parent group, a footer with its own group, and a data row with the
    // nearest header above it.
    switch (m_model->lineKind(row)) {
    case LineKind::Group:
        return m_model->gridData().tree().groups()[size_t(m_model->groupAt(row))].parent;
    case LineKind::Footer:
        return m_model->groupAt(row);
    case LineKind::Row:
        break;
    }
    // The rows of a group follow its header directly.
    while (--row >= 0) {
        if (m_model->lineKind(row) == LineKind::Group)
            return m_model->groupAt(row);
    }
    return -1;
}

const Filter &GridView::filter() const
{
    return m_model->gridData().filter();
}

void GridView::setFilter(const Filter &filter)
{
    // Both signals are emitted even for an unchanged filter, because totals cover only rows that
    // pass it.
    keepingPlace([&] { m_model->setFilter(filter); });
    Q_EMIT filterChanged();
    Q_EMIT summariesChanged();
}

bool GridView::isFilterActive() const
{
    return m_model->gridData().isFilterActive();
}

void GridView::setFilterActive(bool active)
{
    // An unchanged flag returns early without rebuilding.
    if (active == isFilterActive())
        return;
    keepingPlace([&] { m_model->setFilterActive(active); });
    Q_EMIT filterChanged();
    Q_EMIT summariesChanged();
}

const Summaries &GridView::footerSummaries() const
{
    return m_model->gridData().footerSummaries();
}

void GridView::setFooterSummaries(const Summaries &summaries)
{
    m_model->setFooterSummaries(summaries);
    Q_EMIT summariesChanged();
}

const Summaries &GridView::groupSummaries() const
{
    return m_model->gridData().groupSummaries();
}

void GridView::setGroupSummaries(const Summaries &summaries)
{
    m_model->setGroupSummaries(summaries);
    Q_EMIT summariesChanged();
}

int GridView::sourceRowAt(int row) const
{
    // Out-of-range rows give -1 without asking the model.
    return row >= 0 && row < m_model->rowCount() ? m_model->sourceRow(row) : -1;
}

QRect GridView::expandSignRect(int row) const
{
    const int level = m_model->index(row, 0).data(GridModel::GroupLevelRole).toInt();
    const int height = rowHeight(row);
    // A 22-pixel row gets an 11-pixel sign whose top is (22 - 11) / 2 = 5 pixels below the row's
    // top.
    const int side = std::min(height - 6, 11);
    return QRect(level * LevelIndent + 4, rowViewportPosition(row) + (height - side) / 2, side, side);
}

// Group headers are bands across the whole view, drawn over the cells the base class
// painted: one rectangle per visible header, whatever the number of groups.
void GridView::paintEvent(QPaintEvent *event)
{
    // The base class paints the cells first, and the bands are painted over them.
    QTableView::paintEvent(event);
    if (groupingColumnCount() == 0 || m_model->rowCount() == 0)
        return;
    QPainter painter(viewport());
    // rowAt gives -1 above the first row or below the last, so first falls back to 0 and last to
    // the model's final row.
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (m_model->lineKind(row) == LineKind::Group)
            paintGroupRow(painter, row);
    }
}

void GridView::paintGroupRow(QPainter &painter, int row) const
{
    const QModelIndex index = m_model->index(row, 0);
    const QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    // Where cells are selected, a cell of the band selects the whole band.
    const bool selected = selectionModel() && selectionModel()->rowIntersectsSelection(row, {});
    const QPalette &colours = palette();
    painter.fillRect(band, selected ? colours.highlight() : colours.button());
    painter.setPen(colours.mid().color());
    painter.drawLine(band.bottomLeft(), band.bottomRight());

    // On the selection's colour the sign keeps no box of its own, which would hide it.
    const QRect sign = expandSignRect(row);
    painter.setPen(selected ? colours.highlightedText().color() : colours.buttonText().color());
    painter.setBrush(selected ? Qt::NoBrush : colours.base());
    // Shrunk by one pixel so the outline stays within its side. An 11-pixel sign has arms of 3, so
    // the minus is 7 pixels wide, and the vertical bar makes it a plus while collapsed.
    painter.drawRect(sign.adjusted(0, 0, -1, -1));
    const QPoint centre = sign.center();
    const int arm = sign.width() / 2 - 2;
    painter.drawLine(centre.x() - arm, centre.y(), centre.x() + arm, centre.y());
    if (!index.data(GridModel::ExpandedRole).toBool())
        painter.drawLine(centre.x(), centre.y() - arm, centre.x(), centre.y() + arm);

    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    // The text starts 6 pixels after the sign, stops 4 pixels before the right edge, and is elided
    // to fit.
    const QRect text = band.adjusted(sign.right() + 6, 0, -4, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(index.data(GridModel::GroupTextRole).toString(),
                                                      Qt::ElideRight, text.width()));
    // The band covers the focus frame the base class drew, so it is drawn again on top.
    if (hasFocus() && currentIndex().row() == row) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = band.adjusted(1, 0, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

// A group's band reaches across the whole viewport, past the cells whose changes the base
// class repaints: its rows are repainted whole, or half of a band keeps its old colour.
void GridView::updateWholeRows(int first, int last)
{
    // Without grouping there are no bands, and the base class's repaint is enough.
    if (groupingColumnCount() == 0 || first < 0 || last < first)
        return;
    const int top = rowViewportPosition(first);
    const int bottom = rowViewportPosition(last) + rowHeight(last);
    // Clipped to the viewport, so rows outside it add nothing.
    viewport()->update(QRect(0, top, viewport()->width(), bottom - top).intersected(viewport()->rect()));
}

void GridView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // Rows that gained or lost selection are both repainted whole.
    for (const QItemSelection *change : {&selected, &deselected}) {
        for (const QItemSelectionRange &range : *change)
            updateWholeRows(range.top(), range.bottom());
    }
}

void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The old current row loses its focus frame and the new one gains it, so both are repainted.
    for (const QModelIndex &index : {current, previous}) {
        if (index.isValid())
            updateWholeRows(index.row(), index.row());
    }
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        const int row = rowAt(event->position().toPoint().y());
        // The hit area reaches 3 pixels past the sign on every side: an 11-pixel sign accepts
        // clicks in a 17-pixel square.
        if (event->button() == Qt::LeftButton && row >= 0 && m_model->lineKind(row) == LineKind::Group
            && expandSignRect(row).adjusted(-3, -3, 3, 3).contains(event->position().toPoint())) {
            // The current row moves to the header, keeping the column or 0 when none, before the
            // toggle. The accepted event never reaches the base class, so the selection is not
            // changed by the click.
            setCurrentIndex(m_model->index(row, std::max(currentIndex().column(), 0)));
            setGroupExpanded(row, !isGroupExpanded(row));
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    });
}

// A group footer row offers the footer's menu of totals, for every group footer; the other rows
// the copy of the selection. The mouse's event comes through the viewport, in its coordinates;
// the keyboard's names the current cell.
void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    ui::guarded([&] {
        const QModelIndex index
            = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
        // An empty area gets the base class's handling.
        if (!index.isValid())
            return QTableView::contextMenuEvent(event);
        if (m_model->lineKind(index.row()) != LineKind::Footer)
            return void(createCopyMenu(*this, this)->exec(event->globalPos()));
        // A footer row offers the totals menu for the column under the mouse or the current
        // column.
        createSummaryMenu(this, index.column(), SummaryTarget::GroupFooter, this)->exec(event->globalPos());
    });
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        const int row = rowAt(event->position().toPoint().y());
        // A double click anywhere on a header band toggles it, not only on the sign.
        if (event->button() == Qt::LeftButton && row >= 0 && m_model->lineKind(row) == LineKind::Group) {
            setGroupExpanded(row, !isGroupExpanded(row));
            event->accept();
            return;
        }
        QTableView::mouseDoubleClickEvent(event);
    });
}

// On a group header: "+" and Right open it, "-" and Left close it, Enter turns it over. Left
// on a row inside a group goes up to that group's header.
void GridView::keyPressEvent(QKeyEvent *event)
{
    ui::guarded([&] {
        // Copy is checked first, so it works with or without grouping and a current row.
        if (event->matches(QKeySequence::Copy)) {
            copyToClipboard(*this);
            return;
        }
        const int row = currentIndex().row();
        // With no current row or no grouping, all keys go to the base class.
        if (row < 0 || groupingColumnCount() == 0) {
            QTableView::keyPressEvent(event);
            return;
        }
        const bool onGroup = m_model->lineKind(row) == LineKind::Group;
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Right:
            if (onGroup) {
                setGroupExpanded(row, true);
                return;
            }
            break;
        case Qt::Key_Minus:
            if (onGroup) {
                setGroupExpanded(row, false);
                return;
            }
            break;
        case Qt::Key_Left: {
            // Left on an open header closes it. On a closed header it climbs to the parent's
            // header, and on a data row or footer to the group's own header.
            if (onGroup && isGroupExpanded(row)) {
                setGroupExpanded(row, false);
                return;
            }
            const int group = owningGroup(row);
            if (group >= 0) {
                setCurrentIndex(m_model->index(m_model->rowOfGroup(group), currentIndex().column()));
                return;
            }
            // An outermost header, or a row outside any group, falls through to the base class's
            // Left.
            break;
        }
        case Qt::Key_Enter:
        case Qt::Key_Return:
            if (onGroup) {
                setGroupExpanded(row, !isGroupExpanded(row));
                return;
            }
            break;
        default:
            break;
        }
        // Keys not handled above, such as Right on a data row, keep the table's own navigation.
        QTableView::keyPressEvent(event);
    });
}

} // namespace grid
