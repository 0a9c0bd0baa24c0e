#pragma once

#include "db/Dataset.h"

#include <QPointer>

#include <span>
#include <vector>

namespace db {

// The fetched (and filtered) rows of a dataset as a view reads them: the columns, the row count
// and the values of any row, or of many rows of one column at once, straight from the stored
// rows, without a variant per value and without moving the dataset's current row. The view
// follows its dataset through closes and reopens; a closed or destroyed dataset reads as no
// rows, and a row or field out of range reads as NULL.
class ResultView
{
public:
    ResultView() = default;
    explicit ResultView(const Dataset *dataset);

    int rowCount() const; // 0 while the dataset is closed
    // The bytes the stored rows take, filtered out or not, for figures; 0 while closed.
    qint64 heldBytes() const;
    QList<FieldInfo> fields() const;
    FieldKind fieldKind(int field) const;

    bool isNullAt(int row, int field) const;
    qint64 int64At(int row, int field) const; // Integer, Boolean; Scaled: the unscaled integer
    double doubleAt(int row, int field) const; // Integer, Scaled, Float
    QByteArrayView textBytesAt(int row,
                               int field) const; // Text, in Windows-1252; valid while the rows stay unchanged
    QDate dateAt(int row, int field) const; // Date, Timestamp
    QTime timeAt(int row, int field) const; // Time, Timestamp
    // Blobs are read from the server only here, when a view asks for one.
    QByteArray blobAt(int row, int field) const; // TextBlob, BinaryBlob; raw bytes

    // The same for many rows of one field at once, in the order given: views that sort, group
    // or total whole columns read them without a call and the checks per value. Each fills
    // `values` with one entry per row, as the reader above it gives it, and `nulls` with 1 where
    // isNullAt() is true.
    void nullsAt(int field, std::span<const int> rows, std::vector<quint8> &nulls) const;
    void int64sAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                  std::vector<quint8> &nulls) const;
    void doublesAt(int field, std::span<const int> rows, std::vector<double> &values,
                   std::vector<quint8> &nulls) const;
    // Text: each row's number in the field's dictionary of distinct texts (textOfCode), -1 for
    // NULL. Sorting, grouping and filtering compare the numbers and look at each distinct text
    // once. The dictionary may hold texts no row uses any more; the numbers of a text never
    // change while the dataset stays open.
    void textCodesAt(int field, std::span<const int> rows, std::vector<int> &codes,
                     std::vector<quint8> &nulls) const;
    int textCount(int field) const; // of the dictionary; 0 for other kinds and while closed
    QByteArrayView textOfCode(int field, int code) const; // in Windows-1252
    // Date: the julian day of dateAt(). Other kinds read as NULL.
    void julianDaysAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                      std::vector<quint8> &nulls) const;
    // Time: milliseconds since midnight; Timestamp: the moment as one ordered number, julian day
    // * MillisecondsPerDay + milliseconds since midnight. Other kinds read as NULL.
    void millisecondsAt(int field, std::span<const int> rows, std::vector<qint64> &values,
                        std::vector<quint8> &nulls) const;

private:
    // The open dataset's state, or null while there are no rows to read.
    const Dataset::Private *open() const;
    // The open dataset's state when the cell holds a value, with the cell's stored row; null
    // when it reads as NULL.
    const Dataset::Private *cell(int row, int field, int &stored) const;

    QPointer<const Dataset> m_dataset;
};

} // namespace db
