#pragma once

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QString>

#include <cstdio>
#include <exception>

// The connection a benchmark reads its result through and the transaction it reads in.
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

    // Opens the connection; false, with the reason on standard error, when it cannot.
    bool open()
    {
        try {
            connection.open();
            return true;
        } catch (const std::exception &error) {
            std::fprintf(stderr, "%s\n", error.what());
            return false;
        }
    }
};
