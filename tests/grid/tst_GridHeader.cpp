/*
 * Drives a GridHeader inside a freshly shown SmallGrid with real mouse events, window grabs and
 * direct calls. It checks that a section dragged off the header hides its column, that dropColumn
 * places a column before or after the section it lands on according to the half it hits, that drag
 * entries from nowhere in this view are refused, and that the filter button sits in the right half
 * of every filterable section. Every test reaches the header through the view, so it sees the
 * columns init just built. Ordinary clicks must still sort, sideways drags must still move, and
 * fittingWidth must leave room for both the caption and the button.
 */
#include "grid/GridHeader.h"
#include "grid/GroupByBox.h"

#include "grid/SmallGrid.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

class tst_GridHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void dragOutHides_data();
    void dragOutHides();
    void dropShowsAtPlace_data();
    void dropShowsAtPlace();
    void refusesForeignDrops();
    void filterButton_data();
    void filterButton();
    void filterButtonShowsFilter_data();
    void filterButtonShowsFilter();
    void clicksStillSortAndMove();
    void fitsCaptionAndDecorations();

private:
    // Fetched through the view on every call, so it always names the header of the grid that init
    // built for the current test.
    GridHeader *gridHeader() const { return m_grid->view->gridHeader(); }

    // Rebuilt by init and destroyed by cleanup, so column order, visibility, sorting and grouping
    // never carry over from one test to the next.
    std::unique_ptr<SmallGrid> m_grid;
};

void tst_GridHeader::init()
{
    m_grid = std::make_unique<SmallGrid>();
    // Mouse events, grabs and section geometry need a shown, exposed window; without this wait,
    // positions and pixels could be read before layout.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid->grid.get()));
}

void tst_GridHeader::cleanup()
{
    m_grid.reset();
}

void tst_GridHeader::dragOutHides_data()
{
    // A logical column index, compared against SmallGrid's enum values.
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("grouped"); // the view grouped by the column
    QTest::addColumn<int>("awayY"); // where the mouse leaves the header, from its top
    // The captions expected on screen afterwards, in visual order, with the hidden column left
    // out.
    QTest::addColumn<QStringList>("shown");

    // A Y of -40 is above the header's top edge, so the release happens outside the header,
    // upwards; NOME is the one caption that disappears.
    QTest::newRow("name, upwards") << int(SmallGrid::Name) << false << -40
                                   << QStringList {u"ID"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s};
    // A Y of 120 is below the header, over the rows; the drop still finds no taker, so ID goes.
    QTest::newRow("first, down into the rows")
        << int(SmallGrid::Id) << false << 120
        << QStringList {u"NOME"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s};
    // CIDADE leaves the header but stays in groupingColumns, so hiding a column does not ungroup
    // by it.
    QTest::newRow("grouped by it, stays grouped")
        << int(SmallGrid::City) << true << -40
        << QStringList {u"ID"_s, u"NOME"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s};
}

// Nothing takes the drop offscreen, as nothing takes it beside the grid: the column leaves.
void tst_GridHeader::dragOutHides()
{
    QFETCH(int, column);
    QFETCH(bool, grouped);
    QFETCH(int, awayY);
    QFETCH(QStringList, shown);
    if (grouped)
        m_grid->view->groupByColumn(column);
    QWidget *viewport = gridHeader()->viewport();
    const QPoint start = m_grid->sectionCentre(column);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // A first 3 px step stays on the pressed section, then the pointer leaves vertically, so the
    // gesture is a drag off the header rather than a click.
    QTest::mouseMove(viewport, start + QPoint(3, 0));
    QTest::mouseMove(viewport, QPoint(start.x() + 3, awayY));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(start.x() + 3, awayY));
    QCOMPARE(m_grid->shownCaptions(), shown);
    QVERIFY(!m_grid->view->columns().at(column).visible);
    QCOMPARE(m_grid->view->groupingColumns(), grouped ? std::vector<int> {column} : std::vector<int> {});
    // IDs still in order 1 to 6 show that the release was not treated as a sorting click; skipped
    // when grouped, because grouping reorders the rows.
    if (!grouped) // neither sorted nor moved
        QCOMPARE(m_grid->values(SmallGrid::Id),
                 (QStringList {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}));
}

