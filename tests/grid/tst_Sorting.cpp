/*
 * Tests sortedRows, which orders a TableSource's row indexes by a list of column keys, each
 * ascending or descending. It also tests readCells, which gathers one column's cells for a list of
 * rows into ColumnValues. The single-column cases fix the rules for each column type: NULL comes
 * before values when ascending and after them when descending, texts go by letter regardless of
 * case and accents, and rows with equal keys keep their given order. Cases with several columns
 * and large random cases check tie-breaking and stability against std::stable_sort. A counting
 * subclass checks that text blobs are read once for each non-NULL position asked for.
 */
#include "grid/core/Sorting.h"

#include "grid/core/OrderedKey.h"

#include "grid/TableSource.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace grid;
using namespace Qt::StringLiterals;

// Lets QTest::addColumn and QFETCH carry the ColumnType enum as test data.
Q_DECLARE_METATYPE(grid::ColumnType)

class tst_Sorting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsOneColumn_data();
    void sortsOneColumn();
    void sortsSeveralColumns_data();
    void sortsSeveralColumns();
    void keepsOrderWithoutKeys();
    void sortsManyRowsStably_data();
    void sortsManyRowsStably();
    void sortsSomeRows();
    void readsCellsInTheOrderGiven_data();
    void readsCellsInTheOrderGiven();
};

void tst_Sorting::sortsOneColumn_data()
{
    QTest::addColumn<ColumnType>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("expected");

    const QVariant null;
    // 9007199254740992 and 9007199254740993 turn into the same double, so only an exact 64-bit
    // comparison puts row 2 before row 0: -5, 0, 2^53, 2^53+1 gives 1, 3, 2, 0.
    QTest::newRow("integers, beyond a double's precision")
        << ColumnType::Integer
        << QVariantList {qlonglong(9007199254740993LL), qlonglong(-5), qlonglong(9007199254740992LL),
                         qlonglong(0)}
        << false << QList<int> {1, 3, 2, 0};
    QTest::newRow("integers descending")
        << ColumnType::Integer << QVariantList {qlonglong(3), qlonglong(10), qlonglong(-1)} << true
        << QList<int> {1, 0, 2};
    QTest::newRow("NULL first ascending")
        << ColumnType::Integer << QVariantList {qlonglong(2), null, qlonglong(1)} << false
        << QList<int> {1, 2, 0};
    QTest::newRow("NULL last descending")
        << ColumnType::Integer << QVariantList {qlonglong(2), null, qlonglong(1)} << true
        << QList<int> {0, 2, 1};
    // The sorted values are -100, -0.25, then 0.0 and -0.0, then 1.5 and 1e300. The two zeros
    // compare equal, so rows 2 and 5 keep their input order.
    QTest::newRow("floats with negatives and zero")
        << ColumnType::Float << QVariantList {1.5, -0.25, 0.0, -100.0, 1e300, -0.0} << false
        << QList<int> {3, 1, 2, 5, 0, 4};
    QTest::newRow("dates") << ColumnType::Date
                           << QVariantList {QDate(2024, 2, 29), QDate(1999, 12, 31), null, QDate(2024, 1, 1)}
                           << false << QList<int> {2, 1, 3, 0};
    QTest::newRow("times") << ColumnType::Time << QVariantList {QTime(13, 0), QTime(0, 0, 1), QTime(9, 30)}
                           << false << QList<int> {1, 2, 0};
    QTest::newRow("timestamps, date before time") << ColumnType::Timestamp
                                                  << QVariantList {QDateTime(QDate(2024, 1, 2), QTime(1, 0)),
                                                                   QDateTime(QDate(2024, 1, 1), QTime(23, 0)),
                                                                   QDateTime(QDate(2024, 1, 2), QTime(0, 30))}
                                                  << false << QList<int> {1, 2, 0};
    // Each accented capital sorts with its base letter: Água, Ana, Bruno, éclair, Óscar, Zé.
    QTest::newRow("texts with accents among their letters")
        << ColumnType::Text
        << QVariantList {u"Bruno"_s, u"Água"_s, u"Ana"_s, u"Zé"_s, u"Óscar"_s, u"éclair"_s} << false
        << QList<int> {1, 2, 0, 5, 4, 3};
    QTest::newRow("texts regardless of case")
        << ColumnType::Text << QVariantList {u"banana"_s, u"Abacate"_s, u"cereja"_s} << false
        << QList<int> {1, 0, 2};
    QTest::newRow("texts descending, NULL last")
        << ColumnType::Text << QVariantList {u"b"_s, null, u"a"_s, u"c"_s} << true << QList<int> {3, 0, 2, 1};
    QTest::newRow("equal texts keep their order")
        << ColumnType::Text << QVariantList {u"x"_s, u"a"_s, u"x"_s, u"a"_s} << false
        << QList<int> {1, 3, 0, 2};
    // Blob texts are compared by character, not by number, so "nota 10" comes before "nota 2".
    // Case is ignored, which puts "Nota 1" first.
    QTest::newRow("text blobs") << ColumnType::TextBlob
                                << QVariantList {u"nota 2"_s, u"nota 10"_s, u"Nota 1"_s} << false
                                << QList<int> {2, 1, 0};
    QTest::newRow("booleans") << ColumnType::Boolean << QVariantList {qlonglong(1), qlonglong(0), null}
                              << false << QList<int> {2, 1, 0};
    // Binary blob values are not compared: the NULL comes first and "b" stays ahead of "a" in
    // input order.
    QTest::newRow("binary blobs all equal")
        << ColumnType::BinaryBlob << QVariantList {u"b"_s, u"a"_s, null} << false << QList<int> {2, 0, 1};
}

