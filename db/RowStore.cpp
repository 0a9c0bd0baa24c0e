/*
 * Holds a result's rows column by column and converts values both ways. Fetched XSQLVAR buffers
 * and QVariants each become a Stored value first, and that value is then placed into the column's
 * parts: null bits, packed integers, raw bytes, held bits and the text dictionary. Making a value
 * may allocate or widen a packed column, while placing it only inserts or overwrites. So a failed
 * insert is rolled back with undoInsert, and a replace makes every value before it sets any. Typed
 * accessors read the parts back, and toVariant turns a stored value into a QVariant, asking a
 * BlobReader for blobs the store does not hold.
 */
#include "db/RowStore.h"

#include "base/Cp1252.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace db::detail {

namespace {

// Copies through memcpy, so `p` need not be aligned for T.
template<typename T> T load(const char *p)
{
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

template<typename T> void put(char *p, T value)
{
    std::memcpy(p, &value, sizeof(T));
}

// Negative exponents give fractions: powerOfTen(-2) is 0.01.
double powerOfTen(int exponent)
{
    return std::pow(10.0, exponent);
}

bool isBlob(FieldKind kind)
{
    return kind == FieldKind::TextBlob || kind == FieldKind::BinaryBlob;
}

// The bytes a value of a text or blob column is held as.
QByteArray bytesOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return cp1252::encode(value.toString());
}

} // namespace

// An integer type with a negative sqlscale (e.g. -2 for two decimals) is Scaled. A blob of subtype
// 1 is text and any other subtype binary. Types not listed become Unsupported and are stored as
// NULL.
FieldKind RowStore::kindOf(const XSQLVAR &var)
{
    switch (fb::baseType(var.sqltype)) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return var.sqlscale < 0 ? FieldKind::Scaled : FieldKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Float;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
        return FieldKind::Timestamp;
    case SQL_TEXT:
    case SQL_VARYING:
        return FieldKind::Text;
    case SQL_BLOB:
        return var.sqlsubtype == 1 ? FieldKind::TextBlob : FieldKind::BinaryBlob;
    default:
        return FieldKind::Unsupported;
    }
}

RowStore::RowStore(const XSQLDA *description)
{
    const int n = description->sqld;
    m_columns.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &var = description->sqlvar[i];
        Column &c = m_columns[size_t(i)];
        c.kind = kindOf(var);
        // Only floating columns keep a byte width, 4 or 8 from sqllen. For other non-blob kinds
        // rawWidth is then 0, which routes them to the packed values.
        c.width = c.kind == FieldKind::Float ? quint8(var.sqllen) : 0;
        c.scale = var.sqlscale;
        c.sqlType = fb::baseType(var.sqltype);
    }
}

size_t RowStore::rawWidth(const Column &c)
{
    // A Float row takes its width in raw and a blob row an ISC_QUAD's size. 0 means the column
    // keeps its rows in `values` and `times` instead.
    return c.kind == FieldKind::Float ? c.width : isBlob(c.kind) ? sizeof(ISC_QUAD) : 0;
}

size_t RowStore::bytes() const
{
    size_t total = 0;
    // Counts raw's capacity rather than its size, since reserved space is memory the column holds.
    for (const Column &c : m_columns)
        total += c.nulls.bytes() + c.values.bytes() + c.times.bytes() + c.raw.capacity() + c.held.bytes()
            + c.texts.bytes();
    return total;
}

// Packed columns widen, when they must, before the value is placed.
RowStore::Stored RowStore::admitted(Column &c, const Stored &s)
{
    // Only kinds kept in `values` are admitted; floats and blobs go to raw bytes. A text's
    // dictionary number is admitted like any integer.
    if (!isBlob(c.kind) && c.kind != FieldKind::Float) {
        c.values.admit(s.value);
        if (c.kind == FieldKind::Timestamp)
            c.times.admit(s.time);
    }
    return s;
}

