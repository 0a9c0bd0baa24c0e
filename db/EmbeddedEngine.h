#pragma once

#include <QString>

namespace db {

// A database path without a host ("/srv/base.fdb", "base.fdb") opens the file through the
// embedded engine; "host:/path", "host/port:path", "inet://host/path" and "\\host\path" name a
// server.
bool pathHasHost(const QString &path);

// Whether fbclient finds the embedded engine: its provider library in the plugins folder that
// the client's own configuration names. Debian ships the engine apart from the client, and
// without it fbclient tries the path through a server on this machine instead, which fails
// with a bare network error.
bool embeddedEngineInstalled();
// Where fbclient looks for the embedded engine's provider library.
QString embeddedEngineFile();

} // namespace db