void tst_GridHeader::dropShowsAtPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("hiddenFirst");
    QTest::addColumn<int>("onSection"); // the drop lands on this section...
    QTest::addColumn<bool>("rightHalf"); // ...in this half of it
    QTest::addColumn<QStringList>("shown");

    // The captions, named once so each expected order below reads as a permutation of the starting
    // order ID, NOME, CIDADE, NOTAS, FOTO, SALDO.
    const QString id = u"ID"_s, name = u"NOME"_s, city = u"CIDADE"_s, notes = u"NOTAS"_s, photo = u"FOTO"_s,
                  balance = u"SALDO"_s;
    // Left half of ID, the first section: the hidden CIDADE comes back in front of everything.
    QTest::newRow("hidden, before the first") << int(SmallGrid::City) << true << int(SmallGrid::Id) << false
                                              << QStringList {city, id, name, notes, photo, balance};
    // Right half of SALDO, the last section: the hidden ID comes back at the end.
    QTest::newRow("hidden, after the last") << int(SmallGrid::Id) << true << int(SmallGrid::Balance) << true
                                            << QStringList {name, city, notes, photo, balance, id};
    // ID, already shown, leaves the front and lands right after CIDADE.
    QTest::newRow("shown, moved right") << int(SmallGrid::Id) << false << int(SmallGrid::City) << true
                                        << QStringList {name, city, id, notes, photo, balance};
    QTest::newRow("shown, moved left") << int(SmallGrid::Balance) << false << int(SmallGrid::Name) << false
                                       << QStringList {id, balance, name, city, notes, photo};
    // Dropping a column on its own section leaves the order as it was.
    QTest::newRow("shown, dropped on itself") << int(SmallGrid::City) << false << int(SmallGrid::City) << true
                                              << QStringList {id, name, city, notes, photo, balance};
}

void tst_GridHeader::dropShowsAtPlace()
{
    QFETCH(int, column);
    QFETCH(bool, hiddenFirst);
    QFETCH(int, onSection);
    QFETCH(bool, rightHalf);
    QFETCH(QStringList, shown);
    if (hiddenFirst)
        m_grid->view->setColumnVisible(column, false);
    const QPoint centre = m_grid->sectionCentre(onSection);
    // A quarter of the section width away from its centre lies well inside one half; for an 80 px
    // section that is 20 px, so the drop point is 20 px left or right of centre.
    const int quarter = gridHeader()->sectionSize(onSection) / 4;
    gridHeader()->dropColumn(column, centre + QPoint(rightHalf ? quarter : -quarter, 0));
    QCOMPARE(m_grid->shownCaptions(), shown);
    // Whether the column was hidden or not, after the drop it is visible.
    QVERIFY(m_grid->view->columns().at(column).visible);
}

// A drop is taken only from this view's header, group-by box or field chooser.
void tst_GridHeader::refusesForeignDrops()
{
    QMimeData data;
    // The payload names column 1, a column that exists, so the refusal below depends on where the
    // drag comes from, not on what it carries.
    data.setData(QLatin1String(ColumnMimeType), "1");
    // An event built by hand carries no drag source in this view's header, group-by box or field
    // chooser.
    QDragEnterEvent enter(m_grid->sectionCentre(0), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(gridHeader()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());

    // columnFromMimeData reads the column number back from the payload and gives -1 when the text
    // is not a number.
    QCOMPARE(columnFromMimeData(&data), 1);
    data.setData(QLatin1String(ColumnMimeType), "x");
    QCOMPARE(columnFromMimeData(&data), -1);
    // gridViewOf finds the owning GridView from its header or its group-by box; for the Grid
    // itself it gives nullptr.
    QCOMPARE(gridViewOf(gridHeader()), m_grid->view);
    QCOMPARE(gridViewOf(m_grid->grid->groupByBox()), m_grid->view);
    QCOMPARE(gridViewOf(m_grid->grid.get()), nullptr);
}

void tst_GridHeader::filterButton_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("hasButton");

    QTest::newRow("number") << int(SmallGrid::Id) << true;
    QTest::newRow("text") << int(SmallGrid::Name) << true;
    QTest::newRow("text blob") << int(SmallGrid::Notes) << true;
    // Of these types only BinaryBlob gets no filter button, and filterButtonRect then returns an
    // invalid rect.
    QTest::newRow("binary blob") << int(SmallGrid::Photo) << false;
}

void tst_GridHeader::filterButton()
{
    QFETCH(int, column);
    QFETCH(bool, hasButton);
    QSignalSpy clicked(gridHeader(), &GridHeader::filterButtonClicked);
    QSignalSpy sorts(gridHeader(), &GridHeader::sortRequested);
    const QRect button = gridHeader()->filterButtonRect(column);
    QCOMPARE(button.isValid(), hasButton);
    if (!hasButton)
        return;
    // The section's rectangle in viewport coordinates, spanning the header's full height.
    const QRect section(gridHeader()->sectionViewportPosition(column), 0, gridHeader()->sectionSize(column),
                        gridHeader()->height());
    QVERIFY(section.contains(button));
    // The button lies inside its section, and its right edge is past the section's centre, which
    // puts it at the right-hand side.
    QVERIFY(button.right() > section.center().x());

    QTest::mouseClick(gridHeader()->viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), column);
    // The signal carries the column and a global point one pixel below the section's bottom-left
    // corner.
    QCOMPARE(clicked.at(0).at(1).toPoint(),
             gridHeader()->viewport()->mapToGlobal(section.bottomLeft() + QPoint(0, 1)));
    // A click on the button does not sort.
    QCOMPARE(sorts.count(), 0);

    // Beside the button the section sorts as before.
    QTest::mouseClick(gridHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(section.left() + 8, section.center().y()));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(sorts.count(), 1);
}

