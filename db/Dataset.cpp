/*
 * Runs a select and holds its rows in memory. prepare() needs a connection and a transaction; it
 * turns named parameters into markers and describes the fields and parameters. fetch() then reads
 * rows into a RowStore, either all at once for open() or in batches. A position moves over all
 * store rows, or over the list of rows that pass the filter. Edits are kept in buffers, sent
 * through the insert, update or delete SQL, and then patched into the store. Database work runs
 * inside guarded() with the connection, so its errors take the connection's error path.
 */
#include "db/Dataset.h"

#include "base/Cp1252.h"
#include "base/Error.h"
#include "db/Connection.h"
#include "db/DatasetPrivate.h"
#include "db/FbApi.h"
#include "db/Guard.h"
#include "db/Log.h"
#include "db/SqlText.h"
#include "db/Transaction.h"

#include <QElapsedTimer>
#include <QIODevice>

#include <new>
#include <stdexcept>

namespace db {

using detail::guarded;

namespace {

// Errors of misuse have no server codes: kind Other, both codes 0 and an empty code list, so
// isNetworkError() and the other checks are false for them.
DatabaseError usageError(const QString &message, const char *call)
{
    return DatabaseError(message, ErrorKind::Other, 0, 0, QString::fromLatin1(call));
}

// Descriptor names come in a fixed-length buffer, so the given length bounds the text and
// trimmed() drops the padding blanks.
QString nameOf(const char *text, short length)
{
    return cp1252::decode(QByteArrayView(text, length)).trimmed();
}

} // namespace

// Unlike requireConnection(), which throws directly because there may be no connection, this sends
// the error through guarded() with the connection.
void Dataset::Private::fail(const QString &message, const char *call) const
{
    const DatabaseError error = usageError(message, call);
    guarded(connection.data(), [&] { throw error; });
    throw error; // guarded() has rethrown it already; this tells the compiler so
}

void Dataset::Private::requireConnection(const char *call) const
{
    if (!connection)
        throw usageError(QStringLiteral("O conjunto de dados não tem ligação à base de dados."), call);
    if (!transaction)
        throw usageError(QStringLiteral("O conjunto de dados não tem transação."), call);
}

void Dataset::Private::requireRow(const char *call) const
{
    // current is -1 whenever the dataset has no rows, because moveTo() sets it so.
    if (!active || current < 0)
        fail(QStringLiteral("O conjunto de dados não tem registo actual."), call);
}

// describe() stores field keys trimmed and upper-case, so the lookup normalises the name the same
// way. The error is a plain base::Error, not a DatabaseError.
int Dataset::Private::requireField(const QString &name) const
{
    const int index = fieldByName.value(name.trimmed().toUpper(), -1);
    if (index < 0)
        throw base::Error(QStringLiteral("Campo inexistente: %1").arg(name));
    return index;
}

// Parameter names are left empty here; prepare() fills them in afterwards. paramValues is reset to
// one null value per parameter.
void Dataset::Private::describe()
{
    params.clear();
    for (int i = 0; i < statement->inputCount(); ++i) {
        const XSQLVAR &v = statement->inputDescription(i);
        params.append({QString(), fb::baseType(v.sqltype), v.sqlscale, v.sqlsubtype, v.sqllen});
    }
    paramValues = QVariantList(params.size());

    fields.clear();
    kinds.clear();
    fieldByName.clear();
    const fb::Sqlda &out = statement->output();
    for (int i = 0; i < out.count(); ++i) {
        const XSQLVAR &v = out.var(i);
        FieldInfo field;
        field.alias = nameOf(v.aliasname, v.aliasname_length);
        field.relation = nameOf(v.relname, v.relname_length);
        field.sqlType = fb::baseType(v.sqltype);
        field.scale = v.sqlscale;
        field.subType = v.sqlsubtype;
        field.length = v.sqllen;
        // The low bit of sqltype marks a column that may hold NULL.
        field.nullable = v.sqltype & 1;
        field.name = field.alias;
        // Duplicate aliases get a numeric suffix. Three columns aliased ID become ID, ID_1 and
        // ID_2: the third tries ID, then ID_1, and both are taken.
        for (int n = 1; fieldByName.contains(field.name.toUpper()); ++n)
            field.name = field.alias + u'_' + QString::number(n);
        fieldByName.insert(field.name.toUpper(), i);
        fields.append(field);
        kinds.push_back(detail::RowStore::kindOf(v));
    }
    // The filter names fields by index, so it is parsed again against the new field list.
    parseFilter();
}

void Dataset::Private::applyMaster()
{
    // Nothing is copied while the master is closed or has no rows. Unnamed parameters, and names
    // that match no master field, keep their values.
    if (!master || !master->isActive() || master->isEmpty())
        return;
    for (int i = 0; i < params.size(); ++i) {
        const int field = master->fieldIndex(params[i].name);
        if (!params[i].name.isEmpty() && field >= 0)
            paramValues[i] = master->value(field);
    }
}

void Dataset::Private::rebuildView()
{
    // visible holds the store rows that pass the filter, in store order. It is left empty when no
    // filter applies, and placeAfterChange() then treats a store row as a position.
    visible.clear();
    if (!rows || !filtering())
        return;
    for (int row = 0; row < rows->rowCount(); ++row) {
        if (filter->matches([&](int field) { return stored(row, field); }))
            visible.push_back(row);
    }
}

void Dataset::Private::moveTo(int position, bool atBof, bool atEof, bool changed)
{
    const int before = current;
    // The position is clamped into the rows that exist. With 3 rows, position 7 gives current 2;
    // with no rows, current is -1 and both bof and eof are set.
    current = count() == 0 ? -1 : std::clamp(position, 0, count() - 1);
    bof = atBof || count() == 0;
    eof = atEof || count() == 0;
    // While controls are disabled no signal is sent; enableControls() sends one when the count
    // returns to zero.
    if ((changed || current != before) && controlsDisabled == 0)
        Q_EMIT q->currentChanged();
}

// A filter names fields, so it is read once they are known; until then the text waits.
void Dataset::Private::parseFilter()
{
    filter.reset();
    if (filterText.trimmed().isEmpty() || fields.isEmpty())
        return;
    // The FilterExpression constructor may throw; setFilter() then puts back the previous text and
    // parses it again.
    filter = std::make_unique<detail::FilterExpression>(
        filterText, [this](const QString &name) { return fieldByName.value(name.trimmed().toUpper(), -1); });
}

QVariant Dataset::Private::stored(int row, int field) const
{
    // A blob value is read through the callback, using the dataset's connection and transaction
    // handles.
    return detail::toVariant(*rows, row, field, [this](const ISC_QUAD &id) {
        return fb::readBlob(static_cast<isc_db_handle *>(connection->handle()),
                            static_cast<isc_tr_handle *>(transaction->handle()), id);
    });
}

QVariant Dataset::Private::currentValue(int field) const
{
    // While editing or inserting, the edit buffer answers instead; an index past its end gives a
    // null QVariant.
    if (state != State::Browse)
        return editValues.value(field);
    if (!active || current < 0 || field < 0 || field >= int(kinds.size()))
        return {};
    return guarded(connection, [&] { return stored(currentStoreRow(), field); });
}

QVariantList Dataset::Private::currentValues() const
{
    QVariantList values;
    for (int field = 0; field < fields.size(); ++field)
        values.append(currentValue(field));
    return values;
}

// Each change prepares a statement of its own. A name OLD_X binds the value field X had before the
// edit; any other name binds the new value of the field it matches. OLD_ is checked first. For
// "update T set NAME = :NAME where ID = :OLD_ID", NAME comes from values and ID from old. A name
// that matches no field refuses the change before anything is sent.
void Dataset::Private::runChange(const QString &sql, const QVariantList &values, const QVariantList &old)
{
    guarded(connection, [&] {
        requireConnection("isc_dsql_execute");
        if (sql.trimmed().isEmpty())
            throw usageError(QStringLiteral("O conjunto de dados não permite esta alteração."),
                             "isc_dsql_execute");
        const detail::ParsedSql parsed = detail::parseParameters(sql);
        QVariantList bound;
        for (const QString &name : parsed.names) {
            const bool isOld = name.startsWith(QLatin1StringView("OLD_"), Qt::CaseInsensitive);
            const int oldField = isOld ? fieldByName.value(name.mid(4).toUpper(), -1) : -1;
            const int field = fieldByName.value(name.toUpper(), -1);
            if (oldField >= 0)
                bound.append(old.value(oldField));
            else if (field >= 0)
                bound.append(values.value(field));
            else
                throw usageError(QStringLiteral("O parâmetro %1 não corresponde a nenhum campo.").arg(name),
                                 "isc_dsql_execute");
        }
        transaction->start();
        detail::Statement change(connection, transaction);
        change.prepare(cp1252::encode(parsed.serverSql));
        change.execute(bound);
        change.closeCursor();
    });
}

void Dataset::Private::placeAfterChange(int row)
{
    // The changed store row is sought in the rebuilt view. If the filter now hides it, the
    // position stays where it was, clamped by moveTo(). Passing changed as true sends
    // currentChanged even when the position is the same.
    rebuildView();
    int position = current;
    if (filtering()) {
        const auto found = std::find(visible.begin(), visible.end(), row);
        if (found != visible.end())
            position = int(found - visible.begin());
    } else if (row >= 0) {
        position = row;
    }
    moveTo(position, false, false, true);
}

Dataset::Dataset(Connection *connection, Transaction *transaction, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->connection = connection;
    d->transaction = transaction;
    // Registering lets the connection list and close its datasets; the destructor unregisters. A
    // null connection is allowed here, but prepare() refuses it.
    if (connection)
        connection->attachDataset(this);
}

Dataset::~Dataset()
{
    if (d->connection)
        d->connection->detachDataset(this);
}

Connection *Dataset::connection() const
{
    return d->connection;
}

Transaction *Dataset::transaction() const
{
    return d->transaction;
}

void Dataset::setSelectSql(const QString &sql)
{
    // Unpreparing first closes the dataset and drops the fields, so descriptions never outlive the
    // SQL they came from.
    unprepare();
    d->selectSql = sql;
}

QString Dataset::selectSql() const
{
    return d->selectSql;
}

void Dataset::clearSql()
{
    setSelectSql(QString());
}

void Dataset::setInsertSql(const QString &sql)
{
    d->insertSql = sql;
}

void Dataset::setUpdateSql(const QString &sql)
{
    d->updateSql = sql;
}

void Dataset::setDeleteSql(const QString &sql)
{
    d->deleteSql = sql;
}

// The statement is stored only once its prepare has succeeded, so a failure leaves the dataset
// unprepared. Names are given to parameters after describe(), because describe() clears them.
// Names beyond the described parameters are ignored.
void Dataset::prepare()
{
    if (isPrepared())
        return;
    guarded(d->connection, [this] {
        d->requireConnection("isc_dsql_prepare");
        checkSqlText(d->selectSql);
        const detail::ParsedSql parsed = detail::parseParameters(d->selectSql);
        d->transaction->start();
        auto statement = std::make_unique<detail::Statement>(d->connection, d->transaction);
        statement->prepare(cp1252::encode(parsed.serverSql));
        d->statement = std::move(statement);
        d->describe();
        for (int i = 0; i < d->params.size() && i < parsed.names.size(); ++i)
            d->params[i].name = parsed.names[i];
    });
}

bool Dataset::isPrepared() const
{
    return d->statement && d->statement->isPrepared();
}

void Dataset::unprepare()
{
    close();
    d->statement.reset();
    d->params.clear();
    d->paramValues.clear();
    clearFields();
}

int Dataset::statementType() const
{
    // 0 when there is no statement.
    return d->statement ? d->statement->type() : 0;
}

int Dataset::paramCount() const
{
    return d->params.size();
}

ParamInfo Dataset::paramInfo(int index) const
{
    return d->params.value(index);
}

QList<int> Dataset::paramIndexes(const QString &name) const
{
    QList<int> indexes;
    for (int i = 0; i < d->params.size(); ++i) {
        if (d->params[i].name.compare(name, Qt::CaseInsensitive) == 0)
            indexes.append(i);
    }
    return indexes;
}

void Dataset::setParamValue(int index, const QVariant &value)
{
    // paramValues is sized by describe(), so parameters can be set only after prepare(). A bad
    // index throws std::out_of_range, not a DatabaseError.
    if (index < 0 || index >= d->paramValues.size())
        throw std::out_of_range("Dataset::setParamValue: no parameter " + std::to_string(index));
    d->paramValues[index] = value;
}

void Dataset::setParamNull(int index)
{
    setParamValue(index, QVariant());
}

void Dataset::setParamAsText(int index, const QString &value)
{
    // Empty text is a value of its own, never NULL.
    setParamValue(index, value.isNull() ? QStringLiteral("") : value);
}

void Dataset::setParamAsDouble(int index, double value)
{
    setParamValue(index, value);
}

void Dataset::setParamAsInt64(int index, qint64 value)
{
    setParamValue(index, qlonglong(value));
}

void Dataset::setParamAsDateTime(int index, const QDateTime &value)
{
    // An invalid date and time is sent as NULL.
    setParamValue(index, value.isValid() ? QVariant(value) : QVariant());
}

void Dataset::setParamAsTime(int index, const QTime &value)
{
    setParamValue(index, value.isValid() ? QVariant(value) : QVariant());
}

QVariant Dataset::paramValue(int index) const
{
    return d->paramValues.value(index);
}

bool Dataset::setParamByName(const QString &name, const QVariant &value)
{
    // A name may appear several times in the SQL; every position with it gets the value. The
    // result is false when the name is not there.
    const QList<int> indexes = paramIndexes(name);
    for (int index : indexes)
        setParamValue(index, value);
    return !indexes.isEmpty();
}

void Dataset::setMasterSource(Dataset *master)
{
    d->master = master;
}

namespace {

// Progress is reported every 256 rows and once more at the end with the total.
constexpr int ProgressEveryRows = 256;

} // namespace

// A stop before execution throws a cancel. A stop once rows flow returns false, with the rows read
// so far kept. With batchRows of 0 or less, ready gets one store with every row, even when it is
// empty. Otherwise each full batch is passed on, and a last partial batch only when it is not
// empty: with 1000 rows per batch, 2500 rows give 1000, 1000 and 500, while 2000 rows give two
// calls.
bool Dataset::Private::fetch(const FetchProgress &progress, const std::atomic_bool *stop, int batchRows,
                             const std::function<void(std::unique_ptr<detail::RowStore>)> &ready)
{
    const auto stopped = [stop] {
        return stop && stop->load(std::memory_order_relaxed);
    };
    bool incomplete = false;
    guarded(connection, [&] {
        q->prepare();
        transaction->start();
        applyMaster();
        // The server is asked to stop only while it works towards the first row. Once rows
        // flow, the stop flag ends the fetch between two of them: a cancel sent to a server
        // between two batches of rows could arrive when it has nothing running and leave it
        // deaf to the cancels of later statements.
        detail::CancellableScope cancellable(connection);
        if (stopped())
            throw DatabaseError::cancelled(QStringLiteral("isc_dsql_execute"));
        cancellable.callStarting();
        executeStatement();
        XSQLDA *fetched = statement->output().get();
        auto rows = std::make_unique<detail::RowStore>(fetched);
        int total = 0;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (stopped()) {
                incomplete = true;
                break;
            }
            cancellable.callStarting();
            if (!statement->fetch())
                break;
            cancellable.end();
            try {
                rows->appendFetched(fetched);
            } catch (const std::bad_alloc &) {
                // The store is freed and the cursor closed before the error is thrown; the message
                // reports how many rows were read.
                rows.reset();
                statement->closeCursor();
                throw ResultTooLarge(total);
            }
            ++total;
            if (progress && total % ProgressEveryRows == 0)
                progress(total);
            if (rows->rowCount() == batchRows) {
                // ready takes ownership of the store; a new one is built on the same descriptor
                // for the next rows.
                ready(std::move(rows));
                rows = std::make_unique<detail::RowStore>(fetched);
            }
        }
        cancellable.end();
        statement->closeCursor();
        qCDebug(lcDb, "fetched %d rows in %lld ms%s", total, timer.elapsed(),
                incomplete ? ", stopped before the last" : "");
        if (progress)
            progress(total);
        if (batchRows <= 0 || rows->rowCount() > 0)
            ready(std::move(rows));
    });
    return !incomplete;
}

