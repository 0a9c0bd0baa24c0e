#include "db/SqlText.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Transaction.h"

#include "db/DbFixture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class tst_SqlText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsParameters_data();
    void findsParameters();
    void serverGetsMarkersOnlyForParameters_data();
    void serverGetsMarkersOnlyForParameters();
    void serverDescribesTheBlockInputs();
};

void tst_SqlText::findsParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("select") << u"select * from CLIENTES where ID = :ID and NOME = :nome"_s
                            << QStringList {u"ID"_s, u"nome"_s};
    QTest::newRow("strings, identifiers and comments")
        << u"select ':NAO', \"B:NAO\" /* :NAO */ from T -- :NAO\nwhere A = :SIM"_s << QStringList {u"SIM"_s};
    QTest::newRow("execute procedure") << u"execute procedure P(:A, ?)"_s << QStringList {u"A"_s, u""_s};
    QTest::newRow("block with inputs")
        << u"execute block (X integer = :X, Y numeric(10, 2) = :Y, Z varchar(5) = ?)\n"
           "returns (R integer) as\ndeclare V integer;\nbegin\n  V = :X + :Y;\n  R = :V;\n  suspend;\nend"_s
        << QStringList {u"X"_s, u"Y"_s, u""_s};
    QTest::newRow("block without inputs")
        << u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN SELECT COUNT(*) FROM T INTO :I; END"_s
        << QStringList {};
    QTest::newRow("block returning, lower case")
        << u"execute   block returns (N integer) as begin for select ID from T into :N do suspend; end"_s
        << QStringList {};
    QTest::newRow("block after a comment")
        << u"/* :NAO */ -- :NAO\nexecute block (A int = :A) as begin if (:A > 0) then exit; end"_s
        << QStringList {u"A"_s};
    QTest::newRow("block input named in a quoted identifier")
        << u"execute block (\"x(\" integer = :X) as declare Y int; begin Y = :X; end"_s
        << QStringList {u"X"_s};
    QTest::newRow("create procedure")
        << u"create procedure P (A integer) returns (B integer) as begin B = :A; suspend; end"_s
        << QStringList {};
    QTest::newRow("create or alter procedure")
        << u"CREATE OR ALTER PROCEDURE P AS DECLARE X INT; BEGIN SELECT 1 FROM T INTO :X; END"_s
        << QStringList {};
    QTest::newRow("recreate trigger")
        << u"recreate trigger TR for T before insert as begin new.A = :B; end"_s << QStringList {};
    QTest::newRow("alter function")
        << u"alter function F (A int) returns int as declare R int; begin R = :A; return :R; end"_s
        << QStringList {};
    QTest::newRow("create package body")
        << u"create package body PK as begin procedure P as declare X int; begin X = :X; end end"_s
        << QStringList {};
    QTest::newRow("words elsewhere do not make PSQL")
        << u"select EXECUTE, BLOCK from CREATE_PROCEDURE where \"PROCEDURE\" = :P"_s << QStringList {u"P"_s};
    QTest::newRow("alter table stays a statement")
        << u"alter table T alter column A set default 0"_s << QStringList {};
}

void tst_SqlText::findsParameters()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);

    QCOMPARE(db::detail::parseParameters(sql).names, names);
}

void tst_SqlText::serverGetsMarkersOnlyForParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("serverSql");

    QTest::newRow("statement") << u"select A from T where A = :A or B = ':B'"_s
                               << u"select A from T where A = ? or B = ':B'"_s;
    QTest::newRow("block") << u"execute block (A int = :A) returns (B int) as begin B = :A; suspend; end"_s
                           << u"execute block (A int = ?) returns (B int) as begin B = :A; suspend; end"_s;
    QTest::newRow("procedure") << u"create procedure P (A int) as declare X int; begin X = :A; end"_s
                               << u"create procedure P (A int) as declare X int; begin X = :A; end"_s;
}

void tst_SqlText::serverGetsMarkersOnlyForParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, serverSql);

    QCOMPARE(db::detail::parseParameters(sql).serverSql, serverSql);
}

// The server itself must find exactly the block's inputs: a local ":V" handed to it as "?"
// would not even prepare.
void tst_SqlText::serverDescribesTheBlockInputs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"sqltext.fdb"_s);
    QVERIFY(dbtest::createDatabase(path,
                                   u"create table T (ID integer not null primary key);\n"
                                   "insert into T values (1);\ninsert into T values (5);"_s));
    db::Connection connection;
    connection.setDatabaseName(path);
    connection.setUserName(u"SYSDBA"_s);
    db::Transaction transaction(&connection);
    connection.setDefaultTransaction(&transaction);
    connection.open();

    db::Dataset dataset(&connection, &transaction);
    dataset.setSelectSql(u"execute block (LIMITE integer = :LIMITE, FATOR integer = :FATOR)\n"
                         "returns (N integer) as\ndeclare V integer;\nbegin\n"
                         "  for select ID from T where ID <= :LIMITE into :V do\n"
                         "  begin\n    N = :V * :FATOR;\n    suspend;\n  end\nend"_s);
    dataset.prepare();
    QStringList names;
    for (int i = 0; i < dataset.paramCount(); ++i)
        names.append(dataset.paramInfo(i).name);
    QCOMPARE(names, (QStringList {u"LIMITE"_s, u"FATOR"_s}));

    QVERIFY(dataset.setParamByName(u"LIMITE"_s, 5));
    QVERIFY(dataset.setParamByName(u"FATOR"_s, 10));
    dataset.open();
    QVariantList results;
    for (dataset.first(); !dataset.eof(); dataset.next())
        results.append(dataset.value(u"N"_s));
    QCOMPARE(results, (QVariantList {10, 50}));
}

QTEST_MAIN(tst_SqlText)
#include "tst_SqlText.moc"
