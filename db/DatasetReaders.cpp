// The readers a view calls for many values: straight from the stored rows, without a QVariant
// for each value, of the current row or of any row without moving to it.

#include "db/Dataset.h"

#include "db/Connection.h"
#include "db/DatasetPrivate.h"
#include "db/FbApi.h"
#include "db/Guard.h"
#include "db/Transaction.h"

namespace db {

using detail::guarded;

namespace {

// Calls visit(i, stored row) for each rows[i] in range whose value of the field is not NULL.
template<typename Private, typename Visit>
void visitStored(const Private &d, int field, std::span<const int> rows, Visit visit)
{
    if (!d.active || field < 0 || field >= int(d.kinds.size()))
        return;
    const int count = d.count();
    const auto inRange = [&](int row) {
        return row >= 0 && row < count;
    };
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + 2 * Ahead < rows.size() && inRange(rows[i + 2 * Ahead]))
            d.rows->prefetchEntry(d.storeRow(rows[i + 2 * Ahead]));
        if (i + Ahead < rows.size() && inRange(rows[i + Ahead]))
            d.rows->prefetch(d.storeRow(rows[i + Ahead]));
        if (!inRange(rows[i]))
            continue;
        const int stored = d.storeRow(rows[i]);
        if (!d.rows->isNull(stored, field))
            visit(i, stored);
    }
}

// Values and NULLs in one visit of each row: a row's bytes are far from the next one's, and
// bringing them in costs more than reading them.
template<typename T, typename Private, typename Read>
void gatherAt(const Private &d, int field, std::span<const int> rows, std::vector<T> &values,
              std::vector<quint8> &nulls, Read read)
{
    values.assign(rows.size(), T());
    nulls.assign(rows.size(), 1);
    visitStored(d, field, rows, [&](size_t i, int stored) {
        nulls[i] = 0;
        values[i] = read(stored);
    });
}

} // namespace

FieldKind Dataset::fieldKind(int field) const
{
    return field >= 0 && field < int(d->kinds.size()) ? d->kinds[field] : FieldKind::Unsupported;
}

bool Dataset::Private::storedNull(int field) const
{
    return !active || current < 0 || field < 0 || field >= int(kinds.size())
        || rows->isNull(currentStoreRow(), field);
}

qint64 Dataset::int64Value(int field) const
{
    return d->storedNull(field) ? 0 : d->rows->int64At(d->currentStoreRow(), field);
}

double Dataset::doubleValue(int field) const
{
    return d->storedNull(field) ? 0 : d->rows->doubleAt(d->currentStoreRow(), field);
}

QByteArrayView Dataset::textBytes(int field) const
{
    return d->storedNull(field) ? QByteArrayView() : d->rows->bytesAt(d->currentStoreRow(), field);
}

bool Dataset::isNullAt(int row, int field) const
{
    return !d->active || row < 0 || row >= d->count() || field < 0 || field >= int(d->kinds.size())
        || d->rows->isNull(d->storeRow(row), field);
}

qint64 Dataset::int64At(int row, int field) const
{
    return isNullAt(row, field) ? 0 : d->rows->int64At(d->storeRow(row), field);
}

double Dataset::doubleAt(int row, int field) const
{
    return isNullAt(row, field) ? 0 : d->rows->doubleAt(d->storeRow(row), field);
}

QByteArrayView Dataset::textBytesAt(int row, int field) const
{
    return isNullAt(row, field) ? QByteArrayView() : d->rows->bytesAt(d->storeRow(row), field);
}

QDate Dataset::dateAt(int row, int field) const
{
    if (isNullAt(row, field))
        return {};
    const int stored = d->storeRow(row);
    switch (d->kinds[field]) {
    case FieldKind::Date:
        return QDate::fromJulianDay(d->rows->dateAt(stored, field) + fb::JulianDayOffset);
    case FieldKind::Timestamp:
        return QDate::fromJulianDay(d->rows->timestampAt(stored, field).timestamp_date + fb::JulianDayOffset);
    default:
        return {};
    }
}