void Dataset::fetchRows(const FetchProgress &progress, const std::atomic_bool *stop)
{
    // Rows fetched earlier are dropped first, so a failed fetch leaves none behind. The rows and
    // whether they are complete wait here for open().
    d->fetched.reset();
    std::unique_ptr<detail::RowStore> rows;
    const bool complete = d->fetch(progress, stop, 0,
                                   [&rows](std::unique_ptr<detail::RowStore> all) { rows = std::move(all); });
    d->fetched = std::move(rows);
    d->fetchedIncomplete = !complete;
}

FetchedBatch::FetchedBatch(std::unique_ptr<detail::RowStore> rows)
    : m_rows(std::move(rows))
{ }

FetchedBatch::FetchedBatch(FetchedBatch &&) noexcept = default;
FetchedBatch &FetchedBatch::operator=(FetchedBatch &&) noexcept = default;
FetchedBatch::~FetchedBatch() = default;

int FetchedBatch::rowCount() const
{
    return m_rows ? m_rows->rowCount() : 0;
}

// Batches go straight to the caller and never touch the dataset's own rows; showBatch() displays
// one of them.
bool Dataset::fetchBatches(int batchRows, const BatchReady &ready, const std::atomic_bool *stop)
{
    Q_ASSERT(batchRows > 0);
    return d->fetch({}, stop, batchRows, [&ready](std::unique_ptr<detail::RowStore> rows) {
        ready(FetchedBatch(std::move(rows)));
    });
}

