/*
 * Tests streamRows, which fetches a prepared Dataset's rows in batches and calls back once per
 * batch, against a throwaway database of 1000 rows built once in initTestCase. Before each test,
 * init gives it a fresh Connection and Transaction, and cleanup drops them afterwards. The first
 * test compares the streamed rows with those a plain open() of the same select holds. The others
 * check that a throw from the callback and a server error in mid-fetch both come out of
 * streamRows.
 */
#include "db/RowStream.h"

#include "db/Connection.h"
#include "db/DatabaseError.h"
#include "db/Transaction.h"

#include "DbFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace db;
using namespace Qt::StringLiterals;

namespace {

// Each row's values as text, the rows in the order the dataset shows them.
QStringList rowsOf(Dataset &dataset)
{
    // Walks the dataset from first() until eof(); a null field is written as "NULL" and the fields
    // are joined with '|'. For example, ID 7 of LINHAS shows "NULL" in its second field, since
    // mod(7, 7) = 0 left its NOME null.
    QStringList rows;
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        QStringList values;
        for (int field = 0; field < dataset.fieldCount(); ++field)
            values << (dataset.isNull(field) ? u"NULL"_s : dataset.value(field).toString());
        rows << values.join(u'|');
    }
    return rows;
}

} // namespace

class tst_RowStream : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Transaction> m_transaction;

    // Builds a dataset on this test's connection and transaction; the caller decides whether to
    // open() it or only prepare() it.
    std::unique_ptr<Dataset> query(const QString &sql)
    {
        auto dataset = std::make_unique<Dataset>(m_connection.get(), m_transaction.get());
        dataset->setSelectSql(sql);
        return dataset;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(u"fluxo.fdb"_s);
        // Runs once for the whole class: the block inserts IDs 1 to 1000, with NOME null on every
        // 7th, NOTA only on every 3rd and VALOR = ID * 1.25. "set term" is needed because the
        // block body itself contains semicolons.
        QVERIFY(dbtest::createDatabase(m_path, uR"(
create table LINHAS (ID integer not null primary key, NOME varchar(20), VALOR numeric(12,2),
  NOTA blob sub_type text);
set term ^;
execute block as
  declare i integer = 1;
begin
  while (i <= 1000) do begin
    insert into LINHAS values (:i, iif(mod(:i, 7) = 0, null, 'Linha ' || :i), :i * 1.25,
      iif(mod(:i, 3) = 0, 'Nota da linha ' || :i, null));
    i = i + 1;
  end
end^
set term ;^
)"_s));
    }

    void init()
    {
        m_connection = std::make_unique<Connection>();
        m_connection->setDatabaseName(m_path);
        m_connection->setUserName(u"SYSDBA"_s);
        m_transaction = std::make_unique<Transaction>(m_connection.get());
        // The transaction is made the default before open(), so everything the test runs goes
        // through m_transaction.
        m_connection->setDefaultTransaction(m_transaction.get());
        m_connection->open();
    }

    void cleanup()
    {
        // The transaction goes first because it was built on the connection and holds a pointer to
        // it.
        m_transaction.reset();
        m_connection.reset();
    }

    void sameRowsAsHeld_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<bool>("blobs");

        // Cases cover 20 rows one at a time, a batch size that does not divide 1000, one that
        // divides it exactly, one larger than all rows, and no rows at all.
        QTest::newRow("one row at a time") << 20 << 1 << false;
        QTest::newRow("batches of 7") << 1000 << 7 << false;
        QTest::newRow("batches of 7, with a text blob read meanwhile") << 1000 << 7 << true;
        QTest::newRow("the batch's size exactly") << 1000 << 100 << false;
        QTest::newRow("one batch, not full") << 1000 << 5000 << false;
        QTest::newRow("no rows") << 0 << 10 << false;
    }

    // Every row, in order, shown a batch at a time, none larger than asked: the rows a held
    // open() gives.
    void sameRowsAsHeld()
    {
        QFETCH(int, rows);
        QFETCH(int, batchRows);
        QFETCH(bool, blobs);

        // Since IDs run from 1 to 1000 without gaps, "ID <= rows" selects exactly rows rows; NOTA
        // is added only for the blob case.
        const QString sql = u"select ID, NOME, VALOR%1 from LINHAS where ID <= %2 order by ID"_s.arg(
            blobs ? u", NOTA"_s : QString(), QString::number(rows));
        const auto held = query(sql);
        held->open();
        const QStringList expected = rowsOf(*held);
        held->close();

        const auto streamed = query(sql);
        // The streamed dataset is only prepared; streamRows is handed it unopened.
        streamed->prepare();
        QStringList shown;
        int batches = 0;
        streamRows(*streamed, batchRows, [&] {
            ++batches;
            // Inside the callback the dataset holds just the current batch, so its count must
            // never pass batchRows.
            QVERIFY(streamed->recordCount() <= batchRows);
            shown << rowsOf(*streamed);
        });
        QCOMPARE(shown.size(), rows);
        QCOMPARE(shown, expected);
        // Ceiling division: 1000 rows in batches of 7 give (1000 + 6) / 7 = 143 batches, and 0
        // rows in batches of 10 give 9 / 10 = 0, so the callback never runs.
        QCOMPARE(batches, (rows + batchRows - 1) / batchRows);
    }

    // The work on the rows fails: the fetch stops, the failure comes back as itself, and the
    // connection serves the next query.
    void failedWorkStopsTheFetch()
    {
        const auto streamed = query(u"select ID from LINHAS order by ID"_s);
        streamed->prepare();
        int batches = 0;
        // The callback throws on its third batch; the check requires the same std::runtime_error
        // type to leave streamRows.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, streamRows(*streamed, 10, [&] {
                                     if (++batches == 3)
                                         throw std::runtime_error("disco cheio");
                                 }));
        QCOMPARE(batches, 3);
        // A new query on the same connection must still run and still see all 1000 rows after the
        // aborted fetch.
        QCOMPARE(m_connection->queryValue(u"select count(*) from LINHAS"_s).toInt(), 1000);
    }

    // The fetch fails at its 500th row: the batches before it were shown, then its error.
    void failedFetchAfterRows()
    {
        // 1 / (ID - 500) divides by zero at ID 500, so with batches of 100 the rows 1 to 400
        // arrive as four full batches and the fifth batch fails before it is shown.
        const auto streamed = query(u"select ID, 1 / (ID - 500) as Q from LINHAS order by ID"_s);
        streamed->prepare();
        QList<int> firstIds;
        try {
            streamRows(*streamed, 100, [&] {
                // Within the callback, first() goes to the batch's own first row, so this collects
                // one ID per batch.
                streamed->first();
                firstIds << streamed->asInteger(u"ID"_s);
            });
            QFAIL("the division by zero was not told");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.message().contains(u"zero"_s, Qt::CaseInsensitive), qPrintable(error.message()));
        }
        // One ID per full batch, each the start of a hundred: 1, 101, 201 and 301.
        QCOMPARE(firstIds, (QList<int> {1, 101, 201, 301}));
    }
};

QTEST_GUILESS_MAIN(tst_RowStream)
#include "tst_RowStream.moc"
