/*
 * Reads the database's own tables, views and columns, and name-to-description maps, straight from
 * the system tables. Each select goes through readRows, which runs it in a read-only transaction
 * of its own and passes each row, as texts, to a callback. read runs two selects: the first lists
 * relations by name and records each name's index, and the second uses that index to add columns
 * to their relation in position order.
 */
#include "db/Catalog.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

namespace db {

namespace {

QString withoutTrailingBlanks(QString text)
{
    // Only spaces are chopped; leading blanks and other whitespace stay.
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

// Every row of a select in a read-only transaction of its own, as texts; the metadata's names
// (all but the last column) without their trailing blanks.
template<typename RowHandler>
void readRows(Connection &connection, const QString &sql, const QVariantList &params, int columns,
              RowHandler &&handle)
{
    Transaction transaction(&connection);
    transaction.setReadOnly(true);
    Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(sql);
    dataset.prepare();
    for (qsizetype i = 0; i < params.size(); ++i)
        dataset.setParamValue(int(i), params.at(i));
    dataset.open();
    // One list is reused for every row; each column is overwritten each time, so a handler that
    // keeps a row must copy it.
    QStringList row(columns);
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        for (int column = 0; column < columns; ++column) {
            const QString text = dataset.value(column).toString();
            // With three columns, columns 0 and 1 are trimmed and column 2, the description, is
            // kept exactly as stored.
            row[column] = column + 1 < columns ? withoutTrailingBlanks(text) : text;
        }
        handle(row);
    }
}

QHash<QString, QString> descriptions(Connection &connection, const QString &sql, const QVariantList &params)
{
    QHash<QString, QString> found;
    // QHash::insert replaces an earlier entry, so a repeated name keeps its last description.
    readRows(connection, sql, params, 2, [&](const QStringList &row) { found.insert(row.at(0), row.at(1)); });
    return found;
}

} // namespace

Catalog Catalog::read(Connection &connection)
{
    Catalog catalog;
    QHash<QString, qsizetype> byName;
    readRows(connection,
             QStringLiteral("select RDB$RELATION_NAME, iif(RDB$VIEW_BLR is null, 'T', 'V'), RDB$DESCRIPTION"
                            " from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0"
                            " order by RDB$RELATION_NAME"),
             {}, 3, [&](const QStringList &row) {
                 // The size before the append is the index the new relation gets, e.g. 0 for the
                 // first.
                 byName.insert(row.at(0), catalog.relations.size());
                 catalog.relations.append({row.at(0), row.at(2), row.at(1) == u"V", {}});
             });
    readRows(connection,
             QStringLiteral("select F.RDB$RELATION_NAME, F.RDB$FIELD_NAME, F.RDB$DESCRIPTION"
                            " from RDB$RELATION_FIELDS F join RDB$RELATIONS R"
                            " on R.RDB$RELATION_NAME = F.RDB$RELATION_NAME"
                            " where coalesce(R.RDB$SYSTEM_FLAG, 0) = 0"
                            " order by F.RDB$RELATION_NAME, F.RDB$FIELD_POSITION"),
             {}, 3, [&](const QStringList &row) {
                 const auto found = byName.constFind(row.at(0));
                 // A column whose relation the first select did not return is dropped; the two
                 // selects run in separate transactions.
                 if (found != byName.cend())
                     catalog.relations[*found].columns.append({row.at(1), row.at(2)});
             });
    return catalog;
}

QHash<QString, QString> Catalog::relationDescriptions(Connection &connection)
{
    return descriptions(connection,
                        QStringLiteral("select RDB$RELATION_NAME, RDB$DESCRIPTION from RDB$RELATIONS"
                                       " where RDB$DESCRIPTION is not null"),
                        {});
}

QHash<QString, QString> Catalog::fieldDescriptions(Connection &connection, const QString &table)
{
    return descriptions(connection,
                        QStringLiteral("select RDB$FIELD_NAME, RDB$DESCRIPTION from RDB$RELATION_FIELDS"
                                       " where RDB$RELATION_NAME = ? and RDB$DESCRIPTION is not null"),
                        {table});
}

} // namespace db
