#pragma once

#include "base/Error.h"
#include <QList>
#include <QString>

namespace db {

// Kinds of database error, in the order the error handler reports them. Cancelled comes
// last: a call stopped on request (Connection::cancelOperation) is neither a server fault nor
// a lost connection.
enum class ErrorKind {
    NoError,
    Exception,
    ForeignKey,
    LostConnection,
    Security,
    Check,
    UniqueViolation,
    Other,
    Cancelled
};

// A failed fbclient call: the server's own message (all lines of the status vector joined
// with line breaks), the error codes and the client call that failed.
class DatabaseError : public base::Error
{
public:
    DatabaseError(const QString &message, ErrorKind kind, int sqlCode, long gdsCode, const QString &call,
                  const QList<long> &codes = {});
    // Work stopped on the user's request before the server was asked to stop it: it reads as
    // the server's own cancel does.
    static DatabaseError cancelled(const QString &call);

    ErrorKind kind() const { return m_kind; }
    int sqlCode() const { return m_sqlCode; }
    long gdsCode() const { return m_gdsCode; } // the first error code of the status vector
    const QString &call() const { return m_call; } // e.g. "isc_attach_database"
    const QList<long> &codes() const { return m_codes; } // every error code of the status vector
    // The server refused a write because the transaction only reads.
    bool isReadOnlyRefusal() const;
    // The database file is open in another process's embedded engine, which holds it alone.
    bool isFileHeldByAnotherProcess() const;
    // No server answered at the network address the path leads to.
    bool isNetworkError() const;

private:
    ErrorKind m_kind;
    int m_sqlCode;
    long m_gdsCode;
    QString m_call;
    QList<long> m_codes;
};

// The rows of a result ran out of memory: what was read is freed, and the message says how far
// the reading got.
class ResultTooLarge : public base::Error
{
public:
    explicit ResultTooLarge(qint64 rowsRead)
        : base::Error(QStringLiteral("O resultado não cabe na memória disponível (foram lidos %1 registos). "
                                     "Restrinja a consulta.")
                          .arg(rowsRead))
        , m_rowsRead(rowsRead)
    { }
    qint64 rowsRead() const { return m_rowsRead; }

private:
    qint64 m_rowsRead;
};

// A parameter's value that its type cannot hold (a text longer than the column, a number out of
// the type's range): refused before the statement is run, so that the message can name the
// parameter. index() is the parameter's position.
class ParameterError : public base::Error
{
public:
    ParameterError(int index, const QString &message)
        : base::Error(message)
        , m_index(index)
    { }
    int index() const { return m_index; }

private:
    int m_index;
};

} // namespace db