void tst_Sorting::sortsOneColumn()
{
    QFETCH(ColumnType, type);
    QFETCH(QVariantList, values);
    QFETCH(bool, descending);
    QFETCH(QList<int>, expected);

    TableSource source;
    source.addColumn(u"ID"_s, ColumnType::Integer).addColumn(u"V"_s, type);
    for (int i = 0; i < values.size(); ++i)
        source.addRow({qlonglong(i), values[i]});
    // Column 0 only numbers the rows, and the key sorts on column 1. The result is a list of
    // source row indexes.
    const std::vector<int> rows
        = sortedRows(source, {{1, descending ? Qt::DescendingOrder : Qt::AscendingOrder}});
    QCOMPARE(QList<int>(rows.begin(), rows.end()), expected);
}

void tst_Sorting::sortsSeveralColumns_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QList<int>>("descending");
    QTest::addColumn<QList<int>>("expected");

    // Rows: (city, amount, date)
    QTest::newRow("city, then amount")
        << QList<int> {0, 1} << QList<int> {0, 0} << QList<int> {4, 1, 3, 0, 2};
    // The amount breaks the tie between the two Évora rows, 300 (row 3) before 100 (row 1). Évora
    // sorts between Aveiro and Lisboa as if it had no accent.
    QTest::newRow("city, then amount descending")
        << QList<int> {0, 1} << QList<int> {0, 1} << QList<int> {4, 3, 1, 0, 2};
    QTest::newRow("amount, then city")
        << QList<int> {1, 0} << QList<int> {0, 0} << QList<int> {1, 3, 4, 0, 2};
    // Every row has the same date, so with that single key the input order comes back unchanged.
    QTest::newRow("equal in every key keeps the order")
        << QList<int> {2} << QList<int> {0} << QList<int> {0, 1, 2, 3, 4};
}

void tst_Sorting::sortsSeveralColumns()
{
    QFETCH(QList<int>, fields);
    QFETCH(QList<int>, descending);
    QFETCH(QList<int>, expected);

    TableSource source;
    source.addColumn(u"CIDADE"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2)
        .addColumn(u"DIA"_s, ColumnType::Date);
    const QDate day(2024, 5, 1);
    source.addRow({u"Lisboa"_s, qlonglong(500), day})
        .addRow({u"Évora"_s, qlonglong(100), day})
        .addRow({u"Porto"_s, qlonglong(700), day})
        .addRow({u"Évora"_s, qlonglong(300), day})
        .addRow({u"Aveiro"_s, qlonglong(500), day});
    std::vector<SortKey> keys;
    for (int i = 0; i < fields.size(); ++i)
        keys.push_back({fields[i], descending[i] ? Qt::DescendingOrder : Qt::AscendingOrder});
    const std::vector<int> rows = sortedRows(source, keys);
    QCOMPARE(QList<int>(rows.begin(), rows.end()), expected);
}

void tst_Sorting::keepsOrderWithoutKeys()
{
    TableSource source;
    source.addColumn(u"V"_s, ColumnType::Integer).addRow({qlonglong(3)}).addRow({qlonglong(1)});
    // With no keys the rows keep their input order, and an empty source gives an empty result even
    // when a key is given.
    QCOMPARE(sortedRows(source, {}), (std::vector<int> {0, 1}));
    QVERIFY(sortedRows(TableSource(), {{0, Qt::AscendingOrder}}).empty());
}

