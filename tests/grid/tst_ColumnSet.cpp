/*
 * Checks how ColumnSet turns a TableSource into columns, and how it then tracks sorting and visual
 * order. Each test fills a TableSource and calls rebuild with a prefix that every column name
 * starts with. It then inspects the resulting Column entries, the sort keys built by clickSort, or
 * the order set by setVisualOrder. The expectations fix the defaults after rebuild, the cleaning
 * and de-duplication of names, the click rules for single and shift-added sort keys, and how
 * positions follow a visual order.
 */
#include "grid/core/ColumnSet.h"

#include "grid/TableSource.h"

#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

class tst_ColumnSet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rebuildsOneColumnPerField();
    void namesColumnsUniquely_data();
    void namesColumnsUniquely();
    void sortsByClicks_data();
    void sortsByClicks();
    void placesColumnsInVisualOrder();
};

void tst_ColumnSet::rebuildsOneColumnPerField()
{
    TableSource source;
    // PRECO alone gets a third argument of 2, yet its alignment is still expected to be right,
    // like the other integer column.
    source.addColumn(QStringLiteral("ID"), ColumnType::Integer)
        .addColumn(QStringLiteral("NOME"), ColumnType::Text)
        .addColumn(QStringLiteral("PRECO"), ColumnType::Integer, 2)
        .addColumn(QStringLiteral("TAXA"), ColumnType::Float)
        .addColumn(QStringLiteral("DIA"), ColumnType::Date);
    ColumnSet columns;
    columns.rebuild(source, QStringLiteral("view1"));

    QCOMPARE(columns.count(), 5);
    const QStringList captions {u"ID"_s, u"NOME"_s, u"PRECO"_s, u"TAXA"_s, u"DIA"_s};
    // Right alignment is expected for the Integer and Float columns and not for Text or Date, in
    // the order of the captions above.
    const QList<bool> right {true, false, true, true, false};
    for (int i = 0; i < columns.count(); ++i) {
        const Column &column = columns.at(i);
        QCOMPARE(column.caption, captions[i]);
        // Straight after rebuild, each column's field and position both equal its index, it is
        // visible, and its sortIndex of -1 marks it as unsorted.
        QCOMPARE(column.field, i);
        QCOMPARE(column.position, i);
        QVERIFY(column.visible);
        QCOMPARE(column.sortIndex, -1);
        QCOMPARE(bool(column.alignment & Qt::AlignRight), right[i]);
    }
    QCOMPARE(columns.visualOrder(), (std::vector<int> {0, 1, 2, 3, 4}));

    // Rebuilding from an empty source must clear the earlier five columns rather than keep them.
    columns.rebuild(TableSource(), QStringLiteral("view1"));
    QVERIFY(columns.isEmpty());
}

void tst_ColumnSet::namesColumnsUniquely_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << QStringList {u"ID"_s, u"NOME"_s} << QStringList {u"vID"_s, u"vNOME"_s};
    QTest::newRow("blanks and signs dropped")
        << QStringList {u"VALOR TOTAL"_s, u"A+B"_s} << QStringList {u"vVALORTOTAL"_s, u"vAB"_s};
    QTest::newRow("accents dropped") << QStringList {u"DESCRIÇÃO"_s} << QStringList {u"vDESCRIO"_s};
    // Cleaning drops blanks and signs but keeps the underscore, so A B and AB both become vAB and
    // the later one gets the suffix 1, while A_B stays distinct.
    QTest::newRow("same after cleaning")
        << QStringList {u"A B"_s, u"AB"_s, u"A_B"_s} << QStringList {u"vAB"_s, u"vAB1"_s, u"vA_B"_s};
    // Clashes are found ignoring letter case: vNome already exists, so NOME becomes vNOME1.
    QTest::newRow("different letter case")
        << QStringList {u"Nome"_s, u"NOME"_s} << QStringList {u"vNome"_s, u"vNOME1"_s};
    // When nothing is left of a field name, the prefix gets a number instead, here 1 and then 2.
    QTest::newRow("nothing left") << QStringList {u"?"_s, u"%"_s} << QStringList {u"v1"_s, u"v2"_s};
}

