/*
 * Drives a grid's grouping box through real events and checks the effect on its grid view. init
 * builds a fresh grid over two order rows, shows it and turns the box on; cleanup destroys it, so
 * no grouping or sort state carries into the next test. Columns reach the box as drag-and-drop
 * payloads that carry a column index as text. Clicks, drags off a button and context menus act on
 * the buttons laid out for the view's grouping columns. Every check reads the result back from the
 * view: its grouping columns, column sort orders and group texts.
 */
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/GroupByBox.h"

#include "grid/GridFixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Four columns of distinct types (text, integer, text, binary blob) let the tests group by text
// and integer columns and see the blob column, index 3, refused. The two clients give one group
// each.
std::shared_ptr<TableSource> orders()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"CLIENTE"_s, ColumnType::Text)
        .addColumn(u"MES"_s, ColumnType::Integer)
        .addColumn(u"ZONA"_s, ColumnType::Text)
        .addColumn(u"FOTO"_s, ColumnType::BinaryBlob);
    source->addRow({u"Café Central"_s, qlonglong(1), u"Norte"_s, QVariant()})
        .addRow({u"Bar Azul"_s, qlonglong(2), u"Sul"_s, QVariant()});
    return source;
}

// A drop of a column on the box as the header's drag delivers it.
bool drop(GroupByBox *box, const QByteArray &payload, const QPoint &at)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(ColumnMimeType), payload);
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    // As in Qt, a widget that ignored the drag enter gets no drop, so a refused payload returns
    // false without a drop event and the grouping stays as it was.
    if (!enter.isAccepted())
        return false;
    QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &dropEvent);
    return dropEvent.isAccepted();
}

} // namespace

class tst_GroupByBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsAndHidesWithTheView();
    void groupsByDroppedColumns_data();
    void groupsByDroppedColumns();
    void ungroupsByDraggingAway();
    void turnsGroupsRoundByClick();
    void offersMenu();

private:
    // Owns the grid. m_view and m_box point into it and are valid only between init and cleanup.
    std::unique_ptr<Grid> m_grid;
    GridView *m_view = nullptr;
    GroupByBox *m_box = nullptr;
};