void tst_GridHeader::filterButtonShowsFilter_data()
{
    // When set, the condition goes inside an Or group under the root instead of directly in the
    // root.
    QTest::addColumn<bool>("nested"); // the condition inside an inner group
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("cityHighlighted");

    QTest::newRow("condition on the city") << false << true << true;
    QTest::newRow("in an inner group") << true << true << true;
    // The condition is still set, but with the filter inactive no button is filled.
    QTest::newRow("filter switched off") << false << false << false;
}

// The button of a column with a condition is filled with the highlight; the others are not.
void tst_GridHeader::filterButtonShowsFilter()
{
    QFETCH(bool, nested);
    QFETCH(bool, active);
    QFETCH(bool, cityHighlighted);
    Filter filter;
    // A single condition on CIDADE; NOME never gets one, so its button must stay unfilled.
    const FilterCondition porto {SmallGrid::City, FilterOperator::Equal, u"Porto"_s, {}};
    if (nested)
        filter.root.groups.push_back(FilterGroup {FilterJoin::Or, {porto}, {}});
    else
        filter.root.conditions.push_back(porto);
    m_grid->view->setFilter(filter);
    m_grid->view->setFilterActive(active);

    // The pixel 2 px inside each button's top-left corner is compared with the palette's Highlight
    // colour to tell a filled button from an empty one.
    const QImage shown = gridHeader()->viewport()->grab().toImage();
    const QColor highlight = gridHeader()->palette().color(QPalette::Highlight);
    auto filled = [&](int column) {
        return shown.pixelColor(gridHeader()->filterButtonRect(column).topLeft() + QPoint(2, 2)) == highlight;
    };
    QCOMPARE(filled(SmallGrid::City), cityHighlighted);
    QVERIFY(!filled(SmallGrid::Name));
}

void tst_GridHeader::clicksStillSortAndMove()
{
    QWidget *viewport = gridHeader()->viewport();
    // A plain click on CIDADE sorts by it, and a shift-click on NOME adds a second sort key within
    // each city, giving the ID order below.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, m_grid->sectionCentre(SmallGrid::City));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, m_grid->sectionCentre(SmallGrid::Name));
    QCOMPARE(m_grid->values(SmallGrid::Id), (QStringList {u"4"_s, u"2"_s, u"5"_s, u"6"_s, u"3"_s, u"1"_s}));

    // Sideways the section moves, and no column is hidden or sorted again.
    const QPoint start = m_grid->sectionCentre(SmallGrid::Id);
    // A quarter of CIDADE's width right of its centre is in its right half, so ID should land just
    // after CIDADE.
    const QPoint end
        = m_grid->sectionCentre(SmallGrid::City) + QPoint(gridHeader()->sectionSize(SmallGrid::City) / 4, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Four moves, at a quarter, half, three quarters and all of the way, so the header sees a
    // sideways drag rather than a jump.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    QCOMPARE(m_grid->shownCaptions(),
             (QStringList {u"NOME"_s, u"CIDADE"_s, u"ID"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s}));
    // The same ID order as before the drag: the press and release on ID moved the section without
    // sorting by ID.
    QCOMPARE(m_grid->values(SmallGrid::Id), (QStringList {u"4"_s, u"2"_s, u"5"_s, u"6"_s, u"3"_s, u"1"_s}));
}

void tst_GridHeader::fitsCaptionAndDecorations()
{
    const int caption = gridHeader()->fontMetrics().horizontalAdvance(u"CIDADE"_s);
    const int fitting = gridHeader()->fittingWidth(SmallGrid::City);
    // The fitting width must exceed the caption's advance plus the filter button's width, so the
    // decorations are counted on top of the text.
    QVERIFY(fitting > caption + gridHeader()->filterButtonRect(SmallGrid::City).width());
    QVERIFY(gridHeader()->fittingWidth(SmallGrid::Photo) < fitting); // no filter button, shorter caption
}

QTEST_MAIN(tst_GridHeader)
#include "tst_GridHeader.moc"
