/*
 * Tests detail::RowStore, which holds the rows a statement fetches and lets them be edited. The
 * first test fetches 2500 values of one computed column from NUMEROS, keeping each value's raw
 * bytes from the XSQLDA as it is appended to the store, then rebuilds each stored value in
 * fbclient's binary form and compares bytes. The second loads the 300 rows of LINHAS, applies 400
 * random inserts, replacements and removals from a fixed-seed generator, mirrors them in a vector
 * of expected rows, and compares every cell through toVariant at the end. init gives each test a
 * fresh connection and a started transaction, and cleanup destroys them again.
 */
#include "db/Connection.h"
#include "db/RowStore.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include "base/Cp1252.h"
#include "db/DbFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <random>

using namespace db;
using namespace Qt::StringLiterals;

class tst_RowStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void holdsWhatTheDatabaseSent_data();
    void holdsWhatTheDatabaseSent();
    void editsKeepEveryOtherRow();

private:
    QTemporaryDir m_dir;
    QString m_path;
    // Held by pointer so init can build them afresh for each test and cleanup can destroy the
    // transaction before the connection.
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Transaction> m_transaction;
};

namespace {

// Several expressions change their behaviour at N 1000 or 1200, well inside this count, so the
// switch happens while the store is filling.
constexpr int Rows = 2500;

// A fetched value as fbclient hands it over: the bytes of its binary form, a text's bytes
// without the length in front; null for NULL.
QByteArray sent(const XSQLVAR &v)
{
    // Bit 1 of sqltype marks a nullable column, and only then is sqlind read; a negative indicator
    // means NULL. A null QByteArray stands for NULL, apart from an empty text.
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return {};
    // A VARCHAR buffer starts with a two-byte length, and only that many bytes are taken, so
    // whatever lies beyond it in the buffer is ignored.
    if (fb::baseType(v.sqltype) == SQL_VARYING) {
        short length;
        std::memcpy(&length, v.sqldata, sizeof length);
        return QByteArray(v.sqldata + sizeof length, length);
    }
    // Any other type is taken whole at sqllen bytes, so a CHAR keeps its trailing spaces.
    return QByteArray(v.sqldata, v.sqllen);
}

// width cuts an int64 down to the column's size: for a smallint of -50 the int64 bytes CE FF FF FF
// FF FF FF FF become CE FF.
template<typename T> QByteArray bytesOf(T value, int width = sizeof(T))
{
    // The low bytes of a wider integer are the narrower one's (little-endian).
    return QByteArray(reinterpret_cast<const char *>(&value), width);
}

// The same value as the store gives it back, in fbclient's form.
QByteArray held(const detail::RowStore &store, int row, const XSQLVAR &v)
{
    // Only column 0 is read, as the first test selects a single expression.
    if (store.isNull(row, 0))
        return {};
    switch (store.kind(0)) {
    case FieldKind::Integer:
    case FieldKind::Scaled:
        // Integers and scaled numerics are both rebuilt from the int64 at the column's width, so
        // for the bytes to match the store must hold a numeric's unscaled integer.
        return bytesOf(store.int64At(row, 0), v.sqllen);
    case FieldKind::Boolean:
        return bytesOf(FB_BOOLEAN(store.int64At(row, 0) ? FB_TRUE : FB_FALSE));
    case FieldKind::Float:
        // A float column has sqllen 4 and is narrowed back from the double the store returns.
        return v.sqllen == 4 ? bytesOf(float(store.doubleAt(row, 0))) : bytesOf(store.doubleAt(row, 0));
    case FieldKind::Date:
        return bytesOf(store.dateAt(row, 0));
    case FieldKind::Time:
        return bytesOf(store.timeAt(row, 0));
    case FieldKind::Timestamp:
        return bytesOf(store.timestampAt(row, 0));
    case FieldKind::Text:
        return store.bytesAt(row, 0).toByteArray();
    case FieldKind::TextBlob:
    case FieldKind::BinaryBlob:
        // Only the blob id is compared here; the content is not read.
        return bytesOf(store.blobIdAt(row, 0));
    case FieldKind::Unsupported:
        break;
    }
    // An unsupported kind gives a non-null value, so the row cannot pass as a NULL.
    return "?";
}

} // namespace