RowStore::Stored RowStore::fromFetched(Column &c, const XSQLVAR &v)
{
    Stored s;
    // A negative indicator marks NULL. The default Stored is already null, so it is placed as a
    // blank.
    if (*v.sqlind < 0 || c.kind == FieldKind::Unsupported)
        return s;
    s.null = false;
    switch (c.kind) {
    case FieldKind::Integer:
    case FieldKind::Scaled:
        // sqllen picks the integer width: 2 bytes for SMALLINT, 4 for INTEGER, anything else read
        // as 8. Scaled values stay unscaled, so 12.34 at scale -2 is kept as 1234.
        s.value = v.sqllen == 2 ? load<qint16>(v.sqldata)
            : v.sqllen == 4     ? load<qint32>(v.sqldata)
                                : load<qint64>(v.sqldata);
        break;
    case FieldKind::Boolean:
        s.value = load<FB_BOOLEAN>(v.sqldata) ? 1 : 0;
        break;
    case FieldKind::Date:
        s.value = load<ISC_DATE>(v.sqldata);
        break;
    case FieldKind::Time:
        s.value = load<ISC_TIME>(v.sqldata);
        break;
    case FieldKind::Timestamp:
        // An ISC_TIMESTAMP buffer holds the date first and the time right after it, hence the
        // offset of sizeof(ISC_DATE).
        s.value = load<ISC_DATE>(v.sqldata);
        s.time = load<ISC_TIME>(v.sqldata + sizeof(ISC_DATE));
        break;
    case FieldKind::Float:
        std::memcpy(s.raw, v.sqldata, c.width);
        break;
    case FieldKind::Text: {
        const bool varying = c.sqlType == SQL_VARYING;
        // VARYING data starts with a short length followed by the bytes. Fixed TEXT uses the whole
        // sqllen, so any padding stays part of the stored text.
        const qsizetype length = varying ? load<short>(v.sqldata) : v.sqllen;
        s.value = c.texts.add(QByteArrayView(v.sqldata + (varying ? sizeof(short) : 0), length));
        break;
    }
    case FieldKind::TextBlob:
    case FieldKind::BinaryBlob:
        // Only the blob id is kept; the bytes are read later through the BlobReader given to
        // toVariant.
        std::memcpy(s.raw, v.sqldata, sizeof(ISC_QUAD));
        break;
    case FieldKind::Unsupported:
        break;
    }
    return admitted(c, s);
}

RowStore::Stored RowStore::fromVariant(Column &c, const QVariant &value)
{
    Stored s;
    // An Unsupported column stores NULL whatever value is given.
    if (value.isNull() || c.kind == FieldKind::Unsupported)
        return s;
    s.null = false;
    switch (c.kind) {
    case FieldKind::Integer:
        s.value = value.toLongLong();
        break;
    case FieldKind::Scaled:
        // The double is scaled up and rounded to the nearest integer: 3.14159 at scale -2 becomes
        // llround(314.159) = 314.
        s.value = qint64(std::llround(value.toDouble() * powerOfTen(-c.scale)));
        break;
    case FieldKind::Boolean:
        s.value = value.toBool() ? 1 : 0;
        break;
    case FieldKind::Date:
        // Dates are kept as a Julian day minus fb::JulianDayOffset, the form an ISC_DATE takes.
        s.value = value.toDate().toJulianDay() - fb::JulianDayOffset;
        break;
    case FieldKind::Time:
        // ISC_TIME counts ten-thousandths of a second, hence milliseconds times 10: 12:00:00 is
        // 43,200,000 ms, stored as 432,000,000.
        s.value = ISC_TIME(value.toTime().msecsSinceStartOfDay()) * 10;
        break;
    case FieldKind::Timestamp: {
        const QDateTime dt = value.toDateTime();
        s.value = dt.date().toJulianDay() - fb::JulianDayOffset;
        s.time = ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10;
        break;
    }
    case FieldKind::Float:
        // A 4-byte column gets the double narrowed to float; an 8-byte one gets the double as it
        // is.
        if (c.width == 4)
            put(s.raw, float(value.toDouble()));
        else
            put(s.raw, value.toDouble());
        break;
    case FieldKind::Text:
        s.value = c.texts.add(bytesOf(value));
        break;
    case FieldKind::TextBlob:
    case FieldKind::BinaryBlob:
        // Bytes given for a blob go into the dictionary, and raw keeps their dictionary number
        // where an id would be. `held` tells bytesAt and blobIdAt which of the two a slot has.
        s.held = true;
        put(s.raw, quint64(c.texts.add(bytesOf(value))));
        break;
    case FieldKind::Unsupported:
        break;
    }
    return admitted(c, s);
}

// Each part either takes the value or stays as it was; undoInsert() evens them out.
void RowStore::insertStored(Column &c, size_t at, const Stored &s)
{
    const size_t width = rawWidth(c);
    if (width > 0) {
        // raw is a flat byte vector, so row `at` starts at at * width.
        const auto place = c.raw.begin() + qsizetype(at * width);
        c.raw.insert(place, s.raw, s.raw + width);
        if (isBlob(c.kind))
            c.held.insert(at, s.held);
    } else {
        // A NULL still takes a blank slot, so row indices stay aligned across the column's parts.
        if (s.null)
            c.values.insertBlank(at);
        else
            c.values.insert(at, s.value);
        if (c.kind == FieldKind::Timestamp) {
            if (s.null)
                c.times.insertBlank(at);
            else
                c.times.insert(at, s.time);
        }
    }
    c.nulls.insert(at, s.null);
}
void RowStore::setStored(Column &c, size_t at, const Stored &s)
{
    // A NULL only sets the bit; the slot keeps its old contents.
    c.nulls.set(at, s.null);
    if (s.null)
        return;
    const size_t width = rawWidth(c);
    if (width > 0) {
        std::memcpy(c.raw.data() + at * width, s.raw, width);
        if (isBlob(c.kind))
            c.held.set(at, s.held);
        return;
    }
    c.values.set(at, s.value);
    if (c.kind == FieldKind::Timestamp)
        c.times.set(at, s.time);
}

