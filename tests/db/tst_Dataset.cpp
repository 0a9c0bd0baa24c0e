/*
 * Exercises db::Dataset on a temporary database with a table that has one column of each type plus
 * a row of nulls, a five-row customer table, an orders table for master/detail reading, and a text
 * table that starts empty. Before every test, init() opens a fresh connection whose default
 * transaction is m_transaction, and query() creates datasets bound to both, so the connection's
 * own queries see the datasets' uncommitted changes. Tests cover reading each column type,
 * parameter parsing, binding and range checks, navigation, locate and filter expressions, edits
 * through update, insert and delete statements, blob streaming, text encoding and the signals.
 * Tests that write roll back or delete their rows so that the fixed data the others expect stays
 * as created.
 */
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

#include "base/Cp1252.h"
#include "base/Error.h"
#include "db/DbFixture.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace db;

class tst_Dataset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readsEveryColumnType_data();
    void readsEveryColumnType();
    void readsNulls();
    void keepsScaledIntegerExact();
    void namesDuplicateColumns();

    void findsNamedParameters_data();
    void findsNamedParameters();
    void setsRepeatedNameEverywhere();
    void describesParameterTypes_data();
    void describesParameterTypes();
    void bindsValuesOfAnyType_data();
    void bindsValuesOfAnyType();
    void takesParametersFromMaster();
    void refusesSqlWithNul();
    void refusesValuesTheParameterCannotHold_data();
    void refusesValuesTheParameterCannotHold();

    void navigates();
    void locates_data();
    void locates();
    void filters_data();
    void filters();
    void filtersFromBeforeOpen();
    void refusesBadFilter_data();
    void refusesBadFilter();

    void editsThroughStatements();
    void insertsAndDeletesThroughStatements();
    void refusesEditWithoutStatement();
    void readsBlobsOnlyWhenAsked();
    void copiesBlobsToAndFromStreams();
    void roundTripsWindows1252();
    void signalsOpenCloseAndCurrentRow();

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<Connection> m_connection;
    // cleanup() resets this before m_connection, so the transaction is never left pointing at a
    // connection that has already been destroyed.
    std::unique_ptr<Transaction> m_transaction;

    // Returns the dataset neither prepared nor opened, so that tests can set statements, filters
    // or a master first.
    std::unique_ptr<Dataset> query(const QString &sql);
    // Walks from first() to eof(), which leaves the dataset at eof; callers that need a given row
    // must move to it again.
    QList<int> ids(Dataset &dataset);
};

