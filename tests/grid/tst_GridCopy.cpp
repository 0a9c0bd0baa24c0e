/*
 * Tests copying a GridView's selection with copyToClipboard, which puts both a tab-separated text
 * and an HTML table on the clipboard. init gives each test a fresh Grid over the four customers
 * rows and sets the clipboard to antes, so a copy that must do nothing is checked by antes still
 * being there. The text is compared as the grid shows it, with decimal commas and day-month-year
 * dates, while htmlCells reads the HTML back as a spreadsheet would take its cells. Other tests
 * cover Ctrl+C and the context menu, an empty selection, and a copy large enough to show a
 * progress window that can be cancelled.
 */
#include "base/PtText.h"
#include "grid/Grid.h"
#include "grid/GridCopy.h"
#include "grid/GridView.h"

#include "grid/ClipboardCells.h"
#include "grid/GridFixture.h"
#include "output/ExportFixture.h"
#include "support/CancelPresser.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QtTest>

#include <functional>

using namespace grid;
using namespace Qt::StringLiterals;

namespace {

// Column indices of customers(), used instead of bare numbers when selecting, hiding or grouping.
enum Columns { Nome, Cidade, Data, Total, Peso, Notas };

// Texts a tab-separated line must quote, beside numbers, dates and NULLs.
std::shared_ptr<TableSource> customers()
{
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"NOME"_s, ColumnType::Text)
        .addColumn(u"CIDADE"_s, ColumnType::Text)
        .addColumn(u"DATA"_s, ColumnType::Date)
        .addColumn(u"TOTAL"_s, ColumnType::Integer, 2)
        .addColumn(u"PESO"_s, ColumnType::Float)
        .addColumn(u"NOTAS"_s, ColumnType::Text);
    // Row 0 is plain. Row 1 has quotes, a tab, a NULL PESO and a negative total. Row 2 has markup
    // characters, NULL DATA and TOTAL, and a line break. Row 3 has leading zeros, a date before
    // 1900, 1e20 and a CR LF.
    source->addRow({u"Café Central"_s, u"Porto"_s, QDate(2024, 3, 1), qlonglong(1250), 2.5, u"simples"_s})
        .addRow(
            {u"Bar \"Azul\""_s, u"Lisboa"_s, QDate(2024, 1, 15), qlonglong(-300), QVariant(), u"com\ttab"_s})
        .addRow({u"Loja & Cia <1>"_s, u"Porto"_s, QVariant(), QVariant(), 0.125, u"duas\nlinhas"_s})
        .addRow({u"00123"_s, u"Lisboa"_s, QDate(1899, 1, 1), qlonglong(5), 1e20, u"cr\r\nlf"_s});
    return source;
}

using Setup = std::function<void(GridView &)>;

// Switches to item selection first, so the range selects single cells rather than whole rows, and
// replaces any earlier selection.
void selectCells(GridView &view, int top, int left, int bottom, int right)
{
    view.setSelectionBehavior(QAbstractItemView::SelectItems);
    view.selectionModel()->select(
        QItemSelection(view.model()->index(top, left), view.model()->index(bottom, right)),
        QItemSelectionModel::ClearAndSelect);
}

// Selects every column of the rows, replacing the selection without changing the selection
// behaviour.
void selectRows(GridView &view, int top, int bottom)
{
    view.selectionModel()->select(
        QItemSelection(view.model()->index(top, 0),
                       view.model()->index(bottom, view.model()->columnCount() - 1)),
        QItemSelectionModel::ClearAndSelect);
}

// Decodes the plain-text form as UTF-8, which the accented names need.
QString clipboardText()
{
    return QString::fromUtf8(QGuiApplication::clipboard()->mimeData()->data(u"text/plain"_s));
}

} // namespace

// Lets a setup function be passed in a QTest data column.
Q_DECLARE_METATYPE(Setup)

class tst_GridCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void copiesTheSelection_data();
    void copiesTheSelection();
    void keepsEveryDigit_data();
    void keepsEveryDigit();
    void keysAndMenuCopy();
    void nothingSelectedLeavesTheClipboard();
    void largeCopyShowsProgress_data();
    void largeCopyShowsProgress();

private:
    // Owns the grid from init to cleanup; m_view points into it and is not owned.
    std::unique_ptr<Grid> m_grid;
    GridView *m_view = nullptr;
};

