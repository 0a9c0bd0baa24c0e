#include "grid/core/Filter.h"

#include "grid/FilterFixture.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(grid::FilterCondition)
Q_DECLARE_METATYPE(grid::FilterGroup)

namespace {

// Rows: (NOME text, VALOR integer scale 2, DATA date, PESO float, HORA time)
TableSource clients()
{
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"HORA"_s, ColumnType::Time);
    const QVariant null;
    source.addRow({u"Évora"_s, qlonglong(1250), QDate(2024, 1, 1), 1.5, QTime(9, 0)})
        .addRow({u"evora"_s, qlonglong(-10), QDate(2023, 12, 31), -2.0, QTime(13, 30)})
        .addRow({u"Lisboa"_s, null, QDate(2024, 12, 31), null, null})
        .addRow({null, qlonglong(10), null, 0.1, QTime(0, 0)})
        .addRow({u""_s, qlonglong(0), QDate(2025, 1, 1), 100.0, QTime(23, 59, 59)})
        .addRow({u"50%_off"_s, qlonglong(1250), QDate(2024, 6, 15), 1.5, QTime(9, 0)});
    return source;
}

std::vector<int> allRows(const DataSource &source)
{
    std::vector<int> rows(size_t(source.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QList<int> apply(const DataSource &source, const Filter &filter)
{
    const std::vector<int> rows = filteredRows(source, filter, allRows(source));
    return QList<int>(rows.begin(), rows.end());
}

} // namespace

class tst_Filter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditions_data();
    void conditions();
    void groups_data();
    void groups();
    void refusesBadValues_data();
    void refusesBadValues();
    void keepsGivenRowsAndOrder();
};

void tst_Filter::conditions_data()
{
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("words");

    using Op = FilterOperator;
    QTest::newRow("text equal ignores case, accents count")
        << cond(0, Op::Equal, u"ÉVORA"_s) << QList<int> {0} << u"NOME é igual a 'ÉVORA'"_s;
    QTest::newRow("text not equal skips NULL")
        << cond(0, Op::NotEqual, u"évora"_s) << QList<int> {1, 2, 4, 5} << u"NOME é diferente de 'évora'"_s;
    QTest::newRow("text less by the pt_PT collation")
        << cond(0, Op::Less, u"F"_s) << QList<int> {0, 1, 4, 5} << u"NOME é menor que 'F'"_s;
    QTest::newRow("like with % and _")
        << cond(0, Op::Like, u"_VOR%"_s) << QList<int> {0, 1} << u"NOME contém '_VOR%'"_s;
    QTest::newRow("like takes the whole text")
        << cond(0, Op::Like, u"vor"_s) << QList<int> {} << u"NOME contém 'vor'"_s;
    QTest::newRow("not like skips NULL")
        << cond(0, Op::NotLike, u"%a"_s) << QList<int> {4, 5} << u"NOME não contém '%a'"_s;
    QTest::newRow("contains takes % literally")
        << cond(0, Op::Contains, u"%_O"_s) << QList<int> {5} << u"NOME contém '%_O'"_s;
    QTest::newRow("not contains") << cond(0, Op::NotContains, u"VOR"_s) << QList<int> {2, 4, 5}
                                  << u"NOME não contém 'VOR'"_s;
    QTest::newRow("text blank is NULL or empty")
        << cond(0, Op::Blank) << QList<int> {3, 4} << u"NOME está em branco"_s;
    QTest::newRow("number not blank")
        << cond(1, Op::NotBlank) << QList<int> {0, 1, 3, 4, 5} << u"VALOR não está em branco"_s;
    QTest::newRow("scaled equal from pt_PT text")
        << cond(1, Op::Equal, u"12,50"_s) << QList<int> {0, 5} << u"VALOR é igual a '12,50'"_s;
    QTest::newRow("scaled equal from a double exactly")
        << cond(1, Op::Equal, 0.1) << QList<int> {3} << u"VALOR é igual a 0,1"_s;
    QTest::newRow("scaled less or equal")
        << cond(1, Op::LessOrEqual, 0) << QList<int> {1, 4} << u"VALOR é menor ou igual a 0"_s;
    QTest::newRow("scaled greater than a value between cents")
        << cond(1, Op::Greater, u"0,095"_s) << QList<int> {0, 3, 5} << u"VALOR é maior que '0,095'"_s;
    QTest::newRow("float greater or equal")
        << cond(3, Op::GreaterOrEqual, 1.5) << QList<int> {0, 4, 5} << u"PESO é maior ou igual a 1,5"_s;
    QTest::newRow("float equal to a decimal")
        << cond(3, Op::Equal, u"0,1"_s) << QList<int> {3} << u"PESO é igual a '0,1'"_s;
    QTest::newRow("float not equal skips NULL")
        << cond(3, Op::NotEqual, 1.5) << QList<int> {1, 3, 4} << u"PESO é diferente de 1,5"_s;
    QTest::newRow("dates between, both ends in")
        << cond(2, Op::Between, QDate(2024, 1, 1), QDate(2024, 12, 31)) << QList<int> {0, 2, 5}
        << u"DATA situa-se entre 01-01-2024 e 31-12-2024"_s;
    QTest::newRow("date from pt_PT text")
        << cond(2, Op::Less, u"01-01-2024"_s) << QList<int> {1} << u"DATA é menor que '01-01-2024'"_s;
    QTest::newRow("times") << cond(4, Op::Greater, QTime(9, 0)) << QList<int> {1, 4}
                           << u"HORA é maior que 09:00:00"_s;
    QTest::newRow("contains on a number's shown text")
        << cond(1, Op::Contains, u",5"_s) << QList<int> {0, 5} << u"VALOR contém ',5'"_s;
}

void tst_Filter::conditions()
{
    QFETCH(FilterCondition, condition);
    QFETCH(QList<int>, expected);
    QFETCH(QString, words);

    const TableSource source = clients();
    Filter filter;
    filter.root.conditions.push_back(condition);
    QCOMPARE(filter.check(source), QString());
    QCOMPARE(apply(source, filter), expected);
    QCOMPARE(filter.describe(source), words);
}

void tst_Filter::groups_data()
{
    QTest::addColumn<FilterGroup>("root");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("words");

    using Op = FilterOperator;
    const FilterCondition from = cond(2, Op::GreaterOrEqual, QDate(2024, 1, 1));
    const FilterCondition to = cond(2, Op::LessOrEqual, QDate(2024, 12, 31));
    const FilterCondition cents = cond(1, Op::Equal, 12.5);
    QTest::newRow("empty lets every row pass")
        << FilterGroup {} << QList<int> {0, 1, 2, 3, 4, 5} << u"<Sem filtro>"_s;
    QTest::newRow("and") << FilterGroup {FilterJoin::And, {from, to}, {}} << QList<int> {0, 2, 5}
                         << u"(DATA é maior ou igual a 01-01-2024 E DATA é menor ou igual a 31-12-2024)"_s;
    QTest::newRow("or") << FilterGroup {FilterJoin::Or, {cond(0, Op::Blank), cond(3, Op::Less, 0)}, {}}
                        << QList<int> {1, 3, 4} << u"(NOME está em branco OU PESO é menor que 0)"_s;
    QTest::newRow("not and") << FilterGroup {FilterJoin::NotAnd, {from, to}, {}} << QList<int> {1, 3, 4}
                             << u"NEGAÇÃO (DATA é maior ou igual a 01-01-2024 E DATA é menor ou igual a "
                                u"31-12-2024)"_s;
    QTest::newRow("not or, one condition") << FilterGroup {FilterJoin::NotOr, {cents}, {}}
                                           << QList<int> {1, 2, 3, 4} << u"NEGAÇÃO (VALOR é igual a 12,5)"_s;
    QTest::newRow("nested not inside and")
        << FilterGroup {FilterJoin::And,
                        {from},
                        {FilterGroup {FilterJoin::NotOr, {cents, cond(0, Op::Like, u"lis%"_s)}, {}}}}
        << QList<int> {4}
        << u"(DATA é maior ou igual a 01-01-2024 E NEGAÇÃO (VALOR é igual a 12,5 OU NOME contém 'lis%'))"_s;
    QTest::newRow("empty child groups are left out")
        << FilterGroup {FilterJoin::Or, {cents}, {FilterGroup {FilterJoin::NotAnd, {}, {}}}}
        << QList<int> {0, 5} << u"VALOR é igual a 12,5"_s;
}

void tst_Filter::groups()
{
    QFETCH(FilterGroup, root);
    QFETCH(QList<int>, expected);
    QFETCH(QString, words);

    const TableSource source = clients();
    Filter filter;
    filter.root = root;
    QCOMPARE(apply(source, filter), expected);
    QCOMPARE(filter.describe(source), words);
}

void tst_Filter::refusesBadValues_data()
{
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QString>("message");

    using Op = FilterOperator;
    QTest::newRow("text for a number") << cond(1, Op::Equal, u"doze"_s) << u"Valor inválido: VALOR"_s;
    QTest::newRow("bad date") << cond(2, Op::Greater, u"31-02-2024"_s) << u"Valor inválido: DATA"_s;
    QTest::newRow("between missing its second value")
        << cond(3, Op::Between, 1.0) << u"Valor inválido: PESO"_s;
    QTest::newRow("missing column") << cond(9, Op::Blank) << u"O filtro refere uma coluna que não existe."_s;
}

void tst_Filter::refusesBadValues()
{
    QFETCH(FilterCondition, condition);
    QFETCH(QString, message);

    const TableSource source = clients();
    Filter filter;
    filter.root.conditions.push_back(condition);
    QCOMPARE(filter.check(source), message);
    QCOMPARE(apply(source, filter), QList<int> {});
    QVERIFY(!filter.describe(source).isEmpty());
}

void tst_Filter::keepsGivenRowsAndOrder()
{
    const TableSource source = clients();
    Filter filter;
    filter.root.conditions.push_back(cond(1, FilterOperator::Equal, 12.5));
    QCOMPARE(filteredRows(source, filter, {5, 4, 0}), (std::vector<int> {5, 0}));
}

QTEST_GUILESS_MAIN(tst_Filter)
#include "tst_Filter.moc"
