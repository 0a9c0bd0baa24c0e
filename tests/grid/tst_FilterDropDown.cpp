/*
 * Drives the column filter drop-down over small in-memory tables. Each test points it at one
 * column with setColumn, opens it with popup, and picks an entry by choose, a mouse click, a
 * search or the Return key. It then checks the Filter sent through filterChosen twice: by its
 * describe text and by the source rows that rowsPassing lets through, so both the wording and the
 * meaning are pinned. The list opens with four fixed entries, and the column's values start at
 * FirstValue. The last two tests reach the same drop-down through a GridView and its header
 * button, where a choice changes the rows the view shows.
 */
#include "grid/FilterDropDown.h"

#include "grid/CustomFilterDialog.h"
#include "grid/FilterFixture.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(grid::FilterGroup)

namespace {

using Op = FilterOperator;

// Columns: NOME text, VALOR integer scale 2.
std::shared_ptr<TableSource> clients()
{
    auto source = std::make_shared<TableSource>();
    // Scale 2 makes VALOR's stored units hundredths, so 1250 shows as 12,50 and -10 as -0,10.
    source->addColumn(u"NOME"_s, ColumnType::Text).addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    const QVariant null;
    // Each row covers an edge case: row 1 has a NULL VALOR, row 2 a NULL NOME and row 4 an empty
    // NOME. Rows 0 and 3 share 1250, and rows 0 and 5 differ only in letter case.
    source->addRow({u"Lisboa"_s, qlonglong(1250)})
        .addRow({u"Évora"_s, null})
        .addRow({null, qlonglong(-10)})
        .addRow({u"Água"_s, qlonglong(1250)})
        .addRow({u""_s, qlonglong(0)})
        .addRow({u"LISBOA"_s, qlonglong(1)});
    return source;
}

// Reads the display text of every row of the list model, fixed entries included, so a test can
// compare the whole list or slice off the values with mid(FirstValue).
QStringList listed(const FilterDropDown &dropDown)
{
    QStringList texts;
    const QAbstractItemModel *model = dropDown.list()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// Another column's condition, which the list never touches.
Filter startingFilter()
{
    Filter filter;
    // Field 1 is VALOR and field 0 is NOME. A choice on either column must replace only that
    // column's condition. The describe texts in choosing_data show the new condition appended
    // after the one that is kept.
    filter.root.conditions = {{1, Op::NotBlank, {}, {}}, {0, Op::Like, u"%a"_s, {}}};
    return filter;
}

} // namespace

class tst_FilterDropDown : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsEntriesThenValues();
    void choosing_data();
    void choosing();
    void clickOnARow();
    void customOpensTheDialog();
    void searchNarrowsALongList();
    void tooManyTextsAskForASearch();
    void throughAGridView();
    void opensFromTheHeaderButton();
};

void tst_FilterDropDown::listsEntriesThenValues()
{
    FilterDropDown dropDown;
    dropDown.setColumn(clients(), 0, u"NOME"_s, {});
    // The NULL and the empty NOME are not listed as values, since the Blanks entry covers them.
    // The rest are sorted with accented initials among their plain letters, and Lisboa and LISBOA
    // stay as two entries.
    QCOMPARE(listed(dropDown),
             (QStringList {u"(Todos)"_s, u"(Personalizar...)"_s, u"(Em Branco)"_s, u"(Não em branco)"_s,
                           u"Água"_s, u"Évora"_s, u"Lisboa"_s, u"LISBOA"_s}));
    // The search box stays hidden over these few values, while searchNarrowsALongList shows it
    // over 100.
    QVERIFY(dropDown.searchBox()->isHidden());
    // Reusing the drop-down for VALOR replaces the list: the NULL drops out, the two 1250s become
    // one 12,50, and the values sort by number, so -10 units come before 0 and 1.
    dropDown.setColumn(clients(), 1, u"VALOR"_s, {});
    QCOMPARE(listed(dropDown).mid(FilterDropDown::FirstValue),
             (QStringList {u"-0,10"_s, u"0,00"_s, u"0,01"_s, u"12,50"_s}));
}