void Dataset::showBatch(FetchedBatch batch)
{
    // The batch must have one column per described field. Rows fetched earlier are discarded, and
    // the dataset counts as complete.
    Q_ASSERT(batch.m_rows && batch.m_rows->columnCount() == int(d->kinds.size()));
    d->fetched.reset();
    d->rows = std::move(batch.m_rows);
    d->incomplete = false;
    d->active = true;
    d->state = Private::State::Browse;
    d->rebuildView();
    d->moveTo(0, true, false, true);
    Q_EMIT afterOpen();
}

void Dataset::open()
{
    if (d->active)
        return;
    // Rows from an earlier fetchRows() are used when present; otherwise they are fetched now.
    // Moving them out empties fetched, so the next open() after close() fetches again.
    if (!d->fetched)
        fetchRows();
    d->rows = std::move(d->fetched);
    // A row holds one value per described field: the typed readers index both alike.
    Q_ASSERT(d->rows->columnCount() == int(d->kinds.size()));
    d->incomplete = d->fetchedIncomplete;
    d->active = true;
    d->state = Private::State::Browse;
    d->rebuildView();
    d->moveTo(0, true, false, true);
    Q_EMIT afterOpen();
}

void Dataset::close()
{
    // Fetched rows are dropped even when the dataset is not open; afterClose is emitted only when
    // it was open.
    d->fetched.reset();
    if (!d->active)
        return;
    d->active = false;
    d->incomplete = false;
    d->rows.reset();
    d->visible.clear();
    d->state = Private::State::Browse;
    d->current = -1;
    d->bof = d->eof = true;
    Q_EMIT afterClose();
}

