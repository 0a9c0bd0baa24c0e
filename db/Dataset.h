#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QIODevice;

namespace db {

class Connection;
class ResultView;
class Transaction;

namespace detail {
class RowStore;
}

// Rows of a result fetched a batch at a time (Dataset::fetchBatches), held apart from the
// dataset until it shows them.
class FetchedBatch
{
public:
    FetchedBatch(FetchedBatch &&) noexcept;
    FetchedBatch &operator=(FetchedBatch &&) noexcept;
    ~FetchedBatch();
    int rowCount() const;

private:
    friend class Dataset;
    explicit FetchedBatch(std::unique_ptr<detail::RowStore> rows);
    std::unique_ptr<detail::RowStore> m_rows;
};

// A moment of a TIMESTAMP read as one number counts milliseconds from julian day 0.
inline constexpr qint64 MillisecondsPerDay = 86400000;

// Firebird SQL type codes (the XSQLVAR sqltype without the nullable bit).
enum SqlType : short {
    SqlText = 452,
    SqlVarying = 448,
    SqlShort = 500,
    SqlLong = 496,
    SqlFloat = 482,
    SqlDouble = 480,
    SqlDFloat = 530,
    SqlTimestamp = 510,
    SqlBlob = 520,
    SqlArray = 540,
    SqlQuad = 550,
    SqlTypeTime = 560,
    SqlTypeDate = 570,
    SqlInt64 = 580,
    SqlBoolean = 32764,
    SqlNull = 32766,
};

// How a field's values are held and which typed accessor reads them.
enum class FieldKind : quint8 {
    Integer, // SMALLINT, INTEGER, BIGINT: int64Value()
    Scaled, // NUMERIC/DECIMAL: int64Value() is the unscaled integer, doubleValue() the number
    Float, // FLOAT, DOUBLE PRECISION: doubleValue()
    Boolean, // int64Value() 0 or 1
    Date,
    Time,
    Timestamp,
    Text, // CHAR, VARCHAR: textBytes() in Windows-1252
    TextBlob, // read on demand
    BinaryBlob, // read on demand
    Unsupported, // arrays and the like: always NULL
};

// An input parameter of a prepared statement, one per "?" or ":NAME" occurrence.
struct ParamInfo
{
    QString name; // the name after the colon, as written; empty for "?"
    short sqlType = 0; // SqlType, nullable bit removed
    short scale = 0;
    short subType = 0;
    short length = 0;
};

// A column of a result.
struct FieldInfo
{
    QString name; // unique within the dataset (a repeated alias gets "_1", "_2", ...)
    QString alias; // as the server describes it
    QString relation;
    short sqlType = 0;
    short scale = 0;
    short subType = 0; // for blobs: 1 = text
    short length = 0; // bytes
    bool nullable = true;
};

// A statement and its result. The SQL may use named parameters (":NAME", found outside
// strings, quoted identifiers and comments); the server sees "?" in their place. Rows are
// fetched into memory on open, in a compact form; values are converted only when read.
// Text is Windows-1252 both ways.
class Dataset : public QObject
{
    Q_OBJECT
public:
    Dataset(Connection *connection, Transaction *transaction, QObject *parent = nullptr);
    ~Dataset() override;

    Connection *connection() const;
    Transaction *transaction() const;

    void setSelectSql(const QString &sql); // unprepares and closes
    QString selectSql() const;
    void clearSql();

    // Statements for editing; their ":NAME" parameters take the current row's fields by name,
    // ":OLD_NAME" the values the row had before the edit.
    void setInsertSql(const QString &sql);
    void setUpdateSql(const QString &sql);
    void setDeleteSql(const QString &sql);

    void prepare();
    bool isPrepared() const;
    void unprepare();
    // Type of the prepared statement (isc_info_sql_stmt_select, ..._ddl, ...).
    int statementType() const;

    int paramCount() const;
    ParamInfo paramInfo(int index) const;
    // Every index whose parameter has this name, compared without regard to case.
    QList<int> paramIndexes(const QString &name) const;
    void setParamNull(int index);
    void setParamAsText(int index, const QString &value);
    void setParamAsDouble(int index, double value);
    void setParamAsInt64(int index, qint64 value);
    void setParamAsDateTime(int index, const QDateTime &value);
    void setParamAsTime(int index, const QTime &value);
    void setParamValue(int index, const QVariant &value); // by the variant's type; null -> NULL
    QVariant paramValue(int index) const;
    // Sets every occurrence of the name; false when there is none.
    bool setParamByName(const QString &name, const QVariant &value);

    // A parameter named like a field of the master's current row takes that field's value on
    // open. The master is not owned.
    void setMasterSource(Dataset *master);

