/*
 * Drives the filter bar of a shown grid over a four-row table. Filters are set on the view, and
 * the tests check the bar's visibility, label, check box, clear and customize buttons, and the
 * rows the view's model then holds. init builds and shows a fresh grid before each test and waits
 * until it is exposed, so the visibility checks are meaningful; cleanup destroys it. The bar is
 * found as a child of the grid, and the builder dialog as a child of the bar.
 */
#include "grid/FilterBar.h"

#include "grid/FilterBuilderDialog.h"
#include "grid/Grid.h"
#include "grid/GridFixture.h"
#include "grid/GridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

using Op = FilterOperator;

// Columns: NOME text, VALOR integer scale 2.
std::shared_ptr<TableSource> clients()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOME"_s, ColumnType::Text).addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    // VALOR is in hundredths (12,50, -0,10 and 13,00); row 2 has a NULL name and row 3 a NULL
    // VALOR.
    source->addRow({u"Évora"_s, qlonglong(1250)})
        .addRow({u"Lisboa"_s, qlonglong(-10)})
        .addRow({QVariant(), qlonglong(1300)})
        .addRow({u"Água"_s, QVariant()});
    return source;
}

// A single condition, VALOR greater than value, with its second value left empty.
Filter valueAbove(double value)
{
    Filter filter;
    filter.root.conditions = {{1, Op::Greater, value, {}}};
    return filter;
}

} // namespace

class tst_FilterBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void shownWhileAFilterExists();
    void checkBoxSwitchesTheFilter();
    void clearButton();
    void customizeOpensTheBuilder();
    void underTheGridsFooter();
    void quotesTextValues();

private:
    std::unique_ptr<Grid> m_grid;
    std::shared_ptr<TableSource> m_source;
    GridView *view() const { return m_grid->tableView(); }
    FilterBar *bar() const { return m_grid->findChild<FilterBar *>(); }
};

void tst_FilterBar::init()
{
    m_source = clients();
    m_grid = gridOver(m_source, {500, 300});
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void tst_FilterBar::cleanup()
{
    m_grid.reset();
}

void tst_FilterBar::shownWhileAFilterExists()
{
    QVERIFY(bar());
    QVERIFY(!bar()->isVisible());
    QCOMPARE(bar()->textLabel()->text(), u"<Sem filtro>"_s);
    // Only 13,00 exceeds 12,5, because 12,50 is not strictly greater, so one row stays.
    view()->setFilter(valueAbove(12.5));
    QVERIFY(bar()->isVisible());
    QCOMPARE(bar()->textLabel()->text(), u"VALOR é maior que 12,5"_s);
    QVERIFY(bar()->activeBox()->isChecked());
    QCOMPARE(bar()->customizeButton()->text(), u"Filtro personalizado..."_s);
    QCOMPARE(view()->model()->rowCount(), 1);
}

void tst_FilterBar::checkBoxSwitchesTheFilter()
{
    // Above 0 are 12,50 and 13,00. Unchecking the box shows all four rows but keeps the bar shown,
    // with its label disabled.
    view()->setFilter(valueAbove(0));
    QCOMPARE(view()->model()->rowCount(), 2);
    bar()->activeBox()->click();
    QVERIFY(!view()->isFilterActive());
    QCOMPARE(view()->model()->rowCount(), 4);
    QVERIFY(bar()->isVisible());
    QVERIFY(!bar()->textLabel()->isEnabled());
    bar()->activeBox()->click();
    QVERIFY(view()->isFilterActive());
    QCOMPARE(view()->model()->rowCount(), 2);

    // Switched off from elsewhere (a restored layout), the box follows.
    view()->setFilterActive(false);
    QVERIFY(!bar()->activeBox()->isChecked());
}

void tst_FilterBar::clearButton()
{
    view()->setFilter(valueAbove(0));
    bar()->clearButton()->click();
    QVERIFY(view()->filter().isEmpty());
    QCOMPARE(view()->model()->rowCount(), 4);
    QVERIFY(!bar()->isVisible());
}

void tst_FilterBar::customizeOpensTheBuilder()
{
    view()->setFilter(valueAbove(0));
    view()->setFilterActive(false);
    bar()->customizeButton()->click();
    auto *builder = bar()->findChild<FilterBuilderDialog *>();
    QVERIFY(builder);
    QVERIFY(builder->isVisible());
    QCOMPARE(builder->filter().describe(*m_source), u"VALOR é maior que 0"_s);

    // termina com is described as contains with a % before the value. With VALOR above 0, only
    // Évora ends in a (case ignored), so source row 0 is the single row left.
    QTreeWidgetItem *condition = builder->addCondition(builder->rootItem());
    QWidget *row = builder->tree()->itemWidget(condition, 0);
    auto *op = row->findChild<QComboBox *>(u"operator"_s);
    op->setCurrentIndex(op->findText(u"termina com"_s));
    row->findChild<QLineEdit *>(u"value"_s)->setText(u"A"_s);
    // Accepting turns the filter back on, even though it was switched off before the builder
    // opened.
    builder->accept();
    QVERIFY(view()->isFilterActive());
    QCOMPARE(bar()->textLabel()->text(), u"(VALOR é maior que 0 E NOME contém '%A')"_s);
    QCOMPARE(view()->model()->rowCount(), 1);
    QCOMPARE(view()->sourceRowAt(0), 0);
}

void tst_FilterBar::underTheGridsFooter()
{
    view()->setFilter(valueAbove(0));
    // Lets the pending layout run before the geometry is compared.
    QCoreApplication::processEvents();
    QVERIFY(bar()->geometry().top() >= view()->geometry().bottom());
    QCOMPARE(bar()->geometry().bottom(), m_grid->rect().bottom());
}

// A value with quotes and the list separator inside reads as one value: between single
// quotes, its own single quotes doubled.
void tst_FilterBar::quotesTextValues()
{
    Filter filter;
    filter.root.conditions = {{0, Op::Exactly, u"Cavala \"O'Neill\"; lata"_s, {}},
                              {0, Op::NotIn, QVariantList {u"a'; 'b"_s, u"c"_s}, {}}};
    view()->setFilter(filter);
    const QString expected
        = u"(NOME é igual a 'Cavala \"O''Neill\"; lata' E NOME não pertence à série ('a''; ''b'; 'c'))"_s;
    QCOMPARE(bar()->textLabel()->text(), expected);
    QCOMPARE(bar()->textLabel()->toolTip(), expected);
}

QTEST_MAIN(tst_FilterBar)
#include "tst_FilterBar.moc"
