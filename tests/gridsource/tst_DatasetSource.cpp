/*
 * Tests DatasetSource, the grid data source that reads rows from a db::Dataset. It runs against a
 * database file built once in a temporary directory and against a generated demo database. init()
 * gives each test function a fresh connection, transaction and dataset, plus a shown GridView
 * whose model is watched by QAbstractItemModelTester; cleanup() destroys them in reverse
 * dependency order. Tests open a query through show(), which mirrors how the view is rebuilt after
 * each execution. They then check cell text, alignment, NULL reporting, column naming, sorting,
 * bulk column reads against cell-by-cell reads, and text ordering, grouping and filtering against
 * QCollator and plain scans.
 */
#include "gridsource/DatasetSource.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Filter.h"
#include "grid/core/Grouping.h"
#include "grid/core/Sorting.h"

#include "db/DbFixture.h"
#include "support/DemoDatabase.h"

#include <QAbstractItemModelTester>
#include <QCollator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

// These are members rather than locals so that init() can build them and cleanup() can tear them
// down around every test function. m_dir and the two paths live for the whole run.
class tst_DatasetSource : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void displaysEveryType_data();
    void displaysEveryType();
    void showsNullsEmpty();
    void namesDuplicateColumnsApart();
    void showsEmptyResult();
    void sortsStoredValues_data();
    void sortsStoredValues();
    void followsReopenedDataset();
    void readsColumnsAsCells_data();
    void readsColumnsAsCells();
    void readsClosedDatasetAsNulls();
    void ordersGroupsAndFiltersTexts_data();
    void ordersGroupsAndFiltersTexts();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_demoPath;
    // Held by unique_ptr so that cleanup() controls the order in which they are destroyed.
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Dataset> m_dataset;
    std::unique_ptr<grid::GridView> m_view;
    // Checks every change of the view's model against the item model rules and reports breaches as
    // QtTest failures.
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    void show(const QString &sql);
    QStringList column(int logical) const;
};

void tst_DatasetSource::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"source.fdb"_s);
    // The demo database supplies DOC_LINHAS for readsColumnsAsCells; an empty path means it could
    // not be created.
    m_demoPath = testsupport::createDemoDatabase(m_dir.filePath(u"demo"_s), {.lines = 400});
    QVERIFY(!m_demoPath.isEmpty());
    // Words with accents, case twins, an empty text and NULLs, inserted in shuffled order.
    const QStringList words {u"Água"_s,  u"água"_s,  u"AGUA"_s,    u"agua"_s,    u"Ação"_s,
                             u"acção"_s, u"Évora"_s, u"evora"_s,   u"Zé"_s,      u"ze"_s,
                             u""_s,      u"b"_s,     u"B"_s,       u"Óleo"_s,    u"óleo "_s,
                             u"maçã"_s,  u"MAÇÃ"_s,  u"Cedilha"_s, u"çedilha"_s, u"ñu"_s};
    std::vector<int> ids(700);
    std::iota(ids.begin(), ids.end(), 1);
    // IDs 1 to 700 are shuffled with a fixed seed, so rows are inserted out of ID order but in the
    // same order on every run.
    std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
    QString palavras = u"create table PALAVRAS (ID integer not null primary key, PALAVRA varchar(20));\n"_s;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Every ninth entry from i = 4 on is NULL, 78 of the 700. The rest take word index i × 7
        // mod 20, so i = 3 picks index 1, água. Because 7 and 20 share no factor, each run of 20
        // values of i visits every index.
        const QString word = i % 9 == 4 ? u"null"_s : u"'%1'"_s.arg(words[qsizetype(i * 7 % words.size())]);
        palavras += u"insert into PALAVRAS values (%1, %2);\n"_s.arg(ids[i]).arg(word);
    }
    // TIPOS has 16 columns, one for each type the grid shows. Row 1 fills all of them, including
    // the bigint 9007199254740993, which a double cannot hold. Rows 2 to 4 leave most columns NULL
    // for the NULL and sorting tests.
    QVERIFY(dbtest::createDatabase(m_path, palavras + uR"(
create table TIPOS (
  ID integer not null primary key,
  PEQ smallint, INTE integer, GRANDE bigint, PRECO numeric(15,2), TAXA numeric(15,4),
  REAL_ float, DUPLO double precision, DIA date, HORA time, MOMENTO timestamp,
  COD char(5), NOME varchar(40), NOTAS blob sub_type text, DADOS blob sub_type binary, ACTIVO boolean);
insert into TIPOS values (1, -7, 123456, 9007199254740993, 1234.5, -0.0125, 0.1, 2.25,
  '2024-02-29', '13:45:30.1230', '2024-02-09 08:05:03.5000', 'AB', 'Olá, Água', 'texto longo', x'00FF10', true);
insert into TIPOS (ID, PEQ, PRECO, TAXA, NOME, NOTAS, ACTIVO) values (2, 300, -0.5, 12, 'Ana', 'nota', false);
insert into TIPOS (ID, NOME) values (3, 'Bruno');
insert into TIPOS (ID, PRECO, NOME, NOTAS) values (4, 99.99, 'álamo', 'Nota 1');
)"_s));
}

