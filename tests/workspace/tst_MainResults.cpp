/*
 * Tests how the main window shows a result in its grid and applies a layout held in LayoutStream.
 * Each test logs a new window into a 10-line demo database and runs through acExecutarExecute. A
 * stored layout is fed by closing LayoutStream, setting its bytes and reopening it, then clearing
 * the editor's modified flag. The tests show it applied when the text is unmodified, skipped after
 * an edit, reported when unreadable, and brought back with its grouping.
 */
#include "grid/Grid.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "grid/core/Layout.h"
#include "workspace/unMain.h"

#include "MainFixture.h"
#include "base/Error.h"
#include "support/DemoDatabase.h"
#include "support/Idle.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The results of an execution as the grid shows them, and the layout stored with a query.
class tst_MainResults : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;

    void logIn(TfrmMain &main) { workspacetest::logIn(main, m_database); }

    static void execute(TfrmMain &main) { main.acExecutarExecute(); }

    static QStringList visibleCaptions(const TfrmMain &main)
    {
        QStringList captions;
        const QHeaderView *header = main.gridResultsDBTableView1->horizontalHeader();
        // Goes through visual positions and maps each to its logical column, so moved sections
        // appear in screen order and hidden ones are skipped.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int logical = header->logicalIndex(visual);
            if (!header->isSectionHidden(logical))
                captions
                    << main.gridResultsDBTableView1->model()->headerData(logical, Qt::Horizontal).toString();
        }
        return captions;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"state.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 10});
        QVERIFY(!m_database.isEmpty());
    }

    void resultShownInTheGrid()
    {
        ui::MessageScript script;
        TfrmMain main;
        logIn(main);
        main.mmSQL->setText(
            u"select firma, code as \"LOCAL\", descricao from sup_0010 order by firma, code"_s);
        execute(main);
        QCOMPARE(visibleCaptions(main), (QStringList {u"FIRMA"_s, u"LOCAL"_s, u"DESCRICAO"_s}));
        const QAbstractItemModel *model = main.gridResultsDBTableView1->model();
        // The demo table has three rows; row 1, column 2 is a description.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(1, 2).data().toString(), u"Loja de Braga"_s);
        QCOMPARE(main.resultRecordCount(), 3);
        QVERIFY(script.shown().isEmpty());
    }

    void storedLayout_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QStringList>("captions");

        // An unchanged query gets the saved order with LOCAL hidden; an edited one keeps the
        // default columns.
        QTest::newRow("unchanged query") << false << QStringList {u"DESCRICAO"_s, u"FIRMA"_s};
        QTest::newRow("edited query") << true << QStringList {u"FIRMA"_s, u"LOCAL"_s, u"DESCRICAO"_s};
    }

    void storedLayout()
    {
        QFETCH(bool, edited);

        TfrmMain main;
        logIn(main);
        main.mmSQL->setText(u"select firma, code as \"LOCAL\", descricao from sup_0010"_s);
        execute(main);
        // The user moves DESCRICAO to the front and hides LOCAL; the query is saved so.
        QHeaderView *header = main.gridResultsDBTableView1->horizontalHeader();
        // Moving logical 2 to visual 0 puts DESCRICAO first; hiding logical 1 hides LOCAL.
        header->moveSection(2, 0);
        header->hideSection(1);
        QByteArray saved;
        {
            // The buffer is scoped so it is closed before the bytes are used.
            QBuffer buffer(&saved);
            buffer.open(QIODevice::WriteOnly);
            main.gridResultsDBTableView1->saveLayout(buffer);
        }
        // Repor Colunas empties LayoutStream and brings back the default columns.
        main.acResetGrid->trigger();
        QCOMPARE(main.LayoutStream.size(), 0);
        QCOMPARE(visibleCaptions(main), (QStringList {u"FIRMA"_s, u"LOCAL"_s, u"DESCRICAO"_s}));

        // Opening the saved query brings its layout back with it.
        main.LayoutStream.close();
        // The stream is closed before setData and reopened after it, so the run reads the new
        // bytes.
        main.LayoutStream.setData(saved);
        main.LayoutStream.open(QIODevice::ReadWrite);
        // An unmodified editor marks the text as the saved query, the case in which the layout is
        // applied.
        main.mmSQL->setModified(false);
        if (edited)
            main.mmSQL->append(u" "_s); // a keystroke of the user's
        execute(main);
        QTEST(visibleCaptions(main), "captions");
    }

    // A query saved grouped comes back grouped, every group open; the expand and collapse
    // actions show only while the result is grouped; Repor Colunas ungroups.
    void groupedLayoutRestoredAndExpanded()
    {
        TfrmMain main;
        logIn(main);
        main.mmSQL->setText(
            u"select firma, code as \"LOCAL\", descricao from sup_0010 order by firma, code"_s);
        execute(main);
        grid::GridView *view = main.gridResultsDBTableView1;
        // Action visibility is read only after pending events are processed.
        testsupport::waitForIdle();
        QVERIFY(!main.acFullExpand->isVisible());
        view->groupByColumn(0);
        testsupport::waitForIdle();
        QVERIFY(main.acFullExpand->isVisible());
        QVERIFY(main.acFullCollapse->isVisible());
        const int groups = view->model()->rowCount();
        QVERIFY(groups >= 1);
        QByteArray saved;
        {
            QBuffer buffer(&saved);
            buffer.open(QIODevice::WriteOnly);
            view->saveLayout(buffer);
        }

        main.acResetGrid->trigger();
        QCOMPARE(view->groupingColumnCount(), 0);
        QCOMPARE(view->model()->rowCount(), 3);
        testsupport::waitForIdle();
        QVERIFY(!main.acFullExpand->isVisible());
        QVERIFY(!main.acFullCollapse->isVisible());

        main.LayoutStream.close();
        main.LayoutStream.setData(saved);
        main.LayoutStream.open(QIODevice::ReadWrite);
        main.mmSQL->setModified(false);
        execute(main);
        QCOMPARE(view->groupingColumns(), std::vector<int> {0});
        // Each group adds a header and a footer to the 3 data rows, so 2 groups give 7 rows.
        QCOMPARE(view->model()->rowCount(), 2 * groups + 3); // headers, rows, footers
        testsupport::waitForIdle();
        QVERIFY(main.acFullCollapse->isVisible());
        main.acFullCollapse->trigger();
        // Collapsed, only the group headers remain.
        QCOMPARE(view->model()->rowCount(), groups);
        main.acFullExpand->trigger();
        QCOMPARE(view->model()->rowCount(), 2 * groups + 3);
        QCOMPARE(main.resultRecordCount(), 3);

        // The dataset follows data rows only; a group's header is no record.
        view->setCurrentIndex(view->model()->index(2, 2));
        // recNo counts from 1 while sourceRowAt counts from 0.
        const int record = main.session().dbQuery.recNo();
        QCOMPARE(record, view->sourceRowAt(2) + 1);
        // Row 0 is a group header, so selecting it leaves the dataset on the same record.
        view->setCurrentIndex(view->model()->index(0, 2));
        QCOMPARE(main.session().dbQuery.recNo(), record);
    }

    void corruptStoredLayoutIsAnError()
    {
        TfrmMain main;
        logIn(main);
        main.mmSQL->setText(u"select firma from sup_0010"_s);
        main.LayoutStream.close();
        // Bytes that are no layout make the run show one error instead of applying them.
        main.LayoutStream.setData(QByteArrayLiteral("not a layout at all"));
        main.LayoutStream.open(QIODevice::ReadWrite);
        main.mmSQL->setModified(false);
        main.QueryName = u"Firmas"_s;
        ui::MessageScript script;
        execute(main);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
        // The default columns stay and the execution ends as usual.
        QCOMPARE(visibleCaptions(main), QStringList {u"FIRMA"_s});
        // The caption still shows the query name, as after a normal run.
        QCOMPARE(main.resultLevelCaption(), u"Firmas "_s);
    }
};

QTEST_MAIN(tst_MainResults)
#include "tst_MainResults.moc"
