/*
 * Prepares one SQL statement on a connection and transaction, binds a list of variants to its
 * described parameters, runs it and hands rows back through fetch(). prepare() describes the
 * output columns and the input parameters and keeps a copy of the parameter descriptions, so that
 * bind() can rebuild every input variable from them at each execution. Each bound value lives in
 * m_inputData and its null flag in m_inputNulls until the next bind, because the input variables
 * only point at them. execute() either holds a procedure's single result row for one fetch() or
 * leaves a cursor open for selects, and closeCursor() ends both.
 */
#include "db/Statement.h"

#include "base/Cp1252.h"
#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Log.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <cmath>
#include <cstring>

namespace db::detail {

namespace {

// Longest text passed inline as a CHAR value; longer text is refused unless the parameter is a
// blob, which takes any length.
constexpr int MaxInlineText = 32767;

// The largest magnitude an integer type holds at a scale (NUMERIC and DECIMAL are integers
// counted in units of 10^scale).
long double integerLimit(short type, short scale)
{
    // The unscaled maximum of each integer width; any type other than SHORT and LONG is taken as
    // INT64. Each negative scale step divides by ten, so SQL_SHORT at scale -2 gives 327.67; a
    // zero or positive scale leaves the limit as it is.
    const long double units = type == SQL_SHORT ? 32767.0L
        : type == SQL_LONG                      ? 2147483647.0L
                                                : 9223372036854775807.0L;
    long double limit = units;
    for (short s = scale; s < 0; ++s)
        limit /= 10;
    return limit;
}

bool isIntegerType(short type)
{
    return type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
}

// A number that the parameter's integer type (at its scale) cannot hold: the server would
// refuse it with words of its own that name no parameter.
bool outOfRange(const XSQLVAR &described, long double value)
{
    const short type = fb::baseType(described.sqltype);
    return isIntegerType(type) && std::fabs(value) > integerLimit(type, described.sqlscale);
}

template<typename T> void store(QByteArray &storage, const T &value)
{
    storage.resize(sizeof(T));
    std::memcpy(storage.data(), &value, sizeof(T));
}

ISC_DATE toIscDate(const QDate &date)
{
    // Firebird counts dates as days from a fixed day, so the Julian day number less
    // fb::JulianDayOffset gives that count.
    return ISC_DATE(date.toJulianDay() - fb::JulianDayOffset);
}

ISC_TIME toIscTime(const QTime &time)
{
    // ISC_TIME counts ten-thousandths of a second, hence milliseconds times ten: 00:00:01.500
    // becomes 1500 * 10 = 15000.
    return ISC_TIME(time.msecsSinceStartOfDay()) * 10;
}

} // namespace

Statement::Statement(Connection *connection, Transaction *transaction)
    : m_connection(connection)
    , m_transaction(transaction)
{ }

isc_db_handle *Statement::db() const
{
    return static_cast<isc_db_handle *>(m_connection->handle());
}

isc_tr_handle *Statement::tr() const
{
    return static_cast<isc_tr_handle *>(m_transaction->handle());
}

void Statement::prepare(const QByteArray &sql)
{
    unprepare();
    QElapsedTimer timer;
    timer.start();
    fb::Status status;
    isc_dsql_allocate_statement(status, db(), m_handle.ptr());
    status.check("isc_dsql_allocate_statement");

    // Prepares into a one-column area first. The server then sets sqld to the real column count,
    // and the columns are described again only when ensure() returns true for that count.
    m_output.ensure(1);
    m_output.get()->sqld = 0;
    isc_dsql_prepare(status, tr(), m_handle.ptr(), 0, sql.constData(), SQL_DIALECT_V6, m_output.get());
    status.check("isc_dsql_prepare");
    if (m_output.ensure(m_output.get()->sqld)) {
        isc_dsql_describe(status, m_handle.ptr(), SQL_DIALECT_V6, m_output.get());
        status.check("isc_dsql_describe");
    }
    m_output.allocateData();

    // The same two-step describe for the parameters: one slot first, then a full describe when
    // sqld asks for more.
    m_input.ensure(1);
    m_input.get()->sqld = 0;
    isc_dsql_describe_bind(status, m_handle.ptr(), SQL_DIALECT_V6, m_input.get());
    status.check("isc_dsql_describe_bind");
    if (m_input.ensure(m_input.get()->sqld)) {
        isc_dsql_describe_bind(status, m_handle.ptr(), SQL_DIALECT_V6, m_input.get());
        status.check("isc_dsql_describe_bind");
    }
    // A copy of the described parameters, because bind() overwrites the variables in m_input with
    // each value's own type and needs the original description again on every call.
    m_inputTypes.assign(m_input.get()->sqlvar, m_input.get()->sqlvar + m_input.get()->sqld);

    char item = isc_info_sql_stmt_type;
    char info[16] = {};
    // The reply is the item code, then a two-byte little-endian length, then a value of that
    // length. For example, the item, then 4, 0, then four bytes holds a four-byte statement type.
    // When the first byte is not the item, the type stays 0.
    isc_dsql_sql_info(status, m_handle.ptr(), 1, &item, sizeof info, info);
    status.check("isc_dsql_sql_info");
    m_type = 0;
    if (info[0] == isc_info_sql_stmt_type) {
        const short length = short(isc_vax_integer(info + 1, 2));
        m_type = int(isc_vax_integer(info + 3, length));
    }
    qCDebug(lcDb, "prepared in %lld ms: %s", timer.elapsed(), qUtf8Printable(loggedSql(cp1252::decode(sql))));
}

void Statement::unprepare()
{
    m_handle.reset();
    m_inputTypes.clear();
    m_type = 0;
    m_cursorOpen = false;
    m_singletonPending = false;
}

void Statement::bindOne(int index, XSQLVAR &var, const XSQLVAR &described, const QVariant &value,
                        QByteArray &storage)
{
    const short describedType = fb::baseType(described.sqltype);
    const QString beyondTheType = QStringLiteral("o número está fora dos limites do tipo do parâmetro");
    const auto refuse = [index](const QString &why) {
        throw ParameterError(index, why);
    };
    // Starts from the description and then replaces type, length and data with the value's own, so
    // the server converts to the parameter's type. Scale is zeroed so that an INT64 12 means 12,
    // not 0.12 at scale -2.
    var = described;
    var.sqlscale = 0;
    const auto asText = [&](const QByteArray &bytes) {
        // A blob parameter gets a new blob holding the bytes, created in this transaction, and
        // only its id is bound.
        if (describedType == SQL_BLOB) {
            store(storage, fb::createBlob(db(), tr(), bytes));
            var.sqltype = SQL_BLOB + 1;
            var.sqlscale = described.sqlscale;
            var.sqllen = sizeof(ISC_QUAD);
            return;
        }
        if (bytes.size() > MaxInlineText)
            refuse(QStringLiteral("o texto é demasiado longo"));
        if ((describedType == SQL_TEXT || describedType == SQL_VARYING) && bytes.size() > described.sqllen)
            refuse(QStringLiteral("o texto tem %1 caracteres e o parâmetro leva no máximo %2")
                       .arg(bytes.size())
                       .arg(described.sqllen));
        // Text that parses as a number is range-checked for an integer parameter too, so '40000'
        // is refused for a SMALLINT. Text that does not parse is left for the server to judge.
        if (isIntegerType(describedType)) {
            bool number = false;
            const long double value = QString::fromLatin1(bytes).trimmed().toDouble(&number);
            if (number && outOfRange(described, value))
                refuse(beyondTheType);
        }
        storage = bytes;
        var.sqltype = SQL_TEXT + 1;
        var.sqllen = short(bytes.size());
        if (describedType != SQL_TEXT && describedType != SQL_VARYING)
            var.sqlsubtype = 0;
    };

    switch (value.typeId()) {
    case QMetaType::Bool:
        if (describedType == SQL_BOOLEAN) {
            store(storage, FB_BOOLEAN(value.toBool() ? FB_TRUE : FB_FALSE));
            var.sqltype = SQL_BOOLEAN + 1;
            var.sqllen = 1;
        } else {
            store(storage, ISC_INT64(value.toBool() ? 1 : 0));
            var.sqltype = SQL_INT64 + 1;
            var.sqllen = 8;
        }
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Every integer variant listed binds as INT64 after the range check. Unsigned 64-bit
        // variants are not listed, so they fall to the default branch and go as text.
        if (outOfRange(described, (long double)(value.toLongLong())))
            refuse(beyondTheType);
        store(storage, ISC_INT64(value.toLongLong()));
        var.sqltype = SQL_INT64 + 1;
        var.sqllen = 8;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (outOfRange(described, value.toDouble()))
            refuse(beyondTheType);
        store(storage, value.toDouble());
        var.sqltype = SQL_DOUBLE + 1;
        var.sqllen = 8;
        break;
    case QMetaType::QDate:
        store(storage, toIscDate(value.toDate()));
        var.sqltype = SQL_TYPE_DATE + 1;
        var.sqllen = sizeof(ISC_DATE);
        break;
    case QMetaType::QTime:
        store(storage, toIscTime(value.toTime()));
        var.sqltype = SQL_TYPE_TIME + 1;
        var.sqllen = sizeof(ISC_TIME);
        break;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        store(storage, ISC_TIMESTAMP {toIscDate(dt.date()), toIscTime(dt.time())});
        var.sqltype = SQL_TIMESTAMP + 1;
        var.sqllen = sizeof(ISC_TIMESTAMP);
        break;
    }
    case QMetaType::QByteArray:
        asText(value.toByteArray());
        break;
    default:
        asText(cp1252::encode(value.toString()));
        break;
    }
    // The data points into storage, which is the caller's m_inputData entry, so that entry must
    // stay untouched until execute() has run.
    var.sqldata = storage.data();
}

