/*
 * Checks the filter core against a six-row table that has text, scaled integer, date, float and
 * time columns. For each condition or group it runs check, filteredRows and describe, then
 * compares the rows that pass and the Portuguese description. Each data row pairs one
 * FilterCondition or FilterGroup with the expected row indexes and words. conditions and
 * refusesBadValues push a single condition into filter.root, while groups replaces the whole root.
 * refusesBadValues expects check to return a message, no row to pass and describe still to give
 * text. periodsAroundToday builds its own table around the current date, and
 * keepsGivenRowsAndOrder checks that only the given rows come back, in the order given.
 */
#include "grid/core/Filter.h"

#include "grid/FilterFixture.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

// Registers the filter types with the meta-type system so that QTest::addColumn and QFETCH can
// carry them as test data.
Q_DECLARE_METATYPE(grid::FilterCondition)
Q_DECLARE_METATYPE(grid::FilterGroup)
Q_DECLARE_METATYPE(grid::FilterOperator)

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
    // A default QVariant is the NULL cell; rows 2 and 3 use it so the tests can show which
    // operators skip NULL and which count it as blank.
    const QVariant null;
    // VALOR holds hundredths because of scale 2, so 1250 reads as 12,50 and 10 as 0,10. Rows 0 and
    // 5 share VALOR, PESO and HORA, so they pass or fail those conditions together, while row 5's
    // text carries a literal % and _.
    source.addRow({u"Évora"_s, qlonglong(1250), QDate(2024, 1, 1), 1.5, QTime(9, 0)})
        .addRow({u"evora"_s, qlonglong(-10), QDate(2023, 12, 31), -2.0, QTime(13, 30)})
        .addRow({u"Lisboa"_s, null, QDate(2024, 12, 31), null, null})
        .addRow({null, qlonglong(10), null, 0.1, QTime(0, 0)})
        .addRow({u""_s, qlonglong(0), QDate(2025, 1, 1), 100.0, QTime(23, 59, 59)})
        .addRow({u"50%_off"_s, qlonglong(1250), QDate(2024, 6, 15), 1.5, QTime(9, 0)});
    return source;
}

