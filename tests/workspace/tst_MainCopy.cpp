/*
 * Checks copying from the main window after a query that shows three companies. Ctrl+C and the
 * "Copiar" action copy from whichever part has the focus: the grid's selection as tab-separated
 * text plus an HTML table, or the editor's selection as plain text. After the selection is
 * cleared, acCopiar is disabled. A second test selects a result of more than five times
 * grid::CopyProgressLines rows, cancels the copy's progress window, and expects the clipboard to
 * keep its earlier text. ui::MessageScript records every message box, and both tests expect it to
 * record none.
 */
#include "grid/GridCopy.h"
#include "grid/GridView.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "support/CancelPresser.h"
#include "support/DemoDatabase.h"
#include "support/Idle.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// "Copiar" and Ctrl+C copy from whichever part of the main window has the focus: the results
// grid's selection, or the editor's text.
class tst_MainCopy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    // Built once. The ordering by firma and code fixes the row order, so the text read from the
    // grid and the clipboard text can be compared line for line.
    static const QString &companiesSql()
    {
        static const QString sql
            = u"select firma, code as \"LOCAL\", descricao from sup_0010 order by firma, code"_s;
        return sql;
    }

    // What the grid shows, a tab between cells and a line break after each row.
    static QString shownRows(const TfrmMain &main)
    {
        // Reads the model's display data, so the expected text is what the grid shows: for 3 rows
        // and 3 columns, 3 lines with two tabs each.
        const QAbstractItemModel *model = main.gridResultsDBTableView1->model();
        QString text;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            text += cells.join(u'\t') + u'\n';
        }
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!m_database.isEmpty());
    }

    // Four rows: each of the two sources (grid or editor) with each of the two triggers (keys or
    // action).
    void copiesFromTheFocusedPart_data()
    {
        QTest::addColumn<bool>("fromGrid");
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("grid, Ctrl+C") << true << true;
        QTest::newRow("grid, Copiar") << true << false;
        QTest::newRow("editor, Ctrl+C") << false << true;
        QTest::newRow("editor, Copiar") << false << false;
    }

    void copiesFromTheFocusedPart()
    {
        QFETCH(bool, fromGrid);
        QFETCH(bool, byKeys);
        ui::MessageScript script;
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        workspacetest::logIn(main, m_database);
        main.mmSQL->setText(companiesSql());
        main.acExecutarExecute();
        QCOMPARE(main.gridResultsDBTableView1->model()->rowCount(), 3);
        // A known earlier text, so that a copy which changed nothing would show up as a failure.
        QGuiApplication::clipboard()->setText(u"antes"_s);

        QWidget *focused = nullptr;
        QString expected;
        if (fromGrid) {
            focused = main.gridResultsDBTableView1;
            focused->setFocus();
            // Ctrl+A selects every cell, so the copy must equal shownRows.
            QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
            expected = shownRows(main);
        } else {
            main.pgsMain->setCurrentWidget(main.tabSQL);
            focused = main.mmSQL;
            focused->setFocus();
            // Selects from column 0 to column 12 of the first line, the 12 characters "select
            // firma".
            main.mmSQL->setSelection(0, 0, 0, 12);
            expected = u"select firma"_s;
        }
        // Lets pending events run, so that acCopiar's enabled state follows the new focus and
        // selection before it is checked.
        testsupport::waitForIdle();
        QVERIFY(main.acCopiar->isEnabled());
        // The keys go to whatever widget holds the focus now, as a user's Ctrl+C would.
        if (byKeys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        else
            main.acCopiar->trigger();

        const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(copied->text(), expected);
        // Only the grid's copy is a table for a spreadsheet, its company numbers plain numbers.
        QCOMPARE(copied->hasHtml(), fromGrid);
        if (fromGrid)
            QVERIFY(copied->html().contains(u"<tr><td>1</td><td>1</td>"_s));
        // A copy that works shows no message box.
        QVERIFY(script.shown().isEmpty());

        // Nothing selected in the focused part: nothing to copy.
        if (fromGrid)
            main.gridResultsDBTableView1->clearSelection();
        else
            main.mmSQL->setSelection(0, 0, 0, 0);
        testsupport::waitForIdle();
        // With an empty selection in the focused part, the action must be disabled.
        QVERIFY(!main.acCopiar->isEnabled());
    }

    // Past grid::CopyProgressLines rows the copy shows the progress window after a moment; its
    // "Cancelar" leaves the clipboard as it was.
    void cancelledLargeCopyLeavesTheClipboard()
    {
        ui::MessageScript script;
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        workspacetest::logIn(main, m_database);
        // One row past five times the threshold. The triple cross join of rdb$types, with its 15
        // columns, gives enough rows and cells for the copy to last long enough to show the
        // progress window.
        const int rows = 5 * int(grid::CopyProgressLines) + 1;
        main.mmSQL->setText(
            u"select first %1 a.rdb$type as t1, a.rdb$type_name as n1, a.rdb$field_name as f1, "
            u"b.rdb$type as t2, b.rdb$type_name as n2, b.rdb$field_name as f2, "
            u"c.rdb$type as t3, c.rdb$type_name as n3, c.rdb$field_name as f3, "
            u"a.rdb$system_flag as s1, b.rdb$system_flag as s2, c.rdb$system_flag as s3, "
            u"a.rdb$type * b.rdb$type as p1, b.rdb$type * c.rdb$type as p2, "
            u"a.rdb$type_name || c.rdb$type_name as n4 "
            u"from rdb$types a cross join rdb$types b cross join rdb$types c"_s.arg(rows));
        main.acExecutarExecute();
        QCOMPARE(main.gridResultsDBTableView1->model()->rowCount(), rows);
        QGuiApplication::clipboard()->setText(u"antes"_s);

        // The execution's own progress window took the focus for a while. The copy of so many
        // cells takes a second or more.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.gridResultsDBTableView1->setFocus();
        main.gridResultsDBTableView1->selectAll();
        testsupport::waitForIdle();
        QVERIFY(main.acCopiar->isEnabled());
        // Made before the trigger, so that it presses the progress window's cancel button once the
        // window appears; pressed records that it did.
        testsupport::CancelPresser presser(false);
        main.acCopiar->trigger();
        QVERIFY(presser.pressed);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"antes"_s);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
        QVERIFY(script.shown().isEmpty());
        // After the cancel, the grid's updates must be on again.
        QVERIFY(main.gridResultsDBTableView1->updatesEnabled());
    }
};

QTEST_MAIN(tst_MainCopy)
#include "tst_MainCopy.moc"
