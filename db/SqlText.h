#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Refuses, with a message for the user, a statement that the server would read only up to its
// first NUL character, dropping the rest unseen.
void checkSqlText(QStringView sql);

} // namespace db

namespace db::detail {

// A statement as the user writes it and as the server is given it: every ":NAME" outside
// strings, quoted identifiers and comments becomes "?". names holds one entry per marker, in
// order; an empty name for a "?" that was already there. PSQL (routines and triggers being
// created or altered, the body of an EXECUTE BLOCK) keeps its ":NAME" variables and takes no
// parameters; an EXECUTE BLOCK's input list does take them.
struct ParsedSql
{
    QString serverSql;
    QStringList names;
};

ParsedSql parseParameters(const QString &sql);

} // namespace db::detail
