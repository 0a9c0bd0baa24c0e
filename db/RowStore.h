#pragma once

#include "db/Dataset.h"
#include "db/FbApi.h"
#include "db/PackedColumn.h"

#include <QByteArrayView>
#include <QVariant>

#include <functional>
#include <vector>

namespace db::detail {

// The fetched rows of a result, held column by column: NULLs as one bit a row, integers,
// scaled numbers, booleans, dates and times as packed differences from the column's first
// value (PackedInts), texts once per distinct value in a dictionary with the rows holding
// their number, floating numbers in their own width, blobs as their ids until one is read.
// Rows are inserted, replaced and removed whole; a failed insert or replace leaves the rows
// as they were.
class RowStore
{
public:
    explicit RowStore(const XSQLDA *description);
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rowCount; }
    FieldKind kind(int column) const { return m_columns[column].kind; }
    short sqlType(int column) const { return m_columns[column].sqlType; }
    static FieldKind kindOf(const XSQLVAR &var);
    // The bytes the rows take, for figures.
    size_t bytes() const;

    void appendFetched(const XSQLDA *row);
    // A row from values in column order, converted to the columns' types; blobs given as
    // bytes or text are kept in the store itself.
    void insertValues(int at, const QVariantList &values);
    void replaceValues(int at, const QVariantList &values);
    void remove(int at);

    bool isNull(int row, int column) const { return m_columns[column].nulls.test(size_t(row)); }
    // Start bringing a row's value into the processor's cache: reading a column in sorted or
    // grouped order visits rows far apart.
    void prefetch(int row, int column) const { m_columns[column].values.prefetch(size_t(row)); }
    qint64 int64At(int row, int column) const; // integers, scaled integers unscaled, booleans
    double doubleAt(int row, int column) const; // numbers, scaled ones divided
    QByteArrayView bytesAt(int row, int column) const; // texts and blobs held in the store
    // Texts: the row's number in the column's dictionary.
    quint32 textCode(int row, int column) const { return quint32(m_columns[column].values.at(size_t(row))); }
    const TextDictionary &dictionary(int column) const { return m_columns[column].texts; }
    bool holdsBlobBytes(int row, int column) const;
    ISC_QUAD blobIdAt(int row, int column) const;
    ISC_DATE dateAt(int row, int column) const;
    ISC_TIME timeAt(int row, int column) const;
    ISC_TIMESTAMP timestampAt(int row, int column) const;

private:
    struct Column
    {
        FieldKind kind;
        quint8 width; // of a floating number's binary form
        short scale;
        short sqlType;
        RowBits nulls;
        // Integers, booleans, dates and times; a timestamp's date; a text's number.
        PackedInts values;
        PackedInts times; // a timestamp's time of day
        std::vector<char> raw; // floating numbers; blob ids, or the number of bytes held
        RowBits held; // blobs whose bytes are held in `texts` rather than in the database
        TextDictionary texts; // texts; bytes of held blobs
    };
    // A value as a column stores it: allocations come with making it, none with placing it.
    struct Stored
    {
        bool null = true;
        qint64 value = 0;
        qint64 time = 0;
        char raw[8] = {};
        bool held = false;
    };

    static Stored admitted(Column &c, const Stored &s);
    Stored fromFetched(Column &c, const XSQLVAR &v);
    Stored fromVariant(Column &c, const QVariant &value);
    void insertStored(Column &c, size_t at, const Stored &s);
    void setStored(Column &c, size_t at, const Stored &s);
    // After a failed insert: takes out what some columns already hold at `at`.
    void undoInsert(size_t at);
    static size_t rawWidth(const Column &c); // bytes a row takes in `raw`

    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

using BlobReader = std::function<QByteArray(const ISC_QUAD &id)>;

// A stored value as a variant: SMALLINT and INTEGER as int, BIGINT as qlonglong, scaled and
// floating numbers as double, texts and text blobs as QString, binary blobs as QByteArray;
// NULL as a null variant of the column's type. Blobs not held in the store come from readBlob.
QVariant toVariant(const RowStore &store, int row, int column, const BlobReader &readBlob);
QMetaType metaTypeOf(FieldKind kind, short sqlType);

} // namespace db::detail
