/*
 * Exercises GridModel on its own over small TableSource tables, with a QAbstractItemModelTester
 * watching every change. Each test builds a source, rebuilds a ColumnSet from it and hands both to
 * reset; later changes go through setColumns, setGrouping, setExpanded, setFilter and the summary
 * setters. The checks cover how each ColumnType and scale turns into text and alignment, how null
 * values are flagged, how sorting moves rows while persistent indexes follow them, that an empty
 * ColumnSet shows nothing, and that a grouped model stays consistent through every kind of change.
 */
#include "grid/GridModel.h"

#include "grid/TableSource.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

// Needed so ColumnType can be used as a QTest data column.
Q_DECLARE_METATYPE(grid::ColumnType)

class tst_GridModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsCells_data();
    void formatsCells();
    void sortsRowsKeepingPersistentIndexes();
    void showsNothingWithoutColumns();
    void checksGroupedModel();
};

void tst_GridModel::formatsCells_data()
{
    QTest::addColumn<ColumnType>("type");
    // How many digits of an Integer value fall after the decimal comma; 0 shows the integer as it
    // is.
    QTest::addColumn<int>("scale");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // Whether the cell's text alignment includes Qt::AlignRight.
    QTest::addColumn<bool>("right");

    QTest::newRow("integer") << ColumnType::Integer << 0 << QVariant(qlonglong(1234)) << u"1234"_s << true;
    // 2^53 + 1, which a double cannot hold exactly, so the expected text shows the value is
    // formatted from the integer itself, digit for digit.
    QTest::newRow("negative bigint") << ColumnType::Integer << 0 << QVariant(qlonglong(-9007199254740993LL))
                                     << u"-9007199254740993"_s << true;
    // With scale 2, 1250 becomes 12 and 50 hundredths, written with a comma: "12,50".
    QTest::newRow("scale 2") << ColumnType::Integer << 2 << QVariant(qlonglong(1250)) << u"12,50"_s << true;
    // Below one the whole part is written as 0 and the fraction is padded: 5 becomes "0,05".
    QTest::newRow("scale 2, below one")
        << ColumnType::Integer << 2 << QVariant(qlonglong(5)) << u"0,05"_s << true;
    // The sign is kept even when the whole part is zero: -125 with scale 4 is "-0,0125".
    QTest::newRow("scale 4, negative")
        << ColumnType::Integer << 4 << QVariant(qlonglong(-125)) << u"-0,0125"_s << true;
    QTest::newRow("scale 2, zero") << ColumnType::Integer << 2 << QVariant(qlonglong(0)) << u"0,00"_s << true;
    // The lowest qlonglong has no positive counterpart in the type, yet the expected text keeps
    // every digit: the last two go after the comma.
    QTest::newRow("scale 2, lowest bigint")
        << ColumnType::Integer << 2 << QVariant(std::numeric_limits<qlonglong>::min())
        << u"-92233720368547758,08"_s << true;
    QTest::newRow("float") << ColumnType::Float << 0 << QVariant(2.25) << u"2,25"_s << true;
    QTest::newRow("float, large") << ColumnType::Float << 0 << QVariant(1234567.5) << u"1234567,5"_s << true;
    // A third shows 15 significant digits, with the comma as separator.
    QTest::newRow("float, a third") << ColumnType::Float << 0 << QVariant(1.0 / 3) << u"0,333333333333333"_s
                                    << true;
    QTest::newRow("date") << ColumnType::Date << 0 << QVariant(QDate(2024, 2, 9)) << u"09-02-2024"_s << false;
    // Milliseconds are dropped from the shown time.
    QTest::newRow("time") << ColumnType::Time << 0 << QVariant(QTime(7, 5, 3, 120)) << u"07:05:03"_s << false;
    QTest::newRow("timestamp") << ColumnType::Timestamp << 0
                               << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)))
                               << u"31-12-2024 23:59:58"_s << false;
    QTest::newRow("text") << ColumnType::Text << 0 << QVariant(u"Olá, Água"_s) << u"Olá, Água"_s << false;
    QTest::newRow("text blob") << ColumnType::TextBlob << 0 << QVariant(u"linha 1\rlinha 2"_s)
                               << u"linha 1\rlinha 2"_s << false;
    // Binary blobs show "(BLOB)" instead of their bytes.
    QTest::newRow("binary blob") << ColumnType::BinaryBlob << 0 << QVariant(QByteArray("\x00\xff", 2))
                                 << u"(BLOB)"_s << false;
    // Booleans are stored as integers 1 and 0 and shown as "Verdadeiro" and "Falso".
    QTest::newRow("true") << ColumnType::Boolean << 0 << QVariant(qlonglong(1)) << u"Verdadeiro"_s << false;
    QTest::newRow("false") << ColumnType::Boolean << 0 << QVariant(qlonglong(0)) << u"Falso"_s << false;
    // A null shows as an empty string whatever the type and scale, while the alignment still
    // follows the type.
    QTest::newRow("NULL integer") << ColumnType::Integer << 2 << QVariant() << QString() << true;
    QTest::newRow("NULL text") << ColumnType::Text << 0 << QVariant() << QString() << false;
    QTest::newRow("NULL binary blob") << ColumnType::BinaryBlob << 0 << QVariant() << QString() << false;
}

