#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace db {

class Connection;

struct CatalogColumn
{
    QString name;
    QString description;
};

struct CatalogRelation
{
    QString name;
    QString description;
    bool isView = false;
    QList<CatalogColumn> columns; // in position order
};

// The names and descriptions of the database's own tables and views, as its metadata gives them
// (RDB$RELATIONS and RDB$RELATION_FIELDS, the description their RDB$DESCRIPTION). Names arrive
// without trailing blanks, descriptions as stored.
struct Catalog
{
    QList<CatalogRelation> relations; // by name

    // Every table and view of the database with its columns, system tables left out: two
    // selects, whatever the size of the database.
    static Catalog read(Connection &connection);
    // Name to description of the tables and views that have one.
    static QHash<QString, QString> relationDescriptions(Connection &connection);
    // Name to description of a table's columns that have one.
    static QHash<QString, QString> fieldDescriptions(Connection &connection, const QString &table);
};

} // namespace db
