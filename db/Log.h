#pragma once

#include <QLoggingCategory>

namespace db {

// The database layer's log, "vlq2.db": attaches and detaches, lost connections and their
// restore, cancel requests, and the time of each statement's prepare, execute and fetch. Only
// warnings show unless enabled (QT_LOGGING_RULES="vlq2.db=true"). Passwords and parameter
// values are never written: they may hold personal data. SQL text is, shortened, at debug level.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

// The start of a statement's text, for the log.
QString loggedSql(const QString &sql);

} // namespace db
