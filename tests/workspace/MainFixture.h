#pragma once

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

} // namespace workspacetest
