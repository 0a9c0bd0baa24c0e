#include "grid/GridModel.h"

#include "grid/core/Sorting.h"

namespace grid {

namespace {

bool sameKeys(const std::vector<SortKey> &a, const std::vector<SortKey> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SortKey &x, const SortKey &y) {
        return x.field == y.field && x.order == y.order;
    });
}

} // namespace

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

GridModel::~GridModel() = default;

void GridModel::reset(std::shared_ptr<DataSource> source, const ColumnSet &columns)
{
    beginResetModel();
    m_source = std::move(source);
    m_columns = columns;
    m_sortKeys.clear();
    m_rows.clear();
    m_rowCount = m_source && !m_columns.isEmpty() ? m_source->rowCount() : 0;
    endResetModel();
    applySort(columns.sortKeys());
}

void GridModel::setColumns(const ColumnSet &columns)
{
    if (columns.count() != m_columns.count()) {
        reset(m_source, columns);
        return;
    }
    m_columns = columns;
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    applySort(columns.sortKeys());
}

// Sorting moves rows, not columns: the header keeps its sections, and selections and
// persistent indexes follow their rows.
void GridModel::applySort(const std::vector<SortKey> &keys)
{
    // A source whose rows changed since the columns were made waits for their rebuild.
    if (sameKeys(keys, m_sortKeys) || !m_source || m_source->rowCount() != m_rowCount)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sourceRows;
    sourceRows.reserve(size_t(before.size()));
    for (const QModelIndex &index : before)
        sourceRows.push_back(sourceRow(index.row()));

    m_sortKeys = keys;
    m_rows = keys.empty() ? std::vector<int>() : sortedRows(*m_source, keys);

    if (!before.isEmpty()) {
        std::vector<int> rowOfSource(static_cast<size_t>(rowCount()));
        for (int row = 0; row < rowCount(); ++row)
            rowOfSource[size_t(sourceRow(row))] = row;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOfSource[size_t(sourceRows[size_t(i)])], before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.count();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Column &column = m_columns.at(index.column());
    if (column.field >= m_source->columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_source->displayText(sourceRow(index.row()), column.field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case NullRole:
        return m_source->isNull(sourceRow(index.row()), column.field);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical || section < 0 || section >= m_columns.count())
        return {};
    const Column &column = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.caption;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

} // namespace grid