void tst_RowStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"store.fdb"_s);
    // NUMEROS gets N from 0 to Rows - 1 through the execute block; LINHAS takes its first 300
    // rows, with NOME NULL where N is a multiple of 4 and NOTAS set only where N is a multiple of
    // 5.
    QVERIFY(dbtest::createDatabase(m_path, uR"(
create table NUMEROS (N integer not null primary key);
set term ^;
execute block as
  declare n integer = 0;
begin
  while (n < %1) do
  begin
    insert into NUMEROS values (:n);
    n = n + 1;
  end
end^
set term ;^
create table LINHAS (ID integer not null primary key, GRANDE bigint, PRECO numeric(15,2), DIA date,
  MOMENTO timestamp, NOME varchar(20), ACTIVO boolean, NOTAS blob sub_type text, REAL_ float);
insert into LINHAS select N, N * 3, N / 4.0, dateadd(N day to date '2024-01-01'),
  dateadd(N minute to timestamp '2024-01-01 08:00:00'), iif(mod(N, 4) = 0, null, 'Nome ' || mod(N, 9)),
  mod(N, 2) = 0, iif(mod(N, 5) = 0, 'nota ' || N, null), N / 2.0
  from NUMEROS where N < 300;
)"_s.arg(Rows)));
}

void tst_RowStore::init()
{
    m_connection = std::make_unique<Connection>();
    m_connection->setDatabaseName(m_path);
    m_connection->setUserName(u"SYSDBA"_s);
    m_transaction = std::make_unique<Transaction>(m_connection.get());
    m_connection->setDefaultTransaction(m_transaction.get());
    m_connection->open();
    m_transaction->start();
}

void tst_RowStore::cleanup()
{
    // The transaction goes first, while the connection it depends on still exists.
    m_transaction.reset();
    m_connection.reset();
}

void tst_RowStore::holdsWhatTheDatabaseSent_data()
{
    QTest::addColumn<QString>("expression"); // over N, the row number, from 0

    // Narrow values first, so that the column widens while it fills.
    QTest::newRow("smallint from a byte to its extremes")
        << u"cast(case when N < 1000 then mod(N, 100) - 50 when mod(N, 2) = 0 then -32768 else 32767 end "
           "as smallint)"_s;
    // At N 1200 the value jumps from 1199 to 2147483647 - 1200000 = 2146283647, and every seventh
    // row is NULL.
    QTest::newRow("integer with NULLs, widening half way")
        << u"case when mod(N, 7) = 0 then null when N < 1200 then N else 2147483647 - N * 1000 end"_s;
    QTest::newRow("bigint to both ends")
        << u"cast(case when N < 1000 then N when mod(N, 3) = 0 then -9223372036854775808 when mod(N, 3) = 1 "
           "then 9223372036854775807 else null end as bigint)"_s;
    // Row 0 holds the least bigint; the product grows up to N 2499 and stays within the bigint
    // range.
    QTest::newRow("bigint starting at its least")
        << u"iif(N = 0, -9223372036854775808, cast(N as bigint) * 3689348814741910)"_s;
    QTest::newRow("numeric(15,2)") << u"cast(N * 1234.57 - 99999 as numeric(15,2))"_s;
    QTest::newRow("numeric(9,4) with NULLs")
        << u"cast(iif(mod(N, 5) = 0, null, (N - 1250) / 7.0) as numeric(9,4))"_s;
    QTest::newRow("float") << u"cast(N / 7.0 - 100 as float)"_s;
    QTest::newRow("double with NULLs")
        << u"cast(iif(mod(N, 3) = 0, null, N * 1e300 / 3) as double precision)"_s;
    QTest::newRow("date across the calendar") << u"dateadd(N * 1400 day to date '0001-01-01')"_s;
    QTest::newRow("time to the ten-thousandth") << u"cast('00:00:00.0001' as time) + N * 34.5678"_s;
    QTest::newRow("timestamp with NULLs")
        << u"iif(mod(N, 4) = 0, null, timestamp '1800-01-01 00:00:00' + N * 47.123456)"_s;
    QTest::newRow("boolean with NULLs") << u"case mod(N, 3) when 0 then null else mod(N, 3) = 1 end"_s;
    QTest::newRow("texts: accents, case twins, NULLs, empty")
        << u"case mod(N, 6) when 0 then 'Água' when 1 then 'água' when 2 then 'AGUA' when 3 then null "
           "when 4 then '' else 'Ação ' || mod(N, 300) end"_s;
    // 'KG ' and 'Ç' come back padded to the full char(6) length, which sent() keeps.
    QTest::newRow("char keeps its padding")
        << u"cast(case mod(N, 3) when 0 then 'UN' when 1 then 'KG ' else 'Ç' end as char(6))"_s;
    QTest::newRow("every text different") << u"'Linha número ' || N"_s;
    QTest::newRow("text blob") << u"cast(iif(mod(N, 2) = 0, null, 'nota ' || N) as blob sub_type text)"_s;
    QTest::newRow("binary blob") << u"cast('b' || N as blob sub_type binary)"_s;
    QTest::newRow("every cell NULL") << u"cast(null as integer)"_s;
}