// Row 1 of TIPOS fills every column, row 2 only the key. In CLIENTES, row 4 has a null CLI and
// DESDE and row 5 a null SALDO; the filter and locate tests depend on those nulls.
void tst_Dataset::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("dataset.fdb"));
    QVERIFY(dbtest::createDatabase(m_path, QStringLiteral(R"(
create table TIPOS (
  ID integer not null primary key,
  PEQ smallint, INTE integer, GRANDE bigint, PRECO numeric(15,2), TAXA decimal(9,4),
  REAL_ float, DUPLO double precision, DIA date, HORA time, MOMENTO timestamp,
  COD char(5), NOME varchar(40), NOTAS blob sub_type text, DADOS blob sub_type binary, ACTIVO boolean);
insert into TIPOS values (1, -7, 123456, 9007199254740993, 1234.56, -0.0125, 1.5, 2.25,
  '2024-02-29', '13:45:30.1230', '2024-02-29 13:45:30.1230', 'AB', 'Olá', 'texto longo', x'00FF10', true);
insert into TIPOS (ID) values (2);
create table CLIENTES (ID integer not null primary key, NOME varchar(30), CLI char(1), SALDO numeric(12,2),
  DESDE date, NOTAS blob sub_type text, FOTO blob sub_type binary);
insert into CLIENTES (ID, NOME, CLI, SALDO, DESDE) values (1, 'Ana', 'T', 10.50, '2020-01-15');
insert into CLIENTES (ID, NOME, CLI, SALDO, DESDE) values (2, 'Bruno', 'F', -3.00, '2021-06-01');
insert into CLIENTES (ID, NOME, CLI, SALDO, DESDE) values (3, 'Carla', 'T', 0, '2022-12-31');
insert into CLIENTES (ID, NOME, CLI, SALDO, DESDE) values (4, 'Duarte', null, 250.75, null);
insert into CLIENTES (ID, NOME, CLI, SALDO, DESDE) values (5, 'Eva', 'T', null, '2023-03-03');
create table ENCOMENDAS (ID integer not null primary key, CLIENTE integer, TOTAL numeric(12,2));
insert into ENCOMENDAS values (10, 1, 5);
insert into ENCOMENDAS values (11, 2, 6);
insert into ENCOMENDAS values (12, 2, 7);
create table TEXTOS (ID integer not null primary key, TEXTO varchar(60), NOTA blob sub_type text);
)")));
}

void tst_Dataset::init()
{
    m_connection = std::make_unique<Connection>();
    m_connection->setDatabaseName(m_path);
    m_connection->setUserName(QStringLiteral("SYSDBA"));
    // Set as the default before open, so that queryValue on the connection runs in the same
    // transaction as the datasets.
    m_transaction = std::make_unique<Transaction>(m_connection.get());
    m_connection->setDefaultTransaction(m_transaction.get());
    m_connection->open();
}

void tst_Dataset::cleanup()
{
    m_transaction.reset();
    m_connection.reset();
}

std::unique_ptr<Dataset> tst_Dataset::query(const QString &sql)
{
    auto dataset = std::make_unique<Dataset>(m_connection.get(), m_transaction.get());
    dataset->setSelectSql(sql);
    return dataset;
}

QList<int> tst_Dataset::ids(Dataset &dataset)
{
    QList<int> ids;
    for (dataset.first(); !dataset.eof(); dataset.next())
        ids.append(dataset.asInteger(QStringLiteral("ID")));
    return ids;
}

void tst_Dataset::readsEveryColumnType_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");
    // The kind is carried as an int, so FieldKind needs no metatype registration to be used as a
    // data column.
    QTest::addColumn<int>("kind");

    QTest::newRow("smallint") << "PEQ" << QVariant(-7) << int(FieldKind::Integer);
    QTest::newRow("integer") << "INTE" << QVariant(123456) << int(FieldKind::Integer);
    // This value is 2^53 + 1, which a double would round, so it must come back as qlonglong with
    // every digit.
    QTest::newRow("bigint, beyond a double")
        << "GRANDE" << QVariant(qlonglong(9007199254740993LL)) << int(FieldKind::Integer);
    // numeric and decimal columns read as doubles, while their kind stays Scaled;
    // keepsScaledIntegerExact checks the exact integer behind them.
    QTest::newRow("numeric") << "PRECO" << QVariant(1234.56) << int(FieldKind::Scaled);
    QTest::newRow("decimal") << "TAXA" << QVariant(-0.0125) << int(FieldKind::Scaled);
    QTest::newRow("float") << "REAL_" << QVariant(1.5) << int(FieldKind::Float);
    QTest::newRow("double") << "DUPLO" << QVariant(2.25) << int(FieldKind::Float);
    QTest::newRow("date") << "DIA" << QVariant(QDate(2024, 2, 29)) << int(FieldKind::Date);
    QTest::newRow("time") << "HORA" << QVariant(QTime(13, 45, 30, 123)) << int(FieldKind::Time);
    QTest::newRow("timestamp") << "MOMENTO" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 123)))
                               << int(FieldKind::Timestamp);
    // char(5) keeps its trailing spaces: 'AB' is read back as AB followed by three spaces.
    QTest::newRow("char keeps its padding")
        << "COD" << QVariant(QStringLiteral("AB   ")) << int(FieldKind::Text);
    QTest::newRow("varchar") << "NOME" << QVariant(QStringLiteral("Olá")) << int(FieldKind::Text);
    QTest::newRow("text blob") << "NOTAS" << QVariant(QStringLiteral("texto longo"))
                               << int(FieldKind::TextBlob);
    QTest::newRow("binary blob") << "DADOS" << QVariant(QByteArray("\x00\xFF\x10", 3))
                                 << int(FieldKind::BinaryBlob);
    QTest::newRow("boolean") << "ACTIVO" << QVariant(true) << int(FieldKind::Boolean);
}

void tst_Dataset::readsEveryColumnType()
{
    QFETCH(QString, field);
    QFETCH(QVariant, expected);
    QFETCH(int, kind);

    auto dataset = query(QStringLiteral("select * from TIPOS where ID = 1"));
    dataset->open();
    QCOMPARE(dataset->recordCount(), 1);
    const int index = dataset->fieldIndex(field);
    QVERIFY(index >= 0);
    QCOMPARE(int(dataset->fieldKind(index)), kind);
    // The type is compared first; doubles are then compared as doubles so that QCOMPARE's fuzzy
    // comparison applies, and everything else as whole variants.
    QCOMPARE(dataset->value(field).typeId(), expected.typeId());
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(dataset->value(field).toDouble(), expected.toDouble());
    else
        QCOMPARE(dataset->value(field), expected);
    QVERIFY(!dataset->isNull(index));
}

void tst_Dataset::readsNulls()
{
    auto dataset = query(QStringLiteral("select * from TIPOS where ID = 2"));
    dataset->open();
    // Starts at 1 to skip ID, the only column filled in row 2.
    for (int field = 1; field < dataset->fieldCount(); ++field) {
        const QString name = dataset->fieldInfo(field).name;
        QVERIFY2(dataset->isNull(field), qPrintable(name));
        QVERIFY2(dataset->value(field).isNull(), qPrintable(name));
        // A null reads as an empty string, as 0 and as an empty byte view, never as an error.
        QCOMPARE(dataset->asText(name), QString());
        QCOMPARE(dataset->int64Value(field), 0);
        QVERIFY(dataset->textBytes(field).isEmpty());
    }
}

void tst_Dataset::keepsScaledIntegerExact()
{
    auto dataset = query(QStringLiteral("select PRECO, TAXA, GRANDE, NOME from TIPOS where ID = 1"));
    dataset->open();
    // PRECO is numeric(15,2), so 1234.56 is held as 123456 with scale -2, and doubleValue gives
    // 123456 × 10^-2.
    QCOMPARE(dataset->int64Value(0), 123456);
    QCOMPARE(dataset->fieldInfo(0).scale, -2);
    QCOMPARE(dataset->doubleValue(0), 1234.56);
    // TAXA is decimal(9,4), so -0.0125 is held as -125 with scale -4.
    QCOMPARE(dataset->int64Value(1), -125);
    QCOMPARE(dataset->int64Value(2), 9007199254740993LL);
    // textBytes gives the stored bytes of NOME rather than the decoded string.
    QCOMPARE(dataset->textBytes(3), QByteArrayView("Ol\xE1"));
}