void Statement::bind(const QVariantList &values)
{
    // count comes from the described parameters, not from values: missing values bind as NULL and
    // extra values are ignored.
    const int count = inputCount();
    m_input.ensure(count);
    m_input.get()->sqld = short(count);
    m_inputData.assign(count, QByteArray());
    // Never empty, holding at least one element. The addresses of its elements become sqlind
    // pointers, and they stay valid because neither vector is resized before the next bind.
    m_inputNulls.assign(std::max(count, 1), 0);
    for (int i = 0; i < count; ++i) {
        XSQLVAR &var = m_input.var(i);
        const QVariant value = i < values.size() ? values.at(i) : QVariant();
        if (value.isNull()) {
            // A NULL keeps the described type with the nullable bit set, over a zeroed buffer of
            // at least 8 bytes plus 2. The indicator -1 tells the server that the value is NULL.
            var = m_inputTypes[i];
            var.sqltype = short(var.sqltype | 1);
            m_inputData[i] = QByteArray(std::max<int>(var.sqllen, 8) + 2, '\0');
            var.sqldata = m_inputData[i].data();
            m_inputNulls[i] = -1;
        } else {
            bindOne(i, var, m_inputTypes[i], value, m_inputData[i]);
        }
        var.sqlind = &m_inputNulls[i];
    }
}