// Every value fetched, read back from the store, is the value fbclient handed over.
void tst_RowStore::holdsWhatTheDatabaseSent()
{
    QFETCH(QString, expression);

    detail::Statement statement(m_connection.get(), m_transaction.get());
    // The statement is encoded with cp1252::encode, so literals such as 'Água' reach the server as
    // bytes in that encoding.
    statement.prepare(cp1252::encode(u"select %1 from NUMEROS order by N"_s.arg(expression)));
    statement.execute({});
    const XSQLDA *da = statement.output().get();
    // The store is built from the output descriptor, and appendFetched copies whatever the current
    // fetch left in that same descriptor.
    detail::RowStore store(da);
    QList<QByteArray> given;
    while (statement.fetch()) {
        // The raw bytes are taken before the next fetch overwrites the descriptor's buffers.
        given.append(sent(da->sqlvar[0]));
        store.appendFetched(da);
    }
    statement.closeCursor();
    QCOMPARE(store.rowCount(), Rows);
    for (int row = 0; row < Rows; ++row) {
        const QByteArray back = held(store, row, da->sqlvar[0]);
        // Nullness is compared separately because QByteArray's == treats a null and an empty array
        // as equal, so an empty text would otherwise pass for NULL.
        QVERIFY2(back.isNull() == given[row].isNull() && back == given[row],
                 qPrintable(u"row %1: %2 instead of %3"_s.arg(row).arg(
                     QString::fromLatin1(back.toHex()), QString::fromLatin1(given[row].toHex()))));
    }
}