bool Dataset::isIncomplete() const
{
    return d->active && d->incomplete;
}

bool Dataset::isActive() const
{
    return d->active;
}

bool Dataset::isEmpty() const
{
    return d->count() == 0;
}

void Dataset::Private::executeStatement()
{
    try {
        statement->execute(paramValues);
    } catch (const ParameterError &error) {
        const QString name = params.value(error.index()).name;
        // The parameter is named by its SQL name, or else by its position counting from 1: an
        // unnamed parameter at index 2 reads "3.º parâmetro".
        const QString which = name.isEmpty() ? QStringLiteral("%1.º parâmetro").arg(error.index() + 1)
                                             : QStringLiteral("parâmetro %1").arg(name);
        throw ParameterError(error.index(),
                             QStringLiteral("O valor do %1 não é aceite: %2.").arg(which, error.message()));
    }
}

// Runs the statement and closes its cursor without reading rows; the dataset's rows and position
// do not change.
void Dataset::execute()
{
    guarded(d->connection, [this] {
        prepare();
        d->transaction->start();
        d->applyMaster();
        d->executeStatement();
        d->statement->closeCursor();
    });
}

void Dataset::first()
{
    d->moveTo(0, true, false);
}

void Dataset::next()
{
    // On the last row only eof is set; the position stays and no signal is sent. prior() does the
    // same with bof.
    if (d->current + 1 < d->count())
        d->moveTo(d->current + 1, false, false);
    else
        d->eof = true;
}

