/*
 * Tests the SQL text helpers: detail::parseParameters, which finds ":name" and "?" parameters and
 * rewrites the text sent to the server; statementAt, which picks the statement under a caret in a
 * script; and splitStatements, which cuts a script into statement ranges. Most cases are
 * table-driven through the matching _data slots. Two tests build a real database to prove the
 * server accepts what the helpers produce: the server's own description of a block's inputs, and
 * the preparing of every statement split from a script.
 */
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
    void statementUnderCaret_data();
    void statementUnderCaret();
    void statementsRunOnTheServer();
};

void tst_SqlText::findsParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");

    // A plain statement: each ":name" counts, in the order it appears, with its case kept.
    QTest::newRow("select") << u"select * from CLIENTES where ID = :ID and NOME = :nome"_s
                            << QStringList {u"ID"_s, u"nome"_s};
    // The ":NAO" inside a string literal, a quoted identifier, a block comment and a line comment
    // are all skipped; only ":SIM" after the line comment's newline counts.
    QTest::newRow("strings, identifiers and comments")
        << u"select ':NAO', \"B:NAO\" /* :NAO */ from T -- :NAO\nwhere A = :SIM"_s << QStringList {u"SIM"_s};
    // A "?" marker is listed as an empty name, in its place among the named ones.
    QTest::newRow("execute procedure") << u"execute procedure P(:A, ?)"_s << QStringList {u"A"_s, u""_s};
    // In an execute block only the input list's parameters count; the body's ":X", ":Y" and ":V"
    // name the block's own variables and are not listed.
    QTest::newRow("block with inputs")
        << u"execute block (X integer = :X, Y numeric(10, 2) = :Y, Z varchar(5) = ?)\n"
           "returns (R integer) as\ndeclare V integer;\nbegin\n  V = :X + :Y;\n  R = :V;\n  suspend;\nend"_s
        << QStringList {u"X"_s, u"Y"_s, u""_s};
    // A block without an input list has no parameters at all, even though its body uses ":I".
    QTest::newRow("block without inputs")
        << u"EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN SELECT COUNT(*) FROM T INTO :I; END"_s
        << QStringList {};
    // The keywords are matched regardless of case and with any run of blanks between them.
    QTest::newRow("block returning, lower case")
        << u"execute   block returns (N integer) as begin for select ID from T into :N do suspend; end"_s
        << QStringList {};
    // Leading comments are skipped before the text is recognised as a block, and the comments'
    // ":NAO" are not listed either.
    QTest::newRow("block after a comment")
        << u"/* :NAO */ -- :NAO\nexecute block (A int = :A) as begin if (:A > 0) then exit; end"_s
        << QStringList {u"A"_s};
    // The "(" inside a quoted input name must not be taken as part of the input list's own
    // brackets.
    QTest::newRow("block input named in a quoted identifier")
        << u"execute block (\"x(\" integer = :X) as declare Y int; begin Y = :X; end"_s
        << QStringList {u"X"_s};
    // PSQL definitions, whether created, created or altered, recreated or altered, have no
    // parameters: every ":name" in them is left for the server.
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
    // The same keywords used as column names, inside a table name or as a quoted identifier do not
    // make the statement PSQL, so ":P" is still a parameter.
    QTest::newRow("words elsewhere do not make PSQL")
        << u"select EXECUTE, BLOCK from CREATE_PROCEDURE where \"PROCEDURE\" = :P"_s << QStringList {u"P"_s};
    // "alter" followed by "table" is an ordinary statement, unlike "alter function" above; it
    // simply has no parameters.
    QTest::newRow("alter table stays a statement")
        << u"alter table T alter column A set default 0"_s << QStringList {};
}

void tst_SqlText::findsParameters()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);

    // Only the names list of the parse result is checked here.
    QCOMPARE(db::detail::parseParameters(sql).names, names);
}