void tst_Dataset::namesDuplicateColumns()
{
    auto dataset = query(QStringLiteral("select ID, ID, NOME as ID, NOME, ID as X from TIPOS"));
    dataset->prepare();
    QStringList names;
    for (const FieldInfo &field : dataset->fields())
        names.append(field.name);
    // Duplicate names get _1, _2 in order of appearance, whether they come from a column or an
    // alias; ID as X keeps its alias X.
    QCOMPARE(names, (QStringList {"ID", "ID_1", "ID_2", "NOME", "X"}));
    // The third column was renamed to ID_2 but still reports the alias it was given.
    QCOMPARE(dataset->fieldInfo(2).alias, QStringLiteral("ID"));
    QCOMPARE(dataset->fieldInfo(0).relation, QStringLiteral("TIPOS"));
}

void tst_Dataset::findsNamedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << "select * from CLIENTES where ID = :ID and NOME = :nome"
                           << QStringList {"ID", "nome"};
    QTest::newRow("inside a string") << "select * from CLIENTES where NOME = ':NAO' and ID = :SIM"
                                     << QStringList {"SIM"};
    QTest::newRow("doubled quote in a string")
        << "select * from CLIENTES where NOME = 'it''s :NAO' or ID = :SIM" << QStringList {"SIM"};
    QTest::newRow("quoted identifier")
        << "select ID as \"A:NAO\" from CLIENTES where ID = :SIM" << QStringList {"SIM"};
    QTest::newRow("line comment") << "select * from CLIENTES -- where ID = :NAO\nwhere ID = :SIM"
                                  << QStringList {"SIM"};
    QTest::newRow("block comment") << "select * /* :NAO\n:NAO2 */ from CLIENTES where ID = :SIM"
                                   << QStringList {"SIM"};
    // A ? parameter keeps its place with an empty name, so the named parameters after it still
    // match the statement's positions.
    QTest::newRow("question mark") << "select * from CLIENTES where ID = ? or ID = :B"
                                   << QStringList {"", "B"};
    // A repeated name gives one entry per occurrence, not one per name.
    QTest::newRow("repeated name") << "select * from CLIENTES where ID = :X or SALDO > :X"
                                   << QStringList {"X", "X"};
    QTest::newRow("none") << "select * from CLIENTES" << QStringList {};
}

void tst_Dataset::findsNamedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);

    auto dataset = query(sql);
    dataset->prepare();
    QStringList found;
    for (int i = 0; i < dataset->paramCount(); ++i)
        found.append(dataset->paramInfo(i).name);
    QCOMPARE(found, names);
}

void tst_Dataset::setsRepeatedNameEverywhere()
{
    // :N and :n count as the same name, so both positions must be found under N and set by a
    // single setParamByName.
    auto dataset = query(QStringLiteral("select ID from CLIENTES where ID = :N or ID = :n + 1 order by ID"));
    dataset->prepare();
    QCOMPARE(dataset->paramIndexes(QStringLiteral("N")), (QList<int> {0, 1}));
    QVERIFY(dataset->setParamByName(QStringLiteral("n"), 2));
    // An unknown name returns false instead of throwing.
    QVERIFY(!dataset->setParamByName(QStringLiteral("OUTRO"), 2));
    QCOMPARE(dataset->paramValue(1), QVariant(2));
    dataset->open();
    // With both parameters at 2 the condition becomes ID = 2 or ID = 3.
    QCOMPARE(ids(*dataset), (QList<int> {2, 3}));
}

void tst_Dataset::describesParameterTypes_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("sqlType");
    QTest::addColumn<int>("scale");

    QTest::newRow("smallint") << "PEQ" << int(SqlShort) << 0;
    QTest::newRow("integer") << "INTE" << int(SqlLong) << 0;
    QTest::newRow("bigint") << "GRANDE" << int(SqlInt64) << 0;
    // numeric(15,2) is described as a 64-bit integer with scale -2, matching what
    // keepsScaledIntegerExact reads.
    QTest::newRow("numeric") << "PRECO" << int(SqlInt64) << -2;
    QTest::newRow("double") << "DUPLO" << int(SqlDouble) << 0;
    QTest::newRow("float") << "REAL_" << int(SqlFloat) << 0;
    QTest::newRow("date") << "DIA" << int(SqlTypeDate) << 0;
    QTest::newRow("time") << "HORA" << int(SqlTypeTime) << 0;
    QTest::newRow("timestamp") << "MOMENTO" << int(SqlTimestamp) << 0;
    QTest::newRow("char") << "COD" << int(SqlText) << 0;
    QTest::newRow("varchar") << "NOME" << int(SqlVarying) << 0;
    QTest::newRow("boolean") << "ACTIVO" << int(SqlBoolean) << 0;
}

