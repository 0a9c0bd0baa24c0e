#pragma once

#include <QString>

namespace testsupport {

// The Firebird server on 127.0.0.1:3050, started by a test and stopped by the pid it started.
// A user with a random password is created in the server's security database (through the
// embedded engine) for the test to connect with.
class FirebirdServer
{
public:
    FirebirdServer();
    ~FirebirdServer(); // stops the server when this object started it

    bool start(); // false (with a warning) when it cannot be started
    void stop(); // kills the process it started and waits for it
    bool isRunning() const;

    QString user() const; // an upper-case user name
    QString password() const;
    // "127.0.0.1:" + path
    static QString remotePath(const QString &databasePath);

private:
    qint64 m_pid = 0;
    QString m_user;
    QString m_password;
};

} // namespace testsupport
