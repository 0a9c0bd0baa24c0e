/*
 * Checks DistinctValues, which lists the distinct non-null values of one column with their display
 * texts in sorted order. It also checks the valueFromText and valueToText pair, which read and
 * write values as Portuguese-style text. sample() builds one table with repeated values, NULLs, an
 * empty text, letter-case and accent variants and a -0.0, so each column type meets its edge
 * cases. The tests cover the texts per type, and that each listed value used as an Equal condition
 * selects the same rows as its text. They also cover restriction to a given row list, the limit on
 * distinct texts with search narrowing, substring search, and parsing with its error messages.
 */
#include "grid/core/DistinctValues.h"

#include "grid/TableSource.h"
#include "grid/core/Filter.h"

#include <QtTest>

#include <numeric>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Columns: NOME text, VALOR integer scale 2, DATA date, PESO float, ACTIVO boolean, MOMENTO
// timestamp, HORA time, FOTO binary blob.
TableSource sample()
{
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"ACTIVO"_s, ColumnType::Boolean)
        .addColumn(u"MOMENTO"_s, ColumnType::Timestamp)
        .addColumn(u"HORA"_s, ColumnType::Time)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    const QVariant null;
    const QDateTime noon(QDate(2024, 12, 31), QTime(12, 0));
    // Row 5 has an empty name and row 6 a NULL one; neither appears among the listed names.
    source.addRow({u"Lisboa"_s, qlonglong(1250), QDate(2024, 12, 31), 1.5, 1, noon, QTime(9, 0), null})
        .addRow({u"Évora"_s, qlonglong(-10), QDate(2023, 1, 2), -0.0, 0, null, null, null})
        .addRow({u"Aveiro"_s, null, null, 0.0, 1, noon, QTime(9, 0), null})
        .addRow({u"evora"_s, qlonglong(10), QDate(2024, 12, 31), null, null, noon.addSecs(1),
                 QTime(23, 59, 59), null})
        .addRow({u"Água"_s, qlonglong(0), QDate(2023, 1, 2), 1e-3, 0, null, QTime(0, 0), null})
        .addRow({u""_s, qlonglong(1250), null, 1.5, null, null, null, null})
        .addRow({null, qlonglong(-10), QDate(2025, 6, 1), -2.25, 1, noon, null, null})
        .addRow({u"Lisboa"_s, null, null, null, null, null, null, null});
    return source;
}

std::vector<int> allRows(const DataSource &source)
{
    std::vector<int> rows(size_t(source.rowCount()));
    // Fills 0, 1, ..., rowCount-1, so filteredRows starts from every row.
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

QStringList textsOf(const DistinctValues &values)
{
    QStringList texts;
    for (int i = 0; i < values.count(); ++i)
        texts.append(values.text(i));
    return texts;
}

} // namespace

class tst_DistinctValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortedTexts_data();
    void sortedTexts();
    void valuesSelectTheirRows_data();
    void valuesSelectTheirRows();
    void onlyTheGivenRows();
    void manyTextsAreNarrowedBySearch();
    void find();
    void valueFromText_data();
    void valueFromText();
};

void tst_DistinctValues::sortedTexts_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("texts");

    // Accents and letter case only break ties: Água sorts before Aveiro, and evora and Évora stay
    // two entries, with evora first.
    QTest::newRow("texts by Portuguese collation, no blanks")
        << 0 << QStringList {u"Água"_s, u"Aveiro"_s, u"evora"_s, u"Évora"_s, u"Lisboa"_s};
    // VALOR has scale 2, so 1250 shows as 12,50 and -10 as -0,10; the two rows holding 1250 give
    // one entry.
    QTest::newRow("scaled integers by value")
        << 1 << QStringList {u"-0,10"_s, u"0,00"_s, u"0,10"_s, u"12,50"_s};
    QTest::newRow("dates by value") << 2 << QStringList {u"02-01-2023"_s, u"31-12-2024"_s, u"01-06-2025"_s};
    // The -0.0 and 0.0 rows give a single 0 entry, and 1e-3 shows as 0,001.
    QTest::newRow("floats, minus zero is zero")
        << 3 << QStringList {u"-2,25"_s, u"0"_s, u"0,001"_s, u"1,5"_s};
    QTest::newRow("booleans") << 4 << QStringList {u"Falso"_s, u"Verdadeiro"_s};
    QTest::newRow("timestamps") << 5 << QStringList {u"31-12-2024 12:00:00"_s, u"31-12-2024 12:00:01"_s};
    QTest::newRow("times") << 6 << QStringList {u"00:00:00"_s, u"09:00:00"_s, u"23:59:59"_s};
    // Like the TextBlob column in manyTextsAreNarrowedBySearch, a blob column lists nothing.
    QTest::newRow("binary blobs have none") << 7 << QStringList {};
}

void tst_DistinctValues::sortedTexts()
{
    QFETCH(int, field);
    QFETCH(QStringList, texts);

    const TableSource source = sample();
    QCOMPARE(textsOf(DistinctValues(source, field)), texts);
}

