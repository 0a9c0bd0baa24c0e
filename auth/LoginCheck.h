#pragma once

#include <QString>

namespace db {
class Connection;
}

namespace auth {

// What the product's user table says of a user name and a password.
enum class LoginCheck {
    Accepted,
    WrongCredentials, // no such user, or another password
    DisabledAccount, // the right password of an account marked inactive (ACTIVEUSER 'F')
};

// Checks the pair against sup_0002 as the login window does. Both arrive trimmed, the user name
// in upper case (cripto::trimmedCredential, cripto::upperUserName). Database errors pass on.
LoginCheck checkLogin(db::Connection &connection, const QString &userName, const QString &password);

} // namespace auth
