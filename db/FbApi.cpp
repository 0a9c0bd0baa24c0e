/*
 * Turns fbclient status vectors into DatabaseError values and holds the release side of the RAII
 * handles, the XSQLDA buffers and blob transfer. Status::error reads the vector twice: once for
 * the isc_arg_gds codes that kindOf maps to an ErrorKind, and once through fb_interpret for the
 * message lines. Each handle's reset() releases quietly and zeroes the handle, while detach() and
 * BlobHandle::close() throw through Status::check.
 */
#include "db/FbApi.h"

#include "base/Cp1252.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace db::fb {

namespace {

constexpr long LostConnectionCodes[] = {
    isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,  isc_conn_lost,
    isc_shutdown,      isc_att_shutdown, isc_shutinprog,    isc_net_server_shutdown, isc_bad_db_handle,
};

struct KindCodes
{
    ErrorKind kind;
    std::initializer_list<long> codes;
};

// Checked in this order after the lost-connection codes: the specific kinds come before the
// generic ones they travel with (a unique violation also carries a constraint code).
const KindCodes OtherKinds[] = {
    {ErrorKind::UniqueViolation, {isc_unique_key_violation, isc_no_dup}},
    {ErrorKind::ForeignKey, {isc_foreign_key}},
    {ErrorKind::Check, {isc_check_constraint, isc_not_valid}},
    {ErrorKind::Exception, {isc_except, isc_except2}},
    {ErrorKind::Security, {isc_no_priv, isc_login}},
};

template<typename Range> bool containsAny(const QList<long> &codes, const Range &range)
{
    return std::any_of(std::begin(range), std::end(range), [&](long c) { return codes.contains(c); });
}

// Precedence example: isc_unique_key_violation with a constraint code gives UniqueViolation,
// because that entry is checked first. isc_network_error with isc_foreign_key gives
// LostConnection.
ErrorKind kindOf(const QList<long> &codes)
{
    // A cancelled call may carry the codes of the work it stopped; it was asked for, and is
    // never taken for a loss.
    if (codes.contains(isc_cancelled))
        return ErrorKind::Cancelled;
    if (containsAny(codes, LostConnectionCodes))
        return ErrorKind::LostConnection;
    for (const KindCodes &k : OtherKinds) {
        if (containsAny(codes, k.codes))
            return k.kind;
    }
    return ErrorKind::Other;
}

// Every isc_arg_gds code of the vector; the other arguments are skipped by their shape.
QList<long> codesOf(const ISC_STATUS *v)
{
    QList<long> codes;
    // A gds argument takes two slots (tag and code) and isc_arg_cstring takes three (tag, length
    // and pointer); every other argument is taken as two. The loop stops at isc_arg_end or at the
    // array's end, and the i + 1 check keeps the code read inside the array.
    for (int i = 0; i < ISC_STATUS_LENGTH && v[i] != isc_arg_end;) {
        const ISC_STATUS arg = v[i];
        if (arg == isc_arg_gds && i + 1 < ISC_STATUS_LENGTH)
            codes.append(long(v[i + 1]));
        i += (arg == isc_arg_cstring) ? 3 : 2;
    }
    return codes;
}

} // namespace

DatabaseError Status::error(const char *call) const
{
    QList<long> codes = codesOf(m_vector);
    QStringList lines;
    const ISC_STATUS *cursor = m_vector;
    char buffer[1024];
    // fb_interpret moves cursor past each message it formats and returns 0 once none is left.
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(cp1252::decode(QByteArrayView(buffer, qstrlen(buffer))));
    const int sqlCode = isc_sqlcode(m_vector);
    // The first code becomes the error's primary code; it is 0 when the vector carries none.
    const long first = codes.isEmpty() ? 0 : codes.first();
    return DatabaseError(lines.join(u'\n'), kindOf(codes), sqlCode, first, QString::fromLatin1(call), codes);
}

void Status::check(const char *call) const
{
    if (failed())
        throw error(call);
}

void AttachmentHandle::reset()
{
    if (m_handle) {
        Status status;
        isc_detach_database(status, &m_handle);
        m_handle = 0;
    }
}

void AttachmentHandle::detach()
{
    Status status;
    // The handle is cleared before the check, so after a throw the destructor has nothing left to
    // detach.
    isc_detach_database(status, &m_handle);
    m_handle = 0;
    status.check("isc_detach_database");
}

