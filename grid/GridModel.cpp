/*
 * Presents GridData's flat list of lines to Qt views as a table model. The lines are source rows,
 * group headers and group footers, and each cell's roles come from the line's kind. Changes that
 * can add or drop lines go through rebuild(), a full model reset. Changes that only reorder lines
 * go through moveRows(), which maps persistent indexes to their new lines through anchors taken
 * before the change. Expanding or collapsing a single group inserts or removes just the lines
 * under its header.
 */
#include "grid/GridModel.h"

using namespace Qt::StringLiterals;

namespace grid {

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

GridModel::~GridModel() = default;

void GridModel::reset(std::shared_ptr<DataSource> source, const ColumnSet &columns)
{
    beginResetModel();
    m_data.reset(std::move(source), columns);
    endResetModel();
}

void GridModel::setColumns(const ColumnSet &columns)
{
    // A different column count changes the column range, which only a reset can express.
    if (columns.count() != m_data.columns().count()) {
        reset(m_data.source(), columns);
        return;
    }
    bool changed = false;
    moveRows([&] { changed = m_data.setColumns(columns); });
    // Guarded because a range of 0 to -1 would be invalid on an empty model.
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    // Group captions and the alignment of every cell follow the columns.
    if (!changed && rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Without grouping or filter to change, the rows only move, as for a sort.
void GridModel::applyLayout(const GridLayout &layout)
{
    // The rows can only reorder when the grouping, the active flag and the column count stay the
    // same and both filters are empty. Any other change may add or drop lines, so the model
    // resets.
    const bool sameRows = layout.grouping == m_data.grouping()
        && layout.filterActive == m_data.isFilterActive() && layout.filter.isEmpty()
        && m_data.filter().isEmpty() && layout.columns.count() == m_data.columns().count();
    const auto apply = [&] {
        m_data.applyLayout(layout.columns, layout.grouping, layout.filter, layout.filterActive,
                           layout.footerSummaries, layout.groupSummaries);
    };
    if (sameRows)
        moveRows(apply);
    else
        rebuild(apply);
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString GridModel::setGrouping(std::vector<int> columns)
{
    QString refused;
    rebuild([&] { refused = m_data.setGrouping(std::move(columns)); });
    return refused;
}

void GridModel::setFilter(const Filter &filter)
{
    rebuild([&] { m_data.setFilter(filter); });
}

void GridModel::setFilterActive(bool active)
{
    rebuild([&] { m_data.setFilterActive(active); });
}

// No signal is emitted: cells show only group totals, through footerData().
void GridModel::setFooterSummaries(const Summaries &summaries)
{
    m_data.setFooterSummaries(summaries);
}

void GridModel::setGroupSummaries(const Summaries &summaries)
{
    m_data.setGroupSummaries(summaries);
    // Group totals appear in group footer lines anywhere in the table, so every cell is reported
    // changed.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int GridModel::groupAt(int row) const
{
    const Line &line = m_data.line(row);
    // Group headers and group footers both give the index of their group.
    return line.kind == LineKind::Row ? -1 : line.index;
}

void GridModel::setExpanded(int group, bool expanded)
{
    // An index out of range, or a group already in the requested state, changes nothing.
    if (group < 0 || group >= int(m_data.tree().groups().size())
        || m_data.tree().groups()[size_t(group)].expanded == expanded)
        return;
    const int header = m_data.lineOfGroup(group);
    if (header < 0) {
        m_data.setExpanded(group, expanded); // hidden by a collapsed parent: no line changes
        return;
    }
    // Expanding inserts the group's lines just after its header: header 5 with 3 lines inserts 6
    // to 8. Collapsing counts them before the flag changes, while they still exist.
    const int count = expanded ? m_data.expandedLineCount(group) : 0;
    if (expanded) {
        beginInsertRows({}, header + 1, header + count);
        m_data.setExpanded(group, true);
        endInsertRows();
    } else {
        beginRemoveRows({}, header + 1, header + m_data.expandedLineCount(group));
        m_data.setExpanded(group, false);
        endRemoveRows();
    }
    const QModelIndex changed = index(header, 0);
    // Only the header's ExpandedRole changes; its expand mark follows it.
    Q_EMIT dataChanged(changed, changed, {ExpandedRole});
}

void GridModel::setAllExpanded(bool expanded)
{
    rebuild([&] { m_data.setAllExpanded(expanded); });
}

template<typename Change> void GridModel::rebuild(Change change)
{
    beginResetModel();
    change();
    endResetModel();
}

template<typename Change> void GridModel::moveRows(Change change)
{
    // The vertical sort hint tells views that only the rows reorder, with columns unchanged.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<LineAnchor> anchors;
    anchors.reserve(size_t(before.size()));
    // Anchors are taken before the change, while the old line numbers still mean something.
    for (const QModelIndex &index : before)
        anchors.push_back(m_data.anchorOf(index.row()));

    change();

    if (!before.isEmpty()) {
        const std::vector<int> lines = m_data.linesOf(anchors);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(lines[size_t(i)] < 0 ? QModelIndex() : index(lines[size_t(i)], before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : m_data.lineCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_data.columns().count();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Column &column = m_data.columns().at(index.column());
    // A column whose field lies beyond the source's columns shows nothing.
    if (column.field >= m_data.source()->columnCount())
        return {};
    const Line &line = m_data.line(index.row());
    switch (role) {
    // Alignment and line kind are answered for every kind of line, before the kind decides the
    // rest.
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case LineKindRole:
        return int(line.kind);
    default:
        break;
    }
    switch (line.kind) {
    case LineKind::Row:
        return rowData(m_data.sourceRow(index.row()), column, role);
    case LineKind::Footer:
        return footerData(line.index, column, role);
    case LineKind::Group:
        break;
    }
    // Only group header lines reach here; their line index is a group index.
    const GroupNode &node = m_data.tree().groups()[size_t(line.index)];
    switch (role) {
    case GroupLevelRole:
        return node.level;
    case ExpandedRole:
        return node.expanded;
    case GroupTextRole:
        return m_data.groupText(line.index);
    default:
        return {};
    }
}

QVariant GridModel::rowData(int row, const Column &column, int role) const
{
    // The source may have lost rows under the model until its columns are rebuilt.
    if (row >= m_data.source()->rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_data.source()->displayText(row, column.field);
    case NullRole:
        return m_data.source()->isNull(row, column.field);
    default:
        return {};
    }
}

// Several totals on one column share its cell, side by side; the tip names them.
QVariant GridModel::footerData(int group, const Column &column, int role) const
{
    if (role == GroupLevelRole)
        return m_data.tree().groups()[size_t(group)].level;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const std::vector<SummaryItem> &items = m_data.groupSummaries().items;
    const std::span<const SummaryValue> values = m_data.tree().summaries(group);
    QStringList texts;
    // Items and values run in parallel; the loop stops at the shorter of the two.
    for (size_t i = 0; i < items.size() && i < values.size(); ++i) {
        if (items[i].field != column.field)
            continue;
        const QString text = Summaries::text(values[i], items[i], *m_data.source());
        texts << (role == Qt::ToolTipRole ? summaryKindText(items[i].kind) + u": "_s + text : text);
    }
    if (texts.isEmpty())
        return {};
    // Two totals on a column, such as a sum and an average, show as "120   40"; the tip puts each
    // on its own line, led by its kind.
    return texts.join(role == Qt::ToolTipRole ? u"\n"_s : u"   "_s);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || section < 0 || section >= m_data.columns().count())
        return {};
    const Column &column = m_data.columns().at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.caption;
    case Qt::TextAlignmentRole:
        // Captions are always left-aligned, whatever alignment the column's cells use.
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    // Every valid cell is enabled and selectable and has no children; editing is never offered.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

} // namespace grid
