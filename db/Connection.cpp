#include "db/Connection.h"

#include "base/Cp1252.h"
#include "base/Error.h"
#include "db/Dataset.h"
#include "db/FbApi.h"
#include "db/Guard.h"
#include "db/Log.h"
#include "db/RowStore.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

#include <chrono>
#include <mutex>
#include <thread>

namespace db {

namespace detail {

namespace {
// Per thread: work running on a worker thread has calls of its own.
thread_local int callDepth = 0;
} // namespace

CallScope::CallScope()
    : m_outermost(callDepth == 0)
{
    ++callDepth;
}

CallScope::~CallScope()
{
    --callDepth;
}

} // namespace detail

using detail::guarded;

struct Connection::Private
{
    QString databaseName;
    QString userName;
    QString password;
    QString roleName;
    QString characterSet = QStringLiteral("ISO8859_1");
    fb::AttachmentHandle attachment;
    QPointer<Transaction> defaultTransaction;
    Transaction *ownTransaction = nullptr; // made on demand when none was set
    QList<Transaction *> transactions;
    QList<Dataset *> datasets;
    bool handlingLoss = false;
    // A lost attachment that could not be made again: the next call that needs the database
    // meets the loss anew, and its answer may try again.
    bool awaitingRestore = false;
    // Held while a cancel is being asked, so that a call leaving its cancellable part waits
    // for the request to be done with: no cancel lands on the calls after it.
    std::mutex cancelMutex;
    int cancellable = 0;
    std::chrono::steady_clock::time_point callStarted;

    QByteArray parameterBlock() const;
    void attach(fb::AttachmentHandle &handle) const;
};

QByteArray Connection::Private::parameterBlock() const
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const QByteArray &value) {
        if (value.isEmpty())
            return;
        dpb.append(tag);
        dpb.append(char(std::min<qsizetype>(value.size(), 255)));
        dpb.append(value.left(255));
    };
    add(isc_dpb_user_name, cp1252::encode(userName));
    add(isc_dpb_password, cp1252::encode(password));
    add(isc_dpb_sql_role_name, cp1252::encode(roleName));
    add(isc_dpb_lc_ctype, characterSet.toLatin1());
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(1));
    dpb.append(char(SQL_DIALECT_V6));
    return dpb;
}

void Connection::Private::attach(fb::AttachmentHandle &handle) const
{
    const QByteArray path = QFile::encodeName(databaseName);
    const QByteArray dpb = parameterBlock();
    QElapsedTimer timer;
    timer.start();
    fb::Status status;
    isc_attach_database(status, 0, path.constData(), handle.ptr(), short(dpb.size()), dpb.constData());
    if (status.failed())
        qCInfo(lcDb, "attach to %s failed after %lld ms", qUtf8Printable(databaseName), timer.elapsed());
    status.check("isc_attach_database");
    qCInfo(lcDb, "attached to %s, charset %s, in %lld ms", qUtf8Printable(databaseName),
           qUtf8Printable(characterSet), timer.elapsed());
}