void TransactionHandle::reset()
{
    if (m_handle) {
        Status status;
        isc_rollback_transaction(status, &m_handle);
        m_handle = 0;
    }
}

void StatementHandle::reset()
{
    if (m_handle) {
        Status status;
        isc_dsql_free_statement(status, &m_handle, DSQL_drop);
        m_handle = 0;
    }
}

void BlobHandle::close()
{
    // m_handle is cleared only after a successful check, so on failure the destructor's reset()
    // cancels the blob.
    Status status;
    isc_close_blob(status, &m_handle);
    status.check("isc_close_blob");
    m_handle = 0;
}

void BlobHandle::reset()
{
    if (m_handle) {
        Status status;
        isc_cancel_blob(status, &m_handle);
        m_handle = 0;
    }
}

Sqlda::Sqlda(int count)
{
    ensure(count);
}

bool Sqlda::ensure(int n)
{
    // At least one variable is always reserved. An XSQLDA already big enough is kept and false is
    // returned; otherwise the memory is replaced, and any pointer to the old XSQLDA lapses.
    n = std::max(n, 1);
    if (m_da && m_da->sqln >= n)
        return false;
    m_memory = std::make_unique<char[]>(XSQLDA_LENGTH(n));
    std::memset(m_memory.get(), 0, XSQLDA_LENGTH(n));
    m_da = reinterpret_cast<XSQLDA *>(m_memory.get());
    m_da->version = SQLDA_VERSION1;
    m_da->sqln = short(n);
    return true;
}

void Sqlda::allocateData()
{
    const int n = m_da->sqld;
    std::vector<size_t> offsets(n);
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        XSQLVAR &v = m_da->sqlvar[i];
        // VARCHAR data starts with a 2-byte length ahead of its sqllen bytes, and each slot is
        // rounded up to 8 bytes to keep values aligned. For example, a VARCHAR(10) takes 12 bytes,
        // rounded to 16, so the next variable starts 16 bytes on.
        size_t size = size_t(v.sqllen);
        if (baseType(v.sqltype) == SQL_VARYING)
            size += sizeof(short);
        offsets[i] = total;
        total += (size + 7) & ~size_t(7);
    }
    // Both buffers hold at least one element. assign() may move them, so every variable's pointers
    // are set again below.
    m_data.assign(std::max<size_t>(total, 1), 0);
    m_nulls.assign(std::max(n, 1), 0);
    for (int i = 0; i < n; ++i) {
        m_da->sqlvar[i].sqldata = m_data.data() + offsets[i];
        m_da->sqlvar[i].sqlind = &m_nulls[i];
    }
}

QByteArray readBlob(isc_db_handle *db, isc_tr_handle *tr, const ISC_QUAD &id)
{
    BlobHandle blob;
    ISC_QUAD blobId = id;
    Status status;
    isc_open_blob2(status, db, tr, blob.ptr(), &blobId, 0, nullptr);
    status.check("isc_open_blob2");

    QByteArray data;
    char segment[32768];
    for (;;) {
        unsigned short read = 0;
        // isc_segment means only part of a segment fitted the buffer and the rest comes on the
        // next call, so its bytes are appended like a full segment's. isc_segstr_eof ends the
        // read.
        const ISC_STATUS rc = isc_get_segment(status, blob.ptr(), &read, sizeof segment, segment);
        if (rc == isc_segstr_eof)
            break;
        if (rc != 0 && rc != isc_segment)
            status.check("isc_get_segment");
        data.append(segment, read);
    }
    blob.close();
    return data;
}

ISC_QUAD createBlob(isc_db_handle *db, isc_tr_handle *tr, QByteArrayView data)
{
    BlobHandle blob;
    ISC_QUAD id = {};
    Status status;
    isc_create_blob2(status, db, tr, blob.ptr(), &id, 0, nullptr);
    status.check("isc_create_blob2");
    constexpr qsizetype MaxSegment = 32768;
    // Segments are capped at 32768 bytes to fit isc_put_segment's unsigned short length: 70000
    // bytes go as 32768, 32768 and 4464. Empty data writes no segment and still returns the id of
    // an empty blob.
    for (qsizetype at = 0; at < data.size(); at += MaxSegment) {
        const auto size = static_cast<unsigned short>(std::min(MaxSegment, data.size() - at));
        isc_put_segment(status, blob.ptr(), size, data.data() + at);
        status.check("isc_put_segment");
    }
    blob.close();
    return id;
}

} // namespace db::fb
