#pragma once

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

#include <QString>

namespace session {

// The highest schema version (generator DATABASE_VERSION) this build can read.
inline constexpr qint64 SupportedSchemaVersion = 1;

// The database objects the main window keeps for the whole run, and its handling of the one
// connection: connect with its checks, disconnect, and the answers to a lost connection.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    db::Connection dbConnection;
    db::Transaction dbTransaction {&dbConnection};
    db::Transaction transQuery {&dbConnection};
    db::Dataset dbQuery {&dbConnection, &transQuery};
    db::Dataset dbFirmas {&dbConnection, &dbTransaction};

    // The text of a failed execution for the messages panel or the command's error stream: the
    // server's own words, after a line of ours when they alone would not tell what happened.
    static QString executionErrorText(const db::DatabaseError &error);

    // Set by the command line option "-ignoredbver".
    bool IgnoreDbVersion = false;

    // Opens the connection and checks that the database is the product's and that its schema
    // is not newer than this build reads. Every failure has shown its message; false then.
    bool ConnectDatabase(db::Connection &connection, const QString &path, const QString &user,
                         const QString &password, const QString &role);
    void DisconnectDatabase(db::Connection &connection);

    // Handlers bound to the connection's events and to its error handler.
    db::Connection::LostAction dbConnectionLost();
    void dbConnectionAfterRestore();
    void dbConnectionErrorRestoreConnect();
    void dbErrorHandlerFIBErrorEvent(const db::DatabaseError &error, bool &raise);
};

} // namespace session
