/*
 * Checks the search that runs while keys are typed into a focused grid cell. Each character
 * extends a prefix, and the current cell moves to the next row, starting from the focused one and
 * wrapping, whose shown text in that column begins with the prefix. Letter case is ignored but
 * accents are not. Each test focuses a cell with focus(), sends characters with type(), then
 * checks the current row, the search text, whether the search is active and the highlight over the
 * match. Backspace shortens the prefix; Escape, arrow keys, clicks or a pause end the search.
 */
#include "grid/IncrementalSearch.h"

#include "grid/SmallGrid.h"

#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

class tst_IncrementalSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void searches_data();
    void searches();
    void passesOverGroupRows_data();
    void passesOverGroupRows();
    void highlightsMatch();
    void ends_data();
    void ends();
    void modifierKeysGoOn_data();
    void modifierKeysGoOn();

private:
    // Each character typed as a key; "<" stands for Backspace.
    void type(const QString &keys);
    // Focus comes first so the key events sent afterwards reach the view.
    void focus(int row, int column);

    std::unique_ptr<SmallGrid> m_grid;
    // Not owned: the view creates the search object. It is found in init() and left dangling once
    // cleanup() destroys the grid.
    IncrementalSearch *m_search = nullptr;
};

void tst_IncrementalSearch::init()
{
    m_grid = std::make_unique<SmallGrid>();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid->grid.get()));
    m_search = m_grid->view->findChild<IncrementalSearch *>();
    QVERIFY(m_search);
}

void tst_IncrementalSearch::cleanup()
{
    m_grid.reset();
}

void tst_IncrementalSearch::type(const QString &keys)
{
    // Each character is sent as event text with Key_unknown, so only the text counts. '<' is
    // reserved for Backspace, so these tests never search for '<'.
    for (const QChar key : keys) {
        if (key == u'<')
            QTest::keyClick(m_grid->view, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, m_grid->view, Qt::Key_unknown, QString(key), {});
    }
}

void tst_IncrementalSearch::focus(int row, int column)
{
    m_grid->view->setFocus();
    m_grid->view->setCurrentIndex(m_grid->view->model()->index(row, column));
}

void tst_IncrementalSearch::searches_data()
{
    // Names top to bottom: Carla, ana, Bruno, Álvaro, Beatriz, Anabela.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("fromRow");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");

    const int name = SmallGrid::Name;
    QTest::newRow("first letter") << name << 0 << u"b"_s << 2 << u"b"_s;
    // From row 0, "b" first lands on Bruno at row 2. "be" no longer fits Bruno, so the search goes
    // on down to Beatriz at row 4.
    QTest::newRow("longer prefix goes on down") << name << 0 << u"be"_s << 4 << u"be"_s;
    QTest::newRow("letter case aside") << name << 0 << u"ANA"_s << 1 << u"ANA"_s;
    // From Bruno at row 2, "a" skips Álvaro at row 3, since Á is not a, and lands on Anabela at
    // row 5.
    QTest::newRow("from the focused row, accents count") << name << 2 << u"a"_s << 5 << u"a"_s;
    QTest::newRow("accented letter") << name << 0 << u"á"_s << 3 << u"á"_s;
    // The focused row is tried first, so Beatriz at row 4 keeps the focus for "b".
    QTest::newRow("the focused row itself") << name << 4 << u"b"_s << 4 << u"b"_s;
    QTest::newRow("wraps to the top") << name << 5 << u"c"_s << 0 << u"c"_s;
    // "x" after "b" matches nothing, so it is dropped: the text stays "b" and the focus stays on
    // Bruno.
    QTest::newRow("no match: the key is not taken") << name << 0 << u"bx"_s << 2 << u"b"_s;
    // A first key with no match starts no search: the text stays empty and the row is unchanged.
    QTest::newRow("nothing matches at all") << name << 3 << u"z"_s << 3 << QString();
    // Shortening to "b" leaves the focus on Beatriz, which still matches, rather than going back
    // to Bruno.
    QTest::newRow("backspace shortens") << name << 0 << u"be<"_s << 4 << u"b"_s;
    QTest::newRow("backspace to nothing ends") << name << 0 << u"b<"_s << 2 << QString();
    // Numbers are matched against their shown text, minus sign and decimal comma included.
    QTest::newRow("numbers as shown") << int(SmallGrid::Balance) << 0 << u"-3"_s << 1 << u"-3"_s;
    QTest::newRow("decimal comma") << int(SmallGrid::Balance) << 0 << u"0,"_s << 3 << u"0,"_s;
}