void tst_FilterDropDown::choosing_data()
{
    // field is the column set on the drop-down, row the entry chosen, rows the source rows the
    // emitted filter lets through, and words its describe text.
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("words");

    // All on NOME drops the Like '%a' from startingFilter and keeps VALOR's NotBlank, so only row
    // 1, whose VALOR is NULL, fails.
    QTest::newRow("all removes only the column's")
        << 0 << int(FilterDropDown::All) << QList<int> {0, 2, 3, 4, 5} << u"VALOR não está em branco"_s;
    // Blanks counts both the NULL NOME of row 2 and the empty NOME of row 4, and both of those
    // rows have a VALOR.
    QTest::newRow("blanks") << 0 << int(FilterDropDown::Blanks) << QList<int> {2, 4}
                            << u"(VALOR não está em branco E NOME está em branco)"_s;
    // On VALOR, the Like '%a' ignores case, so Lisboa, Água and LISBOA (rows 0, 3 and 5) pass.
    // Évora ends in a but has a NULL VALOR.
    QTest::newRow("non blanks") << 1 << int(FilterDropDown::NonBlanks) << QList<int> {0, 3, 5}
                                << u"(NOME contém '%a' E VALOR não está em branco)"_s;
    // FirstValue + 2 is Lisboa in the list Água, Évora, Lisboa, LISBOA. The condition keeps the
    // letter case, so row 5 fails.
    QTest::newRow("a text, exactly as listed") << 0 << FilterDropDown::FirstValue + 2 << QList<int> {0}
                                               << u"(VALOR não está em branco E NOME é igual a 'Lisboa')"_s;
    QTest::newRow("the same text in capitals") << 0 << FilterDropDown::FirstValue + 3 << QList<int> {5}
                                               << u"(VALOR não está em branco E NOME é igual a 'LISBOA')"_s;
    // FirstValue + 3 on VALOR is 12,50, which the filter holds as 12,5. Rows 0 and 3 both store
    // 1250 units and both match '%a'.
    QTest::newRow("a scaled number") << 1 << FilterDropDown::FirstValue + 3 << QList<int> {0, 3}
                                     << u"(NOME contém '%a' E VALOR é igual a 12,5)"_s;
}

void tst_FilterDropDown::choosing()
{
    QFETCH(int, field);
    QFETCH(int, row);
    QFETCH(QList<int>, rows);
    QFETCH(QString, words);

    const auto source = clients();
    FilterDropDown dropDown;
    // The name passed comes from the source, so the describe texts carry NOME or VALOR.
    dropDown.setColumn(source, field, source->column(field).name, startingFilter());
    std::optional<Filter> chosen;
    connect(&dropDown, &FilterDropDown::filterChosen, this,
            [&chosen](const Filter &filter) { chosen = filter; });
    // The drop-down is opened first so that the checks below can see it hide once a choice is
    // made.
    dropDown.popup(QPoint(10, 10));
    dropDown.choose(row);
    QVERIFY(chosen);
    QVERIFY(!dropDown.isVisible());
    QCOMPARE(dropDown.model()->rowCount(), 0); // closed, it keeps no values
    QCOMPARE(chosen->describe(*source), words);
    QCOMPARE(rowsPassing(*source, *chosen), rows);
}

