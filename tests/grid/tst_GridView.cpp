/*
 * Tests a GridView inside a Grid, built for each test over the four people() records: column
 * creation, sorting by header clicks, layout save and restore, grouping into bands, expanding and
 * collapsing, the current row through regrouping, group and footer totals, context menus and
 * painting. init sets the view's object name, attaches a QAbstractItemModelTester to its model
 * before any data arrives, then sets the source, creates the columns and shows the window. The
 * helpers read a column's texts, click a header section, list the group captions, drive a context
 * menu and serialize the layout, so layouts can be compared byte for byte.
 */
#include "grid/Grid.h"
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Layout.h"

#include "grid/TableSource.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Four records; SALDO has scale 2 and a null for Bruno, and Porto appears twice, so grouping by
// CIDADE gives one group of two and two groups of one.
std::shared_ptr<TableSource> people()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"ID"_s, ColumnType::Integer)
        .addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"CIDADE"_s, ColumnType::Text)
        .addColumn(u"SALDO"_s, ColumnType::Integer, 2);
    source->addRow({qlonglong(1), u"Carla"_s, u"Porto"_s, qlonglong(1050)})
        .addRow({qlonglong(2), u"Ana"_s, u"Évora"_s, qlonglong(-300)})
        .addRow({qlonglong(3), u"Bruno"_s, u"Porto"_s, QVariant()})
        .addRow({qlonglong(4), u"Álvaro"_s, u"Aveiro"_s, qlonglong(0)});
    return source;
}

// The shown texts of one logical column across every model row, including group and footer lines
// when grouped.
QStringList column(const GridView &view, int logical)
{
    QStringList values;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        values << view.model()->index(row, logical).data().toString();
    return values;
}

void clickHeader(GridView &view, int logical, Qt::KeyboardModifiers modifiers = {})
{
    QHeaderView *header = view.horizontalHeader();
    // The centre of the section in viewport coordinates, so the click hits it wherever it has been
    // moved.
    const QPoint centre(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, centre);
}

QStringList groupTexts(const GridView &view)
{
    QStringList texts;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        // Only group lines are kept; data and footer lines are skipped.
        if (index.data(GridModel::LineKindRole).toInt() == int(LineKind::Group))
            texts << index.data(GridModel::GroupTextRole).toString();
    }
    return texts;
}

// The menu a right click opens on a cell of the view, as the window system sends it: through
// the viewport, in its coordinates. `chosen` is triggered in the menu; the texts of the menu's
// actions are returned, none when no menu opened.
QStringList rightClickMenu(GridView &view, const QModelIndex &index, const QString &chosen)
{
    QStringList texts;
    // A zero timer queued before the event fires at the next event processing, whether inside a
    // blocking menu loop or from processEvents below, so it finds the popup already open.
    QTimer::singleShot(0, &view, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // No popup means no menu, and the empty list says so.
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            texts << action->text();
            // The chosen action is triggered, but the loop goes on to collect every text.
            if (action->text() == chosen)
                action->trigger();
        }
        // Closing the menu ends its loop so the send below can return.
        menu->close();
    });
    const QPoint at = view.visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    QCoreApplication::processEvents();
    return texts;
}

QByteArray layoutOf(const GridView &view)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The layout is written into an in-memory buffer; comparing these bytes is how the tests check
    // a complete round trip.
    view.saveLayout(buffer);
    return buffer.data();
}

} // namespace

class tst_GridView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createsColumnsFromSource();
    void sortsByHeaderClicks_data();
    void sortsByHeaderClicks();
    void keepsMovedColumnsInLayout();
    void restoresLayoutAfterRebuild();
    void refusesBadLayoutKeepingColumns();
    void showsEmptyResult();
    void keepsGroupByBoxFlag();
    void resizesAllRowsTogether();
    void groupsIntoBands();
    void expandsByMouseAndKeys_data();
    void expandsByMouseAndKeys();
    void keepsCurrentRowThroughRegrouping();
    void showsGroupFooterTotals();
    void reversesGroupsByHeaderClick();
    void carriesWholeArrangementInLayout();
    void groupFooterOffersItsMenu_data();
    void groupFooterOffersItsMenu();
    void repaintsWholeGroupBands();
    void showsSignOnSelectedGroup();