void tst_SqlText::serverGetsMarkersOnlyForParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("serverSql");

    // In a statement each ":A" becomes "?", while the ':B' inside the string literal is left
    // alone.
    QTest::newRow("statement") << u"select A from T where A = :A or B = ':B'"_s
                               << u"select A from T where A = ? or B = ':B'"_s;
    // In a block only the input list's ":A" becomes "?"; the body's ":A" names the input and stays
    // as written.
    QTest::newRow("block") << u"execute block (A int = :A) returns (B int) as begin B = :A; suspend; end"_s
                           << u"execute block (A int = ?) returns (B int) as begin B = :A; suspend; end"_s;
    // A procedure definition reaches the server unchanged.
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
    // A database of its own with IDs 1 and 5, so the block's output is known in advance.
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
    // Two inputs, LIMITE and FATOR, in the header; the body uses them and the local V.
    dataset.setSelectSql(u"execute block (LIMITE integer = :LIMITE, FATOR integer = :FATOR)\n"
                         "returns (N integer) as\ndeclare V integer;\nbegin\n"
                         "  for select ID from T where ID <= :LIMITE into :V do\n"
                         "  begin\n    N = :V * :FATOR;\n    suspend;\n  end\nend"_s);
    dataset.prepare();
    QStringList names;
    // The names come from the dataset after prepare(), so two names mean the server described two
    // inputs, not three.
    for (int i = 0; i < dataset.paramCount(); ++i)
        names.append(dataset.paramInfo(i).name);
    QCOMPARE(names, (QStringList {u"LIMITE"_s, u"FATOR"_s}));

    // setParamByName returns true only when the name matches a described input.
    QVERIFY(dataset.setParamByName(u"LIMITE"_s, 5));
    QVERIFY(dataset.setParamByName(u"FATOR"_s, 10));
    dataset.open();
    QVariantList results;
    for (dataset.first(); !dataset.eof(); dataset.next())
        results.append(dataset.value(u"N"_s));
    // IDs 1 and 5 both pass "ID <= 5", and times 10 they give 10 and 50.
    QCOMPARE(results, (QVariantList {10, 50}));
}

// "|" marks the caret; it is taken out of the text.
void tst_SqlText::statementUnderCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statement");

    // Used only by the last case, with the caret after the trailing newline.
    const QString two = u"select 1 from T;\nselect 2 from T;\n"_s;
    // A single statement without a semicolon is the whole text.
    QTest::newRow("one statement, no semicolon") << u"select * |from T"_s << u"select * from T"_s;
    QTest::newRow("first of two") << u"select 1| from T;\nselect 2 from T;"_s << u"select 1 from T"_s;
    QTest::newRow("second of two") << u"select 1 from T;\nselect |2 from T;"_s << u"select 2 from T"_s;
    // A caret right after the semicolon still belongs to the statement that the semicolon ends.
    QTest::newRow("right after the semicolon")
        << u"select 1 from T;|\nselect 2 from T;"_s << u"select 1 from T"_s;
    QTest::newRow("at the start of the next line")
        << u"select 1 from T;\n|select 2 from T;"_s << u"select 2 from T"_s;
    // A blank line ends a statement just as a semicolon would; the statement keeps its own inner
    // newline.
    QTest::newRow("blank line separates")
        << u"select 1\nfrom T\n\nselect 2\nfr|om U"_s << u"select 2\nfrom U"_s;
    // A line holding only spaces, tabs and a carriage return counts as blank.
    QTest::newRow("blank line with blanks in it")
        << u"select 1\nfrom T\n   \t\r\nselect| 2"_s << u"select 2"_s;
    // A caret inside a run of blank lines takes the statement before it.
    QTest::newRow("caret on the blank line takes the one before")
        << u"select 1 from T\n\n|\n\nselect 2 from T"_s << u"select 1 from T"_s;
    // With nothing before it, a caret in leading blank lines takes the first statement.
    QTest::newRow("caret before the first") << u"\n|\n  select 1 from T;"_s << u"select 1 from T"_s;
    QTest::newRow("blanks before a statement on its line")
        << u"select 1;\n\n|   select 2;"_s << u"select 2"_s;
    QTest::newRow("blanks after a semicolon on its line") << u"select 1;   |\n\nselect 2;"_s << u"select 1"_s;
    // A semicolon followed by more text on its line does not split, so both selects form one
    // statement.
    QTest::newRow("semicolon inside a line does not split")
        << u"select ';' from T; select| 2 from U"_s << u"select ';' from T; select 2 from U"_s;
    // A semicolon followed only by a comment still ends the statement, and the comment stays out
    // of the next one.
    QTest::newRow("comment after the semicolon")
        << u"select 1 from T; -- um\nselect |2 from U;"_s << u"select 2 from U"_s;
    // A semicolon at a line end and a blank line inside a string, a quoted name or a comment split
    // nothing.
    QTest::newRow("semicolon in a string at a line end")
        << u"select 'a;\n\nb' |from T;\nselect 2 from U;"_s << u"select 'a;\n\nb' from T"_s;
    QTest::newRow("semicolon in a quoted name at a line end")
        << u"select \"x;\n\" from T|;\nselect 2;"_s << u"select \"x;\n\" from T"_s;
    QTest::newRow("semicolon in a block comment")
        << u"select /* a;\n\n b */ 1 |from T;"_s << u"select /* a;\n\n b */ 1 from T"_s;
    QTest::newRow("semicolon in a line comment")
        << u"select 1 -- a;\nfrom| T;"_s << u"select 1 -- a;\nfrom T"_s;
    // A comment line directly above a statement is taken as part of it.
    QTest::newRow("comment above belongs to the statement")
        << u"select 1;\n-- soma\nselect| 2;"_s << u"-- soma\nselect 2"_s;
    // A caret in a comment with no statement after it falls back to the statement before.
    QTest::newRow("comments alone are no statement") << u"select 1;\n\n-- nada|\n"_s << u"select 1"_s;
    // The replace puts the caret into the body; neither the body's line-end semicolons nor its
    // blank line end the block, only its final "end;" does.
    QTest::newRow("execute block")
        << u"select 1;\nexecute block returns (N int) as\ndeclare I int;\nbegin\n  I = 1;\n\n"
           "  N = I;\n  suspend;\nend;\nselect 2;"_s.replace(u"N = I"_s, u"N =| I"_s)
        << u"execute block returns (N int) as\ndeclare I int;\nbegin\n  I = 1;\n\n  N = I;\n  suspend;\nend"_s;
    // Nested begin and end pairs are tracked, so "X = 2;" at a line end does not split and the
    // outer "end" followed by a blank line does.
    QTest::newRow("procedure with nested blocks")
        << u"create or alter procedure P as\ndeclare X int;\nbegin\n  if (1 = 1) then\n  begin\n"
           "    X = 1;\n  end\n  X = 2;|\nend\n\nselect 2 from U"_s
        << u"create or alter procedure P as\ndeclare X int;\nbegin\n  if (1 = 1) then\n  begin\n"
           "    X = 1;\n  end\n  X = 2;\nend"_s;
    // With neither a semicolon nor a blank line after the block's "end", the next select joins the
    // same statement.
    QTest::newRow("after a block") << u"execute block as begin\nexit;\nend\nselect| 2"_s
                                   << u"execute block as begin\nexit;\nend\nselect 2"_s;
    // A blank line inside a case expression does not split it.
    QTest::newRow("case with a blank line") << u"select case\n\nwhen A = 1 then 'x;'\nend |from T;"_s
                                            << u"select case\n\nwhen A = 1 then 'x;'\nend from T"_s;
    // Empty or blank text gives a null QString.
    QTest::newRow("empty text") << u"|"_s << QString();
    QTest::newRow("blank text") << u"  \n |\n"_s << QString();
    QTest::newRow("the end of two") << two + u"|"_s << u"select 2 from T"_s;
}