void tst_FilterDropDown::clickOnARow()
{
    const auto source = clients();
    FilterDropDown dropDown;
    dropDown.setColumn(source, 1, u"VALOR"_s, {});
    std::optional<Filter> chosen;
    connect(&dropDown, &FilterDropDown::filterChosen, this,
            [&chosen](const Filter &filter) { chosen = filter; });
    dropDown.popup(QPoint(10, 10));
    // The window must be exposed before visualRect gives a position a click can hit.
    QVERIFY(QTest::qWaitForWindowExposed(&dropDown));
    QListView *list = dropDown.list();
    // Entry FirstValue of VALOR is -0,10, which only row 2 holds.
    const QRect rect = list->visualRect(list->model()->index(FilterDropDown::FirstValue, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(chosen);
    QCOMPARE(rowsPassing(*source, *chosen), QList<int> {2});
}

void tst_FilterDropDown::customOpensTheDialog()
{
    const auto source = clients();
    QWidget window;
    // Parenting the drop-down to a window lets the test find the dialog it opens with findChild on
    // that window.
    auto *dropDown = new FilterDropDown(&window);
    dropDown->setColumn(source, 0, u"Nome"_s, startingFilter());
    std::optional<Filter> chosen;
    connect(dropDown, &FilterDropDown::filterChosen, this,
            [&chosen](const Filter &filter) { chosen = filter; });
    window.show();
    dropDown->popup(QPoint(10, 10));
    dropDown->choose(FilterDropDown::Custom);

    auto *dialog = window.findChild<CustomFilterDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dropDown->isVisible());
    // It shows the column's condition, here the one the list started with.
    auto *op = dialog->findChild<QComboBox *>(u"operator1"_s);
    // The Like '%a' from startingFilter reads back in the dialog as the ends-with operator.
    QCOMPARE(op->currentText(), u"termina com"_s);
    op->setCurrentIndex(op->findText(u"começa com"_s));
    dialog->findChild<QComboBox *>(u"value1"_s)->setEditText(u"ÁG"_s);
    dialog->accept();
    QVERIFY(chosen);
    // Starts-with ÁG is stored as Like 'ÁG%' and described as contém. It matches Água in row 3
    // despite the case difference, while VALOR's condition stays.
    QCOMPARE(chosen->describe(*source), u"(VALOR não está em branco E NOME contém 'ÁG%')"_s);
    QCOMPARE(rowsPassing(*source, *chosen), QList<int> {3});
}

void tst_FilterDropDown::searchNarrowsALongList()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"N"_s, ColumnType::Integer);
    // A hundred distinct values, enough for the search box to show.
    for (int i = 0; i < 100; ++i)
        source->addRow({qlonglong(i)});
    FilterDropDown dropDown;
    dropDown.setColumn(source, 0, u"N"_s, {});
    std::optional<Filter> chosen;
    connect(&dropDown, &FilterDropDown::filterChosen, this,
            [&chosen](const Filter &filter) { chosen = filter; });
    dropDown.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&dropDown));
    QVERIFY(dropDown.searchBox()->isVisible());
    QTest::keyClicks(dropDown.searchBox(), u"7"_s);
    // The test applies the typed text to the model itself before reading the list.
    dropDown.model()->setSearch(dropDown.searchBox()->text());
    // All 19 values containing the digit 7, sorted as numbers rather than as texts, so 7 comes
    // before 17.
    QCOMPARE(
        listed(dropDown).mid(FilterDropDown::FirstValue),
        (QStringList {u"7"_s, u"17"_s, u"27"_s, u"37"_s, u"47"_s, u"57"_s, u"67"_s, u"70"_s, u"71"_s, u"72"_s,
                      u"73"_s, u"74"_s, u"75"_s, u"76"_s, u"77"_s, u"78"_s, u"79"_s, u"87"_s, u"97"_s}));
    // With 75 in the box only one value matches, and Return gives a filter that passes only row
    // 75.
    QTest::keyClicks(dropDown.searchBox(), u"5"_s);
    QTest::keyClick(dropDown.searchBox(), Qt::Key_Return);
    QVERIFY(chosen);
    QCOMPARE(rowsPassing(*source, *chosen), QList<int> {75});
}

void tst_FilterDropDown::tooManyTextsAskForASearch()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOME"_s, ColumnType::Text);
    // The loop runs to the limit inclusive, giving one text more than
    // DistinctValues::DefaultTextLimit, with "Cliente i" at row i.
    for (int i = 0; i <= DistinctValues::DefaultTextLimit; ++i)
        source->addRow({u"Cliente %1"_s.arg(i)});
    FilterDropDown dropDown;
    dropDown.setColumn(source, 0, u"NOME"_s, {});
    QVERIFY(dropDown.searchBox()->isVisibleTo(&dropDown));
    // Instead of values, the list holds the fixed entries plus one disabled note row, and choosing
    // that row emits nothing.
    QCOMPARE(listed(dropDown).size(), FilterDropDown::FirstValue + 1);
    const QModelIndex note = dropDown.list()->model()->index(FilterDropDown::FirstValue, 0);
    QVERIFY(!(note.flags() & Qt::ItemIsEnabled));
    std::optional<Filter> chosen;
    connect(&dropDown, &FilterDropDown::filterChosen, this,
            [&chosen](const Filter &filter) { chosen = filter; });
    dropDown.choose(FilterDropDown::FirstValue);
    QVERIFY(!chosen);

    // The search matches inside a text across the space: te 1999 finds Cliente 1999 and the ten
    // texts Cliente 19990 to 19999, with the shortest first.
    dropDown.model()->setSearch(u"te 1999"_s);
    QCOMPARE(listed(dropDown).mid(FilterDropDown::FirstValue),
             (QStringList {u"Cliente 1999"_s, u"Cliente 19990"_s, u"Cliente 19991"_s, u"Cliente 19992"_s,
                           u"Cliente 19993"_s, u"Cliente 19994"_s, u"Cliente 19995"_s, u"Cliente 19996"_s,
                           u"Cliente 19997"_s, u"Cliente 19998"_s, u"Cliente 19999"_s}));
    // FirstValue + 1 is Cliente 19990, which is stored only at row 19990.
    dropDown.choose(FilterDropDown::FirstValue + 1);
    QVERIFY(chosen);
    QCOMPARE(rowsPassing(*source, *chosen), QList<int> {19990});
}