// Rows inserted, replaced and removed at random, with values that widen the columns, new
// texts, NULLs and blobs held in the store, leave every other row as it was.
void tst_RowStore::editsKeepEveryOtherRow()
{
    detail::Statement statement(m_connection.get(), m_transaction.get());
    statement.prepare("select * from LINHAS order by ID");
    statement.execute({});
    detail::RowStore store(statement.output().get());
    while (statement.fetch())
        store.appendFetched(statement.output().get());
    statement.closeCursor();
    // toVariant is given this reader, so blob cells come back as their text and not as ids.
    const auto readBlob = [&](const ISC_QUAD &id) {
        return fb::readBlob(static_cast<isc_db_handle *>(m_connection->handle()),
                            static_cast<isc_tr_handle *>(m_transaction->handle()), id);
    };
    const auto rowAt = [&](int row) {
        QVariantList values;
        for (int column = 0; column < store.columnCount(); ++column)
            values.append(detail::toVariant(store, row, column, readBlob));
        return values;
    };
    std::vector<QVariantList> expected;
    for (int row = 0; row < store.rowCount(); ++row)
        expected.push_back(rowAt(row));
    // Row 4 has N 4, so GRANDE is 4 * 3 = 12 and NOME is NULL because mod(4, 4) = 0; row 1's NOME
    // is 'Nome 1'.
    QCOMPARE(expected[4].at(1), QVariant(qlonglong(12)));
    QCOMPARE(expected[1].at(5), QVariant(u"Nome 1"_s));
    QVERIFY(expected[4].at(5).isNull());

    // A fixed seed makes every run apply the same sequence of edits, so a failure can be
    // reproduced.
    std::mt19937 random(11);
    const auto pick = [&](int count) {
        return int(random() % unsigned(count));
    };
    const auto made = [&](int step) {
        // About a quarter of the made rows may carry NULLs, and in those each column but ID is
        // NULL with one chance in two.
        const bool nulls = pick(4) == 0;
        const auto orNull = [&](const QVariant &value, QMetaType type) {
            return nulls && pick(2) == 0 ? QVariant(type) : value;
        };
        // One row in three gets a GRANDE near the bigint minimum, for example the least value plus
        // 5 at step 5, far outside the fetched values, which reach at most 299 * 3 = 897.
        const qlonglong big = pick(3) == 0 ? std::numeric_limits<qlonglong>::min() + step : qlonglong(step);
        // The values follow the LINHAS columns in order: ID, GRANDE, PRECO, DIA, MOMENTO, NOME,
        // ACTIVO, NOTAS and REAL_.
        return QVariantList {
            1000 + step,
            orNull(big, QMetaType::fromType<qlonglong>()),
            orNull(double(pick(100000)) / 4, QMetaType::fromType<double>()),
            orNull(QDate(1700 + pick(600), 1 + pick(12), 1 + pick(28)), QMetaType::fromType<QDate>()),
            orNull(QDateTime(QDate(2024, 5, 1 + pick(30)), QTime(pick(24), pick(60), pick(60), pick(1000))),
                   QMetaType::fromType<QDateTime>()),
            orNull(u"Novo %1 é"_s.arg(pick(40)), QMetaType::fromType<QString>()),
            orNull(pick(2) == 0, QMetaType::fromType<bool>()),
            orNull(u"nota nova %1"_s.arg(step), QMetaType::fromType<QString>()),
            orNull(double(pick(1000)) / 8, QMetaType::fromType<double>()),
        };
    };
    for (int step = 0; step < 400; ++step) {
        const int count = store.rowCount();
        switch (pick(3)) {
        case 0: {
            // An insert may land at count, after the last row, so its range is one wider than that
            // of a replacement or a removal.
            const int at = pick(count + 1);
            const QVariantList values = made(step);
            store.insertValues(at, values);
            expected.insert(expected.begin() + at, values);
            break;
        }
        case 1: {
            const int at = pick(count);
            const QVariantList values = made(step);
            store.replaceValues(at, values);
            expected[size_t(at)] = values;
            break;
        }
        default: {
            const int at = pick(count);
            store.remove(at);
            expected.erase(expected.begin() + at);
            break;
        }
        }
        // The row count is checked after each step, so a miscount shows at the step that caused
        // it.
        QCOMPARE(store.rowCount(), int(expected.size()));
    }
    for (int row = 0; row < store.rowCount(); ++row) {
        const QVariantList values = rowAt(row);
        for (int column = 0; column < store.columnCount(); ++column) {
            const QVariant &want = expected[size_t(row)].at(column);
            // When the expected cell is NULL only nullness is checked, since the typed null
            // QVariant made for it carries no value to compare.
            QVERIFY2(values[column].isNull() == want.isNull() && (want.isNull() || values[column] == want),
                     qPrintable(u"row %1, column %2: %3 instead of %4"_s.arg(row).arg(column).arg(
                         values[column].toString(), want.toString())));
        }
    }
}

QTEST_GUILESS_MAIN(tst_RowStore)
#include "tst_RowStore.moc"