void RowStore::undoInsert(size_t at)
{
    // m_rowCount has not yet counted the failed row. Any part holding more entries than it (for
    // raw, more than count * width bytes) took the new entry at `at` and gives it back. Parts the
    // insert did not reach are left alone.
    const size_t count = size_t(m_rowCount);
    for (Column &c : m_columns) {
        if (c.nulls.size() > count)
            c.nulls.erase(at);
        if (c.values.size() > count)
            c.values.erase(at);
        if (c.times.size() > count)
            c.times.erase(at);
        if (c.held.size() > count)
            c.held.erase(at);
        if (const size_t width = rawWidth(c); width > 0 && c.raw.size() > count * width) {
            const auto place = c.raw.begin() + qsizetype(at * width);
            c.raw.erase(place, place + qsizetype(width));
        }
    }
}

void RowStore::appendFetched(const XSQLDA *da)
{
    // A fetched row always goes at the end.
    const size_t at = size_t(m_rowCount);
    try {
        for (size_t i = 0; i < m_columns.size(); ++i)
            insertStored(m_columns[i], at, fromFetched(m_columns[i], da->sqlvar[i]));
    } catch (...) {
        undoInsert(at);
        throw;
    }
    // The count grows only after every column took the row, which undoInsert relies on to tell
    // which parts grew.
    ++m_rowCount;
}

void RowStore::insertValues(int at, const QVariantList &values)
{
    Q_ASSERT(at >= 0 && at <= rowCount());
    try {
        for (size_t i = 0; i < m_columns.size(); ++i)
            insertStored(m_columns[i], size_t(at), fromVariant(m_columns[i], values.value(qsizetype(i))));
    } catch (...) {
        undoInsert(size_t(at));
        throw;
    }
    ++m_rowCount;
}

// Every value is made first, so that placing them cannot fail half way.
void RowStore::replaceValues(int at, const QVariantList &values)
{
    Q_ASSERT(at >= 0 && at < rowCount());
    std::vector<Stored> row;
    row.reserve(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i)
        row.push_back(fromVariant(m_columns[i], values.value(qsizetype(i))));
    for (size_t i = 0; i < m_columns.size(); ++i)
        setStored(m_columns[i], size_t(at), row[i]);
}

void RowStore::remove(int at)
{
    Q_ASSERT(at >= 0 && at < rowCount());
    const size_t row = size_t(at);
    for (Column &c : m_columns) {
        c.nulls.erase(row);
        // Mirrors insertStored: floats and blobs give up raw bytes (and blobs a held bit), the
        // rest their packed value and, for timestamps, their time.
        if (const size_t width = rawWidth(c); width > 0) {
            const auto place = c.raw.begin() + qsizetype(row * width);
            c.raw.erase(place, place + qsizetype(width));
            if (isBlob(c.kind))
                c.held.erase(row);
        } else {
            c.values.erase(row);
            if (c.kind == FieldKind::Timestamp)
                c.times.erase(row);
        }
    }
    --m_rowCount;
}

qint64 RowStore::int64At(int row, int column) const
{
    const Column &c = m_columns[column];
    switch (c.kind) {
    case FieldKind::Integer:
    case FieldKind::Scaled:
    case FieldKind::Boolean:
        // Scaled columns return the unscaled integer, e.g. 1234 for 12.34 at scale -2.
        return c.values.at(size_t(row));
    case FieldKind::Float:
        // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
        return qint64(doubleAt(row, column));
    default:
        // Dates, times, texts and blobs read as 0 here.
        return 0;
    }
}

double RowStore::doubleAt(int row, int column) const
{
    const Column &c = m_columns[column];
    switch (c.kind) {
    case FieldKind::Float: {
        const char *p = c.raw.data() + size_t(row) * c.width;
        return c.width == 4 ? double(load<float>(p)) : load<double>(p);
    }
    case FieldKind::Scaled:
        // The scale is negative, so 1234 at scale -2 gives 1234 * 0.01 = 12.34.
        return double(c.values.at(size_t(row))) * powerOfTen(c.scale);
    case FieldKind::Integer:
    case FieldKind::Boolean:
        return double(c.values.at(size_t(row)));
    default:
        return 0;
    }
}