void tst_GridCopy::init()
{
    m_grid = gridOver(customers(), {700, 300});
    m_view = m_grid->tableView();
    m_grid->show();
    // antes marks the clipboard as untouched, and the tests where nothing may be copied compare
    // against it.
    QGuiApplication::clipboard()->setText(u"antes"_s);
}

void tst_GridCopy::cleanup()
{
    m_grid.reset();
}

void tst_GridCopy::copiesTheSelection_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<bool>("withHeaders");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QStringList>>("cells");

    // The text uses the shown form: 1250 units at scale 2 as 12,50 and 2.5 as 2,5. The HTML cells
    // give decimals with a dot after # and a date as a day count, so 15-01-2024 and 01-03-2024, 46
    // days apart, become #45306 and #45352.
    QTest::newRow("rows") << Setup([](GridView &view) { selectRows(view, 0, 0); }) << false
                          << u"Café Central\tPorto\t01-03-2024\t12,50\t2,5\tsimples\n"_s
                          << QList<QStringList> {{u"Café Central"_s, u"Porto"_s, u"#45352"_s, u"#12.50"_s,
                                                  u"#2.5"_s, u"simples"_s}};
    // A field with a quote or a tab is wrapped in quotes with inner quotes doubled. The NULL PESO
    // leaves an empty field and an empty cell.
    QTest::newRow("quotes and tabs") << Setup([](GridView &view) { selectRows(view, 1, 1); }) << false
                                     << u"\"Bar \"\"Azul\"\"\"\tLisboa\t15-01-2024\t-3,00\t\t\"com\ttab\"\n"_s
                                     << QList<QStringList> {{u"Bar \"Azul\""_s, u"Lisboa"_s, u"#45306"_s,
                                                             u"#-3.00"_s, QString(), u"com\ttab"_s}};
    // Markup characters pass unquoted in the text and come back as plain text from the HTML, while
    // the line break forces quotes in the text.
    QTest::newRow("NULLs, markup and a line break")
        << Setup([](GridView &view) { selectRows(view, 2, 2); }) << false
        << u"Loja & Cia <1>\tPorto\t\t\t0,125\t\"duas\nlinhas\"\n"_s
        << QList<QStringList> {
               {u"Loja & Cia <1>"_s, u"Porto"_s, QString(), QString(), u"#0.125"_s, u"duas\nlinhas"_s}};
    // A date before March 1900 is a day off in Excel: it goes as the text shown.
    QTest::newRow("digits, early date, large number, CR LF")
        << Setup([](GridView &view) { selectRows(view, 3, 3); }) << false
        << u"00123\tLisboa\t01-01-1899\t0,05\t1E+20\t\"cr\r\nlf\"\n"_s
        << QList<QStringList> {
               {u"'00123"_s, u"Lisboa"_s, u"'01-01-1899"_s, u"#0.05"_s, u"#1e+20"_s, u"cr\nlf"_s}};
    // Row 3 is selected before row 0, but the rows are copied in view order, with row 0 first.
    QTest::newRow("rows apart, in the view's order")
        << Setup([](GridView &view) {
               selectRows(view, 3, 3);
               view.selectionModel()->select(view.model()->index(0, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
           })
        << false
        << u"Café Central\tPorto\t01-03-2024\t12,50\t2,5\tsimples\n00123\tLisboa\t01-01-1899\t0,05\t1E+20\t\"cr\r\nlf\"\n"_s
        << QList<QStringList> {
               {u"Café Central"_s, u"Porto"_s, u"#45352"_s, u"#12.50"_s, u"#2.5"_s, u"simples"_s},
               {u"'00123"_s, u"Lisboa"_s, u"'01-01-1899"_s, u"#0.05"_s, u"#1e+20"_s, u"cr\nlf"_s}};
    // Row 2 has NULL DATA and TOTAL, which gives a line of two empty fields.
    QTest::newRow("block of cells") << Setup([](GridView &view) { selectCells(view, 1, Data, 2, Total); })
                                    << false << u"15-01-2024\t-3,00\n\t\n"_s
                                    << QList<QStringList> {{u"#45306"_s, u"#-3.00"_s},
                                                           {QString(), QString()}};
    // Cells (0, Nome) and (1, Data) are copied as the rectangle from row 0 to 1 and from Nome to
    // Data, so the unselected cells inside it come too.
    QTest::newRow("scattered cells: the block that holds them")
        << Setup([](GridView &view) {
               selectCells(view, 0, Nome, 0, Nome);
               view.selectionModel()->select(view.model()->index(1, Data), QItemSelectionModel::Select);
           })
        << false << u"Café Central\tPorto\t01-03-2024\n\"Bar \"\"Azul\"\"\"\tLisboa\t15-01-2024\n"_s
        << QList<QStringList> {{u"Café Central"_s, u"Porto"_s, u"#45352"_s},
                               {u"Bar \"Azul\""_s, u"Lisboa"_s, u"#45306"_s}};
    // The hidden PESO and CIDADE are left out, and NOTAS, moved to the front, comes first.
    QTest::newRow("visible columns in the view's order")
        << Setup([](GridView &view) {
               view.setColumnVisible(Peso, false);
               view.setColumnVisible(Cidade, false);
               view.horizontalHeader()->moveSection(view.horizontalHeader()->visualIndex(Notas), 0);
               selectRows(view, 0, 0);
           })
        << false << u"simples\tCafé Central\t01-03-2024\t12,50\n"_s
        << QList<QStringList> {{u"simples"_s, u"Café Central"_s, u"#45352"_s, u"#12.50"_s}};
    // The caption line is made of the column names.
    QTest::newRow("with headers") << Setup([](GridView &view) { selectCells(view, 0, Nome, 0, Data); })
                                  << true << u"NOME\tCIDADE\tDATA\nCafé Central\tPorto\t01-03-2024\n"_s
                                  << QList<QStringList> {{u"NOME"_s, u"CIDADE"_s, u"DATA"_s},
                                                         {u"Café Central"_s, u"Porto"_s, u"#45352"_s}};
    // Groups by CIDADE with Lisboa first. Each caption is a line of its own and a single HTML
    // cell, and the hidden NOTAS and PESO are left out.
    QTest::newRow("grouped rows") << Setup([](GridView &view) {
        view.setColumnVisible(Notas, false);
        view.setColumnVisible(Peso, false);
        view.groupByColumn(Cidade);
        view.fullExpand();
        view.selectAll();
    }) << true
                                  << u"NOME\tCIDADE\tDATA\tTOTAL\n"
                                     u"CIDADE : Lisboa (2)\n"
                                     u"\"Bar \"\"Azul\"\"\"\tLisboa\t15-01-2024\t-3,00\n"
                                     u"00123\tLisboa\t01-01-1899\t0,05\n"
                                     u"CIDADE : Porto (2)\n"
                                     u"Café Central\tPorto\t01-03-2024\t12,50\n"
                                     u"Loja & Cia <1>\tPorto\t\t\n"_s
                                  << QList<QStringList> {
                                         {u"NOME"_s, u"CIDADE"_s, u"DATA"_s, u"TOTAL"_s},
                                         {u"CIDADE : Lisboa (2)"_s},
                                         {u"Bar \"Azul\""_s, u"Lisboa"_s, u"#45306"_s, u"#-3.00"_s},
                                         {u"'00123"_s, u"Lisboa"_s, u"'01-01-1899"_s, u"#0.05"_s},
                                         {u"CIDADE : Porto (2)"_s},
                                         {u"Café Central"_s, u"Porto"_s, u"#45352"_s, u"#12.50"_s},
                                         {u"Loja & Cia <1>"_s, u"Porto"_s, QString(), QString()}};
    // View rows 0 to 3 are Lisboa's caption, its two rows and its footer. The footer puts TOTAL's
    // sum and count in one cell: -3,00 + 0,05 = -2,95, then 2. It shows PESO's maximum of NULL and
    // 1e20 as 1E+20, and these footer cells go to the HTML as text.
    QTest::newRow("group totals as the footer shows them")
        << Setup([](GridView &view) {
               view.groupByColumn(Cidade);
               view.fullExpand();
               view.setGroupSummaries(
                   {{{Total, SummaryKind::Sum}, {Total, SummaryKind::Count}, {Peso, SummaryKind::Max}}});
               selectCells(view, 0, Nome, 3, Peso);
           })
        << false
        << u"CIDADE : Lisboa (2)\n"
           u"\"Bar \"\"Azul\"\"\"\tLisboa\t15-01-2024\t-3,00\t\n"
           u"00123\tLisboa\t01-01-1899\t0,05\t1E+20\n"
           u"\t\t\t-2,95   2\t1E+20\n"_s
        << QList<QStringList> {{u"CIDADE : Lisboa (2)"_s},
                               {u"Bar \"Azul\""_s, u"Lisboa"_s, u"#45306"_s, u"#-3.00"_s, QString()},
                               {u"'00123"_s, u"Lisboa"_s, u"'01-01-1899"_s, u"#0.05"_s, u"#1e+20"_s},
                               {QString(), QString(), QString(), u"'-2,95   2"_s, u"'1E+20"_s}};
    // Once the groups are collapsed, view row 1 is Porto's caption, and copying it gives nothing
    // else.
    QTest::newRow("collapsed group: its caption only") << Setup([](GridView &view) {
        view.groupByColumn(Cidade);
        view.fullCollapse();
        selectCells(view, 1, Nome, 1, Total);
    }) << false << u"CIDADE : Porto (2)\n"_s << QList<QStringList> {{u"CIDADE : Porto (2)"_s}};
}

// What the clipboard holds, read back as another program reads it: the text as it is, the HTML
// as a spreadsheet takes its cells.
void tst_GridCopy::copiesTheSelection()
{
    QFETCH(Setup, setup);
    QFETCH(bool, withHeaders);
    setup(*m_view);
    QVERIFY(copyToClipboard(*m_view, withHeaders));
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied->hasText() && copied->hasHtml());
    // QTEST compares against the data column of the same name.
    QTEST(copied->text(), "text");
    QTEST(htmlCells(copied->data(u"text/html"_s)), "cells");
}