void Dataset::prior()
{
    if (d->current > 0)
        d->moveTo(d->current - 1, false, false);
    else
        d->bof = true;
}

void Dataset::last()
{
    // On an empty dataset this asks for -1, which moveTo() turns into no row with bof and eof set.
    d->moveTo(d->count() - 1, false, true);
}

bool Dataset::eof() const
{
    return d->eof;
}

bool Dataset::bof() const
{
    return d->bof;
}

int Dataset::recNo() const
{
    Q_ASSERT(d->current >= -1 && d->current < d->count());
    // 1-based; 0 when there is no row.
    return d->current + 1;
}

void Dataset::setRecNo(int recNo)
{
    // Out-of-range numbers are clamped by moveTo().
    d->moveTo(recNo - 1, false, false);
}

int Dataset::recordCount() const
{
    return d->count();
}

// Field names are separated by ';', as in "CODE;TYPE" with {10, 3}. An unknown name, or a value
// count that differs, returns false without moving. Positions are searched in view order and the
// first match wins. Two NULLs count as equal. When nothing matches, the position stays.
bool Dataset::locate(const QString &fieldNames, const QVariantList &values)
{
    QList<int> fields;
    for (const QString &name : fieldNames.split(u';', Qt::SkipEmptyParts)) {
        const int field = fieldIndex(name.trimmed());
        if (field < 0)
            return false;
        fields.append(field);
    }
    if (fields.isEmpty() || fields.size() != values.size())
        return false;
    for (int position = 0; position < d->count(); ++position) {
        const int row = d->storeRow(position);
        bool same = true;
        for (int i = 0; i < fields.size() && same; ++i) {
            const QVariant value = d->stored(row, fields[i]);
            same = (value.isNull() && values[i].isNull()) || detail::compareValues(value, values[i]) == 0;
        }
        if (same) {
            d->moveTo(position, false, false);
            return true;
        }
    }
    return false;
}