void tst_DatasetSource::init()
{
    m_connection = std::make_unique<db::Connection>();
    m_connection->setDatabaseName(m_path);
    m_connection->setUserName(u"SYSDBA"_s);
    m_transaction = std::make_unique<db::Transaction>(m_connection.get());
    m_connection->setDefaultTransaction(m_transaction.get());
    m_connection->open();
    m_dataset = std::make_unique<db::Dataset>(m_connection.get(), m_transaction.get());
    m_view = std::make_unique<grid::GridView>();
    // The object name becomes the prefix of every column name, as namesDuplicateColumnsApart
    // expects.
    m_view->setObjectName(u"gridResultsDBTableView1"_s);
    // Created before setDataSource, so the tester also watches the model through the source change
    // and every later query.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setDataSource(std::make_shared<DatasetSource>(m_dataset.get()));
    m_view->resize(900, 300);
    m_view->show();
    // Waiting for the window to be exposed lets the later grab() calls paint a real window.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_DatasetSource::cleanup()
{
    // The tester goes first, as it holds the view's model, then the view, since its DatasetSource
    // points at the dataset. The connection goes last, because the dataset and transaction were
    // built on it.
    m_tester.reset();
    m_view.reset();
    m_dataset.reset();
    m_transaction.reset();
    m_connection.reset();
}

// What the main window does with every execution: reopen, then rebuild the columns.
void tst_DatasetSource::show(const QString &sql)
{
    m_dataset->close();
    m_dataset->setSelectSql(sql);
    m_dataset->open();
    // Without this rebuild the view keeps its old columns, as followsReopenedDataset shows.
    m_view->clearColumns();
    m_view->createColumnsFromSource();
}

QStringList tst_DatasetSource::column(int logical) const
{
    QStringList values;
    // NULL cells give empty strings here.
    for (int row = 0; row < m_view->model()->rowCount(); ++row)
        values << m_view->model()->index(row, logical).data().toString();
    return values;
}

void tst_DatasetSource::displaysEveryType_data()
{
    // Each row names a TIPOS column and gives the text and right alignment expected in the row
    // with ID 1.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");

    QTest::newRow("smallint") << u"PEQ"_s << u"-7"_s << true;
    QTest::newRow("integer") << u"INTE"_s << u"123456"_s << true;
    QTest::newRow("bigint, beyond a double") << u"GRANDE"_s << u"9007199254740993"_s << true;
    // 1234.5 is shown with the two decimals of numeric(15,2) and a comma.
    QTest::newRow("numeric(15,2)") << u"PRECO"_s << u"1234,50"_s << true;
    QTest::newRow("numeric(15,4)") << u"TAXA"_s << u"-0,0125"_s << true;
    QTest::newRow("float without its binary noise") << u"REAL_"_s << u"0,1"_s << true;
    QTest::newRow("double") << u"DUPLO"_s << u"2,25"_s << true;
    QTest::newRow("date") << u"DIA"_s << u"29-02-2024"_s << false;
    // The stored fraction .1230 is not shown.
    QTest::newRow("time") << u"HORA"_s << u"13:45:30"_s << false;
    QTest::newRow("timestamp") << u"MOMENTO"_s << u"09-02-2024 08:05:03"_s << false;
    // char(5) keeps the three trailing spaces after 'AB'.
    QTest::newRow("char with its padding") << u"COD"_s << u"AB   "_s << false;
    QTest::newRow("varchar in Windows-1252") << u"NOME"_s << u"Olá, Água"_s << false;
    QTest::newRow("text blob") << u"NOTAS"_s << u"texto longo"_s << false;
    QTest::newRow("binary blob") << u"DADOS"_s << u"(BLOB)"_s << false;
    QTest::newRow("boolean") << u"ACTIVO"_s << u"Verdadeiro"_s << false;
}

void tst_DatasetSource::displaysEveryType()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, right);

    show(u"select * from TIPOS order by ID"_s);
    // The model's columns follow the dataset's field order, so the field index is also the model
    // column.
    const int logical = m_dataset->fieldIndex(field);
    QVERIFY(logical >= 0);
    QCOMPARE(m_view->model()->headerData(logical, Qt::Horizontal).toString(), field);
    const QModelIndex cell = m_view->model()->index(0, logical);
    QCOMPARE(cell.data().toString(), text);
    // Only the numeric columns expect right alignment; the check looks at the AlignRight bit
    // alone.
    QCOMPARE(bool(cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight), right);
    QCOMPARE(m_view->recordCount(), 4);
    // grab() paints the view with this data; a null pixmap fails the test.
    QVERIFY(!m_view->grab().isNull());
}

