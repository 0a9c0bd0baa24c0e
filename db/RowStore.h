#pragma once

#include "db/Dataset.h"
#include "db/FbApi.h"

#include <QByteArrayView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db::detail {

// The fetched rows of a result, each one contiguous block: a null bitmap, one fixed slot per
// column holding the value in the server's binary form, then the bytes of the texts at their
// actual length. Rows live in large arena blocks; changing a row writes a new block and
// repoints it, so row pointers stay valid while the store lives.
class RowStore
{
public:
    explicit RowStore(const XSQLDA *description);
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return int(m_rows.size()); }
    FieldKind kind(int column) const { return m_columns[column].kind; }
    short sqlType(int column) const { return m_columns[column].sqlType; }
    static FieldKind kindOf(const XSQLVAR &var);

    void appendFetched(const XSQLDA *row);
    // A row from values in column order, converted to the columns' types; blobs given as
    // bytes or text are kept in the row itself.
    void insertValues(int at, const QVariantList &values);
    void replaceValues(int at, const QVariantList &values);
    void remove(int at);

    bool isNull(int row, int column) const;
    // Start bringing a row into the processor's cache. Reading a column in sorted or grouped
    // order visits rows far apart in memory; asked for a little ahead, they arrive together
    // instead of one wait after another. The row's entry in the row table is needed first.
    void prefetchEntry(int row) const { __builtin_prefetch(&m_rows[row]); }
    void prefetch(int row) const { __builtin_prefetch(m_rows[row]); }
    qint64 int64At(int row, int column) const; // integers, scaled integers unscaled, booleans
    double doubleAt(int row, int column) const; // numbers, scaled ones divided
    QByteArrayView bytesAt(int row, int column) const; // texts and blobs held in the row
    bool holdsBlobBytes(int row, int column) const;
    ISC_QUAD blobIdAt(int row, int column) const;
    ISC_DATE dateAt(int row, int column) const;
    ISC_TIME timeAt(int row, int column) const;
    ISC_TIMESTAMP timestampAt(int row, int column) const;

private:
    struct Column
    {
        FieldKind kind;
        quint8 width; // bytes of the value's binary form in the slot
        short scale;
        short sqlType;
        quint32 offset; // of the slot within the row
    };

    const char *slot(int row, int column) const
    {
        Q_ASSERT(row >= 0 && row < rowCount() && column >= 0 && column < columnCount());
        return m_rows[row] + m_columns[column].offset;
    }
    char *allocate(size_t size);
    const char *buildRow(const QVariantList &values);

    std::vector<Column> m_columns;
    std::vector<int> m_varColumns; // columns whose bytes follow the fixed part
    size_t m_bitmapBytes = 0;
    size_t m_fixedSize = 0;
    std::vector<const char *> m_rows;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_blockCursor = nullptr;
    size_t m_blockLeft = 0;
    size_t m_lastBlockSize = 0;
};

using BlobReader = std::function<QByteArray(const ISC_QUAD &id)>;

// A stored value as a variant: SMALLINT and INTEGER as int, BIGINT as qlonglong, scaled and
// floating numbers as double, texts and text blobs as QString, binary blobs as QByteArray;
// NULL as a null variant of the column's type. Blobs not held in the row come from readBlob.
QVariant toVariant(const RowStore &store, int row, int column, const BlobReader &readBlob);
QMetaType metaTypeOf(FieldKind kind, short sqlType);

} // namespace db::detail
