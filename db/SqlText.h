#pragma once

#include <QString>
#include <QStringList>

namespace db::detail {

// A statement as the user writes it and as the server is given it: every ":NAME" outside
// strings, quoted identifiers and comments becomes "?". names holds one entry per marker, in
// order; an empty name for a "?" that was already there.
struct ParsedSql
{
    QString serverSql;
    QStringList names;
};

ParsedSql parseParameters(const QString &sql);

} // namespace db::detail