void tst_Dataset::describesParameterTypes()
{
    QFETCH(QString, column);
    QFETCH(int, sqlType);
    QFETCH(int, scale);

    // The parameter is compared with the column, so it takes that column's type; the column names
    // come from the fixed rows above.
    auto dataset = query(QStringLiteral("select ID from TIPOS where %1 = :VALOR").arg(column));
    dataset->prepare();
    QCOMPARE(dataset->paramCount(), 1);
    QCOMPARE(int(dataset->paramInfo(0).sqlType), sqlType);
    QCOMPARE(int(dataset->paramInfo(0).scale), scale);
}

void tst_Dataset::bindsValuesOfAnyType_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("integer from int") << "INTE" << QVariant(123456);
    QTest::newRow("integer from text") << "INTE" << QVariant(QStringLiteral("123456"));
    QTest::newRow("bigint from int64") << "GRANDE" << QVariant(qlonglong(9007199254740993LL));
    QTest::newRow("numeric from double") << "PRECO" << QVariant(1234.56);
    QTest::newRow("numeric from text") << "PRECO" << QVariant(QStringLiteral("1234.56"));
    QTest::newRow("date from date-time") << "DIA" << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    QTest::newRow("date from date") << "DIA" << QVariant(QDate(2024, 2, 29));
    QTest::newRow("time") << "HORA" << QVariant(QTime(13, 45, 30, 123));
    QTest::newRow("timestamp") << "MOMENTO"
                               << QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 123)));
    QTest::newRow("varchar with accent") << "NOME" << QVariant(QStringLiteral("Olá"));
    // char comparison pads the shorter value, so AB matches the stored padded value.
    QTest::newRow("char without padding") << "COD" << QVariant(QStringLiteral("AB"));
    QTest::newRow("boolean") << "ACTIVO" << QVariant(true);
}

void tst_Dataset::bindsValuesOfAnyType()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);

    auto dataset = query(QStringLiteral("select ID from TIPOS where %1 = :VALOR").arg(column));
    dataset->prepare();
    dataset->setParamValue(0, value);
    // paramValue must give back the value as it was set, before any conversion for binding.
    QCOMPARE(dataset->paramValue(0), value);
    dataset->open();
    // Whatever the conversion, the bound value must match row 1 and nothing else.
    QCOMPARE(ids(*dataset), QList<int> {1});
}

void tst_Dataset::takesParametersFromMaster()
{
    auto master = query(QStringLiteral("select ID, NOME from CLIENTES order by ID"));
    master->open();
    // The detail dataset takes :ID from the master's current row, so the master is first moved to
    // ID 2.
    QVERIFY(master->locate(QStringLiteral("ID"), {2}));

    auto detail = query(QStringLiteral("select ID from ENCOMENDAS where CLIENTE = :ID order by ID"));
    detail->setMasterSource(master.get());
    detail->open();
    // Customer 2 has orders 11 and 12.
    QCOMPARE(ids(*detail), (QList<int> {11, 12}));
}

// The server would read the statement only up to the NUL: the rest would be dropped unseen.
void tst_Dataset::refusesSqlWithNul()
{
    auto dataset
        = query(QStringLiteral("select ID from CLIENTES") + QChar(0) + QStringLiteral(" where ID = 1"));
    // The statement is refused before it reaches the server, and the dataset stays unprepared.
    QVERIFY_THROWS_EXCEPTION(base::Error, dataset->prepare());
    QVERIFY(!dataset->isPrepared());
}

void tst_Dataset::refusesValuesTheParameterCannotHold_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    // Lengths and ranges follow the columns: NOME is varchar(30), SALDO numeric(12,2) with ten
    // integer digits, and ID a 32-bit integer.
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString byName = QStringLiteral("select ID from CLIENTES where NOME = :NOME");
    const QString bySaldo = QStringLiteral("select ID from CLIENTES where SALDO = :SALDO");
    const QString byId = QStringLiteral("select ID from CLIENTES where ID = ?");
    const QString tooBig = QStringLiteral("o número está fora dos limites do tipo do parâmetro.");
    QTest::newRow("text as long as the column") << byName << QVariant(QString(30, u'a')) << QString();
    QTest::newRow("text longer than the column")
        << byName << QVariant(QString(31, u'a'))
        << QStringLiteral(
               "O valor do parâmetro NOME não é aceite: o texto tem 31 caracteres e o parâmetro leva "
               "no máximo 30.");
    // A text far beyond the column gets a different message, one that gives no character count.
    QTest::newRow("text beyond any parameter")
        << byName << QVariant(QString(40000, u'a'))
        << QStringLiteral("O valor do parâmetro NOME não é aceite: o texto é demasiado longo.");
    QTest::newRow("decimal that fits") << bySaldo << QVariant(QStringLiteral("9999999999.99")) << QString();
    QTest::newRow("decimal out of range")
        << bySaldo << QVariant(QStringLiteral("99999999999999999999"))
        << QStringLiteral("O valor do parâmetro SALDO não é aceite: ") + tooBig;
    QTest::newRow("whole number that fits") << byId << QVariant(qint64(2147483647)) << QString();
    // 2147483648 is one past the largest 32-bit integer; the unnamed ? parameter is named in the
    // message by its 1-based position, while index() stays 0-based.
    QTest::newRow("whole number out of range")
        << byId << QVariant(qint64(2147483648))
        << QStringLiteral("O valor do 1.º parâmetro não é aceite: ") + tooBig;
    QTest::newRow("floating number out of range")
        << byId << QVariant(1e12) << QStringLiteral("O valor do 1.º parâmetro não é aceite: ") + tooBig;
}