void tst_Sorting::sortsManyRowsStably_data()
{
    QTest::addColumn<QList<int>>("types"); // ColumnType per key, one field each
    QTest::addColumn<QList<int>>("descending");

    const int integer = int(ColumnType::Integer), real = int(ColumnType::Float), date = int(ColumnType::Date),
              text = int(ColumnType::Text);
    QTest::newRow("integers across all 64 bits") << QList<int> {integer} << QList<int> {0};
    QTest::newRow("integers across all 64 bits, descending") << QList<int> {integer} << QList<int> {1};
    QTest::newRow("floats descending") << QList<int> {real} << QList<int> {1};
    QTest::newRow("texts, then dates descending") << QList<int> {text, date} << QList<int> {0, 1};
    QTest::newRow("dates, texts, then integers") << QList<int> {date, text, integer} << QList<int> {1, 0, 0};
    QTest::newRow("wide integers, then floats") << QList<int> {integer, real} << QList<int> {0, 1};
}

// Enough rows, with NULLs and repeated values, to take the paths of large sorts, checked
// against a plain stable sort of the values.
void tst_Sorting::sortsManyRowsStably()
{
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, descending);

    TableSource source;
    std::vector<SortKey> keys;
    for (int k = 0; k < types.size(); ++k) {
        source.addColumn(u"K"_s + QString::number(k), ColumnType(types[k]));
        keys.push_back({k, descending[k] ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    // A fixed seed keeps the 3000 rows the same on every run. Each cell uses one draw: one in 13
    // is NULL, and the draw's value picks the cell otherwise.
    std::mt19937_64 random(7);
    const qint64 extremes[] = {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, -1};
    for (int row = 0; row < 3000; ++row) {
        QVariantList cells;
        for (const int type : types) {
            const quint64 draw = random();
            if (draw % 13 == 0) {
                cells.append(QVariant());
                continue;
            }
            switch (ColumnType(type)) {
            case ColumnType::Integer:
                // A fifth of the draws take one of the four extremes. The others are shifted right
                // by up to 59 bits, so the values spread over many magnitudes of both signs.
                cells.append(qlonglong(draw % 5 == 0 ? extremes[draw % 4] : qint64(draw) >> (draw % 60)));
                break;
            case ColumnType::Float:
                // The values lie from -1 to 1 in steps of 0.001, scaled by a power of ten from 1
                // to 10^6, so many of them repeat.
                cells.append(double(qint64(draw % 2001) - 1000) * 1e-3 * std::pow(10.0, double(draw % 7)));
                break;
            case ColumnType::Date:
                cells.append(QDate(2020, 1, 1).addDays(qint64(draw % 40)));
                break;
            default:
                // Two lowercase letters give only 15 texts, and 40 days give only 40 dates, so
                // ties are frequent and stability gets tested.
                cells.append(QString(QChar(u'a' + int(draw % 5))) + QChar(u'a' + int(draw / 5 % 3)));
                break;
            }
        }
        source.addRow(cells);
    }

    // -1, 0 or 1 as the cells compare in their type, NULL first.
    const auto compare = [&](int a, int b, int k) {
        const QVariant &x = source.rows[size_t(a)][k];
        const QVariant &y = source.rows[size_t(b)][k];
        if (x.isNull() || y.isNull())
            return int(!x.isNull()) - int(!y.isNull());
        const QPartialOrdering order = QVariant::compare(x, y);
        return order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
    };
    std::vector<int> expected(size_t(source.rowCount()));
    std::iota(expected.begin(), expected.end(), 0);
    // The first key that differs decides, and a descending key flips it, which also moves NULLs
    // last. When every key ties the comparison returns false, so stable_sort keeps input order as
    // the reference.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        for (int k = 0; k < types.size(); ++k) {
            const int order = compare(a, b, k);
            if (order != 0)
                return descending[k] ? order > 0 : order < 0;
        }
        return false;
    });
    QCOMPARE(sortedRows(source, keys), expected);
}

void tst_Sorting::sortsSomeRows()
{
    TableSource source;
    source.addColumn(u"V"_s, ColumnType::Integer);
    for (const qlonglong value : {5, 3, 9, 1, 3})
        source.addRow({value});
    // Only rows 4, 0 and 1 are sorted. Their values are 3, 5 and 3, and the two 3s keep the order
    // they were given in (4 before 1), not the source order.
    QCOMPARE(sortedRows(source, {{0, Qt::AscendingOrder}}, {4, 0, 1}), (std::vector<int> {4, 1, 0}));
}

// A source that counts the text blobs it is asked for, each of which is a trip to the database
// in the real one.
class CountingSource : public TableSource
{
public:
    // The counter is mutable so that the const text() override can increase it. Only reads of
    // TextBlob columns add to it.
    mutable int blobReads = 0;
    QString text(int row, int col) const override
    {
        blobReads += columns[size_t(col)].type == ColumnType::TextBlob;
        return TableSource::text(row, col);
    }
};

