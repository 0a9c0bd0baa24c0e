/*
 * Reads and writes the SQL01 table through a db::Dataset made for each call on the shared
 * connection and transaction. The reads share one column list: list() orders it by description,
 * while byId and byDescription append a where clause with one parameter. current() turns the
 * dataset's record into a SavedQuery, leaving the optionals empty for NULL columns. Every write
 * goes through returningId, whose RETURNING ID tells whether a record was touched.
 */
#include "library/SavedQueries.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

using namespace Qt::StringLiterals;

namespace library {
namespace {

// No where or order clause, so that select() can append its condition to it.
const QString Columns = uR"(select ID, DESIGN, "SQL", REPORT from SQL01)"_s;

} // namespace

const QString SavedQueries::ListSql = Columns + u" order by DESIGN"_s;

SavedQueries::SavedQueries(db::Connection &connection, db::Transaction &transaction)
    : m_connection(connection)
    , m_transaction(transaction)
{ }

bool SavedQueries::tableExists(db::Connection &connection)
{
    // The database's system table of relations is counted for the name SQL01; a count other than 0
    // means the table exists.
    return connection.queryValue(u"select count(*) from rdb$relations where rdb$relation_name='SQL01' "_s)
               .toLongLong()
        != 0;
}

SavedQuery SavedQueries::current(const db::Dataset &dataset)
{
    SavedQuery query;
    query.id = dataset.asInt64(u"ID"_s);
    query.description = dataset.asText(u"DESIGN"_s);
    // SQL and REPORT are read only when not NULL, so a NULL column leaves its optional empty.
    if (!dataset.isNull(dataset.fieldIndex(u"SQL"_s)))
        query.sql = dataset.asText(u"SQL"_s);
    if (!dataset.isNull(dataset.fieldIndex(u"REPORT"_s)))
        query.layout = dataset.blobBytes(u"REPORT"_s);
    return query;
}

QList<SavedQuery> SavedQueries::select(const QString &condition, const QVariant &value)
{
    db::Dataset dataset(&m_connection, &m_transaction);
    // An empty condition gives ListSql; otherwise the condition is appended, so " where ID = ?"
    // gives the column list filtered by ID.
    dataset.setSelectSql(condition.isEmpty() ? ListSql : Columns + condition);
    dataset.prepare();
    // Only a condition has a parameter; without one, value is ignored.
    if (!condition.isEmpty())
        dataset.setParamValue(0, value);
    dataset.open();
    QList<SavedQuery> queries;
    for (dataset.first(); !dataset.eof(); dataset.next())
        queries.append(current(dataset));
    return queries;
}

QList<SavedQuery> SavedQueries::list()
{
    return select(QString(), QVariant());
}

std::optional<SavedQuery> SavedQueries::byId(qint64 id)
{
    // The first record found, or none when the list comes back empty.
    const QList<SavedQuery> found = select(u" where ID = ?"_s, id);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

QList<SavedQuery> SavedQueries::byDescription(const QString &description)
{
    return select(u" where DESIGN = ? order by ID"_s, description);
}

qint64 SavedQueries::returningId(const QString &sql, const QVariantList &values)
{
    // A RETURNING that touched no record gives one row of NULLs.
    db::Dataset statement(&m_connection, &m_transaction);
    // The statement runs as a select so that the row its RETURNING gives can be read.
    statement.setSelectSql(sql);
    statement.prepare();
    for (int i = 0; i < values.size(); ++i)
        statement.setParamValue(i, values[i]);
    statement.open();
    // An empty result also gives 0.
    return statement.isEmpty() ? 0 : statement.asInt64(u"ID"_s);
}

// The three values bind in order to DESIGN, SQL and REPORT, and an empty QVariant binds as NULL.
qint64 SavedQueries::insert(const QString &description, const std::optional<QString> &sql,
                            const std::optional<QByteArray> &layout)
{
    // The database gives the key to a record inserted with ID 0.
    return returningId(uR"(insert into SQL01 (ID, DESIGN, "SQL", REPORT) values (0, ?, ?, ?) returning ID)"_s,
                       {description.isEmpty() ? QVariant() : QVariant(description),
                        sql ? QVariant(*sql) : QVariant(), layout ? QVariant(*layout) : QVariant()});
}

void SavedQueries::update(qint64 id, const QString &sql, const QByteArray &layout)
{
    // The values bind as sql, layout and id; a 0 from returningId means no record had this ID.
    if (returningId(uR"(update SQL01 set "SQL" = ?, REPORT = ? where ID = ? returning ID)"_s,
                    {sql, layout, id})
        == 0)
        m_connection.raise(db::DatabaseError(
            u"A consulta já não existe na base de dados: outro utilizador apagou-a. Nada foi guardado."_s,
            db::ErrorKind::Other, 0, 0, u"update SQL01"_s));
}

bool SavedQueries::remove(qint64 id)
{
    // True only when RETURNING gave an ID other than 0.
    return returningId(u"delete from SQL01 where ID = ? returning ID"_s, {id}) != 0;
}

} // namespace library