// The user typed it: a message for the user that names the parameter, before the server is
// asked, and the dataset goes on working.
void tst_Dataset::refusesValuesTheParameterCannotHold()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(QString, message);

    auto dataset = query(sql);
    dataset->prepare();
    // The value is bound after prepare, so the check happens at open, before the server sees the
    // value.
    dataset->setParamValue(0, value);
    try {
        dataset->open();
        QVERIFY2(message.isEmpty(), "the value was bound");
    } catch (const db::ParameterError &error) {
        QCOMPARE(error.message(), message);
        QCOMPARE(error.index(), 0);
        QVERIFY(!dataset->isActive());
    }
    // After a refusal the same dataset must close, take a value that fits and open again; a null
    // fits every parameter, and the ID statement gets 1.
    dataset->close();
    dataset->setParamValue(
        0, sql == QStringLiteral("select ID from CLIENTES where ID = ?") ? QVariant(1) : QVariant());
    dataset->open();
    QVERIFY(dataset->isActive());
}

void tst_Dataset::navigates()
{
    auto dataset = query(QStringLiteral("select ID from CLIENTES order by ID"));
    dataset->open();
    QCOMPARE(dataset->recordCount(), 5);
    QVERIFY(dataset->bof());
    // Opening sets bof and puts the dataset on record 1.
    QCOMPARE(dataset->recNo(), 1);
    dataset->next();
    dataset->next();
    QCOMPARE(dataset->recNo(), 3);
    QCOMPARE(dataset->asInteger(QStringLiteral("ID")), 3);
    dataset->prior();
    QCOMPARE(dataset->asInteger(QStringLiteral("ID")), 2);
    // last() is expected to set eof as well as move to record 5, and a further next() leaves the
    // position unchanged.
    dataset->last();
    QVERIFY(dataset->eof());
    QCOMPARE(dataset->recNo(), 5);
    dataset->next();
    QVERIFY(dataset->eof());
    QCOMPARE(dataset->recNo(), 5);
    // Moving to a given record clears eof.
    dataset->setRecNo(4);
    QVERIFY(!dataset->eof());
    QCOMPARE(dataset->asInteger(QStringLiteral("ID")), 4);
    dataset->first();
    // prior() on the first record only sets bof; the record number stays 1.
    dataset->prior();
    QVERIFY(dataset->bof());
    QCOMPARE(dataset->recNo(), 1);

    auto empty = query(QStringLiteral("select ID from CLIENTES where ID < 0"));
    empty->open();
    QVERIFY(empty->isEmpty());
    QVERIFY(empty->eof());
    QVERIFY(empty->bof());
    // An empty result is both bof and eof, and its record number is 0.
    QCOMPARE(empty->recNo(), 0);
}

void tst_Dataset::locates_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("id"); // 0: not found

    QTest::newRow("one integer field") << "ID" << QVariantList {4} << 4;
    // Field names are separated by ';' and matched against the values in the same order: CLI 'T'
    // with ID 3 is row 3.
    QTest::newRow("two fields") << "CLI;ID" << QVariantList {"T", 3} << 3;
    QTest::newRow("integer given as text") << "ID" << QVariantList {"5"} << 5;
    QTest::newRow("numeric") << "SALDO" << QVariantList {250.75} << 4;
    QTest::newRow("date") << "DESDE" << QVariantList {QDate(2021, 6, 1)} << 2;
    // A null value finds the row whose CLI is null, which is row 4.
    QTest::newRow("null") << "CLI" << QVariantList {QVariant()} << 4;
    QTest::newRow("case matters") << "NOME" << QVariantList {"ana"} << 0;
    QTest::newRow("no such row") << "CLI;ID" << QVariantList {"F", 3} << 0;
    // An unknown field makes locate return false instead of throwing.
    QTest::newRow("no such field") << "NADA" << QVariantList {1} << 0;
}

void tst_Dataset::locates()
{
    QFETCH(QString, fields);
    QFETCH(QVariantList, values);
    QFETCH(int, id);

    auto dataset = query(QStringLiteral("select * from CLIENTES order by ID"));
    dataset->open();
    // Starting on record 2 shows that a failed locate leaves the cursor where it was.
    dataset->setRecNo(2);
    QCOMPARE(dataset->locate(fields, values), id != 0);
    QCOMPARE(dataset->asInteger(QStringLiteral("ID")), id != 0 ? id : 2);
}

void tst_Dataset::filters_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QList<int>>("ids");

    QTest::newRow("text equal") << "CLI='T'" << QList<int> {1, 3, 5};
    // Row 4 has a null CLI, and a null never matches <>, so only Bruno's F is left.
    QTest::newRow("not equal skips null") << "CLI<>'T'" << QList<int> {2};
    QTest::newRow("and") << "CLI = 'T' and ID > 1" << QList<int> {3, 5};
    // and binds tighter than or, so this reads ID = 1 or (ID = 2 and CLI = 'F'): row 1 through the
    // first operand, row 2 through the second.
    QTest::newRow("or before and") << "ID = 1 or ID = 2 and CLI = 'F'" << QList<int> {1, 2};
    QTest::newRow("parentheses") << "(ID = 1 or ID = 2) and CLI = 'F'" << QList<int> {2};
    // Matches 10.50 and 250.75; the null SALDO of row 5 matches nothing.
    QTest::newRow("numeric order") << "SALDO >= 10.5" << QList<int> {1, 4};
    QTest::newRow("negative literal") << "SALDO < -1" << QList<int> {2};
    // The text literal is compared as a date, so only 2022-12-31 and 2023-03-03 are later.
    QTest::newRow("date") << "DESDE > '2021-12-31'" << QList<int> {3, 5};
    QTest::newRow("is null") << "DESDE is null" << QList<int> {4};
    QTest::newRow("not") << "not CLI = 'T'" << QList<int> {2};
    // The doubled quote stands for one quote inside the literal; no name contains it.
    QTest::newRow("quote in literal") << "NOME = 'Ana''s'" << QList<int> {};
    QTest::newRow("keywords any case") << "cli = 'T' AND id <= 3" << QList<int> {1, 3};
}