    void open(); // prepares when needed, starts the transaction when inactive, fetches all rows
    void close();
    bool isActive() const;

    // The half of open() that talks to the server, for work done away from the dataset's own
    // thread while nothing else uses the connection: prepares when needed, starts the
    // transaction, executes and fetches the rows, keeping them aside; open() then shows them
    // without asking the server again. It emits nothing. progress hears the rows fetched so far
    // (every few hundred and at the end). Once *stop is set, the fetch ends between two rows and
    // keeps the rows so far (isIncomplete() after open()); set before the execution, or with
    // the execution cancelled before the first row (Connection::cancelOperation), it throws an
    // ErrorKind::Cancelled error.
    using FetchProgress = std::function<void(int rows)>;
    void fetchRows(const FetchProgress &progress = {}, const std::atomic_bool *stop = nullptr);
    // The open rows stop short of the result: the fetch was stopped before its last row.
    bool isIncomplete() const;

    // The result a batch at a time, for one too large to hold (see streamRows() in
    // db/RowStream.h): prepares when needed, starts the transaction and executes as fetchRows()
    // does, then hands each batchRows rows fetched to `ready`, the last batch shorter (an empty
    // result gives none), on the calling thread, which is any thread where fetchRows() may
    // run. Once *stop is set, the fetch ends between two rows and returns false; the
    // execution's failures are fetchRows()'s.
    using BatchReady = std::function<void(FetchedBatch batch)>;
    bool fetchBatches(int batchRows, const BatchReady &ready, const std::atomic_bool *stop = nullptr);
    // Shows a batch as the dataset's rows, open, in place of any it had, on the dataset's own
    // thread; the views over it (ResultView) read the batch, and afterOpen tells them the rows
    // are new.
    void showBatch(FetchedBatch batch);
    bool isEmpty() const;
    // Runs a statement that returns no rows (DDL, insert, update, execute procedure).
    void execute();

    // Navigation over the fetched (and filtered) rows.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const;
    bool bof() const;
    int recNo() const; // 1-based; 0 when empty
    void setRecNo(int recNo);
    int recordCount() const;
    // Moves to the first row whose fields (";"-separated names) equal the values exactly.
    bool locate(const QString &fieldNames, const QVariantList &values);

    // A filter such as "CLI='T'" or "A=1 and B<>'x'": comparisons of a field with a literal
    // (=, <>, <, <=, >, >=, is [not] null) joined by and/or/not and parentheses, with SQL's
    // NULL logic and trailing blanks of texts ignored. Throws base::Error with a message for
    // the user when the text is not a filter; the previous filter then stays.
    void setFilter(const QString &expression);
    QString filter() const;
    void setFiltered(bool filtered);
    bool isFiltered() const;

    int fieldCount() const;
    FieldInfo fieldInfo(int index) const;
    int fieldIndex(const QString &name) const; // -1 when missing; case-insensitive
    QList<FieldInfo> fields() const;
    void clearFields();

    // Values of the current row.
    bool isNull(int field) const;
    // SMALLINT and INTEGER as int, BIGINT as qlonglong, NUMERIC/DECIMAL and floating
    // numbers as double, DATE/TIME/TIMESTAMP as QDate/QTime/QDateTime, BOOLEAN as bool,
    // texts and text blobs as QString, binary blobs as QByteArray; NULL as a null variant
    // of that type. While editing, the edited values.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    QString asText(const QString &field) const; // NULL gives ""
    int asInteger(const QString &field) const;
    qint64 asInt64(const QString &field) const;
    QByteArray blobBytes(const QString &field) const; // raw bytes of a blob or text
    // Typed access to the current row as stored (an edit shows once posted), without a
    // variant per value, for views that read many values. NULL reads as 0 or empty. Views that
    // read any row, or whole columns, read through a ResultView (db/ResultView.h).
    FieldKind fieldKind(int field) const;
    qint64 int64Value(int field) const; // Integer, Boolean; Scaled: the unscaled integer
    double doubleValue(int field) const; // Integer, Scaled, Float
    QByteArrayView textBytes(int field) const; // Text, in Windows-1252; valid until the rows change
    void setBlobFromStream(const QString &field, QIODevice &source); // current row, in edit/insert
    void blobToStream(const QString &field, QIODevice &target) const;

    // Editing through the given statements.
    void edit(); // on an empty dataset: insert()
    void insert();
    void setFieldValue(const QString &field, const QVariant &value);
    void post();
    void cancel();
    void deleteRecord();
    void insertRecord(const QVariantList &values);
    bool isEditing() const;

    // While disabled, navigation does not emit currentChanged.
    void disableControls();
    void enableControls();

Q_SIGNALS:
    void afterOpen();
    void afterClose();
    void currentChanged();

private:
    friend class ResultView;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace db
