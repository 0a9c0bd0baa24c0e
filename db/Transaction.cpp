/*
 * Wraps one database transaction: it is registered with its connection while it lives, started on
 * demand with fixed parameters, and ended by commit or rollback, each run through guarded. The
 * connection is held in a QPointer, so a deleted connection reads as null and the dataset-closing
 * and detach steps are skipped. commit() and rollback() close the connection's datasets that read
 * through this transaction before ending it. rollbackQuietly() closes them too and then resets the
 * handle outside guarded.
 */
#include "db/Transaction.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/FbApi.h"
#include "db/Guard.h"

#include <QPointer>

namespace db {

using detail::guarded;

struct Transaction::Private
{
    QPointer<Connection> connection;
    fb::TransactionHandle handle;
    bool readOnly = false;
};

namespace {

// Datasets reading through a transaction hold blob ids and positions that end with it.
void closeDatasetsOf(Connection *connection, Transaction *transaction)
{
    if (!connection)
        return;
    // The loop runs over a local copy of the list, so close() works through a fixed set of
    // datasets.
    const QList<Dataset *> datasets = connection->datasets();
    for (Dataset *dataset : datasets) {
        if (dataset->transaction() == transaction)
            dataset->close();
    }
}

} // namespace

Transaction::Transaction(Connection *connection, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->connection = connection;
    if (connection)
        connection->attachTransaction(this);
}

// Ends any active transaction without throwing before leaving the connection's list.
Transaction::~Transaction()
{
    rollbackQuietly();
    if (d->connection)
        d->connection->detachTransaction(this);
}

Connection *Transaction::connection() const
{
    return d->connection;
}

void Transaction::start()
{
    if (isActive())
        return;
    guarded(d->connection, [this] {
        if (!d->connection)
            throw DatabaseError(QStringLiteral("A transação não tem ligação à base de dados."),
                                ErrorKind::Other, 0, 0, QStringLiteral("isc_start_transaction"));
        // The parameter block asks for version 3, read or write according to readOnly, read
        // committed with record versions, and waiting on lock conflicts.
        const char tpb[] = {isc_tpb_version3, d->readOnly ? char(isc_tpb_read) : char(isc_tpb_write),
                            isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
        fb::Status status;
        isc_start_transaction(status, d->handle.ptr(), 1,
                              static_cast<isc_db_handle *>(d->connection->handle()), short(sizeof tpb), tpb);
        status.check("isc_start_transaction");
    });
}

void Transaction::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

bool Transaction::isReadOnly() const
{
    return d->readOnly;
}

void Transaction::commit()
{
    if (!isActive())
        return;
    guarded(d->connection, [this] {
        // Datasets are closed before the commit call, while their transaction still exists.
        closeDatasetsOf(d->connection, this);
        fb::Status status;
        isc_commit_transaction(status, d->handle.ptr());
        status.check("isc_commit_transaction");
    });
}

void Transaction::commitRetaining()
{
    if (!isActive())
        return;
    guarded(d->connection, [this] {
        fb::Status status;
        isc_commit_retaining(status, d->handle.ptr());
        status.check("isc_commit_retaining");
    });
}

void Transaction::rollback()
{
    if (!isActive())
        return;
    guarded(d->connection, [this] {
        closeDatasetsOf(d->connection, this);
        fb::Status status;
        isc_rollback_transaction(status, d->handle.ptr());
        status.check("isc_rollback_transaction");
    });
}

void Transaction::rollbackQuietly()
{
    if (!isActive())
        return;
    closeDatasetsOf(d->connection, this);
    // Only a reset of the handle, with no status check and no guarded call, so nothing here
    // reports an error.
    d->handle.reset();
}

bool Transaction::isActive() const
{
    return d->handle.isValid();
}

void Transaction::setActive(bool active)
{
    // Turning the transaction off rolls it back; it never commits.
    if (active)
        start();
    else
        rollback();
}

void *Transaction::handle()
{
    return d->handle.ptr();
}

void Transaction::forget()
{
    d->handle.forget();
}

} // namespace db
