/*
 * Checks the context menu that a grid header builds for one column. It covers which entries the
 * menu offers for each column type and view state, what each entry does to the view, how the
 * best-fit entries size columns, and that a right click opens it. Every test runs on a fresh
 * SmallGrid made in init() and shown on screen. A test builds a HeaderMenu for a column, finds an
 * entry by its caption with entry(), triggers it, and reads the result back. entries() and
 * stateOf() turn the menu and the view into plain strings, so a whole menu or state is checked
 * with one comparison.
 */
#include "grid/FieldChooser.h"
#include "grid/GridFooter.h"
#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/HeaderMenu.h"

#include "grid/SmallGrid.h"

#include <QContextMenuEvent>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// The entries as shown: "-" a separator, "[x]" checked, "(off)" disabled, "Submenu: a, b".
QStringList entries(const QMenu &menu)
{
    // Submenus are flattened into one item: their caption, a colon, and their own entries joined
    // by commas. The alignment submenu is therefore a single string in the expected lists.
    QStringList shown;
    for (const QAction *action : menu.actions()) {
        // Separators have no text of their own, so writing "-" keeps their positions part of the
        // comparison.
        if (action->isSeparator()) {
            shown << u"-"_s;
            continue;
        }
        QString text = action->text();
        // Suffixes go in a fixed order, checked before disabled, so an entry that is both reads
        // "text [x] (off)".
        if (action->isChecked())
            text += u" [x]"_s;
        if (!action->isEnabled())
            text += u" (off)"_s;
        if (action->menu())
            text += u": "_s + entries(*action->menu()).join(u", "_s);
        shown << text;
    }
    return shown;
}

// Searches depth-first by exact caption, testing each action before its submenu and returning the
// first match, so the alignment entries are found inside their submenu. Returns nullptr when
// nothing matches; callers that trigger the result at once rely on the caption existing.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction *inner = entry(*action->menu(), text))
                return inner;
        }
    }
    return nullptr;
}

// What the menu's actions change, in short: sort columns ("NOME+", "ID-"), grouping, the
// group-by box, horizontal alignment per column (L, R, C) and hidden columns.
QString stateOf(const GridView &view)
{
    const ColumnSet columns = view.columns();
    QStringList sorted, aligned, hidden, grouped;
    // Walks columns in on-screen order, so the sort list follows left to right rather than sort
    // priority. The align string has one letter per column in display order: "RLLLLR" is right,
    // four left, then right.
    for (const int index : columns.visualOrder()) {
        const Column &column = columns.at(index);
        if (column.sortIndex >= 0)
            sorted << column.caption + (column.sortOrder == Qt::AscendingOrder ? u"+"_s : u"-"_s);
        // The vertical bits are masked off, so right plus vertical centre still counts as R.
        // Anything neither right nor horizontal centre is written L.
        const Qt::Alignment horizontal = column.alignment & Qt::AlignHorizontal_Mask;
        aligned << (horizontal == Qt::AlignRight ? u"R"_s : horizontal == Qt::AlignHCenter ? u"C"_s : u"L"_s);
        if (!column.visible)
            hidden << column.caption;
    }
    // Grouping columns are listed in grouping order, each with its own sort direction, because the
    // tests expect a grouped column's groups to turn round with its sort.
    for (const int index : view.groupingColumns())
        grouped << columns.at(index).caption
                + (columns.at(index).sortOrder == Qt::AscendingOrder ? u"+"_s : u"-"_s);
    // Example: a view sorted by ID ascending then CIDADE descending, nothing grouped and the box
    // hidden gives "sort=ID+,CIDADE- group= box=0 align=RLLLLR hidden=".
    return u"sort=%1 group=%2 box=%3 align=%4 hidden=%5"_s.arg(sorted.join(u','), grouped.join(u','),
                                                               view.groupByBoxVisible() ? u"1"_s : u"0"_s,
                                                               aligned.join(QString()), hidden.join(u','));
}

} // namespace

class tst_HeaderMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void entries_data();
    void entries();
    void actions_data();
    void actions();
    void bestFitShowsWidestValue();
    void bestFitTakesTheTotals_data();
    void bestFitTakesTheTotals();
    void opensOnRightClick();

private:
    // Owned here and rebuilt for each test, so menus, choosers and sort or grouping state never
    // carry from one test into the next.
    std::unique_ptr<SmallGrid> m_grid;
};

void tst_HeaderMenu::init()
{
    m_grid = std::make_unique<SmallGrid>();
    // Waiting until the window is exposed gives the header real section sizes and positions before
    // tests measure or click them.
    QVERIFY(QTest::qWaitForWindowExposed(m_grid->grid.get()));
}

void tst_HeaderMenu::cleanup()
{
    m_grid.reset();
}

