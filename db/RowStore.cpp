#include "db/RowStore.h"

#include "base/Cp1252.h"

#include <QDateTime>

#include <cmath>
#include <cstring>

namespace db::detail {

namespace {

// Blocks grow from small (a single-value query) to large (a million rows).
constexpr size_t FirstBlockSize = size_t(16) << 10;
constexpr size_t LargestBlockSize = size_t(4) << 20;
constexpr quint8 TextSlot = 8; // u32 offset within the row, u32 length
constexpr quint8 BlobSlot = 9; // a flag, then a blob id or, flagged, a text slot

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
    m_bitmapBytes = size_t(n + 7) / 8;
    size_t offset = m_bitmapBytes;
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &var = description->sqlvar[i];
        Column c {kindOf(var), 0, var.sqlscale, fb::baseType(var.sqltype), quint32(offset)};
        switch (c.kind) {
        case FieldKind::Text:
            c.width = TextSlot;
            m_varColumns.push_back(i);
            break;
        case FieldKind::TextBlob:
        case FieldKind::BinaryBlob:
            c.width = BlobSlot;
            break;
        case FieldKind::Unsupported:
            c.width = 0;
            break;
        default:
            c.width = quint8(var.sqllen);
            break;
        }
        offset += c.width;
        m_columns.push_back(c);
    }
    m_fixedSize = offset;
    Q_ASSERT(m_bitmapBytes * 8 >= m_columns.size());
}

char *RowStore::allocate(size_t size)
{
    size = (size + 7) & ~size_t(7);
    if (size > m_blockLeft) {
        m_lastBlockSize
            = m_lastBlockSize == 0 ? FirstBlockSize : std::min(m_lastBlockSize * 2, LargestBlockSize);
        const size_t blockSize = std::max(m_lastBlockSize, size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(blockSize));
        m_blockCursor = m_blocks.back().get();
        m_blockLeft = blockSize;
    }
    char *row = m_blockCursor;
    m_blockCursor += size;
    m_blockLeft -= size;
    return row;
}

void RowStore::appendFetched(const XSQLDA *da)
{
    size_t varSize = 0;
    for (int i : m_varColumns) {
        const XSQLVAR &v = da->sqlvar[i];
        if (*v.sqlind >= 0)
            varSize
                += m_columns[i].sqlType == SQL_VARYING ? size_t(load<short>(v.sqldata)) : size_t(v.sqllen);
    }
    char *row = allocate(m_fixedSize + varSize);
    std::memset(row, 0, m_bitmapBytes);
    size_t at = m_fixedSize;
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        const XSQLVAR &v = da->sqlvar[i];
        const Column &c = m_columns[i];
        if (*v.sqlind < 0 || c.kind == FieldKind::Unsupported) {
            row[i >> 3] |= char(1 << (i & 7));
            continue;
        }
        char *slot = row + c.offset;
        switch (c.kind) {
        case FieldKind::Text: {
            const bool varying = c.sqlType == SQL_VARYING;
            const quint32 length = varying ? quint32(load<short>(v.sqldata)) : quint32(v.sqllen);
            std::memcpy(row + at, v.sqldata + (varying ? sizeof(short) : 0), length);
            put(slot, quint32(at));
            put(slot + 4, length);
            at += length;
            break;
        }
        case FieldKind::TextBlob:
        case FieldKind::BinaryBlob:
            slot[0] = 0;
            std::memcpy(slot + 1, v.sqldata, sizeof(ISC_QUAD));
            break;
        default:
            std::memcpy(slot, v.sqldata, c.width);
            break;
        }
    }
    // The texts fill exactly the bytes allocated after the fixed part.
    Q_ASSERT(at == m_fixedSize + varSize);
    m_rows.push_back(row);
}