void tst_ColumnSet::namesColumnsUniquely()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, names);
    TableSource source;
    for (const QString &field : fields)
        source.addColumn(field, ColumnType::Text);
    ColumnSet columns;
    columns.rebuild(source, QStringLiteral("v"));
    QStringList actual;
    for (const Column &column : columns.columns())
        actual << column.name;
    QCOMPARE(actual, names);
    // indexOf is given the lower-cased name and must still find each column, so the lookup ignores
    // letter case.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(columns.indexOf(names[i].toLower()), i);
}

void tst_ColumnSet::sortsByClicks_data()
{
    // Clicks on columns 0..2, "+" for a shift-click; the result as field/order pairs.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("keys");

    QTest::newRow("one click") << QStringList {u"1"_s} << u"1a"_s;
    QTest::newRow("same column again reverses") << QStringList {u"1"_s, u"1"_s} << u"1d"_s;
    QTest::newRow("three times") << QStringList {u"1"_s, u"1"_s, u"1"_s} << u"1a"_s;
    QTest::newRow("another column replaces") << QStringList {u"1"_s, u"2"_s} << u"2a"_s;
    QTest::newRow("shift adds") << QStringList {u"1"_s, u"+2"_s, u"+0"_s} << u"1a 2a 0a"_s;
    // Shift on a column already among the keys flips its order in place instead of appending it
    // again, so 1 stays first, as 1d.
    QTest::newRow("shift on a sort column reverses it")
        << QStringList {u"1"_s, u"+2"_s, u"+1"_s} << u"1d 2a"_s;
    // A plain click drops every key but the clicked column's and starts it ascending, even though
    // 2 was already a sort key.
    QTest::newRow("plain click after several") << QStringList {u"1"_s, u"+2"_s, u"2"_s} << u"2a"_s;
    QTest::newRow("shift first") << QStringList {u"+0"_s} << u"0a"_s;
}

void tst_ColumnSet::sortsByClicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QString, keys);
    TableSource source;
    source.addColumn(u"A"_s, ColumnType::Integer)
        .addColumn(u"B"_s, ColumnType::Text)
        .addColumn(u"C"_s, ColumnType::Date);
    ColumnSet columns;
    columns.rebuild(source, u"v"_s);
    // right(1) takes only the last character as the column index, so the data rows can name
    // columns 0 to 9 only; a leading plus makes the click a shift-click.
    for (const QString &click : clicks)
        columns.clickSort(click.right(1).toInt(), click.startsWith(u'+'));
    QStringList actual;
    // Each key is written as its field digit followed by a for ascending or d for descending.
    for (const SortKey &key : columns.sortKeys())
        actual << QString::number(key.field) + (key.order == Qt::AscendingOrder ? u'a' : u'd');
    QCOMPARE(actual.join(u' '), keys);
}

void tst_ColumnSet::placesColumnsInVisualOrder()
{
    TableSource source;
    source.addColumn(u"A"_s, ColumnType::Integer)
        .addColumn(u"B"_s, ColumnType::Text)
        .addColumn(u"C"_s, ColumnType::Date);
    ColumnSet columns;
    columns.rebuild(source, u"v"_s);
    columns.setVisualOrder({2, 0, 1});
    // setVisualOrder lists column indexes from left to right, so column 2 gets position 0 and
    // column 0 position 1.
    QCOMPARE(columns.at(2).position, 0);
    QCOMPARE(columns.at(0).position, 1);
    QCOMPARE(columns.visualOrder(), (std::vector<int> {2, 0, 1}));
}

QTEST_GUILESS_MAIN(tst_ColumnSet)
#include "tst_ColumnSet.moc"
