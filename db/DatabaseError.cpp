/*
 * Builds DatabaseError values and answers questions about them. Each question looks for one
 * fbclient error code anywhere in the status vector's codes, not only in the first code that
 * gdsCode() reports.
 */
#include "db/DatabaseError.h"

#include <ibase.h>

namespace db {

DatabaseError::DatabaseError(const QString &message, ErrorKind kind, int sqlCode, long gdsCode,
                             const QString &call, const QList<long> &codes)
    : base::Error(message)
    , m_kind(kind)
    , m_sqlCode(sqlCode)
    , m_gdsCode(gdsCode)
    , m_call(call)
    , m_codes(codes)
{ }

DatabaseError DatabaseError::cancelled(const QString &call)
{
    // isc_cancelled is both the first code and the only listed code, so checks on gdsCode() or
    // codes() treat this error like the server's own cancel.
    return DatabaseError(QStringLiteral("A operação foi cancelada."), ErrorKind::Cancelled, 0, isc_cancelled,
                         call, {isc_cancelled});
}

bool DatabaseError::isReadOnlyRefusal() const
{
    return m_codes.contains(isc_read_only_trans);
}

bool DatabaseError::isFileHeldByAnotherProcess() const
{
    return m_codes.contains(isc_already_opened);
}

bool DatabaseError::isNetworkError() const
{
    return m_codes.contains(isc_network_error);
}

} // namespace db