const char *RowStore::buildRow(const QVariantList &values)
{
    const int n = columnCount();
    std::vector<QByteArray> bytes(n);
    size_t varSize = 0;
    for (int i = 0; i < n && i < values.size(); ++i) {
        const Column &c = m_columns[i];
        if ((c.kind == FieldKind::Text || isBlob(c.kind)) && !values.at(i).isNull()) {
            bytes[i] = bytesOf(values.at(i));
            varSize += size_t(bytes[i].size());
        }
    }
    char *row = allocate(m_fixedSize + varSize);
    std::memset(row, 0, m_fixedSize);
    size_t at = m_fixedSize;
    for (int i = 0; i < n; ++i) {
        const Column &c = m_columns[i];
        const QVariant value = i < values.size() ? values.at(i) : QVariant();
        if (value.isNull() || c.kind == FieldKind::Unsupported) {
            row[i >> 3] |= char(1 << (i & 7));
            continue;
        }
        char *slot = row + c.offset;
        switch (c.kind) {
        case FieldKind::Integer:
        case FieldKind::Scaled: {
            const qint64 v = c.kind == FieldKind::Integer
                ? value.toLongLong()
                : qint64(std::llround(value.toDouble() * powerOfTen(-c.scale)));
            if (c.width == 2)
                put(slot, qint16(v));
            else if (c.width == 4)
                put(slot, qint32(v));
            else
                put(slot, qint64(v));
            break;
        }
        case FieldKind::Float:
            if (c.width == 4)
                put(slot, float(value.toDouble()));
            else
                put(slot, value.toDouble());
            break;
        case FieldKind::Boolean:
            put(slot, FB_BOOLEAN(value.toBool() ? FB_TRUE : FB_FALSE));
            break;
        case FieldKind::Date:
            put(slot, ISC_DATE(value.toDate().toJulianDay() - fb::JulianDayOffset));
            break;
        case FieldKind::Time:
            put(slot, ISC_TIME(value.toTime().msecsSinceStartOfDay()) * 10);
            break;
        case FieldKind::Timestamp: {
            const QDateTime dt = value.toDateTime();
            put(slot, ISC_DATE(dt.date().toJulianDay() - fb::JulianDayOffset));
            put(slot + sizeof(ISC_DATE), ISC_TIME(dt.time().msecsSinceStartOfDay()) * 10);
            break;
        }
        case FieldKind::Text:
        case FieldKind::TextBlob:
        case FieldKind::BinaryBlob: {
            char *textSlot = slot;
            if (isBlob(c.kind)) {
                slot[0] = 1;
                textSlot = slot + 1;
            }
            std::memcpy(row + at, bytes[i].constData(), size_t(bytes[i].size()));
            put(textSlot, quint32(at));
            put(textSlot + 4, quint32(bytes[i].size()));
            at += size_t(bytes[i].size());
            break;
        }
        case FieldKind::Unsupported:
            break;
        }
    }
    Q_ASSERT(at == m_fixedSize + varSize);
    return row;
}

void RowStore::insertValues(int at, const QVariantList &values)
{
    Q_ASSERT(at >= 0 && at <= rowCount());
    m_rows.insert(m_rows.begin() + at, buildRow(values));
}

void RowStore::replaceValues(int at, const QVariantList &values)
{
    Q_ASSERT(at >= 0 && at < rowCount());
    m_rows[at] = buildRow(values);
}

void RowStore::remove(int at)
{
    Q_ASSERT(at >= 0 && at < rowCount());
    m_rows.erase(m_rows.begin() + at);
}

bool RowStore::isNull(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < rowCount() && column >= 0 && column < columnCount());
    return (m_rows[row][column >> 3] >> (column & 7)) & 1;
}

qint64 RowStore::int64At(int row, int column) const
{
    const Column &c = m_columns[column];
    const char *p = slot(row, column);
    switch (c.kind) {
    case FieldKind::Integer:
    case FieldKind::Scaled:
        return c.width == 2 ? load<qint16>(p) : c.width == 4 ? load<qint32>(p) : load<qint64>(p);
    case FieldKind::Boolean:
        return load<FB_BOOLEAN>(p) ? 1 : 0;
    case FieldKind::Float:
        return qint64(doubleAt(row, column));
    default:
        return 0;
    }
}

double RowStore::doubleAt(int row, int column) const
{
    const Column &c = m_columns[column];
    const char *p = slot(row, column);
    switch (c.kind) {
    case FieldKind::Float:
        return c.width == 4 ? double(load<float>(p)) : load<double>(p);
    case FieldKind::Scaled:
        return double(int64At(row, column)) * powerOfTen(c.scale);
    case FieldKind::Integer:
    case FieldKind::Boolean:
        return double(int64At(row, column));
    default:
        return 0;
    }
}

QByteArrayView RowStore::bytesAt(int row, int column) const
{
    const Column &c = m_columns[column];
    const char *p = slot(row, column);
    if (isBlob(c.kind)) {
        if (!p[0])
            return {};
        ++p;
    } else if (c.kind != FieldKind::Text) {
        return {};
    }
    // A text's bytes follow the row's fixed part.
    Q_ASSERT(load<quint32>(p) >= m_fixedSize);
    return QByteArrayView(m_rows[row] + load<quint32>(p), qsizetype(load<quint32>(p + 4)));
}

bool RowStore::holdsBlobBytes(int row, int column) const
{
    Q_ASSERT(isBlob(kind(column)));
    return slot(row, column)[0] != 0;
}

ISC_QUAD RowStore::blobIdAt(int row, int column) const
{
    Q_ASSERT(isBlob(kind(column)) && !holdsBlobBytes(row, column));
    return load<ISC_QUAD>(slot(row, column) + 1);
}

ISC_DATE RowStore::dateAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Date);
    return load<ISC_DATE>(slot(row, column));
}

ISC_TIME RowStore::timeAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Time);
    return load<ISC_TIME>(slot(row, column));
}

ISC_TIMESTAMP RowStore::timestampAt(int row, int column) const
{
    Q_ASSERT(kind(column) == FieldKind::Timestamp);
    return load<ISC_TIMESTAMP>(slot(row, column));
}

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
        const QByteArray bytes = store.holdsBlobBytes(row, column) ? store.bytesAt(row, column).toByteArray()
                                                                   : readBlob(store.blobIdAt(row, column));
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
