#pragma once

#include "library/unOpenSaveDlg.h"
#include "support/FirebirdServer.h"
#include "workspace/unMain.h"

#include <QString>

#include <memory>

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

// One start of the program, logged in on the database: the main window and its Open/Save
// dialog, which the program's own pointers lead to until the start ends.
struct ProgramStart
{
    std::unique_ptr<TfrmMain> main = std::make_unique<TfrmMain>();
    std::unique_ptr<TfrmOpenSaveDlg> dialog;

    explicit ProgramStart(const QString &database)
    {
        logIn(*main, database);
        dialog = std::make_unique<TfrmOpenSaveDlg>(main->session().dbConnection, *main);
        frmMain = main.get();
        frmOpenSaveDlg = dialog.get();
    }
    ~ProgramStart()
    {
        frmOpenSaveDlg = nullptr;
        frmMain = nullptr;
    }
    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;
};

} // namespace workspacetest