void tst_DatasetSource::showsNullsEmpty()
{
    // Row 3 sets only ID and NOME, so every other column must report NullRole and show no text.
    show(u"select * from TIPOS where ID = 3"_s);
    for (int field = 0; field < m_view->model()->columnCount(); ++field) {
        const QModelIndex cell = m_view->model()->index(0, field);
        const bool isName = field == m_dataset->fieldIndex(u"NOME"_s) || field == 0;
        QCOMPARE(cell.data(grid::GridModel::NullRole).toBool(), !isName);
        if (!isName)
            QVERIFY2(cell.data().toString().isEmpty(), qPrintable(m_dataset->fieldInfo(field).name));
    }
}

void tst_DatasetSource::namesDuplicateColumnsApart()
{
    // Three result columns are named ID and one is named NOME, so the grid must make each caption
    // and name unique.
    show(u"select ID, NOME as ID, 1 as ID, NOME from TIPOS where ID = 2"_s);
    const grid::ColumnSet columns = m_view->columns();
    QStringList names;
    QStringList captions;
    for (const grid::Column &column : columns.columns()) {
        names << column.name;
        captions << column.caption;
    }
    // Later duplicates get _1 and _2 in result order. Names are the view's object name followed by
    // the caption.
    QCOMPARE(captions, (QStringList {u"ID"_s, u"ID_1"_s, u"ID_2"_s, u"NOME"_s}));
    QCOMPARE(names,
             (QStringList {u"gridResultsDBTableView1ID"_s, u"gridResultsDBTableView1ID_1"_s,
                           u"gridResultsDBTableView1ID_2"_s, u"gridResultsDBTableView1NOME"_s}));
    // Column 1 is NOME under the alias ID, so it shows the name in the row with ID 2.
    QCOMPARE(column(1), QStringList {u"Ana"_s});
}

void tst_DatasetSource::showsEmptyResult()
{
    show(u"select * from TIPOS where ID < 0"_s);
    QCOMPARE(m_view->recordCount(), 0);
    QCOMPARE(m_view->model()->rowCount(), 0);
    // With no rows, the field list still gives all 16 TIPOS columns.
    QCOMPARE(m_view->model()->columnCount(), 16);
    QVERIFY(!m_view->grab().isNull());
}