void tst_GroupByBox::init()
{
    m_grid = gridOver(orders(), {700, 300});
    m_view = m_grid->tableView();
    m_box = m_grid->groupByBox();
    // A new grid keeps the box hidden, as showsAndHidesWithTheView checks, so each test turns it
    // on here.
    m_view->setGroupByBoxVisible(true);
    m_grid->show();
    // Waiting for exposure ensures the box and its buttons have a real layout before tests take
    // positions from buttonRect and geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void tst_GroupByBox::cleanup()
{
    m_grid.reset();
}

void tst_GroupByBox::showsAndHidesWithTheView()
{
    QVERIFY(m_box->isVisible());
    QVERIFY(m_box->geometry().bottom() < m_view->geometry().top());
    m_view->setGroupByBoxVisible(false);
    QVERIFY(!m_box->isVisible());
    Grid fresh;
    QVERIFY(fresh.groupByBox()->isHidden()); // hidden until shown
}

void tst_GroupByBox::groupsByDroppedColumns_data()
{
    // Grouping before, the column dropped, where ("left", "right" of every button, or
    // "first" button's right half), whether the box takes it, grouping after.
    QTest::addColumn<std::vector<int>>("before");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<std::vector<int>>("after");

    QTest::newRow("first column") << std::vector<int>() << "0"_ba << u"right"_s << true
                                  << std::vector<int> {0};
    QTest::newRow("outer level") << std::vector<int> {0} << "2"_ba << u"left"_s << true
                                 << std::vector<int> {2, 0};
    QTest::newRow("inner level") << std::vector<int> {0} << "2"_ba << u"right"_s << true
                                 << std::vector<int> {0, 2};
    QTest::newRow("between two") << std::vector<int> {0, 1} << "2"_ba << u"middle"_s << true
                                 << std::vector<int> {0, 2, 1};
    QTest::newRow("reorder: outer to inner")
        << std::vector<int> {0, 1} << "0"_ba << u"right"_s << true << std::vector<int> {1, 0};
    QTest::newRow("reorder: inner to outer")
        << std::vector<int> {0, 1} << "1"_ba << u"left"_s << true << std::vector<int> {1, 0};
    QTest::newRow("blob refused") << std::vector<int> {0} << "3"_ba << u"right"_s << false
                                  << std::vector<int> {0};
    QTest::newRow("no such column") << std::vector<int>() << "9"_ba << u"right"_s << false
                                    << std::vector<int>();
    QTest::newRow("not a number") << std::vector<int>() << "x"_ba << u"right"_s << false
                                  << std::vector<int>();
}

void tst_GroupByBox::groupsByDroppedColumns()
{
    QFETCH(std::vector<int>, before);
    QFETCH(QByteArray, payload);
    QFETCH(QString, where);
    QFETCH(bool, accepted);
    QFETCH(std::vector<int>, after);

    m_view->setGroupingColumns(before);
    // By default the drop lands 5 px inside the right edge, past every button, so the column
    // becomes the innermost level. "left" uses x = 2, before the first button, making it
    // outermost. "middle" is the midpoint of the gap between buttons 0 and 1, so {0, 1} plus
    // column 2 gives {0, 2, 1}.
    QPoint at(m_box->width() - 5, m_box->height() / 2);
    if (where == u"left")
        at = QPoint(2, m_box->height() / 2);
    else if (where == u"middle")
        at = QPoint((m_box->buttonRect(0).right() + m_box->buttonRect(1).left()) / 2, m_box->height() / 2);
    // The reorder rows show that a column already grouped is moved, not added twice: dropping 0 to
    // the right of {0, 1} yields {1, 0}.
    QCOMPARE(drop(m_box, payload, at), accepted);
    QCOMPARE(m_view->groupingColumns(), after);
    // Whatever the outcome, the box's hinted height stays greater than a button's.
    QCOMPARE(m_box->sizeHint().height() > m_box->buttonRect(0).height(), true);
}

void tst_GroupByBox::ungroupsByDraggingAway()
{
    m_view->setGroupingColumns({0, 2});
    // Button 1 is the second grouping level, here column 2 (ZONA).
    const QRect button = m_box->buttonRect(1);
    QTest::mousePress(m_box, Qt::LeftButton, {}, button.center());
    // The drag ends at once offscreen, dropped nowhere: the column leaves the grouping.
    QTest::mouseMove(m_box, button.center() + QPoint(0, 40));
    // Only that level goes, and column 2 is left shown in the header.
    QCOMPARE(m_view->groupingColumns(), std::vector<int> {0});
    QVERIFY(!m_view->horizontalHeader()->isSectionHidden(2));
}

void tst_GroupByBox::turnsGroupsRoundByClick()
{
    m_view->setGroupingColumns({0});
    // A click flips that level's sort from ascending to descending. Café Central, which sorts
    // after Bar Azul, now heads the groups, so model row 0 is its group line with one row.
    QTest::mouseClick(m_box, Qt::LeftButton, {}, m_box->buttonRect(0).center());
    QCOMPARE(m_view->columns().at(0).sortOrder, Qt::DescendingOrder);
    QCOMPARE(m_view->model()->index(0, 0).data(GridModel::GroupTextRole).toString(),
             u"CLIENTE : Café Central (1)"_s);
}

void tst_GroupByBox::offersMenu()
{
    m_view->setGroupingColumns({0, 1});
    // The menu is for the second button, column 1 (MES). A new menu is built after each trigger,
    // so check states and actions match the changed view.
    auto menu = m_box->createMenu(1);
    QVERIFY(action(*menu, u"Ordenar Ascendente"_s)->isChecked());
    action(*menu, u"Ordenar Descendente"_s)->trigger();
    QCOMPARE(m_view->columns().at(1).sortOrder, Qt::DescendingOrder);
    menu = m_box->createMenu(1);
    action(*menu, u"Remover do grupo"_s)->trigger();
    QCOMPARE(m_view->groupingColumns(), std::vector<int> {0});

    // With -1, which is no button, the menu holds only the box toggle. Triggering it hides the box
    // through the view, and the view's change signal fires exactly once.
    menu = m_box->createMenu(-1);
    QCOMPARE(menu->actions().size(), 1);
    QSignalSpy shown(m_view, &GridView::groupByBoxVisibleChanged);
    action(*menu, u"Caixa de Agrupar"_s)->trigger();
    QCOMPARE(shown.count(), 1);
    QVERIFY(!m_view->groupByBoxVisible());
}

QTEST_MAIN(tst_GroupByBox)
#include "tst_GroupByBox.moc"
