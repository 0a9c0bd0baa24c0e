/*
 * Checks the field chooser window, which lists a grid view's hidden columns and lets the user show
 * them again. init opens a fresh SmallGrid, hides NOME and SALDO and opens the chooser for its
 * view; cleanup drops the grid before the next test. The tests check that showFor reuses the open
 * chooser and that the list follows visibility changes made elsewhere. They also check that a
 * column can be shown by checking, double-clicking or dropping it on the header, and that the list
 * refuses drops of column data.
 */
#include "grid/FieldChooser.h"
#include "grid/GridHeader.h"
#include "grid/GroupByBox.h"

#include "grid/SmallGrid.h"

#include <QListWidget>
#include <QMimeData>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

QStringList listed(const FieldChooser &chooser)
{
    QStringList captions;
    for (int row = 0; row < chooser.list()->count(); ++row)
        captions << chooser.list()->item(row)->text();
    return captions;
}

} // namespace

class tst_FieldChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsHiddenColumns();
    void showsColumn_data();
    void showsColumn();
    void refusesForeignDrops();

private:
    std::unique_ptr<SmallGrid> m_grid;
    FieldChooser *m_chooser = nullptr;
};

// NOME and SALDO hidden, NOME after being moved to the right end.
void tst_FieldChooser::init()
{
    m_grid = std::make_unique<SmallGrid>();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid->grid.get()));
    m_grid->view->setColumnVisible(SmallGrid::Name, false, 5);
    m_grid->view->setColumnVisible(SmallGrid::Balance, false);
    m_chooser = FieldChooser::showFor(m_grid->view);
    QVERIFY(QTest::qWaitForWindowExposed(m_chooser));
}

void tst_FieldChooser::cleanup()
{
    m_grid.reset();
}

void tst_FieldChooser::listsHiddenColumns()
{
    // A second showFor for the same view returns the chooser that is already open.
    QCOMPARE(FieldChooser::showFor(m_grid->view), m_chooser);
    QVERIFY(m_chooser->isWindow());
    QCOMPARE(m_chooser->windowTitle(), u"Selector de campos"_s);
    QCOMPARE(listed(*m_chooser), (QStringList {u"NOME"_s, u"SALDO"_s}));

    // Columns hidden or shown elsewhere come and go in the list at once.
    m_grid->view->setColumnVisible(SmallGrid::Id, false);
    m_grid->view->setColumnVisible(SmallGrid::Balance, true);
    QCOMPARE(listed(*m_chooser), (QStringList {u"ID"_s, u"NOME"_s}));
}

void tst_FieldChooser::showsColumn_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("shown");

    // Checking or double-clicking puts NOME back at the right end it was moved to; SALDO stays
    // hidden.
    const QStringList atItsPlace = {u"ID"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s, u"NOME"_s};
    QTest::newRow("checked") << u"check"_s << atItsPlace;
    QTest::newRow("double-clicked") << u"double-click"_s << atItsPlace;
    QTest::newRow("dropped on the header's start")
        << u"drop"_s << QStringList {u"NOME"_s, u"ID"_s, u"CIDADE"_s, u"NOTAS"_s, u"FOTO"_s};
}

void tst_FieldChooser::showsColumn()
{
    QFETCH(QString, how);
    QFETCH(QStringList, shown);
    QListWidget *list = m_chooser->list();
    QListWidgetItem *name = list->item(0);
    if (how == u"check"_s) {
        name->setCheckState(Qt::Checked);
    } else if (how == u"double-click"_s) {
        const QRect at = list->visualItemRect(name);
        // A double click is a click followed by a second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at.center());
    } else {
        m_grid->view->gridHeader()->dropColumn(SmallGrid::Name, QPoint(2, 2));
    }
    // QTRY_COMPARE polls while processing events, so changes applied after queued mouse events are
    // still seen.
    QTRY_COMPARE(m_grid->shownCaptions(), shown);
    // Once shown, NOME leaves the list and only SALDO remains.
    QCOMPARE(listed(*m_chooser), QStringList {u"SALDO"_s});
}

void tst_FieldChooser::refusesForeignDrops()
{
    QMimeData data;
    data.setData(QLatin1String(ColumnMimeType), "0");
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_chooser->list()->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
    // The drop is sent even though the enter was refused, to show that the list ignores it on its
    // own: ID stays visible and the list is unchanged.
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(m_chooser->list()->viewport(), &drop);
    QVERIFY(m_grid->view->columns().at(SmallGrid::Id).visible);
    QCOMPARE(listed(*m_chooser), (QStringList {u"NOME"_s, u"SALDO"_s}));
}

QTEST_MAIN(tst_FieldChooser)
#include "tst_FieldChooser.moc"