private:
    std::unique_ptr<Grid> m_grid;
    // Owned by m_grid, so it must not outlive it.
    GridView *m_view = nullptr;
    // Reset before the grid in cleanup, since it watches the model that the grid owns.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void tst_GridView::init()
{
    m_grid = std::make_unique<Grid>();
    m_grid->resize(600, 300);
    m_view = m_grid->tableView();
    // The object name becomes the prefix of each column's name, as createsColumnsFromSource
    // checks.
    m_view->setObjectName(u"gridResultsDBTableView1"_s);
    // Attached before setDataSource, so loading the data is checked too.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setDataSource(people());
    m_view->createColumnsFromSource();
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void tst_GridView::cleanup()
{
    m_tester.reset();
    m_grid.reset();
}

void tst_GridView::createsColumnsFromSource()
{
    QCOMPARE(m_grid->viewCount(), 1);
    QCOMPARE(m_grid->view(0), m_view);
    QCOMPARE(m_view->model()->columnCount(), 4);
    QCOMPARE(m_view->recordCount(), 4);
    const ColumnSet columns = m_view->columns();
    QCOMPARE(columns.at(1).name, u"gridResultsDBTableView1NOME"_s);
    QCOMPARE(m_view->model()->headerData(3, Qt::Horizontal).toString(), u"SALDO"_s);
    // SALDO with scale 2: 1050 shows "10,50", -300 shows "-3,00", the null shows nothing, and 0
    // shows "0,00".
    QCOMPARE(column(*m_view, 3), (QStringList {u"10,50"_s, u"-3,00"_s, QString(), u"0,00"_s}));
    QCOMPARE(m_view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(m_view->horizontalHeader()->sectionsMovable());

    // Clearing the columns empties the model's columns, but recordCount still counts the four
    // source records.
    m_view->clearColumns();
    QCOMPARE(m_view->model()->columnCount(), 0);
    QCOMPARE(m_view->recordCount(), 4);
}

void tst_GridView::sortsByHeaderClicks_data()
{
    // Header clicks on logical columns, "+" for a shift-click; the IDs shown afterwards.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("ids");

    // By name ascending: Álvaro (4), Ana (2), Bruno (3), Carla (1).
    QTest::newRow("by name") << QStringList {u"1"_s} << QStringList {u"4"_s, u"2"_s, u"3"_s, u"1"_s};
    QTest::newRow("by name, reversed")
        << QStringList {u"1"_s, u"1"_s} << QStringList {u"1"_s, u"3"_s, u"2"_s, u"4"_s};
    // By balance the null comes first, then -3,00 (2), 0,00 (4) and 10,50 (1).
    QTest::newRow("by balance, NULL first")
        << QStringList {u"3"_s} << QStringList {u"3"_s, u"2"_s, u"4"_s, u"1"_s};
    // Aveiro (4), Évora (2), then Porto's two ordered by name: Bruno (3), Carla (1).
    QTest::newRow("by city, then name")
        << QStringList {u"2"_s, u"+1"_s} << QStringList {u"4"_s, u"2"_s, u"3"_s, u"1"_s};
    // A second shift-click reverses only the name key, so within Porto Carla (1) comes before
    // Bruno (3).
    QTest::newRow("by city, then name reversed")
        << QStringList {u"2"_s, u"+1"_s, u"+1"_s} << QStringList {u"4"_s, u"2"_s, u"1"_s, u"3"_s};
    // A plain click on ID replaces both earlier keys.
    QTest::newRow("plain click drops the others")
        << QStringList {u"2"_s, u"+1"_s, u"0"_s} << QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
}

void tst_GridView::sortsByHeaderClicks()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, ids);
    for (const QString &click : clicks) {
        // right(1) reads the column's digit whether or not a "+" comes first; this only works
        // because every index is a single digit.
        clickHeader(*m_view, click.right(1).toInt(),
                    click.startsWith(u'+') ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QCOMPARE(column(*m_view, 0), ids);
}

void tst_GridView::keepsMovedColumnsInLayout()
{
    QHeaderView *header = m_view->horizontalHeader();
    header->moveSection(header->visualIndex(3), 0); // SALDO to the left
    header->resizeSection(1, 150);
    header->hideSection(2);
    const ColumnSet columns = m_view->columns();
    // visualOrder lists logical columns by visual position: SALDO first, the rest as before.
    QCOMPARE(columns.visualOrder(), (std::vector<int> {3, 0, 1, 2}));
    QCOMPARE(columns.at(1).width, 150);
    QVERIFY(!columns.at(2).visible);

    ColumnSet read = columns;
    // The copy's order is put back to default, so only restoreLayout can bring {3, 0, 1, 2} back.
    read.setVisualOrder({0, 1, 2, 3});
    QBuffer buffer;
    buffer.setData(layoutOf(*m_view));
    buffer.open(QIODevice::ReadOnly);
    restoreLayout(read, buffer);
    QCOMPARE(read.visualOrder(), (std::vector<int> {3, 0, 1, 2}));
    QCOMPARE(read.at(1).width, 150);
    QVERIFY(!read.at(2).visible);
}

void tst_GridView::restoresLayoutAfterRebuild()
{
    QHeaderView *header = m_view->horizontalHeader();
    header->moveSection(header->visualIndex(2), 0);
    header->resizeSection(0, 70);
    header->hideSection(3);
    // Sort by NOME before saving, so the layout carries a sort key as well.
    clickHeader(*m_view, 1);
    const QByteArray layout = layoutOf(*m_view);

    m_view->clearColumns();
    m_view->createColumnsFromSource();
    // Rebuilding the columns restores the default order and visibility, so the restore below has
    // everything to put back.
    QCOMPARE(header->visualIndex(2), 2);
    QVERIFY(!header->isSectionHidden(3));

    QBuffer buffer;
    buffer.setData(layout);
    buffer.open(QIODevice::ReadOnly);
    QSignalSpy resets(m_view->model(), &QAbstractItemModel::modelReset);
    m_view->beginUpdate();
    m_view->restoreLayout(buffer);
    m_view->endUpdate();
    // Restored between beginUpdate and endUpdate, the whole layout arrives without a model reset.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(header->visualIndex(2), 0);
    QCOMPARE(header->sectionSize(0), 70);
    QVERIFY(header->isSectionHidden(3));
    // The saved sort is back: names in ascending order.
    QCOMPARE(column(*m_view, 1), (QStringList {u"Álvaro"_s, u"Ana"_s, u"Bruno"_s, u"Carla"_s}));
    // Saving again gives the very same bytes that were restored.
    QCOMPARE(layoutOf(*m_view), layout);
}

void tst_GridView::refusesBadLayoutKeepingColumns()
{
    QHeaderView *header = m_view->horizontalHeader();
    header->moveSection(header->visualIndex(1), 3);
    const QByteArray before = layoutOf(*m_view);
    QByteArray damaged = before;
    // Flipping one bit of the second-last byte; restoreLayout must throw LayoutError and leave the
    // columns as they were.
    damaged[damaged.size() - 2] = char(damaged[damaged.size() - 2] ^ 1);
    QBuffer buffer;
    buffer.setData(damaged);
    buffer.open(QIODevice::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(LayoutError, m_view->restoreLayout(buffer));
    QCOMPARE(layoutOf(*m_view), before);
}

void tst_GridView::showsEmptyResult()
{
    auto empty = std::make_shared<TableSource>();
    empty->addColumn(u"ID"_s, ColumnType::Integer).addColumn(u"NOME"_s, ColumnType::Text);
    // A source with columns and no rows.
    m_view->setDataSource(empty);
    m_view->createColumnsFromSource();
    QCOMPARE(m_view->recordCount(), 0);
    QCOMPARE(m_view->model()->columnCount(), 2);
    QCOMPARE(m_view->model()->rowCount(), 0);
    clickHeader(*m_view, 1);
    // A click on an empty result still records a sort key.
    QCOMPARE(m_view->columns().sortKeys().size(), size_t(1));
    QVERIFY(!m_grid->grab().isNull());
}

void tst_GridView::keepsGroupByBoxFlag()
{
    QCOMPARE(m_view->groupByBoxVisible(), false);
    QSignalSpy changed(m_view, &GridView::groupByBoxVisibleChanged);
    m_view->setGroupByBoxVisible(true);
    m_view->setGroupByBoxVisible(true);
    // Setting the same value twice emits one change, not two.
    QCOMPARE(changed.count(), 1);
    QVERIFY(m_view->groupByBoxVisible());
    QCOMPARE(m_view->groupingColumnCount(), 0);
    m_grid->setLevelCaption(u"Resultados"_s);
    QCOMPARE(m_grid->levelCaption(), u"Resultados"_s);
}

void tst_GridView::resizesAllRowsTogether()
{
    QHeaderView *rows = m_view->verticalHeader();
    // Resizing one row changes the default size, so every row takes the new height.
    rows->resizeSection(1, 40);
    QCOMPARE(rows->defaultSectionSize(), 40);
    QCOMPARE(rows->sectionSize(3), 40);
}

void tst_GridView::groupsIntoBands()
{
    QSignalSpy grouped(m_view, &GridView::groupingChanged);
    m_view->groupByColumn(2);
    QCOMPARE(grouped.count(), 1);
    QCOMPARE(m_view->groupingColumns(), std::vector<int> {2});
    QCOMPARE(groupTexts(*m_view),
             (QStringList {u"CIDADE : Aveiro (1)"_s, u"CIDADE : Évora (1)"_s, u"CIDADE : Porto (2)"_s}));
    // Grouped by CIDADE, the three groups start closed and show one line each.
    QCOMPARE(m_view->model()->rowCount(), 3);
    QVERIFY(!m_view->horizontalHeader()->isSectionHidden(2)); // a grouped column stays
    // A group line has no source row, so sourceRowAt gives -1.
    QCOMPARE(m_view->sourceRowAt(0), -1);
    QCOMPARE(m_view->recordCount(), 4);

    m_view->fullExpand();
    // Each of the three groups shows a header and a footer line around its rows, and the four
    // records add four more.
    QCOMPARE(m_view->model()->rowCount(), 3 * 2 + 4);
    QCOMPARE(m_view->sourceRowAt(1), 3); // Álvaro, of Aveiro
    // Level 0 puts NOME outside CIDADE.
    m_view->groupByColumn(1, 0); // name outside city
    QCOMPARE(groupTexts(*m_view).first(), u"NOME : Álvaro (1)"_s);
    // Four name groups, each holding one city group, all still open: 4 + 4 = 8.
    QCOMPARE(groupTexts(*m_view).size(), 8); // the open groups stay open
    m_view->removeFromGrouping(1);
    m_view->removeFromGrouping(2);
    QCOMPARE(m_view->groupingColumnCount(), 0);
    // Once ungrouped, the rows return to source order.
    QCOMPARE(column(*m_view, 0), (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QVERIFY(!m_grid->grab().isNull());
}

void tst_GridView::expandsByMouseAndKeys_data()
{
    // On Porto's group, open or not at first, an action; open afterwards, and the current
    // row's text in the name column (group rows have none).
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("openAfter");

    QTest::newRow("click on the sign opens") << false << u"sign"_s << true;
    QTest::newRow("click on the sign closes") << true << u"sign"_s << false;
    QTest::newRow("double click opens") << false << u"double"_s << true;
    QTest::newRow("click on the text does nothing") << false << u"click"_s << false;
    QTest::newRow("plus opens") << false << u"+"_s << true;
    QTest::newRow("minus closes") << true << u"-"_s << false;
    QTest::newRow("right opens") << false << u"right"_s << true;
    QTest::newRow("left closes") << true << u"left"_s << false;
    QTest::newRow("enter closes") << true << u"enter"_s << false;
    QTest::newRow("enter opens") << false << u"enter"_s << true;
}

void tst_GridView::expandsByMouseAndKeys()
{
    QFETCH(bool, open);
    QFETCH(QString, action);
    QFETCH(bool, openAfter);

    m_view->groupByColumn(2);
    const int porto = 2;
    m_view->setGroupExpanded(porto, open);
    m_view->setFocus();
    m_view->setCurrentIndex(m_view->model()->index(porto, 1));
    const QRect band = m_view->visualRect(m_view->model()->index(porto, 0));
    // 9 px from the band's left edge, where the sign is drawn.
    const QPoint sign(4 + 5, band.center().y());
    // 40 px right of the band's centre, over the caption and away from the sign.
    const QPoint text(band.center().x() + 40, band.center().y());
    if (action == u"sign")
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, sign);
    else if (action == u"click")
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, text);
    else if (action == u"double")
        QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, text);
    else if (action == u"right")
        QTest::keyClick(m_view, Qt::Key_Right);
    else if (action == u"left")
        QTest::keyClick(m_view, Qt::Key_Left);
    else if (action == u"enter")
        QTest::keyClick(m_view, Qt::Key_Return);
    else
        QTest::keyClick(m_view, action.at(0).toLatin1());
    QCOMPARE(m_view->isGroupExpanded(porto), openAfter);
    // An open Porto adds its two records and its footer: 3 + 3.
    QCOMPARE(m_view->model()->rowCount(), openAfter ? 3 + 3 : 3);
    // Every action leaves the current row on Porto's group.
    QCOMPARE(m_view->currentIndex().row(), porto);
}

void tst_GridView::keepsCurrentRowThroughRegrouping()
{
    m_view->setCurrentIndex(m_view->model()->index(2, 1)); // Bruno, of Porto
    m_view->selectionModel()->select(m_view->currentIndex(),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->groupByColumn(2);
    // Bruno is in Porto, and with all groups closed the current row moves to Porto's group line.
    QCOMPARE(m_view->currentIndex().row(), 2); // Porto's header, closed
    m_view->fullExpand();
    // Aveiro, Álvaro, its footer, Évora, Ana, its footer, Porto, Carla, Bruno, its footer.
    m_view->setCurrentIndex(m_view->model()->index(8, 1));
    QCOMPARE(m_view->currentIndex().data().toString(), u"Bruno"_s);
    clickHeader(*m_view, 1); // by name within the cities
    QCOMPARE(m_view->currentIndex().data().toString(), u"Bruno"_s);
    QCOMPARE(m_view->currentIndex().row(), 7);

    // Left goes up to the group, and closing it leaves the current row on it.
    QTest::keyClick(m_view, Qt::Key_Left);
    // Left from a data row moves up to its group line, Porto's at 6.
    QCOMPARE(m_view->currentIndex().row(), 6);
    m_view->setCurrentIndex(m_view->model()->index(8, 1));
    m_view->setGroupExpanded(6, false);
    // Closing the group that holds the current row moves the current row to the group's own line.
    QCOMPARE(m_view->currentIndex().row(), 6);
    m_view->fullCollapse();
    m_view->removeFromGrouping(2);
    QCOMPARE(m_view->model()->rowCount(), 4);
}

void tst_GridView::showsGroupFooterTotals()
{
    QSignalSpy totals(m_view, &GridView::summariesChanged);
    Summaries sums;
    sums.items.push_back({3, SummaryKind::Sum});
    // Two totals for SALDO, which share its cell in each group footer.
    sums.items.push_back({3, SummaryKind::Count});
    m_view->setGroupSummaries(sums);
    QCOMPARE(totals.count(), 1);
    m_view->groupByColumn(2);
    m_view->fullExpand();
    // Porto: header, Carla, Bruno, footer.
    const QModelIndex footer = m_view->model()->index(9, 3);
    QCOMPARE(footer.data(GridModel::LineKindRole).toInt(), int(LineKind::Footer));
    // Carla's 10,50 plus Bruno's null: the sum is 10,50 and the count is 1, so nulls are left out
    // of both; the two values are joined by three spaces.
    QCOMPARE(footer.data().toString(), u"10,50   1"_s);
    // The tooltip names each total on its own line.
    QCOMPARE(footer.data(Qt::ToolTipRole).toString(), u"Soma: 10,50\nContar: 1"_s);
    // A column without totals shows nothing in the footer.
    QCOMPARE(m_view->model()->index(9, 1).data().toString(), QString());

    Filter positive;
    positive.root.conditions.push_back({3, FilterOperator::Greater, QVariant(0), {}});
    m_view->setFilter(positive);
    // Only Carla has SALDO above 0, so only Porto is left, with one record.
    QCOMPARE(groupTexts(*m_view), QStringList {u"CIDADE : Porto (1)"_s});
    QCOMPARE(m_view->model()->index(2, 3).data().toString(), u"10,50   1"_s);
    QVERIFY(!m_grid->grab().isNull());
}

void tst_GridView::reversesGroupsByHeaderClick()
{
    m_view->groupByColumn(2);
    clickHeader(*m_view, 1);
    // Clicking the grouped CIDADE reverses the order of the groups rather than adding a sort key;
    // the name key from the first click stays alone, at index 0.
    clickHeader(*m_view, 2);
    QCOMPARE(groupTexts(*m_view),
             (QStringList {u"CIDADE : Porto (2)"_s, u"CIDADE : Évora (1)"_s, u"CIDADE : Aveiro (1)"_s}));
    const ColumnSet columns = m_view->columns();
    QCOMPARE(columns.sortKeys().size(), size_t(1)); // the names stay sorted within
    QCOMPARE(columns.at(1).sortIndex, 0);
}

void tst_GridView::carriesWholeArrangementInLayout()
{
    m_view->groupByColumn(2);
    // A click on the grouped column reverses the groups, so Porto comes first.
    clickHeader(*m_view, 2); // Porto first
    Filter filter;
    filter.root.conditions.push_back({3, FilterOperator::NotBlank, {}, {}});
    m_view->setFilter(filter);
    // The filter is kept but switched off, so the layout must carry both the condition and the off
    // state.
    m_view->setFilterActive(false);
    Summaries footer;
    footer.items.push_back({3, SummaryKind::Sum});
    m_view->setFooterSummaries(footer);
    Summaries groups;
    groups.items.push_back({0, SummaryKind::Count});
    m_view->setGroupSummaries(groups);
    m_view->verticalHeader()->resizeSection(0, 33);
    m_view->setGroupByBoxVisible(true);
    const QByteArray layout = layoutOf(*m_view);

    // Repor Colunas: the default arrangement, the rows as they were.
    m_view->clearColumns();
    m_view->createColumnsFromSource();
    QCOMPARE(m_view->groupingColumnCount(), 0);
    QVERIFY(m_view->filter().isEmpty());
    QVERIFY(m_view->footerSummaries().items.empty());
    // Rebuilding drops grouping, filter and footer totals, and all four records show ungrouped.
    QCOMPARE(m_view->model()->rowCount(), 4);

    QSignalSpy grouped(m_view, &GridView::groupingChanged);
    QBuffer buffer;
    buffer.setData(layout);
    buffer.open(QIODevice::ReadOnly);
    m_view->restoreLayout(buffer);
    // The restore regroups with a single groupingChanged, not one per step.
    QCOMPARE(grouped.count(), 1);
    QCOMPARE(m_view->groupingColumns(), std::vector<int> {2});
    QCOMPARE(groupTexts(*m_view).first(), u"CIDADE : Porto (2)"_s); // the filter is off
    m_view->setFilterActive(true);
    // NotBlank on SALDO drops Bruno, so Porto is left with one record once the filter is active.
    QCOMPARE(groupTexts(*m_view).first(), u"CIDADE : Porto (1)"_s);
    m_view->setFilterActive(false);
    QCOMPARE(m_view->footerSummaries().items.size(), size_t(1));
    QCOMPARE(m_view->groupSummaries().items.size(), size_t(1));
    QCOMPARE(m_view->verticalHeader()->defaultSectionSize(), 33);
    QVERIFY(m_view->groupByBoxVisible());
    // The footer sums all four balances with the filter off: 10,50 - 3,00 + 0,00 = 7,50, the null
    // left out.
    QCOMPARE(m_grid->footer()->texts(3), QStringList {u"7,50"_s});
    QCOMPARE(layoutOf(*m_view), layout);
}

void tst_GridView::groupFooterOffersItsMenu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("kind");

    // By city: Aveiro 0-2, Évora 3-5, Porto 6-9; each group's footer is its last line.
    QTest::newRow("first group, amounts") << 2 << 3 << u"Soma"_s;
    // Each case names the total picked from the menu of a different group's footer.
    QTest::newRow("middle group, first column") << 5 << 0 << u"Máximo"_s;
    QTest::newRow("last group, texts") << 9 << 1 << u"Contar"_s;
}

void tst_GridView::groupFooterOffersItsMenu()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, kind);
    // A taller window, so all ten lines of the expanded grouping are on screen, as the check below
    // requires.
    m_grid->resize(600, 600);
    m_view->groupByColumn(2);
    m_view->fullExpand();
    const QModelIndex footer = m_view->model()->index(row, column);
    QCOMPARE(footer.data(GridModel::LineKindRole).toInt(), int(LineKind::Footer));
    QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(footer)));

    const QStringList offered = rightClickMenu(*m_view, footer, kind);
    QVERIFY2(offered.contains(kind), qPrintable(offered.join(u", "_s)));
    // Picking the kind from a footer's menu leaves a single group total, on the clicked column and
    // of that kind.
    const std::vector<SummaryItem> &items = m_view->groupSummaries().items;
    QCOMPARE(items.size(), size_t(1));
    QCOMPARE(items.front().field, column);
    QCOMPARE(summaryKindText(items.front().kind), kind);

    // A group's header below a footer is no footer: no menu of totals there, only the copy's.
    if (row + 1 < m_view->model()->rowCount())
        QCOMPARE(rightClickMenu(*m_view, m_view->model()->index(row + 1, column), kind),
                 (QStringList {u"Copiar"_s, u"Copiar com cabeçalhos"_s}));
    // The right click on the group line changed no totals.
    QCOMPARE(m_view->groupSummaries().items.size(), size_t(1));
}

