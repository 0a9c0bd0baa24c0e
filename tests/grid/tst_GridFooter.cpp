/*
 * Drives the summary footer of a shown Grid through its context menus, using the four-row
 * invoices() table. init builds and shows a fresh grid for each test and keeps non-owning pointers
 * to its view and footer; cleanup destroys it. Tests pick entries from createSummaryMenu by their
 * shown text. They then read the footer's per-column texts, its height, its column hit-testing and
 * the view's summary settings.
 */
#include "grid/Grid.h"
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"

#include "grid/GridFixture.h"

#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// TOTAL holds hundredths: 1250, -300 and 50 sum to 1000, shown 10,00. Row 2 has NULLs in DATA and
// TOTAL, so Count and the date Max skip it.
std::shared_ptr<TableSource> invoices()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"TOTAL"_s, ColumnType::Integer, 2)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    source->addRow({u"Café Central"_s, QDate(2024, 3, 1), qlonglong(1250), QVariant()})
        .addRow({u"Bar Azul"_s, QDate(2024, 1, 15), qlonglong(-300), QVariant()})
        .addRow({u"Café Central"_s, QVariant(), QVariant(), QVariant()})
        .addRow({u"Àgua Viva"_s, QDate(2024, 2, 9), qlonglong(50), QVariant()});
    return source;
}

} // namespace

class tst_GridFooter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void menuSetsTotals_data();
    void menuSetsTotals();
    void offersKindsByType_data();
    void offersKindsByType();
    void totalsFollowTheFilter();
    void linesUpWithTheHeader();
    void groupFooterMenuSetsGroupTotals();

private:
    // Owns the grid; m_view and m_footer point into it and are valid only between init and
    // cleanup.
    std::unique_ptr<Grid> m_grid;
    GridView *m_view = nullptr;
    GridFooter *m_footer = nullptr;
};

void tst_GridFooter::init()
{
    // Showing the grid and waiting for it to be exposed gives the header and footer real geometry,
    // which linesUpWithTheHeader relies on.
    m_grid = gridOver(invoices(), {500, 300});
    m_view = m_grid->tableView();
    m_footer = m_grid->footer();
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void tst_GridFooter::cleanup()
{
    m_grid.reset();
}

void tst_GridFooter::menuSetsTotals_data()
{
    // Entries chosen in turn on the TOTAL column; the footer's lines under it afterwards.
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("sum") << QStringList {u"Soma"_s} << QStringList {u"10,00"_s};
    QTest::newRow("sum and count, one line each")
        << QStringList {u"Soma"_s, u"Contar"_s} << QStringList {u"10,00"_s, u"3"_s};
    QTest::newRow("minimum and maximum")
        << QStringList {u"Mínimo"_s, u"Máximo"_s} << QStringList {u"-3,00"_s, u"12,50"_s};
    // The average is 1000 / 3 = 333.33…, rounded to TOTAL's two decimals as 3,33.
    QTest::newRow("average at the column's decimals") << QStringList {u"Média"_s} << QStringList {u"3,33"_s};
    // Choosing a kind that is already present removes it, leaving only Count.
    QTest::newRow("chosen again, removed")
        << QStringList {u"Soma"_s, u"Contar"_s, u"Soma"_s} << QStringList {u"3"_s};
    // Nenhum clears every total on the column.
    QTest::newRow("none") << QStringList {u"Soma"_s, u"Contar"_s, u"Nenhum"_s} << QStringList();
}

void tst_GridFooter::menuSetsTotals()
{
    QFETCH(QStringList, choices);
    QFETCH(QStringList, lines);
    // Height of a one-line footer, taken before any choice, so the test can check that more than
    // one total makes the footer taller.
    const int oneLine = m_footer->sizeHint().height();
    QSignalSpy changed(m_view, &GridView::summariesChanged);
    for (const QString &choice : choices) {
        // Each choice uses a new menu, and each triggered entry emits summariesChanged once.
        auto menu = createSummaryMenu(m_view, 2, SummaryTarget::Footer, nullptr);
        action(*menu, choice)->trigger();
    }
    QCOMPARE(changed.count(), choices.size());
    QCOMPARE(m_footer->texts(2), lines);
    QCOMPARE(m_footer->sizeHint().height() > oneLine, lines.size() > 1);
    // Footer choices leave the group summaries untouched.
    QVERIFY(m_view->groupSummaries().items.empty());
    QVERIFY(!m_grid->grab().isNull());
}

void tst_GridFooter::offersKindsByType_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("enabled");

    const QStringList all {u"Soma"_s, u"Mínimo"_s, u"Máximo"_s, u"Contar"_s, u"Média"_s, u"Nenhum"_s};
    // Text and date columns offer only the kinds that need ordering or counting, while a binary
    // blob offers only clearing.
    QTest::newRow("text") << 0 << QStringList {u"Mínimo"_s, u"Máximo"_s, u"Contar"_s, u"Nenhum"_s};
    QTest::newRow("date") << 1 << QStringList {u"Mínimo"_s, u"Máximo"_s, u"Contar"_s, u"Nenhum"_s};
    QTest::newRow("number") << 2 << all;
    QTest::newRow("binary blob") << 3 << QStringList {u"Nenhum"_s};
}

