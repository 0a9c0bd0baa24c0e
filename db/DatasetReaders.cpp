// The typed readers of the current row: straight from the stored rows, without a QVariant for
// each value.

#include "db/Dataset.h"

#include "db/Connection.h"
#include "db/DatasetPrivate.h"
#include "db/FbApi.h"
#include "db/Guard.h"
#include "db/Transaction.h"

namespace db {

using detail::guarded;

// A value counts as NULL when the dataset is closed, has no current row or the index is out of
// range. The checks run before rows->isNull so the store is only asked about a real row, and the
// typed readers below then return 0 or an empty view.
FieldKind Dataset::fieldKind(int field) const
{
    return d->kindOf(field);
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

QByteArray Dataset::Private::storedBytes(int row, int field) const
{
    const FieldKind kind = kinds[field];
    // A blob whose bytes the store did not keep with the row is read from the database through the
    // dataset's connection and transaction, with failures passed through guarded(). Every other
    // kind, and a blob held with the row, is copied out of the store.
    if ((kind == FieldKind::TextBlob || kind == FieldKind::BinaryBlob) && !rows->holdsBlobBytes(row, field)) {
        return guarded(connection, [&] {
            return fb::readBlob(static_cast<isc_db_handle *>(connection->handle()),
                                static_cast<isc_tr_handle *>(transaction->handle()),
                                rows->blobIdAt(row, field));
        });
    }
    return rows->bytesAt(row, field).toByteArray();
}

} // namespace db