void tst_GridModel::formatsCells()
{
    QFETCH(ColumnType, type);
    QFETCH(int, scale);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(bool, right);

    auto source = std::make_shared<TableSource>();
    // addColumn returns the source, so the single row can be chained on.
    source->addColumn(u"V"_s, type, scale).addRow({value});
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridModel model;
    // Attached before reset so the signals of the reset itself are checked too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(source, columns);

    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(cell.data().toString(), text);
    // NullRole is true exactly when the stored value is null, which the empty text alone cannot
    // tell apart from an empty string.
    QCOMPARE(cell.data(GridModel::NullRole).toBool(), value.isNull());
    const auto alignment = cell.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    QCOMPARE(bool(alignment & Qt::AlignRight), right);
    // Cells are never editable.
    QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
}

void tst_GridModel::sortsRowsKeepingPersistentIndexes()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"ID"_s, ColumnType::Integer).addColumn(u"NOME"_s, ColumnType::Text);
    // "Álvaro" must come first, before "Ana"; comparing by character code would put Á after every
    // unaccented letter and so send it to the end.
    const QStringList names {u"Carla"_s, u"Ana"_s, u"Bruno"_s, u"Álvaro"_s};
    for (int i = 0; i < names.size(); ++i)
        source->addRow({qlonglong(i + 1), names[i]});
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(source, columns);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"NOME"_s);

    // A persistent index on Carla, who is at row 0 in source order.
    const QPersistentModelIndex carla = model.index(0, 1);
    // The first click sorts by NOME ascending; the model only sees the change once setColumns
    // receives the new ColumnSet.
    columns.clickSort(1, false);
    model.setColumns(columns);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 1).data().toString();
    QCOMPARE(shown, (QStringList {u"Álvaro"_s, u"Ana"_s, u"Bruno"_s, u"Carla"_s}));
    // Carla moved to row 3, and the persistent index moved with her instead of staying on row 0.
    QCOMPARE(carla.row(), 3);
    QCOMPARE(carla.data().toString(), u"Carla"_s);
    // sourceRow maps a shown row back to the source: row 0 now shows Álvaro, the source's row 3.
    QCOMPARE(model.sourceRow(0), 3);

    // A second click on the same column reverses the order, so Carla is at the top and the
    // persistent index follows her there.
    columns.clickSort(1, false);
    model.setColumns(columns);
    QCOMPARE(model.index(0, 1).data().toString(), u"Carla"_s);
    QCOMPARE(carla.row(), 0);

    // With no sort keys the rows return to source order, where Ana is second.
    columns.clearSorting();
    model.setColumns(columns);
    QCOMPARE(model.index(1, 1).data().toString(), u"Ana"_s);
}