void tst_HeaderMenu::entries_data()
{
    QTest::addColumn<int>("column");
    // A space-separated set of words, tested with contains(): "sort-" sorts the column descending,
    // "group" groups by it, and "box" shows the group-by box.
    QTest::addColumn<QString>("setup"); // "sort-", "group", "box"
    QTest::addColumn<QStringList>("expected");

    // The alignment submenu as shown with left alignment checked. The number column's row expects
    // right checked instead.
    const QString alignLeft = u"Alinhamento: Alinhar à Esquerda [x], Alinhar à Direita, Alinhar ao Centro"_s;
    // Entries that every column ends with, whatever its type or state.
    const QStringList tail = {u"Remover esta coluna"_s, u"Selector de campos"_s, u"-"_s,
                              u"Ajustar largura da coluna"_s, u"Ajustar largura de todas as colunas"_s};
    // When the column has no sort, the cancel entry is present but disabled.
    const QStringList unsorted
        = {u"Ordenar Ascendente"_s, u"Ordenar Descendente"_s, u"Cancelar Ordenação (off)"_s, u"-"_s};

    QTest::newRow("text column") << int(SmallGrid::Name) << QString()
                                 << unsorted
            + QStringList {u"Agrupar por este campo"_s, u"Caixa de Agrupar"_s, u"-"_s}
            + QStringList {alignLeft} + tail;
    QTest::newRow("number sorted descending, box shown")
        << int(SmallGrid::Balance) << u"sort- box"_s
        << QStringList {u"Ordenar Ascendente"_s,
                        u"Ordenar Descendente [x]"_s,
                        u"Cancelar Ordenação"_s,
                        u"-"_s,
                        u"Agrupar por este campo"_s,
                        u"Caixa de Agrupar [x]"_s,
                        u"-"_s,
                        u"Alinhamento: Alinhar à Esquerda, Alinhar à Direita [x], Alinhar ao Centro"_s}
            + tail;
    // Grouping replaces the group-by entry with the remove-from-group one. The grouped column also
    // shows ascending checked, though no sort was requested.
    QTest::newRow("grouped column") << int(SmallGrid::City) << u"group"_s
                                    << QStringList {u"Ordenar Ascendente [x]"_s, u"Ordenar Descendente"_s,
                                                    u"Cancelar Ordenação (off)"_s, u"-"_s}
            + QStringList {u"Remover do grupo"_s, u"Caixa de Agrupar"_s, u"-"_s} + QStringList {alignLeft}
            + tail;
    // Blob columns lose the group-by entry but keep the group-by box one, so there is one item
    // fewer before the first separator.
    QTest::newRow("text blob: no grouping")
        << int(SmallGrid::Notes) << QString()
        << unsorted + QStringList {u"Caixa de Agrupar"_s, u"-"_s} + QStringList {alignLeft} + tail;
    QTest::newRow("binary blob: no grouping")
        << int(SmallGrid::Photo) << QString()
        << unsorted + QStringList {u"Caixa de Agrupar"_s, u"-"_s} + QStringList {alignLeft} + tail;
}

void tst_HeaderMenu::entries()
{
    QFETCH(int, column);
    QFETCH(QString, setup);
    QFETCH(QStringList, expected);
    GridView *view = m_grid->view;
    if (setup.contains(u"sort-"_s)) {
        // Two requests on the same column, without keeping others. The first sorts it ascending
        // and the repeat flips it to descending, matching the checked descending entry expected.
        view->gridHeader()->sortRequested(column, false);
        view->gridHeader()->sortRequested(column, false);
    }
    if (setup.contains(u"group"_s))
        view->groupByColumn(column);
    if (setup.contains(u"box"_s))
        view->setGroupByBoxVisible(true);
    // The menu is built but never shown. Its entries exist from construction, so listing them
    // needs no event loop.
    const HeaderMenu menu(view, column);
    QCOMPARE(::entries(menu), expected);
}

