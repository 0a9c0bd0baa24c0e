#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace db {
class Connection;
class Dataset;
class Transaction;
} // namespace db

namespace library {

// A record of the saved-query table.
struct SavedQuery
{
    qint64 id = 0;
    QString description; // empty for NULL
    std::optional<QString> sql; // the query's lines joined by line breaks; none for a record made empty
    std::optional<QByteArray> layout; // the grid layout bytes, as a query file's layout section

    bool operator==(const SavedQuery &) const = default;
};

// The library of saved queries that every user of a database shares: the table SQL01 (ID,
// DESIGN, "SQL", REPORT) of the product's database. Every statement runs in the given
// transaction, started when inactive; the caller commits. Values always travel as bound
// parameters and blobs.
class SavedQueries
{
public:
    // The select of the whole list, by description, with the columns ID, DESIGN, SQL and REPORT.
    static const QString ListSql;

    SavedQueries(db::Connection &connection, db::Transaction &transaction);

    // Whether the database has the table; asked in the connection's default transaction.
    static bool tableExists(db::Connection &connection);
    // The current record of a dataset that reads the list's columns.
    static SavedQuery current(const db::Dataset &dataset);

    QList<SavedQuery> list();
    std::optional<SavedQuery> byId(qint64 id);
    // The records whose description is this text, by ID.
    QList<SavedQuery> byDescription(const QString &description);

    // Adds a record and returns the ID the database gave it. An empty description is stored as
    // NULL, as are a missing query and layout.
    qint64 insert(const QString &description, const std::optional<QString> &sql = {},
                  const std::optional<QByteArray> &layout = {});
    // Writes the query and its layout into the record. When no record has this ID (another user
    // deleted it) nothing is written and a db::DatabaseError goes through the connection's
    // error handling.
    void update(qint64 id, const QString &sql, const QByteArray &layout);
    // Deletes the record; false when there was none.
    bool remove(qint64 id);

private:
    QList<SavedQuery> select(const QString &condition, const QVariant &value);
    // Runs a statement whose RETURNING gives the ID of the record it touched; 0 when none.
    qint64 returningId(const QString &sql, const QVariantList &values);

    db::Connection &m_connection;
    db::Transaction &m_transaction;
};

} // namespace library
