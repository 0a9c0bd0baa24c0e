#pragma once

// The layer's own plumbing over fbclient: the one status check, RAII handles, result and
// parameter buffers, and blob transfer. Not for use outside db/.

#include "db/DatabaseError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <ibase.h>

#include <memory>
#include <vector>

namespace db {

class Connection;
class Transaction;

namespace fb {

// A status vector for one call. check() is the only place where a failed call becomes a
// DatabaseError.
class Status
{
public:
    Status() = default;
    operator ISC_STATUS *() { return m_vector; }
    bool failed() const { return m_vector[0] == 1 && m_vector[1] != 0; }
    void check(const char *call) const;
    DatabaseError error(const char *call) const;

private:
    ISC_STATUS_ARRAY m_vector = {};
};

// Handles that release themselves. A release failing (the attachment already gone) is
// ignored on purpose: fbclient frees its side of the handle either way.
class AttachmentHandle
{
public:
    AttachmentHandle() = default;
    ~AttachmentHandle() { reset(); }
    AttachmentHandle(const AttachmentHandle &) = delete;
    AttachmentHandle &operator=(const AttachmentHandle &) = delete;
    isc_db_handle *ptr() { return &m_handle; }
    bool isValid() const { return m_handle != 0; }
    void reset();
    void detach(); // throws on failure, the handle is dropped in any case

private:
    isc_db_handle m_handle = 0;
};

class TransactionHandle
{
public:
    TransactionHandle() = default;
    ~TransactionHandle() { reset(); }
    TransactionHandle(const TransactionHandle &) = delete;
    TransactionHandle &operator=(const TransactionHandle &) = delete;
    isc_tr_handle *ptr() { return &m_handle; }
    bool isValid() const { return m_handle != 0; }
    void reset(); // rolls back quietly
    void forget() { m_handle = 0; }

private:
    isc_tr_handle m_handle = 0;
};

class StatementHandle
{
public:
    StatementHandle() = default;
    ~StatementHandle() { reset(); }
    StatementHandle(const StatementHandle &) = delete;
    StatementHandle &operator=(const StatementHandle &) = delete;
    isc_stmt_handle *ptr() { return &m_handle; }
    bool isValid() const { return m_handle != 0; }
    void reset();
    void forget() { m_handle = 0; }

private:
    isc_stmt_handle m_handle = 0;
};

class BlobHandle
{
public:
    BlobHandle() = default;
    ~BlobHandle() { reset(); }
    BlobHandle(const BlobHandle &) = delete;
    BlobHandle &operator=(const BlobHandle &) = delete;
    isc_blob_handle *ptr() { return &m_handle; }
    void close(); // throws on failure
    void reset(); // cancels quietly

private:
    isc_blob_handle m_handle = 0;
};

// An XSQLDA with room for its variables and, for results, their data.
class Sqlda
{
public:
    explicit Sqlda(int count = 1);
    XSQLDA *get() { return m_da; }
    const XSQLDA *get() const { return m_da; }
    int count() const { return m_da->sqld; }
    XSQLVAR &var(int i) { return m_da->sqlvar[i]; }
    const XSQLVAR &var(int i) const { return m_da->sqlvar[i]; }
    // Makes room for n described variables; true when the XSQLDA had to grow.
    bool ensure(int n);
    // Points every variable at its own slot in one buffer, sized by its described type.
    void allocateData();

private:
    std::unique_ptr<char[]> m_memory;
    XSQLDA *m_da = nullptr;
    std::vector<char> m_data;
    std::vector<short> m_nulls;
};

inline short baseType(short sqltype)
{
    return short(sqltype & ~1);
}

QByteArray readBlob(isc_db_handle *db, isc_tr_handle *tr, const ISC_QUAD &id);
ISC_QUAD createBlob(isc_db_handle *db, isc_tr_handle *tr, QByteArrayView data);

// Days between 1858-11-17 (Firebird's day zero) and the Julian day zero Qt counts from.
inline constexpr qint64 JulianDayOffset = 2400001;

} // namespace fb
} // namespace db
