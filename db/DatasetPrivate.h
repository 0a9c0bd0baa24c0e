#pragma once

// The state behind a Dataset, shared by the files that implement it.

#include "db/Dataset.h"
#include "db/Filter.h"
#include "db/RowStore.h"
#include "db/Statement.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

namespace db {

struct Dataset::Private
{
    enum class State { Browse, Edit, Insert };

    Dataset *q;
    QPointer<Connection> connection;
    QPointer<Transaction> transaction;
    QString selectSql;
    QString insertSql;
    QString updateSql;
    QString deleteSql;

    std::unique_ptr<detail::Statement> statement;
    QList<ParamInfo> params;
    QVariantList paramValues;
    QList<FieldInfo> fields;
    std::vector<FieldKind> kinds;
    QHash<QString, int> fieldByName; // upper-cased names

    std::unique_ptr<detail::RowStore> rows;
    bool active = false;
    bool incomplete = false;
    // Rows fetched by fetchRows() and not yet shown by open().
    std::unique_ptr<detail::RowStore> fetched;
    bool fetchedIncomplete = false;
    std::vector<int> visible; // store rows that pass the filter, when filtering
    QString filterText;
    std::unique_ptr<detail::FilterExpression> filter;
    bool filtered = false;
    int current = -1; // position among the visible rows
    bool bof = true;
    bool eof = true;

    QPointer<Dataset> master;
    int controlsDisabled = 0;
    State state = State::Browse;
    QVariantList editValues;
    QVariantList oldValues;

    bool filtering() const { return filtered && filter; }
    int count() const
    {
        Q_ASSERT(!active || rows);
        if (!rows)
            return 0;
        return filtering() ? int(visible.size()) : rows->rowCount();
    }
    FieldKind kindOf(int field) const
    {
        return field >= 0 && field < int(kinds.size()) ? kinds[field] : FieldKind::Unsupported;
    }
    // The stored row at a position among the visible rows.
    int storeRow(int position) const
    {
        Q_ASSERT(position >= 0 && position < count());
        const int row = filtering() ? visible[position] : position;
        Q_ASSERT(row >= 0 && row < rows->rowCount());
        return row;
    }
    int currentStoreRow() const { return current < 0 ? -1 : storeRow(current); }
    bool storedNull(int field) const; // of the stored current row, edits aside
    // The bytes of a stored non-NULL value; a blob not held with the row is read from the database.
    QByteArray storedBytes(int storeRow, int field) const;

    // Misuse reported like a database error, through the connection's error handling.
    [[noreturn]] void fail(const QString &message, const char *call) const;
    void requireConnection(const char *call) const;
    void requireRow(const char *call) const;
    int requireField(const QString &name) const;
    void describe();
    void applyMaster();
    // Executes the statement with the parameters' values; a value its parameter cannot hold
    // is refused by the parameter's name.
    void executeStatement();
    // Prepares when needed, starts the transaction, executes and fetches (see fetchRows()),
    // handing the rows to `ready` batchRows at a time, or all at once when batchRows is 0 (an
    // empty result then gives one batch of no rows, otherwise none); false when stopped.
    bool fetch(const FetchProgress &progress, const std::atomic_bool *stop, int batchRows,
               const std::function<void(std::unique_ptr<detail::RowStore>)> &ready);
    void rebuildView();
    // Moves the current row; currentChanged follows a move, or any call with `changed` set
    // (the rows under the position changed).
    void moveTo(int position, bool atBof, bool atEof, bool changed = false);
    void parseFilter();
    QVariant stored(int row, int field) const;
    QVariant currentValue(int field) const;
    QVariantList currentValues() const;
    void runChange(const QString &sql, const QVariantList &values, const QVariantList &old);
    void placeAfterChange(int storeRow);
};

} // namespace db