void tst_Dataset::filters()
{
    QFETCH(QString, expression);
    QFETCH(QList<int>, ids);

    auto dataset = query(QStringLiteral("select * from CLIENTES order by ID"));
    dataset->open();
    dataset->setFilter(expression);
    // Setting a filter does nothing until filtering is switched on.
    QCOMPARE(dataset->recordCount(), 5);
    dataset->setFiltered(true);
    QCOMPARE(this->ids(*dataset), ids);
    // While filtering is on, recordCount counts only the rows that pass.
    QCOMPARE(dataset->recordCount(), ids.size());
    dataset->setFiltered(false);
    QCOMPARE(dataset->recordCount(), 5);
}

void tst_Dataset::filtersFromBeforeOpen()
{
    auto dataset = query(QStringLiteral("select * from CLIENTES order by ID"));
    // A filter set before open is applied when the dataset opens.
    dataset->setFilter(QStringLiteral("CLI='T'"));
    dataset->setFiltered(true);
    dataset->open();
    QCOMPARE(ids(*dataset), (QList<int> {1, 3, 5}));
    // A filter that cannot be parsed throws and leaves the previous text and its effect in place.
    QVERIFY_THROWS_EXCEPTION(base::Error, dataset->setFilter(QStringLiteral("NADA = 1")));
    QCOMPARE(dataset->filter(), QStringLiteral("CLI='T'"));
    QCOMPARE(ids(*dataset), (QList<int> {1, 3, 5}));
}

void tst_Dataset::refusesBadFilter_data()
{
    QTest::addColumn<QString>("expression");

    QTest::newRow("unknown field") << "NADA = 1";
    QTest::newRow("no operator") << "CLI 'T'";
    QTest::newRow("unterminated text") << "CLI = 'T";
    QTest::newRow("dangling and") << "CLI = 'T' and";
    QTest::newRow("unbalanced") << "(CLI = 'T'";
}

void tst_Dataset::refusesBadFilter()
{
    QFETCH(QString, expression);

    auto dataset = query(QStringLiteral("select * from CLIENTES order by ID"));
    dataset->open();
    dataset->setFiltered(true);
    QVERIFY_THROWS_EXCEPTION(base::Error, dataset->setFilter(expression));
    // setFilter throws, and the five rows stay visible: the bad expression never became the active
    // filter.
    QCOMPARE(dataset->recordCount(), 5);
}

void tst_Dataset::editsThroughStatements()
{
    m_connection->queryValue(QStringLiteral("select count(*) from CLIENTES"));
    auto dataset = query(QStringLiteral("select ID, NOME, SALDO from CLIENTES order by ID"));
    // OLD_ID is the key the row had before the edit, which is what allows the key to move from 2
    // to 20.
    dataset->setUpdateSql(QStringLiteral("update CLIENTES set ID = :ID, NOME = :NOME, SALDO = :SALDO "
                                         "where ID = :OLD_ID"));
    dataset->open();
    dataset->setRecNo(2);
    dataset->edit();
    QVERIFY(dataset->isEditing());
    dataset->setFieldValue(QStringLiteral("ID"), 20);
    dataset->setFieldValue(QStringLiteral("NOME"), QStringLiteral("Bruna"));
    dataset->setFieldValue(QStringLiteral("SALDO"), 7.25);
    // The pending value can be read back before it is posted.
    QCOMPARE(dataset->asText(QStringLiteral("NOME")), QStringLiteral("Bruna"));
    dataset->post();
    QVERIFY(!dataset->isEditing());
    QCOMPARE(dataset->recNo(), 2);
    QCOMPARE(dataset->asInteger(QStringLiteral("ID")), 20);
    QCOMPARE(dataset->value(QStringLiteral("SALDO")).toDouble(), 7.25);
    // SALDO is numeric(12,2), so 7.25 is held as 725.
    QCOMPARE(dataset->int64Value(2), 725);

    // These queries run in the default transaction, which is the dataset's, so they see the
    // uncommitted update.
    QCOMPARE(m_connection->queryValueAsText(QStringLiteral("select NOME from CLIENTES where ID = 20")),
             QStringLiteral("Bruna"));
    QCOMPARE(m_connection->queryValue(QStringLiteral("select count(*) from CLIENTES where ID = 2")).toInt(),
             0);

    dataset->edit();
    dataset->setFieldValue(QStringLiteral("NOME"), QStringLiteral("Ninguém"));
    // cancel throws away the unposted change and brings back the last posted value.
    dataset->cancel();
    QCOMPARE(dataset->asText(QStringLiteral("NOME")), QStringLiteral("Bruna"));
    // Rolling back undoes the update, and the dataset closes with the transaction.
    m_transaction->rollback();
    QVERIFY(!dataset->isActive());
}