void tst_SqlText::statementUnderCaret()
{
    QFETCH(QString, text);
    QFETCH(QString, statement);

    // The caret's index is taken before "|" is removed, so it counts positions in the text without
    // the marker; "select * |from T" gives 9.
    const qsizetype caret = text.indexOf(u'|');
    QVERIFY(caret >= 0);
    text.remove(caret, 1);
    QCOMPARE(db::statementAt(text, caret), statement);
}

// What the splitting hands over is what the server takes: every statement of a script with a
// block prepares.
void tst_SqlText::statementsRunOnTheServer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"statements.fdb"_s);
    QVERIFY(dbtest::createDatabase(path, u"create table T (ID integer);"_s));
    db::Connection connection;
    connection.setDatabaseName(path);
    connection.setUserName(u"SYSDBA"_s);
    db::Transaction transaction(&connection);
    connection.setDefaultTransaction(&transaction);
    connection.open();

    // Three statements: a select; a block with a comment above it, a ";" in a line comment and a
    // blank line in its body; and a select whose string holds "a;" and a newline.
    const QString script = u"select ID from T;\n\n-- o bloco\nexecute block returns (N int) as\n"
                           "declare I int;\nbegin\n  I = 2; -- ;\n\n  N = I;\n  suspend;\nend;\n"
                           "select 'a;\n' from RDB$DATABASE\n"_s;
    // Each range's start and end are character offsets into the script, end past the last
    // character, hence mid(start, end - start).
    const QList<db::SqlStatementRange> ranges = db::splitStatements(script);
    QCOMPARE(ranges.size(), 3);
    for (const db::SqlStatementRange &range : ranges) {
        db::Dataset dataset(&connection, &transaction);
        dataset.setSelectSql(script.mid(range.start, range.end - range.start));
        // Each piece is prepared and opened on the server as its own dataset.
        dataset.prepare();
        dataset.open();
    }
}

QTEST_MAIN(tst_SqlText)
#include "tst_SqlText.moc"