void tst_GridModel::showsNothingWithoutColumns()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"ID"_s, ColumnType::Integer).addRow({qlonglong(1)});
    GridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The source has a row, but with no columns the model shows neither rows nor columns.
    model.reset(source, ColumnSet());
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    model.reset(source, columns);
    QCOMPARE(model.rowCount(), 1);
    // Resetting to an empty source with no columns empties the model again.
    model.reset(std::make_shared<TableSource>(), ColumnSet());
    QCOMPARE(model.rowCount(), 0);
}

// Every change a grouped view makes, under the model checker: regrouping, expanding and
// collapsing single groups at two levels, sorting, filtering, totals.
void tst_GridModel::checksGroupedModel()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"ZONA"_s, ColumnType::Text)
        .addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    // 40 rows: ZONA is null when i is a multiple of 3 and otherwise "Zona 1" or "Zona 2"; CLIENTE
    // cycles through 7 names, and VALOR rises by 1,25 per row from 0,00.
    for (int i = 0; i < 40; ++i)
        source->addRow({i % 3 == 0 ? QVariant() : QVariant(u"Zona %1"_s.arg(i % 3)),
                        u"Cliente %1"_s.arg(i % 7), qlonglong(i * 125)});
    ColumnSet columns;
    columns.rebuild(*source, u"v"_s);
    GridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reset(source, columns);
    // setGrouping returns an empty string on success; with ZONA outside CLIENTE, three top groups
    // show, one of them for the null zone.
    QCOMPARE(model.setGrouping({0, 1}), QString());
    QCOMPARE(model.rowCount(), 3);
    const QPersistentModelIndex last = model.index(2, 0);
    model.setExpanded(model.groupAt(0), true);
    // Opening the first group pushes every line below it down by that group's expanded line count,
    // and the persistent index on the last group must follow.
    QCOMPARE(last.row(), 2 + model.gridData().expandedLineCount(model.groupAt(0)));
    // Row 1 is now the first group inside the first zone.
    const int firstChild = model.groupAt(1);
    model.setExpanded(firstChild, true);
    QCOMPARE(model.lineKind(2), LineKind::Row);
    // The group text reads like "CLIENTE : Cliente 3 (2)"; the part between " : " and " (" is the
    // value, here "Cliente 3", which the group's first data row must show.
    QCOMPARE(model.index(2, 1).data().toString(),
             model.index(1, 1)
                 .data(GridModel::GroupTextRole)
                 .toString()
                 .section(u" : "_s, 1)
                 .section(u" ("_s, 0, 0));

    Summaries sums;
    sums.items.push_back({2, SummaryKind::Sum});
    // A sum of VALOR in every group footer.
    model.setGroupSummaries(sums);
    columns.clickSort(2, false);
    model.setColumns(columns);
    QVERIFY(model.gridData().tree().groups()[size_t(firstChild)].expanded); // sorting keeps groups
    Filter filter;
    // VALOR greater than 20 is tested against the scaled value, so rows must have a raw value
    // above 2000; for example i = 17 gives 2125, shown as "21,25".
    filter.root.conditions.push_back({2, FilterOperator::Greater, QVariant(20), {}});
    model.setFilter(filter);
    model.setAllExpanded(true);
    for (int row = 0; row < model.rowCount(); ++row) {
        // Only data lines are checked; group and footer lines carry no single VALOR.
        if (model.lineKind(row) == LineKind::Row)
            QVERIFY(model.index(row, 2).data().toString().remove(u',').toLongLong() > 2000);
    }
    model.setExpanded(model.groupAt(0), false);
    model.setAllExpanded(false);
    model.setFilterActive(false);
    QCOMPARE(model.setGrouping({}), QString());
    // Without grouping or an active filter, all 40 source rows show again.
    QCOMPARE(model.rowCount(), 40);
}

QTEST_MAIN(tst_GridModel)
#include "tst_GridModel.moc"
