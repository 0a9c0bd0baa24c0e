/*
 * Tests the button that sits in the grid's top-left corner and pops up a checkable list of
 * columns: where it sits, the list's order, and showing or hiding columns from it. init gives each
 * test function, and each data row, a fresh shown SmallGrid and finds the button among the view's
 * children; cleanup destroys the grid, so no column changes carry over between runs.
 */
#include "grid/ColumnCustomizeButton.h"

#include "grid/SmallGrid.h"

#include <QListWidget>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

class tst_ColumnCustomizeButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void sitsAtHeaderStart();
    void listsColumnsLeftToRight();
    void checksShowAndHide_data();
    void checksShowAndHide();

private:
    QListWidget *openPopup();

    std::unique_ptr<SmallGrid> m_grid;
    ColumnCustomizeButton *m_button = nullptr;
};

void tst_ColumnCustomizeButton::init()
{
    m_grid = std::make_unique<SmallGrid>();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid->grid.get()));
    // The view is expected to create the button itself, so this lookup fails if it is missing.
    m_button = m_grid->view->findChild<ColumnCustomizeButton *>();
    QVERIFY(m_button);
}

void tst_ColumnCustomizeButton::cleanup()
{
    m_grid.reset();
}

// Returns null when the popup window is not exposed in time; callers then fail through QVERIFY.
QListWidget *tst_ColumnCustomizeButton::openPopup()
{
    QTest::mouseClick(m_button, Qt::LeftButton);
    QListWidget *list = m_button->popupList();
    if (!QTest::qWaitForWindowExposed(list->window()))
        return nullptr;
    return list;
}

void tst_ColumnCustomizeButton::sitsAtHeaderStart()
{
    QCOMPARE(m_button->toolTip(), u"Clique aqui para seleccionar as colunas visíveis"_s);
    QVERIFY(m_button->isVisible());
    const QRect header = m_grid->header()->geometry();
    const QRect rows = m_grid->view->verticalHeader()->geometry();
    // The expected rectangle is the corner cell: the vertical header's left edge and width, and
    // the horizontal header's top edge and height.
    QCOMPARE(m_button->geometry(), QRect(rows.left(), header.top(), rows.width(), header.height()));

    // The row numbers grow wider with more rows; the button follows.
    m_grid->view->verticalHeader()->setFixedWidth(rows.width() + 30);
    // The resize reaches the button only after events are processed, hence the retrying compare;
    // the next line checks that the button then ends exactly where the header starts.
    QTRY_COMPARE(m_button->width(), rows.width() + 30);
    QCOMPARE(m_button->geometry().right() + 1, m_grid->header()->geometry().left());
}

void tst_ColumnCustomizeButton::listsColumnsLeftToRight()
{
    // With SALDO moved to the front and FOTO hidden, the list must follow visual order and still
    // list the hidden column, unchecked.
    m_grid->header()->moveSection(m_grid->header()->visualIndex(SmallGrid::Balance), 0);
    m_grid->view->setColumnVisible(SmallGrid::Photo, false);
    QListWidget *list = openPopup();
    QVERIFY(list);
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items << list->item(row)->text() + (list->item(row)->checkState() == Qt::Checked ? u"+"_s : u"-"_s);
    QCOMPARE(items, (QStringList {u"SALDO+"_s, u"ID+"_s, u"NOME+"_s, u"CIDADE+"_s, u"NOTAS+"_s, u"FOTO-"_s}));
}

void tst_ColumnCustomizeButton::checksShowAndHide_data()
{
    QTest::addColumn<QStringList>("toggles"); // items of the list, top to bottom, toggled in turn
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("hide one") << QStringList {u"NOME"_s}
                              << QStringList {u"ID"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s};
    QTest::newRow("hide two at one opening")
        << QStringList {u"ID"_s, u"FOTO"_s} << QStringList {u"NOME"_s, u"CIDADE"_s, u"NOTAS"_s, u"SALDO"_s};
    // Clicking CIDADE twice must bring it back at its old place, between NOME and NOTAS.
    QTest::newRow("hide and show again, in place")
        << QStringList {u"CIDADE"_s, u"CIDADE"_s}
        << QStringList {u"ID"_s, u"NOME"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s, u"SALDO"_s};
}

void tst_ColumnCustomizeButton::checksShowAndHide()
{
    QFETCH(QStringList, toggles);
    QFETCH(QStringList, shown);
    QListWidget *list = openPopup();
    QVERIFY(list);
    for (const QString &caption : toggles) {
        const QList<QListWidgetItem *> found = list->findItems(caption, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        // The click lands at half the item's height from its left edge, inside the square the
        // check box takes.
        const QRect box = list->visualItemRect(found.first());
        // The check box sits at the item's left.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(box.left() + box.height() / 2, box.center().y()));
    }
    // The popup must stay open after each click, so several columns can change at one opening.
    QVERIFY(list->window()->isVisible());
    // The captions come straight from the header, so the change must already apply while the popup
    // is open.
    QCOMPARE(m_grid->shownCaptions(), shown);
}

QTEST_MAIN(tst_ColumnCustomizeButton)
#include "tst_ColumnCustomizeButton.moc"
