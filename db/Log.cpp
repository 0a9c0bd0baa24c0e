/*
 * Defines the layer's log category, warnings only by default, and trims statement text to 200
 * characters.
 */
#include "db/Log.h"

namespace db {

Q_LOGGING_CATEGORY(lcDb, "vlq2.db", QtWarningMsg)

QString loggedSql(const QString &sql)
{
    constexpr qsizetype Shown = 200;
    const QString simplified = sql.simplified();
    return simplified.size() > Shown ? simplified.left(Shown) + QStringLiteral("...") : simplified;
}

} // namespace db