QTime Dataset::timeAt(int row, int field) const
{
    if (isNullAt(row, field))
        return {};
    const int stored = d->storeRow(row);
    switch (d->kinds[field]) {
    case FieldKind::Time:
        return QTime::fromMSecsSinceStartOfDay(int(d->rows->timeAt(stored, field) / 10));
    case FieldKind::Timestamp:
        return QTime::fromMSecsSinceStartOfDay(int(d->rows->timestampAt(stored, field).timestamp_time / 10));
    default:
        return {};
    }
}

void Dataset::nullsAt(int field, std::span<const int> rows, std::vector<quint8> &nulls) const
{
    nulls.assign(rows.size(), 1);
    visitStored(*d, field, rows, [&](size_t i, int) { nulls[i] = 0; });
}

void Dataset::int64sAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                       std::vector<quint8> &nulls) const
{
    gatherAt(*d, field, rows, values, nulls, [&](int stored) { return d->rows->int64At(stored, field); });
}

void Dataset::doublesAt(int field, std::span<const int> rows, std::vector<double> &values,
                        std::vector<quint8> &nulls) const
{
    gatherAt(*d, field, rows, values, nulls, [&](int stored) { return d->rows->doubleAt(stored, field); });
}

void Dataset::textBytesAt(int field, std::span<const int> rows, std::vector<QByteArrayView> &values,
                          std::vector<quint8> &nulls) const
{
    gatherAt(*d, field, rows, values, nulls, [&](int stored) { return d->rows->bytesAt(stored, field); });
}

namespace {

qint64 julianDay(ISC_DATE date)
{
    return qint64(date) + fb::JulianDayOffset;
}

// Through QTime, so that a value beyond a day reads as timeAt's invalid time does.
qint64 milliseconds(ISC_TIME time)
{
    return QTime::fromMSecsSinceStartOfDay(int(time / 10)).msecsSinceStartOfDay();
}

} // namespace

void Dataset::julianDaysAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                           std::vector<quint8> &nulls) const
{
    if (fieldKind(field) != FieldKind::Date) {
        values.assign(rows.size(), 0);
        nulls.assign(rows.size(), 1);
        return;
    }
    gatherAt(*d, field, rows, values, nulls,
             [&](int stored) { return julianDay(d->rows->dateAt(stored, field)); });
}

void Dataset::millisecondsAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                             std::vector<quint8> &nulls) const
{
    switch (fieldKind(field)) {
    case FieldKind::Time:
        return gatherAt(*d, field, rows, values, nulls,
                        [&](int stored) { return milliseconds(d->rows->timeAt(stored, field)); });
    case FieldKind::Timestamp:
        return gatherAt(*d, field, rows, values, nulls, [&](int stored) {
            const ISC_TIMESTAMP moment = d->rows->timestampAt(stored, field);
            return julianDay(moment.timestamp_date) * MillisecondsPerDay
                + milliseconds(moment.timestamp_time);
        });
    default:
        values.assign(rows.size(), 0);
        nulls.assign(rows.size(), 1);
        return;
    }
}

QByteArray Dataset::Private::storedBytes(int row, int field) const
{
    const FieldKind kind = kinds[field];
    if ((kind == FieldKind::TextBlob || kind == FieldKind::BinaryBlob) && !rows->holdsBlobBytes(row, field)) {
        return guarded(connection, [&] {
            return fb::readBlob(static_cast<isc_db_handle *>(connection->handle()),
                                static_cast<isc_tr_handle *>(transaction->handle()),
                                rows->blobIdAt(row, field));
        });
    }
    return rows->bytesAt(row, field).toByteArray();
}

QByteArray Dataset::blobAt(int row, int field) const
{
    return isNullAt(row, field) ? QByteArray() : d->storedBytes(d->storeRow(row), field);
}

} // namespace db