void tst_GridFooter::offersKindsByType()
{
    QFETCH(int, column);
    QFETCH(QStringList, enabled);
    auto menu = createSummaryMenu(m_view, column, SummaryTarget::Footer, nullptr);
    QStringList shown;
    // Separators and disabled entries are skipped; the remaining entries must match in menu order.
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator() && a->isEnabled())
            shown << a->text();
    }
    QCOMPARE(shown, enabled);
}

void tst_GridFooter::totalsFollowTheFilter()
{
    auto menu = createSummaryMenu(m_view, 1, SummaryTarget::Footer, nullptr);
    action(*menu, u"Máximo"_s)->trigger();
    menu = createSummaryMenu(m_view, 0, SummaryTarget::Footer, nullptr);
    action(*menu, u"Contar"_s)->trigger();
    // The Max of DATA over rows 0, 1 and 3 is 1 March 2024; row 2's NULL date is ignored.
    QCOMPARE(m_footer->texts(1), QStringList {u"01-03-2024"_s});
    Filter filter;
    // Dates before 1 March keep rows 1 and 3, so Max becomes 9 February and the Count of CLIENTE
    // becomes 2.
    filter.root.conditions.push_back({1, FilterOperator::Less, QVariant(u"01-03-2024"_s), {}});
    m_view->setFilter(filter);
    QCOMPARE(m_footer->texts(1), QStringList {u"09-02-2024"_s});
    QCOMPARE(m_footer->texts(0), QStringList {u"2"_s});
    m_view->setFilterActive(false);
    // With the filter off, all four rows count, including row 2 with its NULL date.
    QCOMPARE(m_footer->texts(0), QStringList {u"4"_s});
    QCOMPARE(m_view->recordCount(), 4);
}

void tst_GridFooter::linesUpWithTheHeader()
{
    auto menu = createSummaryMenu(m_view, 2, SummaryTarget::Footer, nullptr);
    action(*menu, u"Soma"_s)->trigger();
    GridHeader *header = m_view->gridHeader();
    // Widening CLIENTE, moving TOTAL to the first visual place and scrolling 30 px each shift
    // TOTAL, and the footer must follow all of them.
    header->resizeSection(0, 300);
    header->moveSection(header->visualIndex(2), 0);
    m_view->horizontalScrollBar()->setValue(30);
    const int headerLeft = header->mapTo(m_grid.get(), QPoint(header->sectionViewportPosition(2), 0)).x();
    // headerLeft is TOTAL's left edge in grid coordinates; subtracting the footer's x turns it
    // into footer coordinates, 40 px inside the section.
    const QPoint underTotal(headerLeft - m_footer->x() + 40, m_footer->height() / 2);
    QCOMPARE(m_footer->columnAt(underTotal), 2);
    QCOMPARE(m_footer->columnAt(underTotal - QPoint(42, 0)), -1); // left of the first column
    header->hideSection(2);
    // With TOTAL hidden, CLIENTE, 300 px wide, takes its place under the same point.
    QCOMPARE(m_footer->columnAt(underTotal), 0);
}

void tst_GridFooter::groupFooterMenuSetsGroupTotals()
{
    // Group footers come from group summaries, which are kept apart from the grid footer's totals.
    m_view->groupByColumn(0);
    m_view->fullExpand();
    auto menu = createSummaryMenu(m_view, 2, SummaryTarget::GroupFooter, nullptr);
    action(*menu, u"Soma"_s)->trigger();
    QVERIFY(m_view->footerSummaries().items.empty());
    QCOMPARE(m_view->groupSummaries().items.size(), size_t(1));
    // Café Central is the last group: its two rows, then its footer.
    const int footer = m_view->model()->rowCount() - 1;
    // Café Central's group sum is 1250 plus a NULL, giving 12,50 on its footer row in the model.
    QCOMPARE(m_view->model()->index(footer, 2).data().toString(), u"12,50"_s);
    // The grid footer's TOTAL shows nothing, since no footer summary was set.
    QCOMPARE(m_footer->texts(2), QStringList());
}

QTEST_MAIN(tst_GridFooter)
#include "tst_GridFooter.moc"