void tst_GridCopy::keepsEveryDigit_data()
{
    QTest::addColumn<qlonglong>("units");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");

    // Whole numbers go as they are shown, which a spreadsheet reads as numbers in any locale.
    QTest::newRow("whole") << qlonglong(7) << 0 << u"7"_s << u"7"_s;
    QTest::newRow("negative whole") << qlonglong(-42) << 0 << u"-42"_s << u"-42"_s;
    // 999999999999999 has 15 digits, the most that still go as a number.
    QTest::newRow("15 digits") << qlonglong(999999999999999) << 0 << u"999999999999999"_s
                               << u"999999999999999"_s;
    // A spreadsheet would round what it cannot hold: such a number is kept as a text.
    QTest::newRow("16 digits") << qlonglong(1000000000000000) << 0 << u"1000000000000000"_s
                               << u"'1000000000000000"_s;
    QTest::newRow("19 digits, negative")
        << qlonglong(-1234567890123456789) << 0 << u"-1234567890123456789"_s << u"'-1234567890123456789"_s;
    // -5 units at scale 3 show as -0,005 and go to the HTML as a number with a dot.
    QTest::newRow("decimal") << qlonglong(-5) << 3 << u"-0,005"_s << u"#-0.005"_s;
    // 1234567890123456 units have 16 digits, so even with two decimals the value goes as text.
    QTest::newRow("16 digits with decimals")
        << qlonglong(1234567890123456) << 2 << u"12345678901234,56"_s << u"'12345678901234,56"_s;
}

