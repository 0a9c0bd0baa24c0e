#pragma once

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QString>

// The connection a benchmark reads its result through and the transaction it reads in; open()
// is left to the benchmark, which says its own way what failed.
struct BenchDatabase
{
    db::Connection connection;
    db::Transaction transaction {&connection};

    BenchDatabase(const QString &database, const QString &user, const QString &password)
    {
        connection.setDatabaseName(database);
        connection.setUserName(user);
        connection.setPassword(password);
        connection.setDefaultTransaction(&transaction);
    }
};
