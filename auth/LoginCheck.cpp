#include "auth/LoginCheck.h"

#include "auth/cripto.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"

using namespace Qt::StringLiterals;

namespace auth {

LoginCheck checkLogin(db::Connection &connection, const QString &userName, const QString &password)
{
    // The name is bound as a parameter: typed text never becomes part of the SQL. A name longer
    // than any the table holds is no user's.
    QString stored;
    try {
        stored = connection.queryValueAsText(u"select PASS from sup_0002 where LOGNAME=?"_s, {userName});
    } catch (const db::ParameterError &) {
        return LoginCheck::WrongCredentials;
    }
    if (HashPassword(userName, password) != stored)
        return LoginCheck::WrongCredentials;
    const QString active
        = connection.queryValueAsText(u"select ACTIVEUSER from sup_0002 where LOGNAME=?"_s, {userName});
    return active == u"F"_s ? LoginCheck::DisabledAccount : LoginCheck::Accepted;
}

} // namespace auth