QByteArrayView RowStore::bytesAt(int row, int column) const
{
    const Column &c = m_columns[column];
    if (c.kind == FieldKind::Text)
        return c.texts.text(quint32(c.values.at(size_t(row))));
    // Blobs still referring to the database, and every other kind, give an empty view.
    if (!isBlob(c.kind) || !c.held.test(size_t(row)))
        return {};
    // A held blob's slot keeps its dictionary number in its first 8 bytes, as fromVariant put it
    // there.
    return c.texts.text(quint32(load<quint64>(c.raw.data() + size_t(row) * sizeof(ISC_QUAD))));
}

bool RowStore::holdsBlobBytes(int row, int column) const
{
    Q_ASSERT(isBlob(kind(column)));
    return m_columns[column].held.test(size_t(row));
}

ISC_QUAD RowStore::blobIdAt(int row, int column) const
{
    Q_ASSERT(isBlob(kind(column)) && !holdsBlobBytes(row, column));
    return load<ISC_QUAD>(m_columns[column].raw.data() + size_t(row) * sizeof(ISC_QUAD));
}

ISC_DATE RowStore::dateAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Date);
    return ISC_DATE(m_columns[column].values.at(size_t(row)));
}

ISC_TIME RowStore::timeAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Time);
    return ISC_TIME(m_columns[column].values.at(size_t(row)));
}

ISC_TIMESTAMP RowStore::timestampAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Timestamp);
    const Column &c = m_columns[column];
    return {ISC_DATE(c.values.at(size_t(row))), ISC_TIME(c.times.at(size_t(row)))};
}

// Integer columns of SQL_INT64 give qlonglong, other integer columns int. Texts, text blobs and
// unsupported columns fall through to QString.
QMetaType metaTypeOf(FieldKind kind, short sqlType)
{
    switch (kind) {
    case FieldKind::Integer:
        return sqlType == SQL_INT64 ? QMetaType::fromType<qlonglong>() : QMetaType::fromType<int>();
    case FieldKind::Scaled:
    case FieldKind::Float:
        return QMetaType::fromType<double>();
    case FieldKind::Boolean:
        return QMetaType::fromType<bool>();
    case FieldKind::Date:
        return QMetaType::fromType<QDate>();
    case FieldKind::Time:
        return QMetaType::fromType<QTime>();
    case FieldKind::Timestamp:
        return QMetaType::fromType<QDateTime>();
    case FieldKind::BinaryBlob:
        return QMetaType::fromType<QByteArray>();
    case FieldKind::Text:
    case FieldKind::TextBlob:
    case FieldKind::Unsupported:
        break;
    }
    return QMetaType::fromType<QString>();
}

QVariant toVariant(const RowStore &store, int row, int column, const BlobReader &readBlob)
{
    const FieldKind kind = store.kind(column);
    // A NULL returns a null QVariant made from metaTypeOf, so it still carries the column's type.
    if (store.isNull(row, column))
        return QVariant(metaTypeOf(kind, store.sqlType(column)));
    switch (kind) {
    case FieldKind::Integer:
        if (store.sqlType(column) == SQL_INT64)
            return QVariant(qlonglong(store.int64At(row, column)));
        return QVariant(int(store.int64At(row, column)));
    case FieldKind::Scaled:
    case FieldKind::Float:
        return QVariant(store.doubleAt(row, column));
    case FieldKind::Boolean:
        return QVariant(store.int64At(row, column) != 0);
    case FieldKind::Date:
        return QVariant(QDate::fromJulianDay(store.dateAt(row, column) + fb::JulianDayOffset));
    case FieldKind::Time:
        // Dividing by 10 turns ten-thousandths back into milliseconds, dropping the last digit:
        // 432,000,005 becomes 43,200,000 ms, 12:00:00.000.
        return QVariant(QTime::fromMSecsSinceStartOfDay(int(store.timeAt(row, column) / 10)));
    case FieldKind::Timestamp: {
        const ISC_TIMESTAMP ts = store.timestampAt(row, column);
        return QVariant(QDateTime(QDate::fromJulianDay(ts.timestamp_date + fb::JulianDayOffset),
                                  QTime::fromMSecsSinceStartOfDay(int(ts.timestamp_time / 10))));
    }
    case FieldKind::Text:
        return QVariant(cp1252::decode(store.bytesAt(row, column)));
    case FieldKind::TextBlob:
    case FieldKind::BinaryBlob: {
        // Held bytes are copied out of the dictionary. Other blobs are read by id through
        // readBlob, once for each call.
        const QByteArray bytes = store.holdsBlobBytes(row, column) ? store.bytesAt(row, column).toByteArray()
                                                                   : readBlob(store.blobIdAt(row, column));
        // Text blobs are decoded from CP1252 like plain texts; binary blobs stay as raw bytes.
        if (kind == FieldKind::TextBlob)
            return QVariant(cp1252::decode(bytes));
        return QVariant(bytes);
    }
    case FieldKind::Unsupported:
        break;
    }
    return {};
}

} // namespace db::detail