// Each listed value, made an "equals" condition, keeps exactly the rows showing that value
// (texts ignoring letter case, as the filter compares them).
void tst_DistinctValues::valuesSelectTheirRows_data()
{
    QTest::addColumn<int>("field");
    // Fields 0 to 6 only: FOTO lists no values, which the non-empty check below would reject.
    for (int field = 0; field < 7; ++field)
        QTest::newRow(qPrintable(sample().columns[size_t(field)].name)) << field;
}

void tst_DistinctValues::valuesSelectTheirRows()
{
    QFETCH(int, field);

    const TableSource source = sample();
    const DistinctValues values(source, field);
    QVERIFY(values.count() > 0);
    for (int i = 0; i < values.count(); ++i) {
        Filter filter;
        filter.root.conditions.push_back({field, FilterOperator::Equal, values.value(i), {}});
        QCOMPARE(filter.check(source), QString());
        std::vector<int> expected;
        for (int row = 0; row < source.rowCount(); ++row) {
            // Expected rows come from each row's display text compared ignoring case, with NULLs
            // skipped; rows 0 and 7 both read Lisboa, so that value must keep both.
            if (!source.isNull(row, field)
                && source.displayText(row, field).compare(values.text(i), Qt::CaseInsensitive) == 0)
                expected.push_back(row);
        }
        // filteredRows runs over every row, and its result must match the expected rows in
        // ascending order.
        QCOMPARE(filteredRows(source, filter, allRows(source)), expected);
    }
}

void tst_DistinctValues::onlyTheGivenRows()
{
    const TableSource source = sample();
    // Rows 7, 4, 5 and 6 hold Lisboa, Água, an empty text and a NULL, so only two names are
    // listed; the order of the given rows does not affect the sorting.
    const std::vector<int> some {7, 4, 5, 6};
    QCOMPARE(textsOf(DistinctValues(source, 0, &some)), (QStringList {u"Água"_s, u"Lisboa"_s}));
    const std::vector<int> none;
    // An empty row list gives no values, unlike the null pointer, which means all rows.
    QCOMPARE(DistinctValues(source, 1, &none).count(), 0);
}

// Past the limit of distinct texts none are listed; a part of the text narrows them again.
void tst_DistinctValues::manyTextsAreNarrowedBySearch()
{
    TableSource source;
    source.addColumn(u"NOME"_s, ColumnType::Text).addColumn(u"NOTAS"_s, ColumnType::TextBlob);
    // Thirty distinct names, added from Cliente 29 down to Cliente 0.
    for (int i = 0; i < 30; ++i)
        source.addRow({u"Cliente %1"_s.arg(29 - i), u"nota"_s});

    // After the field come the row list (nullptr for all), a search text and a limit of 10, well
    // below the 30 distinct names.
    const DistinctValues all(source, 0, nullptr, {}, 10);
    QVERIFY(all.isTruncated());
    QCOMPARE(all.count(), 0);
    // TE 2 matches regardless of letter case: Cliente 2 and Cliente 20 to 29 make eleven texts,
    // which fits the limit of 11.
    const DistinctValues some(source, 0, nullptr, u"TE 2"_s, 11);
    QVERIFY(!some.isTruncated());
    QCOMPARE(textsOf(some),
             (QStringList {u"Cliente 2"_s, u"Cliente 20"_s, u"Cliente 21"_s, u"Cliente 22"_s, u"Cliente 23"_s,
                           u"Cliente 24"_s, u"Cliente 25"_s, u"Cliente 26"_s, u"Cliente 27"_s,
                           u"Cliente 28"_s, u"Cliente 29"_s}));
    // A limit equal to the number of distinct texts does not truncate.
    QVERIFY(!DistinctValues(source, 0, nullptr, {}, 30).isTruncated());
    // A TextBlob column lists nothing.
    QCOMPARE(DistinctValues(source, 1).count(), 0);
}

void tst_DistinctValues::find()
{
    const TableSource source = sample();
    const DistinctValues names(source, 0);
    // find returns indexes into the sorted list (Água 0, Aveiro 1, evora 2, Évora 3, Lisboa 4); ÉV
    // matches Évora only, since case is ignored but the accent is not.
    QCOMPARE(names.find(u"ÉV"_s), std::vector<int> {3});
    QCOMPARE(names.find(u"V"_s), (std::vector<int> {1, 2, 3}));
    // An empty search text matches all five.
    QCOMPARE(names.find(QString()).size(), size_t(5));
    const DistinctValues amounts(source, 1);
    // The search runs over display texts, so ,1 finds -0,10 and 0,10.
    QCOMPARE(amounts.find(u",1"_s), (std::vector<int> {0, 2}));
}