// Every row index of the source, 0 to rowCount - 1 in order, as the starting set handed to
// filteredRows.
std::vector<int> allRows(const DataSource &source)
{
    std::vector<int> rows(size_t(source.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// Runs the filter over all rows and turns the result into a QList, so that QCOMPARE can match it
// against the expected column.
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
    void periodsAroundToday_data();
    void periodsAroundToday();
    void keepsGivenRowsAndOrder();
};

// Values given as text appear quoted in the words, while values given as numbers or dates do not;
// numbers are written with a decimal comma.
void tst_Filter::conditions_data()
{
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("words");

    using Op = FilterOperator;
    // Row 0's Évora matches ÉVORA with case ignored, but row 1's evora does not, because the
    // missing accent makes it another text.
    QTest::newRow("text equal ignores case, accents count")
        << cond(0, Op::Equal, u"ÉVORA"_s) << QList<int> {0} << u"NOME é igual a 'ÉVORA'"_s;
    QTest::newRow("text exactly: letter case counts")
        << cond(0, Op::Exactly, u"ÉVORA"_s) << QList<int> {} << u"NOME é igual a 'ÉVORA'"_s;
    QTest::newRow("text exactly the value")
        << cond(0, Op::Exactly, u"evora"_s) << QList<int> {1} << u"NOME é igual a 'evora'"_s;
    QTest::newRow("exactly on a number is equal")
        << cond(1, Op::Exactly, u"12,50"_s) << QList<int> {0, 5} << u"VALOR é igual a '12,50'"_s;
    // Single quotes are doubled inside the single-quoted value; double quotes and the semicolon
    // are kept as they are.
    QTest::newRow("a quote inside a text is doubled")
        << cond(0, Op::Equal, u"Cavala \"O'Neill\"; lata"_s) << QList<int> {}
        << u"NOME é igual a 'Cavala \"O''Neill\"; lata'"_s;
    QTest::newRow("quotes in a list's items")
        << cond(0, Op::In, QVariantList {u"'"_s, u"a'; 'b"_s}) << QList<int> {}
        << u"NOME pertence à série (''''; 'a''; ''b')"_s;
    // Row 3's NULL name is neither equal nor different, so only rows 1, 2, 4 and 5 pass.
    QTest::newRow("text not equal skips NULL")
        << cond(0, Op::NotEqual, u"évora"_s) << QList<int> {1, 2, 4, 5} << u"NOME é diferente de 'évora'"_s;
    // The empty text, 50%_off and both Évora forms sort before F; Lisboa does not, and the NULL
    // name is left out.
    QTest::newRow("text less by the pt_PT collation")
        << cond(0, Op::Less, u"F"_s) << QList<int> {0, 1, 4, 5} << u"NOME é menor que 'F'"_s;
    // The _ matches the É or e and the % matches the rest, with letter case ignored; row 5 fails
    // because its second letter is 0.
    QTest::newRow("like with % and _")
        << cond(0, Op::Like, u"_VOR%"_s) << QList<int> {0, 1} << u"NOME contém '_VOR%'"_s;
    QTest::newRow("like takes the whole text")
        << cond(0, Op::Like, u"vor"_s) << QList<int> {} << u"NOME contém 'vor'"_s;
    // Évora, evora and Lisboa all end in a, so only the empty text and 50%_off pass; the NULL name
    // passes neither like nor not like.
    QTest::newRow("not like skips NULL")
        << cond(0, Op::NotLike, u"%a"_s) << QList<int> {4, 5} << u"NOME não contém '%a'"_s;
    // Here % and _ are plain characters that only 50%_off holds; its o matches the O because case
    // is ignored.
    QTest::newRow("contains takes % literally")
        << cond(0, Op::Contains, u"%_O"_s) << QList<int> {5} << u"NOME contém '%_O'"_s;
    QTest::newRow("not contains") << cond(0, Op::NotContains, u"VOR"_s) << QList<int> {2, 4, 5}
                                  << u"NOME não contém 'VOR'"_s;
    // Both the NULL name and the empty name count as blank.
    QTest::newRow("text blank is NULL or empty")
        << cond(0, Op::Blank) << QList<int> {3, 4} << u"NOME está em branco"_s;
    // Row 4's zero is not blank; only row 2's NULL is left out.
    QTest::newRow("number not blank")
        << cond(1, Op::NotBlank) << QList<int> {0, 1, 3, 4, 5} << u"VALOR não está em branco"_s;
    QTest::newRow("scaled equal from pt_PT text")
        << cond(1, Op::Equal, u"12,50"_s) << QList<int> {0, 5} << u"VALOR é igual a '12,50'"_s;
    // 0.1 given as a double still meets row 3's stored 10 hundredths exactly.
    QTest::newRow("scaled equal from a double exactly")
        << cond(1, Op::Equal, 0.1) << QList<int> {3} << u"VALOR é igual a 0,1"_s;
    QTest::newRow("scaled less or equal")
        << cond(1, Op::LessOrEqual, 0) << QList<int> {1, 4} << u"VALOR é menor ou igual a 0"_s;
    // 0,095 lies between 0,09 and 0,10 and is not rounded to cents: row 3's 0,10 is greater, while
    // row 4's 0 and row 1's -0,10 are not.
    QTest::newRow("scaled greater than a value between cents")
        << cond(1, Op::Greater, u"0,095"_s) << QList<int> {0, 3, 5} << u"VALOR é maior que '0,095'"_s;
    QTest::newRow("float greater or equal")
        << cond(3, Op::GreaterOrEqual, 1.5) << QList<int> {0, 4, 5} << u"PESO é maior ou igual a 1,5"_s;
    // The text 0,1, read with a decimal comma, matches the float 0.1 in row 3.
    QTest::newRow("float equal to a decimal")
        << cond(3, Op::Equal, u"0,1"_s) << QList<int> {3} << u"PESO é igual a '0,1'"_s;
    QTest::newRow("float not equal skips NULL")
        << cond(3, Op::NotEqual, 1.5) << QList<int> {1, 3, 4} << u"PESO é diferente de 1,5"_s;
    // Both bounds are inclusive: row 0 on the first day and row 2 on the last day pass, while row
    // 4 on 2025-01-01 and row 1 do not.
    QTest::newRow("dates between, both ends in")
        << cond(2, Op::Between, QDate(2024, 1, 1), QDate(2024, 12, 31)) << QList<int> {0, 2, 5}
        << u"DATA situa-se entre 01-01-2024 e 31-12-2024"_s;
    // A date typed as text is read as day-month-year with dashes.
    QTest::newRow("date from pt_PT text")
        << cond(2, Op::Less, u"01-01-2024"_s) << QList<int> {1} << u"DATA é menor que '01-01-2024'"_s;
    // Rows 0 and 5, at exactly 09:00, fail the strict comparison, which leaves 13:30 and 23:59:59.
    QTest::newRow("times") << cond(4, Op::Greater, QTime(9, 0)) << QList<int> {1, 4}
                           << u"HORA é maior que 09:00:00"_s;
    // The match runs on the number as shown: 12,50 contains ,5, while 0,10, -0,10 and 0 do not.
    QTest::newRow("contains on a number's shown text")
        << cond(1, Op::Contains, u",5"_s) << QList<int> {0, 5} << u"VALOR contém ',5'"_s;
    // Bounds are inclusive, so 0, 0,10 and 12,50 fall inside; only -0,10 lies outside, and row 2's
    // NULL is left out.
    QTest::newRow("number not between skips NULL") << cond(1, Op::NotBetween, 0, u"12,50"_s) << QList<int> {1}
                                                   << u"VALOR não se situa entre 0 e '12,50'"_s;
    // The empty text and 50%_off sort before b, while both Évora forms and Lisboa lie between b
    // and m.
    QTest::newRow("text not between by the pt_PT collation")
        << cond(0, Op::NotBetween, u"b"_s, u"m"_s) << QList<int> {4, 5}
        << u"NOME não se situa entre 'b' e 'm'"_s;
    QTest::newRow("text in a list ignores case, accents count")
        << cond(0, Op::In, QVariantList {u"ÉVORA"_s, u"Lisboa"_s}) << QList<int> {0, 2}
        << u"NOME pertence à série ('ÉVORA'; 'Lisboa')"_s;
    // évora matches row 0 with case ignored and the empty item matches row 4; evora without its
    // accent differs, and row 3's NULL is skipped.
    QTest::newRow("text not in a list skips NULL")
        << cond(0, Op::NotIn, QVariantList {u"évora"_s, u""_s}) << QList<int> {1, 2, 5}
        << u"NOME não pertence à série ('évora'; '')"_s;
    // 0,105 cannot equal a value stored in hundredths, so it adds no row, while 12,50 brings rows
    // 0 and 5 and 0.1 brings row 3.
    QTest::newRow("scaled number in a list; a finer fraction equals nothing")
        << cond(1, Op::In, QVariantList {u"12,50"_s, 0.1, 0.105}) << QList<int> {0, 3, 5}
        << u"VALOR pertence à série ('12,50'; 0,1; 0,105)"_s;
    QTest::newRow("float not in a list skips NULL")
        << cond(3, Op::NotIn, QVariantList {1.5, u"0,1"_s}) << QList<int> {1, 4}
        << u"PESO não pertence à série (1,5; '0,1')"_s;
    QTest::newRow("dates in a list") << cond(2, Op::In, QVariantList {QDate(2024, 1, 1), u"31-12-2024"_s})
                                     << QList<int> {0, 2}
                                     << u"DATA pertence à série (01-01-2024; '31-12-2024')"_s;
    // check accepts an empty list, and such a list lets no row pass.
    QTest::newRow("an empty list") << cond(1, Op::In, QVariantList {}) << QList<int> {}
                                   << u"VALOR pertence à série ()"_s;
}

// Each condition must pass check with no message before its rows and words are compared.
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

// from and to bound the year 2024, and cents is VALOR equal to 12,5, which rows 0 and 5 meet.
void tst_Filter::groups_data()
{
    QTest::addColumn<FilterGroup>("root");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("words");

    using Op = FilterOperator;
    const FilterCondition from = cond(2, Op::GreaterOrEqual, QDate(2024, 1, 1));
    const FilterCondition to = cond(2, Op::LessOrEqual, QDate(2024, 12, 31));
    const FilterCondition cents = cond(1, Op::Equal, 12.5);
    // A root with nothing in it lets every row pass and is described as having no filter.
    QTest::newRow("empty lets every row pass")
        << FilterGroup {} << QList<int> {0, 1, 2, 3, 4, 5} << u"<Sem filtro>"_s;
    QTest::newRow("and") << FilterGroup {FilterJoin::And, {from, to}, {}} << QList<int> {0, 2, 5}
                         << u"(DATA é maior ou igual a 01-01-2024 E DATA é menor ou igual a 31-12-2024)"_s;
    QTest::newRow("or") << FilterGroup {FilterJoin::Or, {cond(0, Op::Blank), cond(3, Op::Less, 0)}, {}}
                        << QList<int> {1, 3, 4} << u"(NOME está em branco OU PESO é menor que 0)"_s;
    // The negation passes every row that the and fails, including row 3, whose NULL date met
    // neither bound; a NotEqual condition, by contrast, skips NULL.
    QTest::newRow("not and") << FilterGroup {FilterJoin::NotAnd, {from, to}, {}} << QList<int> {1, 3, 4}
                             << u"NEGAÇÃO (DATA é maior ou igual a 01-01-2024 E DATA é menor ou igual a "
                                u"31-12-2024)"_s;
    // Row 2's NULL VALOR is not equal to 12,5, so the negated group lets it through; a negated
    // group keeps its parentheses even around a single condition.
    QTest::newRow("not or, one condition") << FilterGroup {FilterJoin::NotOr, {cents}, {}}
                                           << QList<int> {1, 2, 3, 4} << u"NEGAÇÃO (VALOR é igual a 12,5)"_s;
    // Rows 0, 2, 4 and 5 date from 2024 on; the negation drops rows 0 and 5 for 12,5 and Lisboa
    // for lis%, which leaves row 4.
    QTest::newRow("nested not inside and")
        << FilterGroup {FilterJoin::And,
                        {from},
                        {FilterGroup {FilterJoin::NotOr, {cents, cond(0, Op::Like, u"lis%"_s)}, {}}}}
        << QList<int> {4}
        << u"(DATA é maior ou igual a 01-01-2024 E NEGAÇÃO (VALOR é igual a 12,5 OU NOME contém 'lis%'))"_s;
    // The empty NotAnd child adds nothing, so the or is just cents, described without parentheses.
    QTest::newRow("empty child groups are left out")
        << FilterGroup {FilterJoin::Or, {cents}, {FilterGroup {FilterJoin::NotAnd, {}, {}}}}
        << QList<int> {0, 5} << u"VALOR é igual a 12,5"_s;
}

// Replaces the whole root with the row's group; only the rows and the words are asserted here, not
// check.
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

// Each row holds a condition that check must refuse, together with the message it must return.
void tst_Filter::refusesBadValues_data()
{
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QString>("message");

    using Op = FilterOperator;
    QTest::newRow("text for a number") << cond(1, Op::Equal, u"doze"_s) << u"Valor inválido: VALOR"_s;
    // 31 February is not a real day, so the date text is refused.
    QTest::newRow("bad date") << cond(2, Op::Greater, u"31-02-2024"_s) << u"Valor inválido: DATA"_s;
    // As in the parameter dialog, a point is never a decimal mark.
    QTest::newRow("number with a point") << cond(1, Op::Greater, u"1.5"_s) << u"Valor inválido: VALOR"_s;
    QTest::newRow("number with a point between")
        << cond(3, Op::Between, 1.0, u"2.5"_s) << u"Valor inválido: PESO"_s;
    // Between and NotBetween need a second value, and without it check names the column.
    QTest::newRow("between missing its second value")
        << cond(3, Op::Between, 1.0) << u"Valor inválido: PESO"_s;
    // Column index 9 is past the five columns of clients().
    QTest::newRow("missing column") << cond(9, Op::Blank) << u"O filtro refere uma coluna que não existe."_s;
    QTest::newRow("not between missing its second value")
        << cond(1, Op::NotBetween, 1) << u"Valor inválido: VALOR"_s;
    // In needs a list, so a single number is refused.
    QTest::newRow("in without a list") << cond(1, Op::In, 5) << u"Valor inválido: VALOR"_s;
    QTest::newRow("not in with an unreadable item")
        << cond(2, Op::NotIn, QVariantList {QDate(2024, 1, 1), u"ontem"_s}) << u"Valor inválido: DATA"_s;
    // Period operators apply only to date columns, and HORA is a time column.
    QTest::newRow("a period on a time column")
        << cond(4, Op::Today)
        << u"A coluna HORA não é de datas: só datas podem ser filtradas por ontem, hoje, semana, mês ou ano."_s;
}

// A refused filter must also let no row through, while describe still returns some text.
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

void tst_Filter::periodsAroundToday_data()
{
    QTest::addColumn<FilterOperator>("op");
    QTest::addColumn<int>("dayOffset"); // a day of the period, from today
    QTest::addColumn<QString>("period"); // what the days of the period share with that day
    QTest::addColumn<QString>("words");

    using Op = FilterOperator;
    QTest::newRow("yesterday") << Op::Yesterday << -1 << u"day"_s << u"é ontem"_s;
    QTest::newRow("today") << Op::Today << 0 << u"day"_s << u"é hoje"_s;
    QTest::newRow("tomorrow") << Op::Tomorrow << 1 << u"day"_s << u"é amanhã"_s;
    QTest::newRow("last week") << Op::LastWeek << -7 << u"week"_s << u"é da semana passada"_s;
    QTest::newRow("this week") << Op::ThisWeek << 0 << u"week"_s << u"é desta semana"_s;
    QTest::newRow("next week") << Op::NextWeek << 7 << u"week"_s << u"é da próxima semana"_s;
    QTest::newRow("last month") << Op::LastMonth << -1 << u"month"_s << u"é do mês passado"_s;
    QTest::newRow("this month") << Op::ThisMonth << 0 << u"month"_s << u"é deste mês"_s;
    QTest::newRow("next month") << Op::NextMonth << 1 << u"month"_s << u"é do próximo mês"_s;
    QTest::newRow("last year") << Op::LastYear << -1 << u"year"_s << u"é do ano passado"_s;
    QTest::newRow("this year") << Op::ThisYear << 0 << u"year"_s << u"é deste ano"_s;
    QTest::newRow("next year") << Op::NextYear << 1 << u"year"_s << u"é do próximo ano"_s;
}

// Every day from 400 before today to 400 after, on a date column and on a timestamp column
// (alternately the first and the last moment of the day), then a NULL row; each period's rows
// must be those whose day shares its ISO week (Monday to Sunday), month or year.
void tst_Filter::periodsAroundToday()
{
    QFETCH(FilterOperator, op);
    QFETCH(int, dayOffset);
    QFETCH(QString, period);
    QFETCH(QString, words);

    const QDate today = QDate::currentDate();
    // Maps a day to a number shared by all days of one period: ISO year times 100 plus ISO week,
    // year times 100 plus month, the year, or the Julian day. For example, 2024-12-30 falls in ISO
    // week 1 of 2025 and keys as 202501.
    const auto key = [&](const QDate &day) {
        if (period == u"week") {
            int year = 0;
            const int week = day.weekNumber(&year);
            return year * 100 + week;
        }
        if (period == u"month")
            return day.year() * 100 + day.month();
        if (period == u"year")
            return day.year();
        return int(day.toJulianDay());
    };
    // For month and year periods the offset moves by months or years, so the day lands inside last
    // or next month or year; otherwise it moves by days.
    const QDate inPeriod = period == u"month" ? today.addMonths(dayOffset)
        : period == u"year"                   ? today.addYears(dayOffset)
                                              : today.addDays(dayOffset);
    TableSource source;
    source.addColumn(u"DATA"_s, ColumnType::Date).addColumn(u"MOMENTO"_s, ColumnType::Timestamp);
    QList<int> expected;
    // The row index is offset + 400, so today is row 400 and the expected list stays in ascending
    // order.
    for (int offset = -400; offset <= 400; ++offset) {
        const QDate day = today.addDays(offset);
        // Odd offsets get midnight and even ones the last millisecond, so timestamps at both edges
        // of a day must still fall in that day's period. Because % keeps the sign, negative odd
        // offsets give -1 and also get midnight.
        const QTime time = offset % 2 ? QTime(0, 0) : QTime(23, 59, 59, 999);
        source.addRow({day, QDateTime(day, time)});
        if (key(day) == key(inPeriod))
            expected.append(offset + 400);
    }
    // The NULL row, at index 801, is never expected in any period.
    source.addRow({QVariant(), QVariant()});
    // Guards against a key that matches no day, which would let an empty result pass the
    // comparison.
    QVERIFY(!expected.isEmpty());

    // The same operator is checked first on the date column and then on the timestamp column.
    for (int field : {0, 1}) {
        Filter filter;
        filter.root.conditions.push_back(cond(field, op));
        QCOMPARE(filter.check(source), QString());
        QCOMPARE(apply(source, filter), expected);
        QCOMPARE(filter.describe(source), source.column(field).name + u' ' + words);
    }
}

void tst_Filter::keepsGivenRowsAndOrder()
{
    const TableSource source = clients();
    Filter filter;
    filter.root.conditions.push_back(cond(1, FilterOperator::Equal, 12.5));
    // Only rows 5, 4 and 0 are offered; rows 5 and 0 hold 12,50 and come back in the order given,
    // not sorted.
    QCOMPARE(filteredRows(source, filter, {5, 4, 0}), (std::vector<int> {5, 0}));
}

QTEST_GUILESS_MAIN(tst_Filter)
#include "tst_Filter.moc"
