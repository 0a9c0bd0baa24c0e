/*
 * Reads a dataset's stored rows for a view, either one cell at a time or one field over a list of
 * rows. Every reader starts from open(), which yields the dataset's state only while the dataset
 * still exists and is active. Single-cell readers go through cell(), which checks the indices,
 * maps the row to its stored row and treats a NULL like a bad index. The column readers share
 * visitStored(), which makes the same checks per row into outputs already filled as NULL. The
 * server's date and time values become julian days and milliseconds here.
 */
#include "db/ResultView.h"

#include "db/DatasetPrivate.h"
#include "db/FbApi.h"

namespace db {

namespace {

// Calls visit(i, stored row) for each rows[i] in range whose value of the field is not NULL.
template<typename Private, typename Visit>
void visitStored(const Private *d, int field, std::span<const int> rows, Visit visit)
{
    // A missing state or a field outside the columns visits nothing, so every entry keeps the NULL
    // the caller filled in.
    if (!d || field < 0 || field >= int(d->kinds.size()))
        return;
    const int count = d->count();
    const auto inRange = [&](int row) {
        return row >= 0 && row < count;
    };
    // Prefetches the stored cell sixteen rows ahead, so the memory load for a later row overlaps
    // the work on this one; an out-of-range row ahead is not prefetched.
    constexpr size_t Ahead = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + Ahead < rows.size() && inRange(rows[i + Ahead]))
            d->rows->prefetch(d->storeRow(rows[i + Ahead]), field);
        // A row index outside 0..count-1 is skipped and keeps its pre-filled NULL entry.
        if (!inRange(rows[i]))
            continue;
        // The row the view sees is mapped to the row's place in the store before the NULL test and
        // the read.
        const int stored = d->storeRow(rows[i]);
        if (!d->rows->isNull(stored, field))
            visit(i, stored);
    }
}

// Values and NULLs in one visit of each row.
template<typename T, typename Private, typename Read>
void gatherAt(const Private *d, int field, std::span<const int> rows, std::vector<T> &values,
              std::vector<quint8> &nulls, Read read, T blank = T())
{
    // Every entry starts as blank and NULL, so a skipped row, whether out of range, NULL or of an
    // unreadable field, comes back as blank with a 1.
    values.assign(rows.size(), blank);
    nulls.assign(rows.size(), 1);
    visitStored(d, field, rows, [&](size_t i, int stored) {
        nulls[i] = 0;
        values[i] = read(stored);
    });
}

// Adding fb::JulianDayOffset turns the server's day count into the julian day QDate::fromJulianDay
// expects.
qint64 julianDay(ISC_DATE date)
{
    return qint64(date) + fb::JulianDayOffset;
}

// Through QTime, so that a value beyond a day reads as timeAt's invalid time does.
qint64 milliseconds(ISC_TIME time)
{
    // The stored value counts tenths of a millisecond, so 36000000 becomes 3600000 ms, one hour.
    return QTime::fromMSecsSinceStartOfDay(int(time / 10)).msecsSinceStartOfDay();
}

// Output for a field of the wrong kind: a zero and a NULL mark for each row asked for.
void allNull(size_t count, std::vector<qint64> &values, std::vector<quint8> &nulls)
{
    values.assign(count, 0);
    nulls.assign(count, 1);
}

} // namespace

ResultView::ResultView(const Dataset *dataset)
    : m_dataset(dataset)
{ }

// QPointer goes null once the dataset is destroyed; a live but inactive dataset also gives null.
const Dataset::Private *ResultView::open() const
{
    const Dataset *dataset = m_dataset.data();
    return dataset && dataset->d->active ? dataset->d.get() : nullptr;
}

// Null both for a NULL cell and for an out-of-range row or field, so the single readers report
// them alike; stored is set only once the indices pass.
const Dataset::Private *ResultView::cell(int row, int field, int &stored) const
{
    const Dataset::Private *d = open();
    if (!d || row < 0 || row >= d->count() || field < 0 || field >= int(d->kinds.size()))
        return nullptr;
    stored = d->storeRow(row);
    return d->rows->isNull(stored, field) ? nullptr : d;
}

int ResultView::rowCount() const
{
    const Dataset::Private *d = open();
    return d ? d->count() : 0;
}

qint64 ResultView::heldBytes() const
{
    const Dataset::Private *d = open();
    return d ? qint64(d->rows->bytes()) : 0;
}

// Known from the prepared statement, open or not.
QList<FieldInfo> ResultView::fields() const
{
    return m_dataset ? m_dataset->d->fields : QList<FieldInfo>();
}

// Only a destroyed dataset gives Unsupported here; a closed one still reports its field's kind.
FieldKind ResultView::fieldKind(int field) const
{
    return m_dataset ? m_dataset->d->kindOf(field) : FieldKind::Unsupported;
}

bool ResultView::isNullAt(int row, int field) const
{
    // Only whether cell() returns null matters; stored is not read.
    int stored;
    return !cell(row, field, stored);
}

qint64 ResultView::int64At(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    return d ? d->rows->int64At(stored, field) : 0;
}

