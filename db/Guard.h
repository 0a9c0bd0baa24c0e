#pragma once

// Routes the errors of the layer's public calls through Connection::raise() exactly once:
// a call made inside another public call (Dataset::open starting its transaction) lets the
// error pass to the outer one, which hands it to the connection.

#include "db/Connection.h"
#include "db/DatabaseError.h"

namespace db::detail {

class CallScope
{
public:
    CallScope();
    ~CallScope();
    CallScope(const CallScope &) = delete;
    CallScope &operator=(const CallScope &) = delete;
    bool isOutermost() const { return m_outermost; }

private:
    bool m_outermost;
};

template<typename F> decltype(auto) guarded(Connection *connection, F &&call)
{
    CallScope scope;
    try {
        return call();
    } catch (const DatabaseError &error) {
        if (scope.isOutermost() && connection)
            connection->raise(error);
        throw;
    }
}

// Marks the calls of its lifetime as ones that Connection::cancelOperation() may stop.
class CancellableScope
{
public:
    explicit CancellableScope(Connection *connection)
        : m_connection(connection)
    {
        if (m_connection)
            m_connection->beginCancellable();
    }
    ~CancellableScope() { end(); }
    CancellableScope(const CancellableScope &) = delete;
    CancellableScope &operator=(const CancellableScope &) = delete;
    // Says that a call of the scope is about to be made.
    void callStarting()
    {
        if (m_connection)
            m_connection->cancellableCallStarting();
    }
    void end()
    {
        if (m_connection)
            m_connection->endCancellable();
        m_connection = nullptr;
    }

private:
    Connection *m_connection;
};

} // namespace db::detail
