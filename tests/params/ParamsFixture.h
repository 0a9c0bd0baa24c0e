#pragma once

#include "session/Session.h"
#include "support/DemoDatabase.h"

#include <QTest>

namespace paramstest {

// A third company, with one location and neither products nor entities.
inline constexpr int EmptyCompany = 3;

// The demo database with the empty company added; an empty text after a test failure.
inline QString createDatabase(const QString &folder)
{
    const QString path = testsupport::createDemoDatabase(folder, {.lines = 60});
    if (path.isEmpty()
        || !testsupport::runIsql(
            path,
            QStringLiteral("insert into SUP_0001 (FIRMA, NOME) values (3, 'Sem dados');\n"
                           "insert into SUP_0010 (FIRMA, CODE) values (3, 1);")))
        return QString();
    return path;
}

// Connects the main window's database objects and makes the company and location the active
// ones, as the login does.
inline bool logIn(session::Session &database, const QString &path, int firma, int local)
{
    if (!database.dbConnection.isOpen()) {
        database.dbConnection.setDatabaseName(path);
        database.dbConnection.setUserName(QStringLiteral("SYSDBA"));
        database.dbConnection.open();
    }
    database.dbFirmas.close();
    database.dbFirmas.open();
    return database.dbFirmas.locate(QStringLiteral("FIRMA;LOCAL"), {firma, local});
}

// Column 0 of every row of a select, as texts, read in a transaction of its own.
inline QStringList columnValues(db::Connection &connection, const QString &sql)
{
    db::Transaction transaction(&connection);
    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(sql);
    dataset.open();
    QStringList values;
    for (dataset.first(); !dataset.eof(); dataset.next())
        values.append(dataset.value(0).toString());
    return values;
}

} // namespace paramstest