double ResultView::doubleAt(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    return d ? d->rows->doubleAt(stored, field) : 0;
}

QByteArrayView ResultView::textBytesAt(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    return d ? d->rows->bytesAt(stored, field) : QByteArrayView();
}

QDate ResultView::dateAt(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    if (!d)
        return {};
    // A timestamp gives its date part; other kinds give an invalid QDate even when the cell holds
    // a value.
    switch (d->kinds[field]) {
    case FieldKind::Date:
        return QDate::fromJulianDay(julianDay(d->rows->dateAt(stored, field)));
    case FieldKind::Timestamp:
        return QDate::fromJulianDay(julianDay(d->rows->timestampAt(stored, field).timestamp_date));
    default:
        return {};
    }
}

QTime ResultView::timeAt(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    if (!d)
        return {};
    // Both time forms are divided by 10 into milliseconds; a value past one day gives an invalid
    // QTime.
    switch (d->kinds[field]) {
    case FieldKind::Time:
        return QTime::fromMSecsSinceStartOfDay(int(d->rows->timeAt(stored, field) / 10));
    case FieldKind::Timestamp:
        return QTime::fromMSecsSinceStartOfDay(int(d->rows->timestampAt(stored, field).timestamp_time / 10));
    default:
        return {};
    }
}

QByteArray ResultView::blobAt(int row, int field) const
{
    int stored;
    const Dataset::Private *d = cell(row, field, stored);
    return d ? d->storedBytes(stored, field) : QByteArray();
}

void ResultView::nullsAt(int field, std::span<const int> rows, std::vector<quint8> &nulls) const
{
    // Only the NULL marks are wanted, so the visit clears a mark and reads no value.
    nulls.assign(rows.size(), 1);
    visitStored(open(), field, rows, [&](size_t i, int) { nulls[i] = 0; });
}

void ResultView::int64sAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                          std::vector<quint8> &nulls) const
{
    const Dataset::Private *d = open();
    gatherAt(d, field, rows, values, nulls, [&](int stored) { return d->rows->int64At(stored, field); });
}

void ResultView::doublesAt(int field, std::span<const int> rows, std::vector<double> &values,
                           std::vector<quint8> &nulls) const
{
    const Dataset::Private *d = open();
    gatherAt(d, field, rows, values, nulls, [&](int stored) { return d->rows->doubleAt(stored, field); });
}

void ResultView::textCodesAt(int field, std::span<const int> rows, std::vector<int> &codes,
                             std::vector<quint8> &nulls) const
{
    const Dataset::Private *d = open();
    // The kind is known even while closed; then d is null and visitStored leaves every code -1 and
    // every mark 1.
    if (fieldKind(field) != FieldKind::Text) {
        codes.assign(rows.size(), -1);
        nulls.assign(rows.size(), 1);
        return;
    }
    // -1 as the blank keeps a NULL or skipped row from reading as a real dictionary number, which
    // starts at 0.
    gatherAt(
        d, field, rows, codes, nulls, [&](int stored) { return int(d->rows->textCode(stored, field)); }, -1);
}

int ResultView::textCount(int field) const
{
    const Dataset::Private *d = open();
    // textOfCode bounds codes by this count, so a closed dataset or another kind rejects every
    // code.
    return d && d->kindOf(field) == FieldKind::Text ? int(d->rows->dictionary(field).size()) : 0;
}

QByteArrayView ResultView::textOfCode(int field, int code) const
{
    // textCount is 0 whenever open() is null, so open() is only dereferenced here when it is set.
    return code >= 0 && code < textCount(field) ? open()->rows->dictionary(field).text(quint32(code))
                                                : QByteArrayView();
}

void ResultView::julianDaysAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                              std::vector<quint8> &nulls) const
{
    const Dataset::Private *d = open();
    // Unlike dateAt, a Timestamp field reads as NULL here; its days come from millisecondsAt.
    if (fieldKind(field) != FieldKind::Date)
        return allNull(rows.size(), values, nulls);
    gatherAt(d, field, rows, values, nulls,
             [&](int stored) { return julianDay(d->rows->dateAt(stored, field)); });
}

void ResultView::millisecondsAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                                std::vector<quint8> &nulls) const
{
    const Dataset::Private *d = open();
    switch (fieldKind(field)) {
    case FieldKind::Time:
        return gatherAt(d, field, rows, values, nulls,
                        [&](int stored) { return milliseconds(d->rows->timeAt(stored, field)); });
    case FieldKind::Timestamp:
        return gatherAt(d, field, rows, values, nulls, [&](int stored) {
            // One number that orders like the moment: julian day 2460000 at 01:00 gives 2460000 *
            // MillisecondsPerDay + 3600000.
            const ISC_TIMESTAMP moment = d->rows->timestampAt(stored, field);
            return julianDay(moment.timestamp_date) * MillisecondsPerDay
                + milliseconds(moment.timestamp_time);
        });
    default:
        // Date, Text and every other kind give a zero and a NULL mark for each row.
        return allNull(rows.size(), values, nulls);
    }
}

} // namespace db