void tst_Sorting::readsCellsInTheOrderGiven_data()
{
    QTest::addColumn<std::vector<int>>("rows");
    QTest::addColumn<bool>("nullsOnly");

    std::mt19937 random(7);
    std::vector<int> every(300);
    std::iota(every.begin(), every.end(), 0);
    std::vector<int> shuffled = every;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // The first 40 shuffled rows stand for a small selection. "every", "shuffled" and "reversed"
    // cover all 300 rows.
    std::vector<int> some(shuffled.begin(), shuffled.begin() + 40);
    std::vector<int> reversed(every.rbegin(), every.rend());

    // Most of the rows, out of order, are read front to back and picked; a few are put in
    // order first. Both must give each position its own row's cell, a row given twice twice.
    QTest::newRow("ascending") << every << false;
    QTest::newRow("every row, shuffled") << shuffled << false;
    QTest::newRow("every row, reversed") << reversed << false;
    QTest::newRow("every row, one twice") << [&] {
        std::vector<int> rows = shuffled;
        // Row rows[17] is added again at the end, so one row appears at two positions.
        rows.push_back(rows[17]);
        return rows;
    }() << false;
    QTest::newRow("most rows, the last missing")
        << std::vector<int>(shuffled.begin(), shuffled.end() - 1) << false;
    QTest::newRow("a few rows, shuffled") << some << false;
    QTest::newRow("a few rows, one twice") << [&] {
        std::vector<int> rows = some;
        rows.insert(rows.begin() + 3, rows[20]);
        return rows;
    }() << false;
    QTest::newRow("every row, NULLs only") << shuffled << true;
    QTest::newRow("a few rows, NULLs only") << some << true;
}

void tst_Sorting::readsCellsInTheOrderGiven()
{
    QFETCH(std::vector<int>, rows);
    QFETCH(bool, nullsOnly);

    CountingSource source;
    source.addColumn(u"N"_s, ColumnType::Integer)
        .addColumn(u"F"_s, ColumnType::Float)
        .addColumn(u"T"_s, ColumnType::Text)
        .addColumn(u"D"_s, ColumnType::Date)
        .addColumn(u"B"_s, ColumnType::TextBlob);
    for (int row = 0; row < 300; ++row) {
        // Rows where row % 7 == 3 are NULL in every column, which gives each field the same NULL
        // positions.
        const auto valueOrNull = [&](const QVariant &value) {
            return row % 7 == 3 ? QVariant() : value;
        };
        // The integers repeat modulo 97 and the texts repeat modulo 13, while each blob text is
        // unique to its row.
        source.addRow({valueOrNull(qlonglong(row * 31 % 97 - 40)), valueOrNull(row * 0.25),
                       valueOrNull(u"texto %1"_s.arg(row % 13)), valueOrNull(QDate(2024, 1, 1).addDays(row)),
                       valueOrNull(u"nota %1"_s.arg(row))});
    }

    for (int field = 0; field < source.columnCount(); ++field) {
        const ColumnType type = source.column(field).type;
        const QByteArray where = source.column(field).name.toUtf8();
        // The count is reset for each field so that only this field's blob reads are checked.
        source.blobReads = 0;
        ColumnValues values;
        // values holds one entry per position in rows, and nulls is always filled. With nullsOnly
        // set, only nulls is checked.
        readCells(source, field, rows, values, nullsOnly);
        QCOMPARE(values.nulls.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const int row = rows[i];
            QVERIFY2(bool(values.nulls[i]) == source.isNull(row, field), where);
            if (nullsOnly || values.nulls[i])
                continue;
            // Floats are read from reals, and text types through textIds into texts. Dates are
            // stored in integers as Julian days, and the other types as plain int64.
            if (type == ColumnType::Float)
                QCOMPARE(values.reals[i], source.real(row, field));
            else if (isTextColumn(type))
                QCOMPARE(values.texts[size_t(values.textIds[i])], source.TableSource::text(row, field));
            else if (type == ColumnType::Date)
                QCOMPARE(values.integers[i], source.date(row, field).toJulianDay());
            else
                QCOMPARE(values.integers[i], source.int64(row, field));
        }
        // There must be exactly one blob read for each non-NULL position. A duplicated row is
        // counted twice, and NULL cells are not read.
        if (type == ColumnType::TextBlob && !nullsOnly) {
            const auto given = std::count_if(rows.begin(), rows.end(),
                                             [&](int row) { return !source.isNull(row, field); });
            QCOMPARE(source.blobReads, int(given));
        }
    }
}

QTEST_GUILESS_MAIN(tst_Sorting)
#include "tst_Sorting.moc"