void tst_GridCopy::keepsEveryDigit()
{
    QFETCH(qlonglong, units);
    QFETCH(int, scale);
    auto source = std::make_shared<TableSource>();
    source->addColumn(u"VALOR"_s, ColumnType::Integer, scale).addRow({units});
    // Replaces the shared grid with one over a single VALOR cell; cleanup still resets it.
    m_grid = gridOver(source, {300, 200});
    m_view = m_grid->tableView();
    m_view->selectAll();
    QVERIFY(copyToClipboard(*m_view));
    QFETCH(QString, text);
    QFETCH(QString, cell);
    // The text is the shown value followed by one line break.
    QCOMPARE(clipboardText(), text + u'\n');
    QCOMPARE(htmlCells(QGuiApplication::clipboard()->mimeData()->data(u"text/html"_s)),
             QList<QStringList> {{cell}});
}

void tst_GridCopy::keysAndMenuCopy()
{
    selectRows(*m_view, 0, 0);
    m_view->setFocus();
    // Ctrl+C copies the selected row without captions.
    QTest::keyClick(m_view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), u"Café Central\tPorto\t01-03-2024\t12,50\t2,5\tsimples\n"_s);

    // The menu of a data row, as the right button opens it; its second entry adds the captions.
    QStringList entries;
    // The zero timer runs while the menu is open. The checks after sendEvent rely on the lambda
    // having run by then to record the entries, trigger the second one and close the menu.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Disabled entries get (off), so the comparison below also checks that both entries are
        // enabled.
        for (QAction *entry : menu->actions())
            entries << entry->text() + (entry->isEnabled() ? u""_s : u" (off)"_s);
        menu->actions().at(1)->trigger();
        menu->close();
    });
    const QRect cell = m_view->visualRect(m_view->model()->index(0, Nome));
    // The event lands at the centre of row 0's NOME cell, so the menu is the one for a data row.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                            m_view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(m_view->viewport(), &event);
    QCOMPARE(entries, (QStringList {u"Copiar"_s, u"Copiar com cabeçalhos"_s}));
    QVERIFY(clipboardText().startsWith(u"NOME\tCIDADE\tDATA\tTOTAL\tPESO\tNOTAS\nCafé Central\t"_s));
}