void tst_HeaderMenu::actions_data()
{
    QTest::addColumn<bool>("groupByName");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("state");

    QTest::newRow("sort ascending") << false << int(SmallGrid::Name) << u"Ordenar Ascendente"_s
                                    << u"sort=NOME+ group= box=0 align=RLLLLR hidden="_s;
    // Sorting through the menu drops the other sort columns, leaving only SALDO.
    QTest::newRow("sort descending replaces the others")
        << false << int(SmallGrid::Balance) << u"Ordenar Descendente"_s
        << u"sort=SALDO- group= box=0 align=RLLLLR hidden="_s;
    // Cancelling one column's sort removes only that column, so ID keeps its ascending sort.
    QTest::newRow("clear sorting keeps the others")
        << false << int(SmallGrid::City) << u"Cancelar Ordenação"_s
        << u"sort=ID+ group= box=0 align=RLLLLR hidden="_s;
    QTest::newRow("group by") << false << int(SmallGrid::City) << u"Agrupar por este campo"_s
                              << u"sort=ID+,CIDADE- group=CIDADE- box=0 align=RLLLLR hidden="_s;
    QTest::newRow("group-by box") << false << int(SmallGrid::Id) << u"Caixa de Agrupar"_s
                                  << u"sort=ID+,CIDADE- group= box=1 align=RLLLLR hidden="_s;
    QTest::newRow("align right") << false << int(SmallGrid::Name) << u"Alinhar à Direita"_s
                                 << u"sort=ID+,CIDADE- group= box=0 align=RRLLLR hidden="_s;
    QTest::newRow("align centre") << false << int(SmallGrid::Balance) << u"Alinhar ao Centro"_s
                                  << u"sort=ID+,CIDADE- group= box=0 align=RLLLLC hidden="_s;
    QTest::newRow("remove column") << false << int(SmallGrid::City) << u"Remover esta coluna"_s
                                   << u"sort=ID+,CIDADE- group= box=0 align=RLLLLR hidden=CIDADE"_s;
    QTest::newRow("remove a grouped column")
        << true << int(SmallGrid::Name) << u"Remover esta coluna"_s
        << u"sort=ID+,CIDADE- group=NOME+ box=0 align=RLLLLR hidden=NOME"_s;
    // On the grouped column, a descending sort turns the group direction to NOME- while the sort
    // list stays as it was.
    QTest::newRow("grouped: sorting turns the groups round")
        << true << int(SmallGrid::Name) << u"Ordenar Descendente"_s
        << u"sort=ID+,CIDADE- group=NOME- box=0 align=RLLLLR hidden="_s;
    QTest::newRow("grouped: sorting another column leaves the groups")
        << true << int(SmallGrid::Balance) << u"Ordenar Ascendente"_s
        << u"sort=SALDO+ group=NOME+ box=0 align=RLLLLR hidden="_s;
    QTest::newRow("remove from grouping") << true << int(SmallGrid::Name) << u"Remover do grupo"_s
                                          << u"sort=ID+,CIDADE- group= box=0 align=RLLLLR hidden="_s;
}

// Each action on a view sorted by ID and then CIDADE descending, grouped by NOME or not.
void tst_HeaderMenu::actions()
{
    QFETCH(bool, groupByName);
    QFETCH(int, column);
    QFETCH(QString, action);
    QFETCH(QString, state);
    GridView *view = m_grid->view;
    // Sorts ID ascending alone, then adds CIDADE with the keep-others flag twice, first ascending
    // and then flipped. The result is "sort=ID+,CIDADE-".
    view->gridHeader()->sortRequested(SmallGrid::Id, false);
    view->gridHeader()->sortRequested(SmallGrid::City, true);
    view->gridHeader()->sortRequested(SmallGrid::City, true);
    if (groupByName)
        view->groupByColumn(SmallGrid::Name);
    // Removing "NOME+" gives both data cases the same baseline: when grouped the string reads
    // "group=NOME+", which becomes "group=". The check also shows that grouping by NOME put
    // nothing into the sort list.
    QCOMPARE(stateOf(*view).remove(u"NOME+"_s), u"sort=ID+,CIDADE- group= box=0 align=RLLLLR hidden="_s);
    const HeaderMenu menu(view, column);
    QAction *chosen = entry(menu, action);
    // Failing here on a missing caption stops the test before a null action is triggered.
    QVERIFY(chosen);
    chosen->trigger();
    QCOMPARE(stateOf(*view), state);
}

