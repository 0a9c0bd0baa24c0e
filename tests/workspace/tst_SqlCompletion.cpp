/*
 * Tests SQL completion against a real database built from Schema in a temporary folder.
 * initTestCase creates and opens it, reads its catalog once and hands that to m_completion, which
 * every later test shares. The tests cover what the catalog holds, which inserts a caret position
 * yields, which span of the text an item replaces and with what description, and whether text with
 * an insert put in prepares on the server. Each text marks the caret with |, removed before
 * propose is called, so the caret is an offset into the text without it.
 */
#include "workspace/SqlCompletion.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/DbFixture.h"
#include "db/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A small database with the kinds of names people meet: described tables and columns, a view,
// a table named with accents and one in small letters, both quoted.
const QString Schema = uR"(
create table CLIENTES (ID integer, NOME varchar(40), LOCALIDADE varchar(30));
comment on table CLIENTES is 'Clientes da empresa';
comment on column CLIENTES.NOME is 'Nome do cliente';
create table "Ação" (ID integer, "Descrição" varchar(20), VALOR numeric(10, 2));
comment on table "Ação" is 'Acções de marketing';
comment on column "Ação"."Descrição" is 'O que se fez';
create table "order" ("Order" integer, QTD integer, TOTAL computed by (QTD * 2));
create view V_CLIENTES as select ID, NOME from CLIENTES;
comment on view V_CLIENTES is 'Vista dos clientes
em duas linhas';
)"_s;

} // namespace