void Dataset::setFilter(const QString &expression)
{
    const QString previous = d->filterText;
    // The text is set first because parseFilter() reads it. On failure the previous text and
    // filter come back and the error is rethrown.
    d->filterText = expression;
    try {
        d->parseFilter();
    } catch (...) {
        d->filterText = previous;
        d->parseFilter();
        throw;
    }
    // Setting the text while filtering is off only stores it; it takes effect when
    // setFiltered(true) is called.
    if (d->active && d->filtered) {
        d->rebuildView();
        d->moveTo(0, true, false, true);
    }
}

QString Dataset::filter() const
{
    return d->filterText;
}

void Dataset::setFiltered(bool filtered)
{
    // No change keeps the position. Otherwise the view is rebuilt and the cursor goes to the first
    // row.
    if (d->filtered == filtered)
        return;
    d->filtered = filtered;
    if (d->active) {
        d->rebuildView();
        d->moveTo(0, true, false, true);
    }
}

bool Dataset::isFiltered() const
{
    return d->filtered;
}

int Dataset::fieldCount() const
{
    return d->fields.size();
}

FieldInfo Dataset::fieldInfo(int index) const
{
    return d->fields.value(index);
}

int Dataset::fieldIndex(const QString &name) const
{
    return d->fieldByName.value(name.trimmed().toUpper(), -1);
}

QList<FieldInfo> Dataset::fields() const
{
    return d->fields;
}

void Dataset::clearFields()
{
    d->fields.clear();
    d->kinds.clear();
    d->fieldByName.clear();
}

bool Dataset::isNull(int field) const
{
    // While editing, the edit buffer decides whether the value is null.
    if (d->state != Private::State::Browse)
        return d->editValues.value(field).isNull();
    return d->storedNull(field);
}

QVariant Dataset::value(int field) const
{
    return d->currentValue(field);
}

QVariant Dataset::value(const QString &field) const
{
    return d->currentValue(d->requireField(field));
}

QString Dataset::asText(const QString &field) const
{
    const QVariant v = value(field);
    // NULL gives a null QString rather than text.
    return v.isNull() ? QString() : v.toString();
}

int Dataset::asInteger(const QString &field) const
{
    return value(field).toInt();
}

qint64 Dataset::asInt64(const QString &field) const
{
    return value(field).toLongLong();
}

