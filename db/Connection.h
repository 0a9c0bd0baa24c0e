#pragma once

#include "db/DatabaseError.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace db {

class Transaction;
class Dataset;

// One attachment to a Firebird database, SQL dialect 3. A path without a host opens the file
// through the embedded engine; "host:path" or "host/port:path" goes through a server.
class Connection : public QObject
{
    Q_OBJECT
public:
    // Answers to a lost connection.
    enum class LostAction { TerminateApplication, CloseConnection, Ignore, WaitForRestore };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString &name);
    QString databaseName() const;
    void setUserName(const QString &user);
    QString userName() const;
    void setPassword(const QString &password);
    void setRoleName(const QString &role);
    void setCharacterSet(const QString &charset); // "ISO8859_1" unless set
    QString characterSet() const;
    // Gives another connection the same database, login and character set, so that it makes an
    // attachment of its own; the password never leaves the two objects.
    void copyLoginTo(Connection &other) const;

    // Throws DatabaseError (after the error hook, see raise()). Failing to reach a server here
    // is ErrorKind::Other: only an attachment that was made can be lost.
    void open();
    void close(); // rolls back active transactions, closes datasets, detaches; never throws
    bool isOpen() const;

    Transaction *defaultTransaction() const;
    void setDefaultTransaction(Transaction *transaction);
    QList<Transaction *> transactions() const; // in the order they were attached
    QList<Dataset *> datasets() const;
    void closeDataSets();

    // Runs a select in the default transaction (started when inactive and then committed; one
    // already active is left active, with its datasets open) and returns column 0 of row 0: a text blob as
    // its text, NULL as a null QVariant, no row as an invalid QVariant. Parameters are bound in order to the
    // "?" markers.
    QVariant queryValue(const QString &sql, const QVariantList &params = {});
    // The same value as text: NULL and no row give "Null".
    QString queryValueAsText(const QString &sql, const QVariantList &params = {});
    // "select gen_id(NAME, INCREMENT) from RDB$DATABASE".
    qint64 generatorValue(const QString &name, qint64 increment);
    // User tables, views and system tables excluded, sorted by name, trailing blanks trimmed.
    QStringList tableNames();
    // Columns of a table in position order, computed columns excluded.
    QStringList fieldNames(const QString &table);

    // Lost-connection handling. When a call fails because the server went away, the hook
    // onConnectionLost is asked what to do: WaitForRestore re-attaches (restoreAttempts tries,
    // restoreIntervalMs apart) and then reports onAfterRestore or onRestoreFailed;
    // TerminateApplication calls onTerminate. Without a hook the action is CloseConnection.
    // After a restore that failed the connection is closed, but not given up: the next call
    // that needs the database fails as lost again and asks anew, so that work goes on once the
    // server is back.
    std::function<LostAction()> onConnectionLost;
    std::function<void()> onAfterRestore;
    std::function<void()> onRestoreFailed;
    std::function<void()> onTerminate;
    // Error handler, called for every database error before it is thrown. Clearing `raise`
    // turns the error into a base::SilentAbort.
    std::function<void(const DatabaseError &error, bool &raise)> onError;
    int restoreAttempts = 5;
    int restoreIntervalMs = 1000;

    // Turns an error through the lost-connection handling and the error handler, then throws
    // it (or a base::SilentAbort). Used by the transactions and datasets of this connection.
    [[noreturn]] void raise(const DatabaseError &error);

    // A pointer to the fbclient database handle (isc_db_handle *), for the layer's own classes.
    void *handle();

    // Asks the server to stop the call that another thread is making on this attachment, when
    // that call is one the layer lets be cancelled (a dataset's execution, up to its first
    // row); the call then fails with ErrorKind::Cancelled. Safe from any thread. False when no
    // such call was under way, or when the call began too recently to be stopped safely: the
    // caller asks again a moment later. A failure to ask throws DatabaseError, without the
    // lost-connection handling and the error handler: those belong to the thread that owns
    // the attachment.
    bool cancelOperation();
    // The layer's own classes mark the calls that cancelOperation() may stop; a cancel never
    // reaches a call outside them (closing a cursor, ending a transaction).
    void beginCancellable();
    void cancellableCallStarting();
    void endCancellable();

    // While one lives on a thread, the database errors of that thread's calls leave the layer
    // as they are, without the lost-connection handling and the error handler: work done away
    // from the interface thread hands its error to raise() there, once it has ended.
    class HeldErrors
    {
    public:
        HeldErrors();
        ~HeldErrors();
        HeldErrors(const HeldErrors &) = delete;
        HeldErrors &operator=(const HeldErrors &) = delete;
    };

    // Attach/detach bookkeeping, called by Transaction and Dataset.
    void attachTransaction(Transaction *transaction);
    void detachTransaction(Transaction *transaction);
    void attachDataset(Dataset *dataset);
    void detachDataset(Dataset *dataset);

private:
    void restore();
    // Column 0 of every row, trailing blanks trimmed, run like queryValue.
    QStringList names(const QString &sql, const QVariantList &params = {});

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
