/*
 * Shows the query history as a five-column table filtered by search words. setEntries stores the
 * runs and, for each one, a folded search text. refilter rebuilds the list of shown entry indexes
 * from that text whenever the entries or the search change, and it runs inside a model reset.
 * Every view row goes through that list to reach its run.
 */
#include "history/HistoryModel.h"

#include "base/PtText.h"
#include "base/TextMatch.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace history {

namespace {

// A statement on one line, for its cell: its lines joined by a blank.
QString oneLine(const QString &text)
{
    // simplified() also trims the ends and collapses runs of spaces and tabs into one blank.
    return text.simplified();
}

} // namespace

HistoryModel::HistoryModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void HistoryModel::setEntries(const QList<HistoryEntry> &entries)
{
    beginResetModel();
    m_entries = entries;
    m_folded.clear();
    m_folded.reserve(entries.size());
    for (const HistoryEntry &entry : entries)
        m_folded.append(base::foldForMatch(entry.sql + u'\n' + entry.params + u'\n' + entry.error));
    refilter();
    endResetModel();
}

void HistoryModel::setSearch(const QString &search)
{
    if (search == m_search)
        return;
    beginResetModel();
    m_search = search;
    refilter();
    endResetModel();
}

void HistoryModel::refilter()
{
    // An empty search gives no words, and all_of over no words is true, so every run is shown.
    const QStringList words = base::foldForMatch(m_search).split(u' ', Qt::SkipEmptyParts);
    m_shown.clear();
    // Shown rows keep the order of m_entries.
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString &folded = m_folded.at(i);
        if (std::all_of(words.cbegin(), words.cend(),
                        [&](const QString &word) { return folded.contains(word); }))
            m_shown.append(i);
    }
}

const HistoryEntry &HistoryModel::entryAt(int row) const
{
    // The row is a view row, mapped through m_shown to its place in m_entries.
    return m_entries.at(m_shown.at(row));
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const HistoryEntry &entry = entryAt(index.row());
    // The cell shows the statement on one line, and the tooltip gives it whole.
    if (role == Qt::ToolTipRole && index.column() == Statement)
        return entry.sql;
    // A null variant shows no tooltip for a run that succeeded.
    if (role == Qt::ToolTipRole && index.column() == Result)
        return entry.error.isEmpty() ? QVariant() : entry.error;
    if (role == Qt::TextAlignmentRole && (index.column() == Duration))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case When:
        return base::pt::formatTimestamp(entry.ranAt);
    case Duration:
        // Milliseconds become seconds with two decimals, so 1234 ms is formatted from 1.234.
        return base::pt::formatFixed(double(entry.durationMs) / 1000.0, 2) + u" s"_s;
    case Result:
        // A negative row count marks a failed run, so its error is shown instead.
        return entry.rows >= 0 ? base::pt::formatWhole(entry.rows) + u" registo(s)"_s : entry.error;
    case Parameters:
        return entry.params;
    case Statement:
        return oneLine(entry.sql);
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case When:
        return u"Data"_s;
    case Duration:
        return u"Duração"_s;
    case Result:
        return u"Resultado"_s;
    case Parameters:
        return u"Parâmetros"_s;
    case Statement:
        return u"Comando"_s;
    default:
        return {};
    }
}

} // namespace history