class tst_SqlCompletion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Stays open for the whole run; initTestCase reads the catalog through it and insertsPrepare
    // prepares statements on it.
    db::Connection m_connection;
    SqlCompletion m_completion;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        const QString path = m_folder.filePath(u"completion.fdb"_s);
        // A failure in initTestCase stops every test in the class, since none can run without the
        // database.
        QVERIFY(dbtest::createDatabase(path, Schema));
        m_connection.setDatabaseName(path);
        m_connection.setUserName(u"SYSDBA"_s);
        m_connection.open();
        // The catalog is a snapshot held as shared const; the catalog test reads its own copy to
        // inspect the fields directly.
        m_completion.setCatalog(std::make_shared<const db::Catalog>(db::Catalog::read(m_connection)));
    }

    void catalog()
    {
        const db::Catalog catalog = db::Catalog::read(m_connection);
        QStringList names;
        // Views get a suffix so one comparison checks both the name and the isView flag.
        for (const db::CatalogRelation &relation : catalog.relations)
            names.append(relation.name + (relation.isView ? u" (vista)"_s : QString()));
        // The expected order is that of comparing character codes: A, C, V, then the lower-case o.
        QCOMPARE(names, (QStringList {u"Ação"_s, u"CLIENTES"_s, u"V_CLIENTES (vista)"_s, u"order"_s}));
        // Index 0 is the accented table, by the order checked just above.
        const db::CatalogRelation &accented = catalog.relations.at(0);
        QCOMPARE(accented.description, u"Acções de marketing"_s);
        QCOMPARE(accented.columns.size(), 3);
        QCOMPARE(accented.columns.at(1).name, u"Descrição"_s);
        QCOMPARE(accented.columns.at(1).description, u"O que se fez"_s);
        // VALOR has no comment, so its description is an empty string.
        QCOMPARE(accented.columns.at(2).description, QString());
        // Computed columns are read as well: a select may name them.
        QCOMPARE(catalog.relations.at(3).columns.size(), 3);
    }

    // "|" marks the caret.
    void proposals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("explicitly");
        QTest::addColumn<QStringList>("inserts");

        // Each row gives a name, the text with its caret, whether completion was asked for
        // explicitly (as with Ctrl+Space) and the expected inserts in order.
        const auto row
            = [](const char *name, const QString &text, bool explicitly, const QStringList &inserts) {
                  QTest::newRow(name) << text << explicitly << inserts;
              };
        row("after FROM", u"select * from cl|"_s, false, {u"CLIENTES"_s});
        row("after FROM, a view", u"select * from V_|"_s, false, {u"V_CLIENTES"_s});
        // An explicit request with nothing typed lists every relation; names with accents or small
        // letters come quoted so the server keeps their case.
        row("after FROM, every table and view", u"select * from |"_s, true,
            {u"\"Ação\""_s, u"CLIENTES"_s, u"V_CLIENTES"_s, u"\"order\""_s});
        // The prefix ac finds Ação: letters match with case and accents set aside.
        row("after JOIN", u"select * from CLIENTES c join ac|"_s, false, {u"\"Ação\""_s});
        row("accents typed", u"select * from AÇ|"_s, false, {u"\"Ação\""_s});
        row("after an opening quote", u"select * from \"Aç|"_s, false, {u"\"Ação\""_s});
        // order is stored in small letters, so it is inserted quoted to keep that case.
        row("small letters, quoted", u"select * from ord|"_s, false, {u"\"order\""_s});
        row("after a comma of the FROM list", u"select * from CLIENTES c, v_|"_s, false, {u"V_CLIENTES"_s});
        row("after UPDATE", u"update cl|"_s, false, {u"CLIENTES"_s});
        row("after INTO", u"insert into \"or|"_s, false, {u"\"order\""_s});
        // After an alias and a dot every column comes, in the table's own column order rather than
        // sorted.
        row("alias: every column in order", u"select c.| from CLIENTES c"_s, false,
            {u"ID"_s, u"NOME"_s, u"LOCALIDADE"_s});
        row("alias after AS", u"select x.n| from CLIENTES as x"_s, false, {u"NOME"_s});
        row("alias in small letters", u"select * from CLIENTES CLI where cli.i|"_s, false, {u"ID"_s});
        row("alias of a join", u"select a.| from CLIENTES c\r\njoin \"Ação\" a on a.ID = c.ID"_s, false,
            {u"ID"_s, u"\"Descrição\""_s, u"VALOR"_s});
        row("alias, accents aside", u"select a.desc| from \"Ação\" a"_s, false, {u"\"Descrição\""_s});
        row("quoted alias", u"select \"o\".q| from \"order\" \"o\""_s, false, {u"QTD"_s});
        row("table name as qualifier", u"select CLIENTES.lo| from CLIENTES"_s, false, {u"LOCALIDADE"_s});
        row("quoted table as qualifier", u"select \"order\".| from \"order\""_s, false,
            {u"\"Order\""_s, u"QTD"_s, u"TOTAL"_s});
        // An alias no table in the statement has gives nothing, even when asked explicitly.
        row("unknown alias", u"select z.| from CLIENTES c"_s, true, {});
        row("columns of the statement's tables",
            u"select nom| from CLIENTES c join \"Ação\" a on a.ID = c.ID"_s, false, {u"NOME"_s});
        // Expected order: columns of the statement's tables first, then tables and views, then
        // keywords.
        row("columns of both tables, then tables, keywords",
            u"select * from CLIENTES c join \"Ação\" a on a.ID = c.ID where v|"_s, true,
            {u"VALOR"_s, u"V_CLIENTES"_s, u"VALUE"_s, u"VALUES"_s});
        // VALOR belongs to Ação, named only in the statement before the semicolon, so it is not
        // offered for the caret's statement.
        row("only this statement's tables", u"select * from \"Ação\";\r\nselect va|, x from CLIENTES;"_s,
            false, {u"VALUE"_s, u"VALUES"_s});
        // A blank line ends a statement as a semicolon does, so the CLIENTES before it gives no
        // columns to nom.
        row("statement after a blank line", u"select * from CLIENTES\n\nselect nom|"_s, false, {});
        row("keywords", u"select * from CLIENTES wh|"_s, false, {u"WHEN"_s, u"WHERE"_s});
        // Parameters are offered in capitals with their colon; none of them come from Schema.
        row("parameters after a colon", u"select * from CLIENTES where ID = :fi|"_s, false,
            {u":FIRMA_ACTIVA"_s});
        row("parameters, more than one", u"where X = :lista_c|"_s, false,
            {u":LISTA_CLIENTES"_s, u":LISTA_CLASSES"_s});
        // Without a colon, matching parameters still come after the matching columns.
        row("parameters elsewhere", u"select * from CLIENTES where ID = loc|"_s, false,
            {u"LOCALIDADE"_s, u":LOCAL_ACTIVO"_s});
        // One typed letter proposes nothing until completion is asked for explicitly.
        row("one letter waits", u"select * from CLIENTES where n|"_s, false, {});
        row("one letter with Ctrl+Space", u"select * from CLIENTES where n|"_s, true,
            {u"NOME"_s, u"NOT"_s, u"NULL"_s});
        // Inside strings and comments, and after a number, nothing is proposed even on an explicit
        // request.
        row("in a string", u"select * from CLIENTES where NOME = 'cl|'"_s, true, {});
        row("in a string not closed", u"select * from CLIENTES where NOME = 'cl|"_s, true, {});
        row("in a line comment", u"select * -- from cl|\nfrom X"_s, true, {});
        row("in a block comment", u"select /* from cl| */ 1 from X"_s, true, {});
        row("after a closed string", u"select 'x' from cl|"_s, false, {u"CLIENTES"_s});
        row("a number", u"select 12| from CLIENTES"_s, true, {});
    }

    void proposals()
    {
        QFETCH(QString, text);
        QFETCH(bool, explicitly);
        QFETCH(QStringList, inserts);

        // The offset of | is the caret's offset once the | is removed.
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        QStringList found;
        for (const SqlCompletion::Item &item : m_completion.propose(text, caret, explicitly).items)
            found.append(item.insert);
        QCOMPARE(found, inserts);
    }

    void descriptionsAndWhatIsReplaced_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("replacedAfterCaret");
        QTest::addColumn<QString>("description");

        // Columns: text with caret, the part before the caret that the item replaces, how many
        // characters after the caret are replaced too, and the description shown.
        QTest::newRow("a described table")
            << u"select * from cli|"_s << u"cli"_s << 0 << u"Clientes da empresa"_s;
        // Only the first line of the view's two-line comment is shown.
        QTest::newRow("a view's first line")
            << u"select * from v_c|"_s << u"v_c"_s << 0 << u"Vista dos clientes"_s;
        QTest::newRow("a described column")
            << u"select c.nom| from CLIENTES c"_s << u"nom"_s << 0 << u"Nome do cliente"_s;
        // With a quoted name the opening quote counts as typed, and the closing quote after the
        // caret is replaced as well, so end is one past the caret.
        QTest::newRow("a quoted name, closed")
            << u"select a.\"Desc|\" from \"Ação\" a"_s << u"\"Desc"_s << 1 << u"O que se fez"_s;
        // A column without a description shows its table's name instead.
        QTest::newRow("a column without description: its table")
            << u"select locali| from CLIENTES"_s << u"locali"_s << 0 << u"CLIENTES"_s;
        QTest::newRow("a parameter: the dialog's label")
            << u"where A = :lista_art|"_s << u":lista_art"_s << 0 << u"Artigo"_s;
    }

    void descriptionsAndWhatIsReplaced()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(int, replacedAfterCaret);
        QFETCH(QString, description);

        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        const SqlCompletion::Proposal proposal = m_completion.propose(text, caret, false);
        QCOMPARE(proposal.items.size(), 1);
        QCOMPARE(proposal.items.first().description, description);
        QCOMPARE(proposal.typed, typed);
        // start is the caret less what was typed: for "select * from cli|" the caret is 17 and
        // typed is 3, so start is 14.
        QCOMPARE(proposal.start, caret - typed.size());
        QCOMPARE(proposal.end, caret + replacedAfterCaret);
    }

    // What completion inserts is what the server reads: each insert, put in a statement, prepares.
    void insertsPrepare_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("accented table and column") << u"select a.desc| from \"Ação\" a"_s;
        QTest::newRow("table in small letters") << u"select * from ord|"_s;
        // o.or should find the mixed-case "Order" column, which only matches quoted.
        QTest::newRow("mixed-case column") << u"select o.or| from \"order\" o"_s;
    }

    void insertsPrepare()
    {
        QFETCH(QString, text);

        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        const SqlCompletion::Proposal proposal = m_completion.propose(text, caret, false);
        QCOMPARE(proposal.items.size(), 1);
        const QString sql
            = text.left(proposal.start) + proposal.items.first().insert + text.mid(proposal.end);
        db::Transaction transaction(&m_connection);
        db::Dataset dataset(&m_connection, &transaction);
        dataset.setSelectSql(sql);
        dataset.prepare();
    }
};

// Completion needs no windows, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_SqlCompletion)
#include "tst_SqlCompletion.moc"