void tst_Dataset::insertsAndDeletesThroughStatements()
{
    auto dataset = query(QStringLiteral("select ID, NOME from CLIENTES order by ID"));
    dataset->setInsertSql(QStringLiteral("insert into CLIENTES (ID, NOME) values (:ID, :NOME)"));
    dataset->setDeleteSql(QStringLiteral("delete from CLIENTES where ID = :OLD_ID"));
    dataset->open();
    dataset->setRecNo(3);
    // The record is inserted in front of the current record 3 and becomes current; the rows held
    // by the dataset are not sorted again, so 30 stays between 2 and 3.
    dataset->insertRecord({30, QStringLiteral("Zé")});
    QCOMPARE(dataset->recNo(), 3);
    QCOMPARE(dataset->asText(QStringLiteral("NOME")), QStringLiteral("Zé"));
    QCOMPARE(ids(*dataset), (QList<int> {1, 2, 30, 3, 4, 5}));
    QCOMPARE(m_connection->queryValueAsText(QStringLiteral("select NOME from CLIENTES where ID = 30")),
             QStringLiteral("Zé"));

    QVERIFY(dataset->locate(QStringLiteral("ID"), {1}));
    // The delete statement gets row 1's ID through OLD_ID.
    dataset->deleteRecord();
    QCOMPARE(ids(*dataset), (QList<int> {2, 30, 3, 4, 5}));
    QCOMPARE(m_connection->queryValue(QStringLiteral("select count(*) from CLIENTES where ID = 1")).toInt(),
             0);

    auto empty = query(QStringLiteral("select ID, NOME from CLIENTES where ID < 0"));
    empty->setInsertSql(QStringLiteral("insert into CLIENTES (ID, NOME) values (:ID, :NOME)"));
    empty->open();
    // On an empty dataset, edit starts a new record, so post uses the insert statement; no update
    // statement is set.
    empty->edit();
    QVERIFY(empty->isEditing());
    empty->setFieldValue(QStringLiteral("ID"), -1);
    empty->post();
    QCOMPARE(empty->recordCount(), 1);
    QCOMPARE(m_connection->queryValue(QStringLiteral("select count(*) from CLIENTES where ID = -1")).toInt(),
             1);
    m_transaction->rollback();
}

void tst_Dataset::refusesEditWithoutStatement()
{
    auto dataset = query(QStringLiteral("select ID, NOME from CLIENTES order by ID"));
    dataset->open();
    dataset->edit();
    dataset->setFieldValue(QStringLiteral("NOME"), QStringLiteral("X"));
    // With no update statement, post must fail, and cancel must then bring back the value read
    // from the database.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, dataset->post());
    dataset->cancel();
    QCOMPARE(dataset->asText(QStringLiteral("NOME")), QStringLiteral("Ana"));
    // An unknown field name throws instead of giving a null value.
    QVERIFY_THROWS_EXCEPTION(base::Error, dataset->value(QStringLiteral("NADA")));
}

// The attachment's page fetches, read in a transaction of its own so that every reading
// takes a fresh monitoring snapshot.
static qint64 pageFetches(Connection &connection)
{
    Transaction own(&connection);
    Dataset monitor(&connection, &own);
    monitor.setSelectSql(QStringLiteral("select io.MON$PAGE_FETCHES from MON$ATTACHMENTS a "
                                        "join MON$IO_STATS io on io.MON$STAT_ID = a.MON$STAT_ID "
                                        "where a.MON$ATTACHMENT_ID = current_connection"));
    monitor.open();
    // Read before the commit, which ends the dataset together with its own transaction.
    const qint64 fetches = monitor.asInt64(QStringLiteral("MON$PAGE_FETCHES"));
    own.commit();
    return fetches;
}

void tst_Dataset::readsBlobsOnlyWhenAsked()
{
    // 40 blobs of 256 KiB each: reading them costs thousands of page fetches, fetching their
    // rows a handful.
    m_connection->queryValue(QStringLiteral("select 1 from RDB$DATABASE"));
    auto fill = query(QStringLiteral("insert into TEXTOS (ID, NOTA) values (:ID, :NOTA)"));
    fill->prepare();
    const QString big(256 * 1024, u'x');
    // Forty rows, IDs 1000 to 1039, each bound by name and executed with the same prepared
    // statement.
    for (int id = 1000; id < 1040; ++id) {
        fill->setParamByName(QStringLiteral("ID"), id);
        fill->setParamByName(QStringLiteral("NOTA"), big);
        fill->execute();
    }
    // Committed so that the rows are stored before the fetches are counted.
    m_transaction->commit();

    auto dataset = query(QStringLiteral("select ID, NOTA from TEXTOS where ID >= 1000 order by ID"));
    const qint64 beforeOpen = pageFetches(*m_connection);
    dataset->open();
    const qint64 afterOpen = pageFetches(*m_connection);
    qsizetype total = 0;
    for (dataset->first(); !dataset->eof(); dataset->next())
        total += dataset->asText(QStringLiteral("NOTA")).size();
    const qint64 afterRead = pageFetches(*m_connection);
    // 40 × 262144 characters, or 10485760, shows that every blob was read in full.
    QCOMPARE(total, 40 * big.size());
    // Reading must cost more than four times what the open cost: if the open took 50 fetches, the
    // reads must take over 200, which fails if the open had already loaded the blobs.
    QVERIFY2(afterRead - afterOpen > 4 * (afterOpen - beforeOpen),
             qPrintable(
                 QStringLiteral("open %1, read %2").arg(afterOpen - beforeOpen).arg(afterRead - afterOpen)));

    // Deleted and committed so that later tests find no rows in TEXTOS.
    auto clean = query(QStringLiteral("delete from TEXTOS where ID >= 1000"));
    clean->execute();
    m_transaction->commit();
}