void tst_DistinctValues::valueFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("back");
    // back is valueToText of the value read; message is the parse error, empty when reading
    // succeeds.
    QTest::addColumn<QString>("message");

    const int integer = int(ColumnType::Integer);
    // Surrounding blanks are trimmed, and a whole number reads as qlonglong.
    QTest::newRow("integer") << u" 42 "_s << integer << 0 << QVariant(qlonglong(42)) << u"42"_s << QString();
    // A scaled integer, or any decimal, reads as a double.
    QTest::newRow("scaled with comma")
        << u"12,5"_s << integer << 2 << QVariant(12.5) << u"12,5"_s << QString();
    QTest::newRow("decimal for a plain integer")
        << u"-0,5"_s << integer << 0 << QVariant(-0.5) << u"-0,5"_s << QString();
    // A value with more digits than a double keeps is returned as the text itself.
    QTest::newRow("scaled beyond a double kept as typed")
        << u"12345678901234567,5"_s << integer << 1 << QVariant(u"12345678901234567,5"_s)
        << u"12345678901234567,5"_s << QString();
    QTest::newRow("tiny scaled with its exponent")
        << u"1E-06"_s << integer << 6 << QVariant(0.000001) << u"1E-06"_s << QString();
    QTest::newRow("float with comma")
        << u"0,001"_s << int(ColumnType::Float) << 0 << QVariant(0.001) << u"0,001"_s << QString();
    // A point as decimal separator is refused for every numeric type, with the same message.
    QTest::newRow("decimal with point")
        << u"-0.5"_s << integer << 0 << QVariant() << QString() << u"Use a vírgula como separador decimal."_s;
    QTest::newRow("scaled with point")
        << u"1.5"_s << integer << 2 << QVariant() << QString() << u"Use a vírgula como separador decimal."_s;
    QTest::newRow("float with point") << u"0.001"_s << int(ColumnType::Float) << 0 << QVariant() << QString()
                                      << u"Use a vírgula como separador decimal."_s;
    QTest::newRow("word for a number") << u"doze"_s << integer << 0 << QVariant() << QString()
                                       << u"'doze' não é um valor numérico válido."_s;
    QTest::newRow("empty") << u"  "_s << integer << 0 << QVariant() << QString() << u"Indique um valor."_s;
    QTest::newRow("date with dashes") << u"31-12-2024"_s << int(ColumnType::Date) << 0
                                      << QVariant(QDate(2024, 12, 31)) << u"31-12-2024"_s << QString();
    // Slashes and a short day and month are accepted; the text written back always uses
    // dd-MM-yyyy.
    QTest::newRow("date with slashes, short") << u"1/2/2024"_s << int(ColumnType::Date) << 0
                                              << QVariant(QDate(2024, 2, 1)) << u"01-02-2024"_s << QString();
    QTest::newRow("impossible date") << u"30-02-2024"_s << int(ColumnType::Date) << 0 << QVariant()
                                     << QString() << u"'30-02-2024' não é uma data válida."_s;
    QTest::newRow("time without seconds")
        << u"23:59"_s << int(ColumnType::Time) << 0 << QVariant(QTime(23, 59)) << u"23:59:00"_s << QString();
    QTest::newRow("timestamp") << u"31-12-2024 08:30"_s << int(ColumnType::Timestamp) << 0
                               << QVariant(QDateTime(QDate(2024, 12, 31), QTime(8, 30)))
                               << u"31-12-2024 08:30:00"_s << QString();
    // A date alone, read for a timestamp, becomes midnight of that day.
    QTest::newRow("timestamp from a date")
        << u"31-12-2024"_s << int(ColumnType::Timestamp) << 0
        << QVariant(QDateTime(QDate(2024, 12, 31), QTime(0, 0))) << u"31-12-2024 00:00:00"_s << QString();
    QTest::newRow("boolean") << u"falso"_s << int(ColumnType::Boolean) << 0 << QVariant(false) << u"Falso"_s
                             << QString();
    // Booleans are read ignoring letter case, and Sim also counts as true, as the message below
    // lists.
    QTest::newRow("boolean as the yes of older filters")
        << u"SIM"_s << int(ColumnType::Boolean) << 0 << QVariant(true) << u"Verdadeiro"_s << QString();
    QTest::newRow("no boolean")
        << u"talvez"_s << int(ColumnType::Boolean) << 0 << QVariant() << QString()
        << u"'talvez' não é um valor lógico: escreva Verdadeiro ou Falso (ou Sim/Não, "
           u"true/false, 1/0)."_s;
    // Text is not trimmed, unlike numbers: the leading blank and the % stay.
    QTest::newRow("text as typed") << u" Rua %"_s << int(ColumnType::Text) << 0 << QVariant(u" Rua %"_s)
                                   << u" Rua %"_s << QString();
}

void tst_DistinctValues::valueFromText()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, scale);
    QFETCH(QVariant, value);
    QFETCH(QString, back);
    QFETCH(QString, message);

    const base::pt::Parsed<QVariant> parsed
        = grid::valueFromText(text, {u"C"_s, ColumnType(type), scale, 15});
    QCOMPARE(parsed.message(), message);
    // A failed parse gives an empty optional, read here as an invalid QVariant whose text back is
    // empty.
    const QVariant read = parsed.optional().value_or(QVariant());
    QCOMPARE(read, value);
    // Types are compared separately because QVariant equality can match numbers of different
    // types, such as a qlonglong and a double of equal value.
    QCOMPARE(read.typeId(), value.typeId());
    QCOMPARE(valueToText(read), back);
}

QTEST_GUILESS_MAIN(tst_DistinctValues)
#include "tst_DistinctValues.moc"