void tst_FilterDropDown::throughAGridView()
{
    const auto source = clients();
    GridView view;
    view.setDataSource(source);
    view.createColumnsFromSource();
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // showFilterDropDown creates the drop-down as a child of the view. The test keeps this one
    // pointer, so the later calls must reuse the same drop-down.
    showFilterDropDown(&view, 0, view.mapToGlobal(QPoint(0, 20)));
    auto *dropDown = view.findChild<FilterDropDown *>();
    QVERIFY(dropDown && dropDown->isVisible());
    // The filter is switched off first, so the choice below must switch it back on.
    view.setFilterActive(false);
    dropDown->choose(FilterDropDown::FirstValue + 2); // Lisboa
    QVERIFY(view.isFilterActive());
    QCOMPARE(view.filter().describe(*source), u"NOME é igual a 'Lisboa'"_s);
    QCOMPARE(view.model()->rowCount(), 1); // not LISBOA
    QCOMPARE(view.sourceRowAt(0), 0);

    // Choosing 12,50 on VALOR adds to the NOME condition, and Lisboa in row 0 is the only row with
    // both.
    showFilterDropDown(&view, 1, view.mapToGlobal(QPoint(100, 20)));
    dropDown->choose(FilterDropDown::FirstValue + 3); // 12,50
    QCOMPARE(view.model()->rowCount(), 1);
    QCOMPARE(view.sourceRowAt(0), 0);
    showFilterDropDown(&view, 0, view.mapToGlobal(QPoint(0, 20)));
    // All on NOME removes its condition and leaves VALOR equal to 12,5, which rows 0 and 3 pass.
    dropDown->choose(FilterDropDown::All);
    QCOMPARE(view.filter().describe(*source), u"VALOR é igual a 12,5"_s);
    QCOMPARE(view.model()->rowCount(), 2);
}

void tst_FilterDropDown::opensFromTheHeaderButton()
{
    const auto source = clients();
    GridView view;
    view.setDataSource(source);
    view.createColumnsFromSource();
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    GridHeader *header = view.gridHeader();
    // Column 1 is VALOR; an empty rect would mean the header draws no button there.
    const QRect button = header->filterButtonRect(1);
    QVERIFY(!button.isEmpty());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    auto *dropDown = view.findChild<FilterDropDown *>();
    QVERIFY(dropDown);
    // QTRY_VERIFY polls, so the drop-down may become visible after the click has returned.
    QTRY_VERIFY(dropDown->isVisible());
    QCOMPARE(listed(*dropDown).mid(FilterDropDown::FirstValue),
             (QStringList {u"-0,10"_s, u"0,00"_s, u"0,01"_s, u"12,50"_s}));
    QVERIFY(view.columns().at(0).sortIndex < 0); // the button does not sort
    // Blanks on VALOR keeps only row 1, whose VALOR is NULL.
    dropDown->choose(FilterDropDown::Blanks);
    QCOMPARE(view.model()->rowCount(), 1);
    QCOMPARE(view.sourceRowAt(0), 1);
}

QTEST_MAIN(tst_FilterDropDown)
#include "tst_FilterDropDown.moc"