// A group's band spans the viewport past the last column: a selection that reaches or leaves
// it repaints the band whole, or its right part keeps the old colour.
void tst_GridView::repaintsWholeGroupBands()
{
    m_view->groupByColumn(2);
    m_view->fullExpand();
    int columnsWidth = 0;
    for (int c = 0; c < m_view->model()->columnCount(); ++c)
        columnsWidth += m_view->columnWidth(c);
    // The columns leave at least 20 px of the viewport free on the right, so part of the band lies
    // past the last column.
    QVERIFY(columnsWidth < m_view->viewport()->width() - 20);
    // Pending paints are flushed before the filter is installed, so only paints caused by the
    // clicks are collected.
    QApplication::processEvents();

    struct PaintedRegion : QObject
    {
        QRegion region;
        // Adds up every paint region of the viewport and never consumes the event.
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } painted;
    m_view->viewport()->installEventFilter(&painted);
    // Right clicks on the line above Évora's header (line 3), on the header, and below it.
    const QRect band(0, m_view->rowViewportPosition(3), m_view->viewport()->width(), m_view->rowHeight(3));
    for (const int row : {2, 3, 4}) {
        painted.region = QRegion();
        const QPoint at = m_view->visualRect(m_view->model()->index(row, 1)).center();
        QTest::mousePress(m_view->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(m_view->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(m_view->selectionModel()->isRowSelected(row, {}), true);
        // QTRY waits until the selection change has caused a paint.
        QTRY_VERIFY(!painted.region.isEmpty());
        QApplication::processEvents();
        if (row != 2)
            QVERIFY2((QRegion(band) - painted.region).isEmpty(), qPrintable(u"after row %1"_s.arg(row)));
    }
}

// The "+" of the selected group row is drawn in the selection's text colour over the
// selection's own colour, not in a box of the base colour that would hide it.
void tst_GridView::showsSignOnSelectedGroup()
{
    m_view->groupByColumn(2);
    m_view->fullCollapse();
    m_view->selectRow(1);
    QVERIFY(m_view->selectionModel()->isRowSelected(1, {}));
    // Converted to RGB32 so pixel colours compare exactly; a device pixel ratio of 1 makes image
    // pixels match viewport coordinates.
    const QImage shown = m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.devicePixelRatio(), 1.0);
    const QColor text = m_view->palette().color(QPalette::HighlightedText);
    const QColor selection = m_view->palette().color(QPalette::Highlight);
    const int top = m_view->rowViewportPosition(1);
    // The sign's box: what the text colour covers at the band's left end, before the caption.
    QRect box;
    // The bounding box of every text-coloured pixel within the first 19 px of the row, leaving out
    // the row's top and bottom pixel.
    for (int x = 0; x < 19; ++x) {
        for (int y = top + 1; y < top + m_view->rowHeight(1) - 1; ++y) {
            if (shown.pixelColor(x, y) == text)
                box |= QRect(x, y, 1, 1);
        }
    }
    // At least 7 × 7, so the arm checks 2 px from the centre stay inside the box.
    QVERIFY2(box.width() >= 7 && box.height() >= 7,
             qPrintable(u"%1x%2"_s.arg(box.width()).arg(box.height())));
    const QPoint centre = box.center();
    QCOMPARE(shown.pixelColor(centre), text); // where the arms cross
    QCOMPARE(shown.pixelColor(centre + QPoint(-2, 0)), text); // the horizontal arm
    QCOMPARE(shown.pixelColor(centre + QPoint(0, -2)), text); // the vertical arm: "+", closed
    // Between the arms and the box, the selection's colour shows through.
    for (const QPoint corner : {QPoint(2, 2), QPoint(-2, 2), QPoint(2, -2), QPoint(-2, -2)})
        QCOMPARE(shown.pixelColor(centre + corner), selection);
}

QTEST_MAIN(tst_GridView)
#include "tst_GridView.moc"