void Statement::execute(const QVariantList &values)
{
    closeCursor();
    bind(values);
    QElapsedTimer timer;
    timer.start();
    fb::Status status;
    XSQLDA *input = inputCount() > 0 ? m_input.get() : nullptr;
    // An executable procedure with output returns its one row straight into m_output, and fetch()
    // then reports that row once.
    if (m_type == isc_info_sql_stmt_exec_procedure && m_output.count() > 0) {
        isc_dsql_execute2(status, tr(), m_handle.ptr(), SQL_DIALECT_V6, input, m_output.get());
        status.check("isc_dsql_execute2");
        qCDebug(lcDb, "executed in %lld ms, %d parameters", timer.elapsed(), inputCount());
        m_singletonPending = true;
        return;
    }
    isc_dsql_execute(status, tr(), m_handle.ptr(), SQL_DIALECT_V6, input);
    status.check("isc_dsql_execute");
    qCDebug(lcDb, "executed in %lld ms, %d parameters", timer.elapsed(), inputCount());
    m_cursorOpen = m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

bool Statement::fetch()
{
    if (m_singletonPending) {
        m_singletonPending = false;
        return true;
    }
    if (!m_cursorOpen)
        return false;
    fb::Status status;
    const ISC_STATUS rc = isc_dsql_fetch(status, m_handle.ptr(), SQL_DIALECT_V6, m_output.get());
    // 100 is the API's end-of-cursor code. The cursor stays marked open until closeCursor() or the
    // next execute().
    if (rc == 100)
        return false;
    status.check("isc_dsql_fetch");
    return true;
}

void Statement::closeCursor()
{
    m_singletonPending = false;
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    fb::Status status;
    isc_dsql_free_statement(status, m_handle.ptr(), DSQL_close);
    status.check("isc_dsql_free_statement");
}

} // namespace db::detail