Connection::Connection(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{ }

Connection::~Connection()
{
    close();
}

void Connection::setDatabaseName(const QString &name)
{
    d->databaseName = name;
}

QString Connection::databaseName() const
{
    return d->databaseName;
}

void Connection::setUserName(const QString &user)
{
    d->userName = user;
}

QString Connection::userName() const
{
    return d->userName;
}

void Connection::setPassword(const QString &password)
{
    d->password = password;
}

void Connection::setRoleName(const QString &role)
{
    d->roleName = role;
}

void Connection::setCharacterSet(const QString &charset)
{
    d->characterSet = charset.isEmpty() ? QStringLiteral("ISO8859_1") : charset;
}

QString Connection::characterSet() const
{
    return d->characterSet;
}

void Connection::copyLoginTo(Connection &other) const
{
    other.d->databaseName = d->databaseName;
    other.d->userName = d->userName;
    other.d->password = d->password;
    other.d->roleName = d->roleName;
    other.d->characterSet = d->characterSet;
}

void Connection::open()
{
    if (isOpen())
        return;
    d->awaitingRestore = false;
    guarded(this, [this] {
        try {
            d->attach(d->attachment);
        } catch (const DatabaseError &error) {
            // A connection never made cannot be lost: a server that is down at this point is
            // a failure to connect, reported as such and not as a loss to restore.
            if (error.kind() != ErrorKind::LostConnection)
                throw;
            throw DatabaseError(error.message(), ErrorKind::Other, error.sqlCode(), error.gdsCode(),
                                error.call(), error.codes());
        }
    });
}

void Connection::close()
{
    d->awaitingRestore = false;
    if (!isOpen())
        return;
    closeDataSets();
    for (Dataset *dataset : std::as_const(d->datasets))
        dataset->unprepare();
    // Quietly: close() is also how the remains of a dead attachment are cleared away.
    for (Transaction *transaction : std::as_const(d->transactions))
        transaction->rollbackQuietly();
    d->attachment.reset();
    qCInfo(lcDb, "detached from %s", qUtf8Printable(d->databaseName));
}

bool Connection::isOpen() const
{
    return d->attachment.isValid();
}

Transaction *Connection::defaultTransaction() const
{
    if (!d->defaultTransaction) {
        auto *self = const_cast<Connection *>(this);
        if (!d->ownTransaction)
            d->ownTransaction = new Transaction(self, self);
        d->defaultTransaction = d->ownTransaction;
    }
    return d->defaultTransaction;
}

void Connection::setDefaultTransaction(Transaction *transaction)
{
    d->defaultTransaction = transaction;
}

QList<Transaction *> Connection::transactions() const
{
    return d->transactions;
}

QList<Dataset *> Connection::datasets() const
{
    return d->datasets;
}

void Connection::closeDataSets()
{
    const QList<Dataset *> datasets = d->datasets;
    for (Dataset *dataset : datasets)
        dataset->close();
}

namespace {

constexpr std::chrono::milliseconds CancelAfterCallStartMs {200};

// The default transaction's part in a metadata or single-value query: started when inactive
// and then committed; one already running carries the work of open datasets and is left be.
class DefaultWork
{
public:
    explicit DefaultWork(Transaction *transaction)
        : m_transaction(transaction)
        , m_startedHere(!transaction->isActive())
    {
        transaction->start();
    }
    ~DefaultWork()
    {
        if (m_startedHere && m_transaction->isActive())
            m_transaction->rollbackQuietly();
    }
    DefaultWork(const DefaultWork &) = delete;
    DefaultWork &operator=(const DefaultWork &) = delete;
    void finish()
    {
        if (m_startedHere)
            m_transaction->commit();
    }

private:
    Transaction *m_transaction;
    bool m_startedHere;
};

} // namespace

QVariant Connection::queryValue(const QString &sql, const QVariantList &params)
{
    return guarded(this, [&] {
        Transaction *transaction = defaultTransaction();
        DefaultWork work(transaction);
        QVariant value;
        {
            detail::Statement statement(this, transaction);
            statement.prepare(cp1252::encode(sql));
            statement.execute(params);
            if (statement.fetch() && statement.output().count() > 0) {
                detail::RowStore row(statement.output().get());
                row.appendFetched(statement.output().get());
                value = detail::toVariant(row, 0, 0, [&](const ISC_QUAD &id) {
                    return fb::readBlob(static_cast<isc_db_handle *>(handle()),
                                        static_cast<isc_tr_handle *>(transaction->handle()), id);
                });
            }
            statement.closeCursor();
        }
        work.finish();
        return value;
    });
}

QString Connection::queryValueAsText(const QString &sql, const QVariantList &params)
{
    const QVariant value = queryValue(sql, params);
    return value.isNull() ? QStringLiteral("Null") : value.toString();
}

qint64 Connection::generatorValue(const QString &name, qint64 increment)
{
    // A generator name cannot be a parameter; it goes in as a delimited identifier, so no
    // text of the caller's can change the statement. A regular name is upper-cased first, as
    // the server does with an undelimited one.
    static const QRegularExpression regular(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    QString identifier = regular.match(name.trimmed()).hasMatch() ? name.trimmed().toUpper() : name;
    identifier.replace(u'"', QStringLiteral("\"\""));
    return queryValue(
               QStringLiteral("select gen_id(\"%1\", %2) from RDB$DATABASE").arg(identifier).arg(increment))
        .toLongLong();
}

QStringList Connection::names(const QString &sql, const QVariantList &params)
{
    return guarded(this, [&] {
        DefaultWork work(defaultTransaction());
        QStringList names;
        {
            Dataset query(this, defaultTransaction());
            query.setSelectSql(sql);
            query.prepare();
            for (int i = 0; i < params.size(); ++i)
                query.setParamValue(i, params.at(i));
            query.open();
            for (query.first(); !query.eof(); query.next())
                names.append(query.asText(query.fieldInfo(0).name).trimmed());
        }
        work.finish();
        return names;
    });
}

QStringList Connection::tableNames()
{
    return names(QStringLiteral("Select RDB$RELATION_NAME from RDB$RELATIONS where RDB$VIEW_BLR is NULL "
                                "and RDB$SYSTEM_FLAG = 0 order by RDB$RELATION_NAME"));
}

QStringList Connection::fieldNames(const QString &table)
{
    return names(QStringLiteral("select rf.RDB$FIELD_NAME from RDB$RELATION_FIELDS rf "
                                "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                "where rf.RDB$RELATION_NAME = ? and f.RDB$COMPUTED_BLR is null "
                                "order by rf.RDB$FIELD_POSITION"),
                 {table.trimmed()});
}

void Connection::raise(const DatabaseError &error)
{
    if (error.kind() == ErrorKind::LostConnection && (isOpen() || d->awaitingRestore) && !d->handlingLoss) {
        d->handlingLoss = true;
        qCInfo(lcDb, "lost the connection to %s", qUtf8Printable(d->databaseName));
        const LostAction action = onConnectionLost ? onConnectionLost() : LostAction::CloseConnection;
        switch (action) {
        case LostAction::TerminateApplication:
            if (onTerminate)
                onTerminate();
            break;
        case LostAction::CloseConnection:
            close();
            break;
        case LostAction::Ignore:
            break;
        case LostAction::WaitForRestore:
            restore();
            break;
        }
        d->handlingLoss = false;
    }
    bool raiseIt = true;
    if (onError)
        onError(error, raiseIt);
    if (!raiseIt)
        base::abort();
    throw error;
}

void Connection::restore()
{
    // Everything of the dead attachment goes first: its datasets close, its transactions end.
    close();
    bool restored = false;
    for (int attempt = 0; attempt < restoreAttempts && !restored; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(restoreIntervalMs));
        try {
            d->attach(d->attachment);
            restored = true;
        } catch (const DatabaseError &) {
            d->attachment.reset();
        }
        qCInfo(lcDb, "restore attempt %d of %d: %s", attempt + 1, restoreAttempts,
               restored ? "connected again" : "failed");
    }
    d->awaitingRestore = !restored;
    if (restored) {
        if (onAfterRestore)
            onAfterRestore();
    } else if (onRestoreFailed) {
        onRestoreFailed();
    }
}

void *Connection::handle()
{
    return d->attachment.ptr();
}

bool Connection::cancelOperation()
{
    const std::lock_guard lock(d->cancelMutex);
    qCDebug(lcDb, "cancel asked");
    if (d->cancellable == 0 || !isOpen()) {
        qCDebug(lcDb, "cancel not sent: nothing cancellable is running");
        return false;
    }
    // A server that reads the cancel together with the request just sent, before it has begun
    // that request, loses the cancel and answers none of the later ones until the request
    // ends, hours later for a long one. Only a call under way for a moment is stopped.
    if (std::chrono::steady_clock::now() - d->callStarted < CancelAfterCallStartMs) {
        qCDebug(lcDb, "cancel not yet: the call has only just started");
        return false;
    }
    fb::Status status;
    fb_cancel_operation(status, d->attachment.ptr(), fb_cancel_raise);
    // Between two calls of the work (the client saw nothing running) there is nothing to stop.
    if (status.failed() && status.error("fb_cancel_operation").codes().contains(isc_nothing_to_cancel)) {
        qCDebug(lcDb, "cancel not sent: the server has nothing running");
        return false;
    }
    status.check("fb_cancel_operation");
    qCInfo(lcDb, "cancel sent");
    return true;
}

void Connection::beginCancellable()
{
    const std::lock_guard lock(d->cancelMutex);
    ++d->cancellable;
}

void Connection::cancellableCallStarting()
{
    const std::lock_guard lock(d->cancelMutex);
    d->callStarted = std::chrono::steady_clock::now();
}

void Connection::endCancellable()
{
    const std::lock_guard lock(d->cancelMutex);
    --d->cancellable;
}

Connection::HeldErrors::HeldErrors()
{
    ++detail::callDepth;
}

Connection::HeldErrors::~HeldErrors()
{
    --detail::callDepth;
}

void Connection::attachTransaction(Transaction *transaction)
{
    if (!d->transactions.contains(transaction))
        d->transactions.append(transaction);
}

void Connection::detachTransaction(Transaction *transaction)
{
    d->transactions.removeAll(transaction);
    if (transaction == d->ownTransaction)
        d->ownTransaction = nullptr;
}

void Connection::attachDataset(Dataset *dataset)
{
    if (!d->datasets.contains(dataset))
        d->datasets.append(dataset);
}

void Connection::detachDataset(Dataset *dataset)
{
    d->datasets.removeAll(dataset);
}

} // namespace db