// The widest value is measured, though the column was narrowed below it; the field chooser
// opens beside the grid listing what is hidden.
void tst_HeaderMenu::bestFitShowsWidestValue()
{
    GridView *view = m_grid->view;
    QHeaderView *header = m_grid->header();
    // Both columns are shrunk to the smallest allowed width, so any best fit must widen them.
    const int narrow = header->minimumSectionSize();
    header->resizeSection(SmallGrid::Notes, narrow);
    header->resizeSection(SmallGrid::Name, narrow);
    // The widest shown values of the two columns, measured in the view's font. A fitted section
    // must be wider than its text.
    const int notes = view->fontMetrics().horizontalAdvance(u"cliente antiga"_s);
    const int names = view->fontMetrics().horizontalAdvance(u"Beatriz"_s);

    const HeaderMenu menu(view, SmallGrid::Notes);
    entry(menu, u"Ajustar largura da coluna"_s)->trigger();
    QVERIFY(header->sectionSize(SmallGrid::Notes) > notes);
    // Fitting one column leaves the others at their narrowed width.
    QCOMPARE(header->sectionSize(SmallGrid::Name), narrow);
    // The fitted width is written back into the column set as well as the header section.
    QCOMPARE(view->columns().at(SmallGrid::Notes).width, header->sectionSize(SmallGrid::Notes));

    entry(menu, u"Ajustar largura de todas as colunas"_s)->trigger();
    QVERIFY(header->sectionSize(SmallGrid::Name) > names);
    // The fit-all entry sizes each column to at least the width the grid header computes for it.
    QVERIFY(header->sectionSize(SmallGrid::Name) >= view->gridHeader()->fittingWidth(SmallGrid::Name));

    // Hiding a column first gives the field chooser something to list.
    view->setColumnVisible(SmallGrid::Photo, false);
    entry(menu, u"Selector de campos"_s)->trigger();
    // The chooser is created as a child of the view, which is how the test finds it.
    auto *chooser = view->findChild<FieldChooser *>();
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->windowTitle(), u"Selector de campos"_s);
}

void tst_HeaderMenu::bestFitTakesTheTotals_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("text");

    // A thousand values of 99999999,99: their sums are wider than any of them.
    QTest::newRow("the footer's total, this column")
        << false << u"Ajustar largura da coluna"_s << u"99999999990,00"_s;
    // A thousand rows of 99999999,99 sum to 99999999990,00 in the footer. Rows alternate between
    // "b" and "a", so each group of 500 sums to 49999999995,00.
    QTest::newRow("the group footers' totals, every column")
        << true << u"Ajustar largura de todas as colunas"_s << u"49999999995,00"_s;
}

// The totals under a column are shown whole after a best fit, as its values are.
void tst_HeaderMenu::bestFitTakesTheTotals()
{
    QFETCH(bool, grouped);
    QFETCH(QString, fit);
    QFETCH(QString, text);

    // VALOR is an integer column given 2 as its third argument. Each row stores 9999999999, which
    // the expected totals show as 99999999,99.
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"GRUPO"_s, ColumnType::Text).addColumn(u"VALOR"_s, ColumnType::Integer, 2);
    for (int i = 0; i < 1000; ++i)
        source->addRow({i % 2 ? u"a"_s : u"b"_s, qlonglong(9999999999)});
    Grid grid;
    grid.resize(700, 300);
    GridView *view = grid.tableView();
    view->setDataSource(source);
    view->createColumnsFromSource();
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const HeaderMenu menu(view, 1);
    entry(menu, fit)->trigger();
    // Width from the first fit, taken while the grid has no totals yet.
    const int withoutTotals = view->horizontalHeader()->sectionSize(1);

    const Summaries sum {{{1, SummaryKind::Sum}}};
    QFont font = view->font();
    int needed = 0;
    if (grouped) {
        view->setGroupingColumns({0});
        view->setGroupSummaries(sum);
        view->fullExpand();
        // Group footer sums are measured in an italic copy of the view font, matching the font the
        // check expects them drawn in.
        font.setItalic(true);
        needed = QFontMetrics(font).horizontalAdvance(text);
        // The total as the model shows it, at row 501 of the expanded grouped view, must be the
        // expected text.
        QCOMPARE(view->model()->index(501, 1).data().toString(), text);
    } else {
        view->setFooterSummaries(sum);
        needed = footerCellWidth(view->fontMetrics(), text);
        QCOMPARE(grid.footer()->texts(1), QStringList {text});
    }
    // The totals must be wider than the first fit, otherwise the second fit would prove nothing.
    QVERIFY(needed > withoutTotals);
    entry(menu, fit)->trigger();
    // A second fit, now with totals present, must make room for them.
    QVERIFY(view->horizontalHeader()->sectionSize(1) >= needed);
}

void tst_HeaderMenu::opensOnRightClick()
{
    // The context-menu event goes to the header's viewport at the centre of the CIDADE section,
    // with the matching global point.
    QWidget *viewport = m_grid->header()->viewport();
    const QPoint at = m_grid->sectionCentre(SmallGrid::City);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &click);
    // The menu is parented to the grid header, which is how it is found after the event.
    auto *menu = m_grid->view->gridHeader()->findChild<HeaderMenu *>();
    QVERIFY(menu);
    // QTRY_VERIFY keeps processing events until the menu shows or the timeout passes.
    QTRY_VERIFY(menu->isVisible());
    entry(*menu, u"Remover esta coluna"_s)->trigger();
    // Closed before the check so the popup does not outlive the test.
    menu->close();
    QVERIFY(!m_grid->view->columns().at(SmallGrid::City).visible);
}

QTEST_MAIN(tst_HeaderMenu)
#include "tst_HeaderMenu.moc"