void tst_DatasetSource::sortsStoredValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("ids");

    // PRECO holds 1234.5, -0.5, NULL and 99.99 for IDs 1 to 4. The order is therefore NULL, then
    // -0.5, 99.99 and 1234.5.
    QTest::newRow("numeric, NULL first") << u"PRECO"_s << QList<int> {3, 2, 4, 1};
    // álamo comes before Ana (l before n), rather than after every unaccented word, then Bruno,
    // then Olá, Água.
    QTest::newRow("text with accents") << u"NOME"_s << QList<int> {4, 2, 3, 1};
    QTest::newRow("text blob") << u"NOTAS"_s << QList<int> {3, 2, 4, 1};
    // IDs 3 and 4 are both NULL and come out in row order, before -7 and 300.
    QTest::newRow("smallint") << u"PEQ"_s << QList<int> {3, 4, 1, 2};
}

void tst_DatasetSource::sortsStoredValues()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, ids);

    // The source is separate from the view and is built before the dataset opens; it still reads
    // the rows once the dataset is open.
    DatasetSource source(m_dataset.get());
    m_dataset->setSelectSql(u"select * from TIPOS order by ID"_s);
    m_dataset->open();
    const std::vector<int> rows
        = grid::sortedRows(source, {{m_dataset->fieldIndex(field), Qt::AscendingOrder}});
    QList<int> actual;
    // Maps each sorted row index back to its ID through column 0.
    for (const int row : rows)
        actual << int(source.int64(row, 0));
    QCOMPARE(actual, ids);
}

void tst_DatasetSource::followsReopenedDataset()
{
    show(u"select ID, NOME from TIPOS where ID <= 2 order by ID"_s);
    QCOMPARE(column(1), (QStringList {u"Olá, Água"_s, u"Ana"_s}));
    m_dataset->close();
    // Once the dataset is closed, the source reports no rows, even before the view is rebuilt.
    QCOMPARE(m_view->dataSource()->rowCount(), 0);
    QVERIFY(!m_view->grab().isNull()); // painted between a close and the next rebuild

    // Reopened with other rows and fields, not yet rebuilt: the view keeps what it was told.
    m_dataset->setSelectSql(u"select NOTAS, DIA, ID from TIPOS order by ID"_s);
    m_dataset->open();
    QCOMPARE(m_view->model()->rowCount(), 2);
    grid::ColumnSet columns = m_view->columns();
    // Sorting on stale columns against the reopened dataset must not break painting.
    columns.clickSort(1, false);
    m_view->setColumns(columns);
    QVERIFY(!m_view->grab().isNull());

    m_view->clearColumns();
    m_view->createColumnsFromSource();
    QCOMPARE(m_view->model()->rowCount(), 4);
    QCOMPARE(m_view->model()->columnCount(), 3);
    // Column 1 is now DIA, which only the row with ID 1 holds.
    QCOMPARE(column(1), (QStringList {u"29-02-2024"_s, QString(), QString(), QString()}));
}