void tst_GridCopy::nothingSelectedLeavesTheClipboard()
{
    m_view->clearSelection();
    QVERIFY(!hasCopySelection(*m_view));
    // With nothing selected, copyToClipboard returns false and leaves antes in place.
    QVERIFY(!copyToClipboard(*m_view));
    QCOMPARE(QGuiApplication::clipboard()->text(), u"antes"_s);
    // The menu is built anyway, with both entries disabled.
    auto menu = createCopyMenu(*m_view, m_view);
    QVERIFY(!menu->actions().at(0)->isEnabled());
    QVERIFY(!menu->actions().at(1)->isEnabled());
}

void tst_GridCopy::largeCopyShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("completed") << false;
    QTest::newRow("cancelled") << true;
}

// Past CopyProgressLines the copy runs beside the window, whose progress window shows after a
// moment; "Cancelar" leaves the clipboard as it was.
void tst_GridCopy::largeCopyShowsProgress()
{
    QFETCH(bool, cancel);
    // One row past CopyProgressLines is the fewest rows that bring up the progress window.
    const int rows = int(CopyProgressLines) + 1;
    m_grid = std::make_unique<Grid>();
    m_grid->resize(400, 300);
    m_view = m_grid->tableView();
    // A fresh grid over a CountingSource replaces the customers grid.
    m_view->setDataSource(std::make_shared<CountingSource>(rows, 15));
    m_view->createColumnsFromSource();
    m_grid->show();
    m_view->selectAll();

    bool shown = false;
    // The function given to CancelPresser marks the window as seen and returns cancel;
    // presser.pressed must then equal cancel.
    testsupport::CancelPresser presser(false, [&](ui::ProgressDialog *) {
        shown = true;
        return cancel;
    });
    QTimer watch;
    // Every 10 ms the timer also sets shown once testsupport::shownProgress reports a progress
    // window.
    connect(&watch, &QTimer::timeout, this, [&] { shown = shown || testsupport::shownProgress(); });
    watch.start(10);
    // copyToClipboard returns true when the copy completes and false when it is cancelled.
    QCOMPARE(copyToClipboard(*m_view), !cancel);
    QVERIFY(shown);
    QCOMPARE(presser.pressed, cancel);
    if (cancel) {
        QCOMPARE(QGuiApplication::clipboard()->text(), u"antes"_s);
        return;
    }
    const QString text = clipboardText();
    // There are no captions, so the text has one line per row.
    QCOMPARE(text.count(u'\n'), rows);
    // The last line is for row rows - 1. Its date is 1 January 2024 plus (rows - 1) % 366 days, in
    // the form base::pt::formatDate gives.
    QVERIFY(text.endsWith(u"\n%1\tLinha %1\t"_s.arg(rows - 1)
                          + base::pt::formatDate(QDate(2024, 1, 1).addDays((rows - 1) % 366)) + u'\n'));
}

QTEST_MAIN(tst_GridCopy)
#include "tst_GridCopy.moc"