QByteArray Dataset::blobBytes(const QString &field) const
{
    const int index = d->requireField(field);
    // While editing, bytes are taken as they are, and anything else is encoded from its text.
    if (d->state != Private::State::Browse) {
        const QVariant v = d->editValues.value(index);
        return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : cp1252::encode(v.toString());
    }
    if (!d->active || d->current < 0 || d->rows->isNull(d->currentStoreRow(), index))
        return {};
    // Text and blob fields give their stored bytes; any other kind gives its text encoded in
    // cp1252.
    const FieldKind kind = d->kinds[index];
    if (kind == FieldKind::Text || kind == FieldKind::TextBlob || kind == FieldKind::BinaryBlob)
        return d->storedBytes(d->currentStoreRow(), index);
    return cp1252::encode(asText(field));
}

void Dataset::setBlobFromStream(const QString &field, QIODevice &source)
{
    // The whole device is read. A text blob field stores decoded text and any other field stores
    // raw bytes; setFieldValue() requires that the record is being edited.
    const int index = d->requireField(field);
    const QByteArray bytes = source.readAll();
    setFieldValue(field,
                  d->kinds[index] == FieldKind::TextBlob ? QVariant(cp1252::decode(bytes)) : QVariant(bytes));
}

void Dataset::blobToStream(const QString &field, QIODevice &target) const
{
    target.write(blobBytes(field));
}

void Dataset::edit()
{
    // On an open dataset with no rows, editing becomes inserting.
    if (d->active && isEmpty()) {
        insert();
        return;
    }
    d->requireRow("edit");
    // The values before the edit are kept for OLD_ parameters, and the buffer starts as a copy of
    // them.
    d->oldValues = d->currentValues();
    d->editValues = d->oldValues;
    d->state = Private::State::Edit;
}

void Dataset::insert()
{
    if (!d->active)
        d->fail(QStringLiteral("O conjunto de dados não está aberto."), "insert");
    // Both buffers start with one NULL per field.
    d->oldValues = QVariantList(d->fields.size());
    d->editValues = d->oldValues;
    d->state = Private::State::Insert;
}

void Dataset::setFieldValue(const QString &field, const QVariant &value)
{
    const int index = d->requireField(field);
    if (d->state == Private::State::Browse)
        throw std::logic_error("Dataset::setFieldValue: the record is not being edited");
    d->editValues[index] = value;
}

void Dataset::post()
{
    if (d->state == Private::State::Browse)
        return;
    const bool inserting = d->state == Private::State::Insert;
    // The SQL runs first, so when the server refuses, the store is untouched and the record stays
    // in edit or insert state.
    d->runChange(inserting ? d->insertSql : d->updateSql, d->editValues, d->oldValues);
    int row = d->currentStoreRow();
    if (inserting) {
        // With no current row, the new row goes in at store row 0.
        row = std::max(row, 0);
        d->rows->insertValues(row, d->editValues);
    } else {
        d->rows->replaceValues(row, d->editValues);
    }
    d->state = Private::State::Browse;
    d->placeAfterChange(row);
}

void Dataset::cancel()
{
    // The buffers stay, but nothing reads them once the state is Browse.
    d->state = Private::State::Browse;
}

void Dataset::deleteRecord()
{
    d->requireRow("delete");
    const QVariantList values = d->currentValues();
    // Both buffers hold the current values, so :ID and :OLD_ID bind the same value.
    d->runChange(d->deleteSql, values, values);
    const int position = d->current;
    d->rows->remove(d->currentStoreRow());
    d->rebuildView();
    // The cursor stays at the same position, clamped, so deleting the last row moves to the new
    // last row.
    d->moveTo(position, false, false, true);
}

void Dataset::insertRecord(const QVariantList &values)
{
    insert();
    // Values go in by field position; extra values are ignored and missing ones stay NULL.
    for (int i = 0; i < values.size() && i < d->editValues.size(); ++i)
        d->editValues[i] = values[i];
    post();
}

bool Dataset::isEditing() const
{
    return d->state != Private::State::Browse;
}

void Dataset::disableControls()
{
    // Calls nest as a count, and moveTo() sends no signal while it is above zero.
    ++d->controlsDisabled;
}

void Dataset::enableControls()
{
    if (d->controlsDisabled > 0 && --d->controlsDisabled == 0)
        Q_EMIT currentChanged();
}

} // namespace db
