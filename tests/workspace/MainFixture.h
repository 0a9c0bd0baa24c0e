#pragma once

#include "support/FirebirdServer.h"
#include "workspace/unMain.h"

#include <QString>

namespace workspacetest {

// What the login leaves behind for the main window: the connection open on the database as
// SYSDBA and the list of companies read, on its first.
inline void logIn(TfrmMain &main, const QString &database)
{
    main.session().dbConnection.setDatabaseName(database);
    main.session().dbConnection.setUserName(QStringLiteral("SYSDBA"));
    main.session().dbConnection.open();
    main.session().dbFirmas.open();
}

// The same through the server on 127.0.0.1, which the test may stop to lose the connection: one
// restore attempt, soon given up.
inline void logInThroughServer(TfrmMain &main, const QString &database,
                               const testsupport::FirebirdServer &server)
{
    db::Connection &connection = main.session().dbConnection;
    connection.setDatabaseName(testsupport::FirebirdServer::remotePath(database));
    connection.setUserName(server.user());
    connection.setPassword(server.password());
    connection.restoreAttempts = 1;
    connection.restoreIntervalMs = 10;
    connection.open();
}

} // namespace workspacetest
