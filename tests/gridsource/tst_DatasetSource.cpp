#include "gridsource/DatasetSource.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Sorting.h"

#include "db/DbFixture.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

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

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<db::Transaction> m_transaction;
    std::unique_ptr<db::Dataset> m_dataset;
    std::unique_ptr<grid::GridView> m_view;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    void show(const QString &sql);
    QStringList column(int logical) const;
};

void tst_DatasetSource::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"source.fdb"_s);
    QVERIFY(dbtest::createDatabase(m_path, uR"(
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
    m_view->setObjectName(u"gridResultsDBTableView1"_s);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setDataSource(std::make_shared<DatasetSource>(m_dataset.get()));
    m_view->resize(900, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_DatasetSource::cleanup()
{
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
    m_view->clearColumns();
    m_view->createColumnsFromSource();
}

QStringList tst_DatasetSource::column(int logical) const
{
    QStringList values;
    for (int row = 0; row < m_view->model()->rowCount(); ++row)
        values << m_view->model()->index(row, logical).data().toString();
    return values;
}

void tst_DatasetSource::displaysEveryType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("right");

    QTest::newRow("smallint") << u"PEQ"_s << u"-7"_s << true;
    QTest::newRow("integer") << u"INTE"_s << u"123456"_s << true;
    QTest::newRow("bigint, beyond a double") << u"GRANDE"_s << u"9007199254740993"_s << true;
    QTest::newRow("numeric(15,2)") << u"PRECO"_s << u"1234,50"_s << true;
    QTest::newRow("numeric(15,4)") << u"TAXA"_s << u"-0,0125"_s << true;
    QTest::newRow("float without its binary noise") << u"REAL_"_s << u"0,1"_s << true;
    QTest::newRow("double") << u"DUPLO"_s << u"2,25"_s << true;
    QTest::newRow("date") << u"DIA"_s << u"29-02-2024"_s << false;
    QTest::newRow("time") << u"HORA"_s << u"13:45:30"_s << false;
    QTest::newRow("timestamp") << u"MOMENTO"_s << u"09-02-2024 08:05:03"_s << false;
    QTest::newRow("char with its padding") << u"COD"_s << u"AB   "_s << false;
    QTest::newRow("varchar in Windows-1252") << u"NOME"_s << u"Olá, Água"_s << false;
    QTest::newRow("text blob") << u"NOTAS"_s << u"texto longo"_s << false;
    QTest::newRow("binary blob") << u"DADOS"_s << u"(BLOB)"_s << false;
    QTest::newRow("boolean") << u"ACTIVO"_s << u"Sim"_s << false;
}

void tst_DatasetSource::displaysEveryType()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, right);

    show(u"select * from TIPOS order by ID"_s);
    const int logical = m_dataset->fieldIndex(field);
    QVERIFY(logical >= 0);
    QCOMPARE(m_view->model()->headerData(logical, Qt::Horizontal).toString(), field);
    const QModelIndex cell = m_view->model()->index(0, logical);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(bool(cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight), right);
    QCOMPARE(m_view->recordCount(), 4);
    QVERIFY(!m_view->grab().isNull());
}

void tst_DatasetSource::showsNullsEmpty()
{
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
    show(u"select ID, NOME as ID, 1 as ID, NOME from TIPOS where ID = 2"_s);
    const grid::ColumnSet columns = m_view->columns();
    QStringList names;
    QStringList captions;
    for (const grid::Column &column : columns.columns()) {
        names << column.name;
        captions << column.caption;
    }
    QCOMPARE(captions, (QStringList {u"ID"_s, u"ID_1"_s, u"ID_2"_s, u"NOME"_s}));
    QCOMPARE(names,
             (QStringList {u"gridResultsDBTableView1ID"_s, u"gridResultsDBTableView1ID_1"_s,
                           u"gridResultsDBTableView1ID_2"_s, u"gridResultsDBTableView1NOME"_s}));
    QCOMPARE(column(1), QStringList {u"Ana"_s});
}

void tst_DatasetSource::showsEmptyResult()
{
    show(u"select * from TIPOS where ID < 0"_s);
    QCOMPARE(m_view->recordCount(), 0);
    QCOMPARE(m_view->model()->rowCount(), 0);
    QCOMPARE(m_view->model()->columnCount(), 16);
    QVERIFY(!m_view->grab().isNull());
}

void tst_DatasetSource::sortsStoredValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("numeric, NULL first") << u"PRECO"_s << QList<int> {3, 2, 4, 1};
    QTest::newRow("text with accents") << u"NOME"_s << QList<int> {4, 2, 3, 1};
    QTest::newRow("text blob") << u"NOTAS"_s << QList<int> {3, 2, 4, 1};
    QTest::newRow("smallint") << u"PEQ"_s << QList<int> {3, 4, 1, 2};
}

void tst_DatasetSource::sortsStoredValues()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, ids);

    DatasetSource source(m_dataset.get());
    m_dataset->setSelectSql(u"select * from TIPOS order by ID"_s);
    m_dataset->open();
    const std::vector<int> rows
        = grid::sortedRows(source, {{m_dataset->fieldIndex(field), Qt::AscendingOrder}});
    QList<int> actual;
    for (const int row : rows)
        actual << int(source.int64(row, 0));
    QCOMPARE(actual, ids);
}

void tst_DatasetSource::followsReopenedDataset()
{
    show(u"select ID, NOME from TIPOS where ID <= 2 order by ID"_s);
    QCOMPARE(column(1), (QStringList {u"Olá, Água"_s, u"Ana"_s}));
    m_dataset->close();
    QCOMPARE(m_view->dataSource()->rowCount(), 0);
    QVERIFY(!m_view->grab().isNull()); // painted between a close and the next rebuild

    // Reopened with other rows and fields, not yet rebuilt: the view keeps what it was told.
    m_dataset->setSelectSql(u"select NOTAS, DIA, ID from TIPOS order by ID"_s);
    m_dataset->open();
    QCOMPARE(m_view->model()->rowCount(), 2);
    grid::ColumnSet columns = m_view->columns();
    columns.clickSort(1, false);
    m_view->setColumns(columns);
    QVERIFY(!m_view->grab().isNull());

    m_view->clearColumns();
    m_view->createColumnsFromSource();
    QCOMPARE(m_view->model()->rowCount(), 4);
    QCOMPARE(m_view->model()->columnCount(), 3);
    QCOMPARE(column(1), (QStringList {u"29-02-2024"_s, QString(), QString(), QString()}));
}

QTEST_MAIN(tst_DatasetSource)
#include "tst_DatasetSource.moc"