void tst_Dataset::copiesBlobsToAndFromStreams()
{
    auto dataset = query(QStringLiteral("select ID, NOTAS, FOTO from CLIENTES where ID = 1"));
    dataset->setUpdateSql(
        QStringLiteral("update CLIENTES set NOTAS = :NOTAS, FOTO = :FOTO where ID = :OLD_ID"));
    dataset->open();
    QByteArray image;
    // 100000 bytes; char(i * 7) wraps, so every byte value occurs, zero included.
    for (int i = 0; i < 100000; ++i)
        image.append(char(i * 7));
    QBuffer imageIn(&image);
    imageIn.open(QIODevice::ReadOnly);
    // The notes are encoded before they are streamed, so the blob holds the encoded bytes, line
    // break included.
    QByteArray notes = cp1252::encode(u"Notas com acentuação € e\r\nduas linhas");
    QBuffer notesIn(&notes);
    notesIn.open(QIODevice::ReadOnly);
    dataset->edit();
    dataset->setBlobFromStream(QStringLiteral("FOTO"), imageIn);
    dataset->setBlobFromStream(QStringLiteral("NOTAS"), notesIn);
    dataset->post();
    // After post, blobBytes gives back the raw image, and asText decodes the notes to the same
    // string.
    QCOMPARE(dataset->blobBytes(QStringLiteral("FOTO")), image);
    QCOMPARE(dataset->asText(QStringLiteral("NOTAS")), cp1252::decode(notes));

    auto reread = query(QStringLiteral("select NOTAS, FOTO from CLIENTES where ID = 1"));
    reread->open();
    QByteArray out;
    QBuffer imageOut(&out);
    imageOut.open(QIODevice::WriteOnly);
    // A second dataset in the same transaction reads the uncommitted blobs back: the image through
    // a stream and the notes as bytes.
    reread->blobToStream(QStringLiteral("FOTO"), imageOut);
    QCOMPARE(out, image);
    QCOMPARE(reread->blobBytes(QStringLiteral("NOTAS")), notes);
    m_transaction->rollback();
}

void tst_Dataset::roundTripsWindows1252()
{
    const QString text = QStringLiteral("ÁÉÍÓÚçãõ€");
    // :T appears twice, so setParamByName fills both the varchar and the blob.
    auto insert = query(QStringLiteral("insert into TEXTOS (ID, TEXTO, NOTA) values (1, :T, :T)"));
    insert->prepare();
    insert->setParamByName(QStringLiteral("T"), text);
    insert->execute();

    auto dataset
        = query(QStringLiteral("select TEXTO, NOTA, octet_length(TEXTO) as BYTES from TEXTOS where ID = 1"));
    dataset->open();
    QCOMPARE(dataset->asText(QStringLiteral("TEXTO")), text);
    QCOMPARE(dataset->asText(QStringLiteral("NOTA")), text);
    QCOMPARE(dataset->textBytes(0), QByteArrayView("\xC1\xC9\xCD\xD3\xDA\xE7\xE3\xF5\x80"));
    // Each of the nine characters is stored as one byte.
    QCOMPARE(dataset->asInteger(QStringLiteral("BYTES")), 9);
    // Binding the same text as a parameter must match the stored value.
    QCOMPARE(
        m_connection->queryValueAsText(QStringLiteral("select TEXTO from TEXTOS where TEXTO = ?"), {text}),
        text);
    m_transaction->rollback();
}

void tst_Dataset::signalsOpenCloseAndCurrentRow()
{
    auto dataset = query(QStringLiteral("select ID from CLIENTES order by ID"));
    QSignalSpy opened(dataset.get(), &Dataset::afterOpen);
    QSignalSpy closed(dataset.get(), &Dataset::afterClose);
    QSignalSpy moved(dataset.get(), &Dataset::currentChanged);
    dataset->open();
    QCOMPARE(opened.count(), 1);
    // Cleared because open itself may move the current row.
    moved.clear();
    dataset->disableControls();
    for (dataset->first(); !dataset->eof(); dataset->next()) { }
    // While controls are disabled, moving through the rows emits nothing; enabling them emits a
    // single currentChanged.
    QCOMPARE(moved.count(), 0);
    dataset->enableControls();
    QCOMPARE(moved.count(), 1);
    dataset->first();
    QCOMPARE(moved.count(), 2);
    dataset->close();
    QCOMPARE(closed.count(), 1);
    // Closing a dataset that is already closed does not emit afterClose again.
    dataset->close();
    QCOMPARE(closed.count(), 1);
}

QTEST_GUILESS_MAIN(tst_Dataset)
#include "tst_Dataset.moc"