namespace {

// Where two readings of a column part, or an empty text when they agree.
template<typename T>
QString difference(const char *what, const std::vector<T> &bulk, const std::vector<T> &cells)
{
    // Sizes are compared first, since std::mismatch with three iterators reads as many elements of
    // cells as bulk has.
    if (bulk.size() != cells.size())
        return u"%1: %2 values, read by cells %3"_s.arg(QLatin1StringView(what))
            .arg(bulk.size())
            .arg(cells.size());
    // The offset of the first mismatch tells which position of the row list disagrees.
    const auto [at, _] = std::mismatch(bulk.begin(), bulk.end(), cells.begin());
    return at == bulk.end() ? QString()
                            : u"%1 differ at %2"_s.arg(QLatin1StringView(what)).arg(at - bulk.begin());
}

QString difference(const grid::ColumnValues &bulk, const grid::ColumnValues &cells)
{
    // All five comparisons are built before the loop runs; the first non-empty message, in member
    // order, is returned.
    for (const QString &found :
         {difference("nulls", bulk.nulls, cells.nulls), difference("integers", bulk.integers, cells.integers),
          difference("reals", bulk.reals, cells.reals), difference("text ids", bulk.textIds, cells.textIds),
          difference("texts", bulk.texts, cells.texts)}) {
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Every row in order; a shuffled half with some rows twice; rows beyond the result.
std::vector<std::vector<int>> rowLists(int count)
{
    std::vector<int> all(static_cast<size_t>(count));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> shuffled = all;
    // One fixed-seed generator drives both shuffles, so the lists are the same on every run.
    std::mt19937 random(7);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // This keeps half the rows in random order, then appends 20 of them again and reshuffles, so
    // some rows appear twice. It needs at least 40 rows, which readsColumnsAsCells ensures by
    // requiring more than 50.
    shuffled.resize(shuffled.size() / 2);
    shuffled.insert(shuffled.end(), shuffled.begin(), shuffled.begin() + 20);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // The last list mixes the last row and 0 with count, count + 10 and -1, which lie outside the
    // result; both readers must treat them alike.
    return {all, shuffled, {count - 1, count, count + 10, -1, 0}};
}

} // namespace

void tst_DatasetSource::readsColumnsAsCells_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("filtered"); // only the lines of one warehouse shown
    QTest::addColumn<bool>("nulls"); // some cells NULL
    QTest::addColumn<QStringList>("texts"); // texts that must be among the column's texts

    // One line in three NULL where the value allows it, so NULLs sit between repeated values.
    const QString odd = u"case when mod(ID, 3) = 0 then null else %1 end"_s;
    QTest::newRow("smallint") << u"LINHA"_s << false << false << QStringList();
    QTest::newRow("integer") << u"FIRMA"_s << false << false << QStringList();
    QTest::newRow("bigint") << u"DOC_ID * 1000000000"_s << false << false << QStringList();
    QTest::newRow("numeric(15,2) with NULLs") << odd.arg(u"TOTAL"_s) << false << true << QStringList();
    QTest::newRow("numeric(15,4), filtered") << u"PRECO_UNITARIO"_s << true << false << QStringList();
    QTest::newRow("float") << u"cast(QUANTIDADE as float)"_s << false << false << QStringList();
    QTest::newRow("double with NULLs")
        << odd.arg(u"cast(TOTAL as double precision)"_s) << false << true << QStringList();
    QTest::newRow("date with NULLs") << odd.arg(u"DATA"_s) << false << true << QStringList();
    QTest::newRow("time") << u"cast('08:00:00.1230' as time) + mod(ID, 500) * 61"_s << false << false
                          << QStringList();
    QTest::newRow("timestamp with NULLs, filtered")
        << odd.arg(u"cast(DATA as timestamp) + mod(ID, 48) / 48.000000"_s) << true << true << QStringList();
    QTest::newRow("boolean with NULLs") << odd.arg(u"LINHA > 1"_s) << false << true << QStringList();
    QTest::newRow("repeated texts") << u"DESCRICAO"_s << false << false << QStringList();
    QTest::newRow("repeated texts, filtered") << odd.arg(u"ARTIGO"_s) << true << true << QStringList();
    // Cast to char(6), so the text 'UN' must keep four trailing spaces.
    QTest::newRow("char keeps its padding")
        << u"cast(UNIDADE as char(6))"_s << false << false << QStringList {u"UN    "_s};
    // ID mod 3 gives NULL, an empty varchar and 'Três' in turn, so empty texts sit next to NULLs.
    QTest::newRow("empty texts beside NULLs")
        << u"case mod(ID, 3) when 0 then null when 1 then cast('' as varchar(5)) else 'Três' end"_s << false
        << true << QStringList {u""_s, u"Três"_s};
    QTest::newRow("Windows-1252 bytes above 0x7F")
        << u"case mod(ID, 4) when 0 then '€ 1' when 1 then 'ç…' when 2 then 'Œ' else 'c' end"_s << false
        << false << QStringList {u"€ 1"_s, u"ç… "_s, u"Œ  "_s}; // CHAR(3), as the longest text
    QTest::newRow("text blob with NULLs")
        << odd.arg(u"cast(DESCRICAO as blob sub_type text)"_s) << false << true << QStringList();
    QTest::newRow("binary blob") << u"cast(ARTIGO as blob sub_type binary)"_s << false << false
                                 << QStringList();
    QTest::newRow("every cell NULL") << u"cast(null as varchar(10))"_s << false << true << QStringList();
}

// The reading of whole columns gives exactly what the grid's cell by cell reading gives.
void tst_DatasetSource::readsColumnsAsCells()
{
    QFETCH(QString, expression);
    QFETCH(bool, filtered);
    QFETCH(bool, nulls);
    QFETCH(QStringList, texts);

    // A separate connection to the demo database, since DOC_LINHAS is not in the fixture file.
    db::Connection connection;
    connection.setDatabaseName(m_demoPath);
    connection.setUserName(u"SYSDBA"_s);
    db::Transaction transaction(&connection);
    connection.setDefaultTransaction(&transaction);
    connection.open();
    db::Dataset dataset(&connection, &transaction);
    // Column 1 is always VALOR; ARMAZEM, column 0, is there for the filter.
    dataset.setSelectSql(u"select ARMAZEM, %1 as VALOR from DOC_LINHAS order by ID"_s.arg(expression));
    dataset.open();
    if (filtered) {
        dataset.setFilter(u"ARMAZEM = 2"_s);
        dataset.setFiltered(true);
    }
    const DatasetSource source(&dataset);
    // More than 50 rows keeps rowLists' halving and its 20 repeated rows within range.
    QVERIFY(source.rowCount() > 50);
    // Calling readColumn and readNulls through grid::DataSource with a qualified name runs
    // grid::DataSource's own versions rather than any override in DatasetSource.
    const grid::DataSource &cells = source;

    for (const std::vector<int> &rows : rowLists(source.rowCount())) {
        grid::ColumnValues bulk, byCell;
        source.readColumn(1, rows, bulk);
        cells.DataSource::readColumn(1, rows, byCell);
        QVERIFY2(difference(bulk, byCell).isEmpty(), qPrintable(difference(bulk, byCell)));
        std::vector<quint8> bulkNulls, cellNulls;
        source.readNulls(1, rows, bulkNulls);
        cells.DataSource::readNulls(1, rows, cellNulls);
        // The NULL flags read on their own must also match between the two readings.
        QVERIFY(bulkNulls == cellNulls);
    }

    // The case holds what its name says.
    grid::ColumnValues values;
    const std::vector<int> all = rowLists(source.rowCount()).front();
    source.readColumn(1, all, values);
    // Checks the data row's nulls flag against whether any cell read was NULL.
    QCOMPARE(std::count(values.nulls.begin(), values.nulls.end(), 1) > 0, nulls);
    for (const QString &text : texts)
        QVERIFY2(std::ranges::find(values.texts, text) != values.texts.end(), qPrintable(text));
    if (!values.texts.empty())
        QVERIFY(values.texts.size() < all.size()); // repeated texts share their entry
}

void tst_DatasetSource::readsClosedDatasetAsNulls()
{
    m_dataset->setSelectSql(u"select * from TIPOS order by ID"_s);
    m_dataset->open();
    const DatasetSource source(m_dataset.get());
    // The source was built while the dataset was open; after close, every read must give NULLs.
    m_dataset->close();
    const std::vector<int> rows {0, 1, 2};
    // Column 0, the NOME column and the out-of-range index 99 must each read as three NULLs.
    for (int col : {0, m_dataset->fieldIndex(u"NOME"_s), 99}) {
        grid::ColumnValues values;
        source.readColumn(col, rows, values);
        QCOMPARE(values.nulls, (std::vector<quint8> {1, 1, 1}));
    }
}

void tst_DatasetSource::ordersGroupsAndFiltersTexts_data()
{
    QTest::addColumn<bool>("filtered"); // the dataset's own filter hides some rows
    QTest::addColumn<bool>("descending");

    QTest::newRow("ascending") << false << false;
    QTest::newRow("descending") << false << true;
    QTest::newRow("filtered, ascending") << true << false;
    QTest::newRow("filtered, descending") << true << true;
}

// Sorting, grouping and filtering a text column on the dictionary's numbers give what a plain
// stable sort of the texts by the pt_PT collation and a scan of them give.
void tst_DatasetSource::ordersGroupsAndFiltersTexts()
{
    QFETCH(bool, filtered);
    QFETCH(bool, descending);

    m_dataset->setSelectSql(u"select ID, PALAVRA from PALAVRAS order by ID"_s);
    m_dataset->open();
    if (filtered) {
        // IDs run from 1 to 700, so ID > 250 keeps 450 rows.
        m_dataset->setFilter(u"ID > 250"_s);
        m_dataset->setFiltered(true);
    }
    const DatasetSource source(m_dataset.get());
    std::vector<int> all(size_t(source.rowCount()));
    std::iota(all.begin(), all.end(), 0);
    QCOMPARE(all.size(), filtered ? size_t(450) : size_t(700));

    const QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    const auto before = [&](int a, int b) { // NULL below every text
        // Two NULLs compare as equal, so they keep their row order in the stable sort.
        if (source.isNull(a, 1) || source.isNull(b, 1))
            return source.isNull(a, 1) && !source.isNull(b, 1);
        return collator.compare(source.text(a, 1), source.text(b, 1)) < 0;
    };
    std::vector<int> expected = all;
    // Swapping the arguments keeps equal texts in row order in both directions, while NULLs move
    // to the end.
    if (descending)
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return before(b, a); });
    else
        std::stable_sort(expected.begin(), expected.end(), before);
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // sortedRows must give this exact order, ties included.
    QCOMPARE(grid::sortedRows(source, {{1, order}}), expected);

    grid::GroupTree tree;
    // An empty message means the tree was built; no summaries are asked for.
    QCOMPARE(tree.build(source, {{1, order}}, all, grid::Summaries {}), QString());
    QCOMPARE(tree.rows(), expected);
    std::vector<int> starts; // where the sorted texts change
    for (size_t i = 0; i < expected.size(); ++i) {
        // A group starts at the first row and wherever two neighbours are not equal under the
        // collator.
        if (i == 0 || before(expected[i - 1], expected[i]) || before(expected[i], expected[i - 1]))
            starts.push_back(int(i));
    }
    QCOMPARE(size_t(tree.topLevelCount()), starts.size());
    for (size_t group = 0; group < starts.size(); ++group)
        QCOMPARE(tree.groups()[group].first, starts[group]);

    // The expected rows come from a case-insensitive QString::contains, so 'ÁG' matches Água and
    // água but not AGUA or agua.
    for (const QString &value : {u"ÁG"_s, u"a"_s, u"ç"_s, u"ole"_s}) {
        grid::Filter filter;
        filter.root.conditions = {{1, grid::FilterOperator::Contains, value, {}}};
        std::vector<int> scanned;
        std::ranges::copy_if(all, std::back_inserter(scanned), [&](int row) {
            return !source.isNull(row, 1) && source.text(row, 1).contains(value, Qt::CaseInsensitive);
        });
        QCOMPARE(grid::filteredRows(source, filter, all), scanned);
    }
    grid::Filter blanks;
    // Blank matches NULL and the empty text alike.
    blanks.root.conditions = {{1, grid::FilterOperator::Blank, {}, {}}};
    std::vector<int> scanned;
    std::ranges::copy_if(all, std::back_inserter(scanned),
                         [&](int row) { return source.isNull(row, 1) || source.text(row, 1).isEmpty(); });
    // The fixture's NULL and empty words make this hold, so the comparison below is not vacuous.
    QVERIFY(!scanned.empty());
    QCOMPARE(grid::filteredRows(source, blanks, all), scanned);
}

// QTEST_MAIN rather than the GUI-less form, since the tests show and grab a widget.
QTEST_MAIN(tst_DatasetSource)
#include "tst_DatasetSource.moc"