void tst_IncrementalSearch::searches()
{
    QFETCH(int, column);
    QFETCH(int, fromRow);
    QFETCH(QString, keys);
    QFETCH(int, row);
    QFETCH(QString, text);
    focus(fromRow, column);
    type(keys);
    QCOMPARE(m_grid->view->currentIndex().row(), row);
    QCOMPARE(m_grid->view->currentIndex().column(), column);
    QCOMPARE(m_search->text(), text);
    // The search is active exactly while its text is not empty.
    QCOMPARE(m_search->isActive(), !text.isEmpty());
}

void tst_IncrementalSearch::passesOverGroupRows_data()
{
    QTest::addColumn<bool>("fromLastRow");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("sourceRow");

    // By city: Aveiro (Álvaro), Évora (ana, Beatriz), Porto (Anabela, Bruno, Carla).
    QTest::newRow("in the second group") << false << u"a"_s << 1;
    // "c" passes over every group band and lands on Carla, source row 0.
    QTest::newRow("a caption's letter") << false << u"c"_s << 0;
    // From Carla in the last group, "á" wraps past the bands to Álvaro in the first group, source
    // row 3. "L" then goes on matching "ál".
    QTest::newRow("from the last group to the first") << true << u"áL"_s << 3;
}

void tst_IncrementalSearch::passesOverGroupRows()
{
    QFETCH(bool, fromLastRow);
    QFETCH(QString, keys);
    QFETCH(int, sourceRow);
    GridView *view = m_grid->view;
    view->groupByColumn(SmallGrid::City);
    view->fullExpand();
    // Source row -1 shows that the top row is a group band, not data.
    QCOMPARE(view->sourceRowAt(0), -1);
    focus(fromLastRow ? view->model()->rowCount() - 1 : 0, SmallGrid::Name);
    type(keys);
    // sourceRowAt maps the view row back to its data row, so the check holds whatever rows the
    // bands add.
    QCOMPARE(view->sourceRowAt(view->currentIndex().row()), sourceRow);

    // On a group's band "+" and "-" still open and close it.
    m_search->stop();
    focus(0, SmallGrid::Name);
    QTest::keyClick(view, '-');
    QVERIFY(!view->isGroupExpanded(0));
    QVERIFY(!m_search->isActive());
}

void tst_IncrementalSearch::highlightsMatch()
{
    focus(0, SmallGrid::Name);
    type(u"be"_s);
    const QModelIndex current = m_grid->view->currentIndex();
    const QRect highlight = m_search->highlightRect();
    const QRect cell = m_grid->view->visualRect(current);
    QVERIFY(!highlight.isEmpty());
    QVERIFY(cell.contains(highlight));
    // The highlight is as wide as the matched part as displayed, "Be" from Beatriz, not the typed
    // "be".
    QCOMPARE(highlight.width(), m_grid->view->fontMetrics().horizontalAdvance(u"Be"_s));

    // The highlight is painted over the viewport, by a widget of the view's own.
    const QImage shown = m_grid->view->grab().toImage();
    // The grab covers the whole view, so the highlight's viewport point is shifted by the
    // viewport's position. That pixel must carry the tooltip base colour.
    QCOMPARE(shown.pixelColor(m_grid->view->viewport()->pos() + highlight.topLeft()),
             m_grid->view->palette().color(QPalette::ToolTipBase));
    // Right-aligned numbers are matched from their left end.
    focus(0, SmallGrid::Balance);
    type(u"99"_s);
    const QRect number = m_search->highlightRect();
    QVERIFY(m_grid->view->visualRect(m_grid->view->currentIndex()).contains(number));
    // The highlight of a right-aligned number starts at the left of its text, so it ends more than
    // 5 pixels short of the cell's right edge.
    QVERIFY(number.right() < m_grid->view->visualRect(m_grid->view->currentIndex()).right() - 5);
}

