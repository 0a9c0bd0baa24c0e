#pragma once

#include "history/QueryHistory.h"

#include <QAbstractTableModel>

namespace history {

// The runs of the history as a table, newest first, narrowed by a search text: a run stays when
// its statement, its parameters or its error holds every word of the search, letter case and
// accents aside.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { When, Duration, Result, Parameters, Statement, ColumnCount };

    explicit HistoryModel(QObject *parent = nullptr);

    void setEntries(const QList<HistoryEntry> &entries);
    void setSearch(const QString &search);
    QString search() const { return m_search; }
    // The run shown in a row.
    const HistoryEntry &entryAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void refilter();

    QList<HistoryEntry> m_entries;
    QList<QString> m_folded; // of each entry: what the search looks in
    QList<int> m_shown; // indexes into m_entries
    QString m_search;
};

} // namespace history
