#include "auth/LoginCheck.h"

#include "auth/cripto.h"
#include "db/Connection.h"

using namespace Qt::StringLiterals;

namespace auth {

LoginCheck checkLogin(db::Connection &connection, const QString &userName, const QString &password)
{
    // The name is bound as a parameter: typed text never becomes part of the SQL.
    const QString stored
        = connection.queryValueAsText(u"select PASS from sup_0002 where LOGNAME=?"_s, {userName});
    if (HashPassword(userName, password) != stored)
        return LoginCheck::WrongCredentials;
    const QString active
        = connection.queryValueAsText(u"select ACTIVEUSER from sup_0002 where LOGNAME=?"_s, {userName});
    return active == u"F"_s ? LoginCheck::DisabledAccount : LoginCheck::Accepted;
}

} // namespace auth