void tst_IncrementalSearch::ends_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("row"); // the focused row afterwards

    // "br" leaves the focus on Bruno at row 2. Escape and a pause keep it there, Down moves to row
    // 3, and clicking in row 5 moves there.
    QTest::newRow("escape") << u"escape"_s << 2;
    QTest::newRow("arrow key") << u"down"_s << 3;
    QTest::newRow("mouse click") << u"click"_s << 5;
    QTest::newRow("pause") << u"pause"_s << 2;
}

void tst_IncrementalSearch::ends()
{
    QFETCH(QString, how);
    QFETCH(int, row);
    focus(0, SmallGrid::Name);
    type(u"br"_s);
    QVERIFY(m_search->isActive());
    if (how == u"escape"_s) {
        QTest::keyClick(m_grid->view, Qt::Key_Escape);
    } else if (how == u"down"_s) {
        QTest::keyClick(m_grid->view, Qt::Key_Down);
    } else if (how == u"click"_s) {
        const QRect cell = m_grid->view->visualRect(m_grid->view->model()->index(5, SmallGrid::City));
        QTest::mouseClick(m_grid->view->viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        // Waits up to four pause lengths for the search to end on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!m_search->isActive(), IncrementalSearch::PauseMs * 4);
    }
    QVERIFY(!m_search->isActive());
    QVERIFY(m_search->highlightRect().isEmpty());
    QCOMPARE(m_grid->view->currentIndex().row(), row);
    // A new search starts afresh from there.
    type(u"a"_s);
    QCOMPARE(m_search->text(), u"a"_s);
}

void tst_IncrementalSearch::modifierKeysGoOn_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("held"); // the modifier state the key's own press reports
    // next is the key typed after the modifier. nextModifiers are the modifiers held while typing
    // it; when nonzero, the modifier key is never released.
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("nextModifiers");

    // "b" finds Bruno; the key alone goes by, and then "e" goes on to Beatriz.
    QTest::newRow("shift for a capital")
        << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << u"E"_s << int(Qt::ShiftModifier);
    QTest::newRow("shift pressed and let go") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << u"e"_s << 0;
    QTest::newRow("control") << int(Qt::Key_Control) << int(Qt::ControlModifier) << u"e"_s << 0;
    QTest::newRow("alt") << int(Qt::Key_Alt) << int(Qt::AltModifier) << u"e"_s << 0;
    QTest::newRow("altgr") << int(Qt::Key_AltGr) << int(Qt::GroupSwitchModifier) << u"e"_s << 0;
    QTest::newRow("meta") << int(Qt::Key_Meta) << int(Qt::MetaModifier) << u"e"_s << 0;
    QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << 0 << u"E"_s << 0;
    QTest::newRow("num lock") << int(Qt::Key_NumLock) << 0 << u"e"_s << 0;
}

void tst_IncrementalSearch::modifierKeysGoOn()
{
    QFETCH(int, key);
    QFETCH(int, held);
    QFETCH(QString, next);
    QFETCH(int, nextModifiers);
    focus(0, SmallGrid::Name);
    type(u"b"_s);
    QCOMPARE(m_grid->view->currentIndex().row(), 2);
    // A modifier press carries no text, so the search must keep "b" rather than ending or
    // changing.
    QTest::sendKeyEvent(QTest::Press, m_grid->view, Qt::Key(key), QString(), Qt::KeyboardModifiers(held));
    QCOMPARE(m_search->text(), u"b"_s);
    // The modifier is released only when the next key is typed without it. With Shift still held,
    // "E" is typed as a capital.
    if (!nextModifiers)
        QTest::sendKeyEvent(QTest::Release, m_grid->view, Qt::Key(key), QString(),
                            Qt::KeyboardModifiers(held));
    QTest::sendKeyEvent(QTest::Click, m_grid->view, Qt::Key_unknown, next,
                        Qt::KeyboardModifiers(nextModifiers));
    QCOMPARE(m_search->text(), u"b"_s + next);
    // Either case of "e" takes the search on to Beatriz at row 4, since letter case is ignored.
    QCOMPARE(m_grid->view->currentIndex().row(), 4);
    QVERIFY(!m_search->highlightRect().isEmpty());
}

QTEST_MAIN(tst_IncrementalSearch)
#include "tst_IncrementalSearch.moc"
