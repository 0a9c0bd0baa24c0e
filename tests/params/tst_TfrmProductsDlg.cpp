/*
 * Tests the product picker dialog end to end. Each case calls ChooseProduct through choose, which
 * arms a callback that inspects or drives the dialog while it is up. The case then checks the
 * returned reference against the STK_0003 rows of the logged-in company. init opens a fresh dialog
 * before every case and cleanup closes it, while the database is built once in initTestCase.
 * readsAfreshAtEveryCall inserts a committed row for company 1 that stays in it. Rows are compared
 * in CODE order, the order the grid shows them.
 */
#include "params/unProductsDlg.h"

#include "db/Connection.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "params/PickerFixture.h"
#include "session/Session.h"
#include "support/Modal.h"
#include "ui/Application.h"

#include <QAction>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace Qt::StringLiterals;

class tst_TfrmProductsDlg : public QObject, paramstest::PickerFixture<TfrmProductsDlg>
{
    Q_OBJECT

    // The references the grid shows, top to bottom.
    QStringList shownCodes() const { return paramstest::shownCodes(*m_dialog->gridProducts); }

    // Reference codes of a company read straight from the table, sorted by CODE so they can be
    // compared with the grid's rows top to bottom.
    QStringList storedCodes(int firma)
    {
        return paramstest::columnValues(
            m_main->dbConnection, u"select CODE from STK_0003 where FIRMA = %1 order by CODE"_s.arg(firma));
    }

    // The callback is handed to WhenShown before ChooseProduct is called, so it runs while the
    // dialog is up. shown, when given, reports whether it ran at all. The result is whatever
    // ChooseProduct returns, which is empty for a cancel.
    QString choose(const QString &current, const std::function<void()> &interact, bool *shown = nullptr)
    {
        testsupport::WhenShown user(m_dialog.get(), interact);
        const QString code = m_dialog->ChooseProduct(current);
        if (shown)
            *shown = user.ran();
        return code;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(createDatabase());
    }

    void init() { QVERIFY(openDialog()); }

    void cleanup() { closeDialog(); }

    void form()
    {
        QStringList headers;
        QStringList toolbar;
        // Headers are read in visual order, skipping hidden sections. Each is kept as its title, a
        // space and its width in pixels, so the width can be split off again below.
        choose(QString(), [&] {
            const QHeaderView *header = m_dialog->gridProducts->horizontalHeader();
            for (int visual = 0; visual < header->count(); ++visual) {
                const int logical = header->logicalIndex(visual);
                if (!header->isSectionHidden(logical))
                    headers.append(
                        m_dialog->gridProducts->model()->headerData(logical, Qt::Horizontal).toString() + u' '
                        + QString::number(header->sectionSize(logical)));
            }
            for (QAction *action : m_dialog->barPrincipal->actions())
                toolbar.append(action->text());
            // QCOMPARE inside the callback only returns from the lambda; a failure is still
            // recorded for the case.
            QCOMPARE(QApplication::focusWidget(), m_dialog->gridProducts);
        });
        QCOMPARE(m_dialog->objectName(), u"frmProductsDlg"_s);
        QCOMPARE(m_dialog->windowTitle(), u"Artigos"_s);
        QCOMPARE(toolbar, QStringList({u"Escolher seleccionado"_s, u"Cancelar"_s}));
        QCOMPARE(m_dialog->acEscolher->toolTip(), u"Abrir a consulta seleccionada"_s);
        QCOMPARE(m_dialog->gridProducts->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(m_dialog->gridProducts->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(headers.size(), 2);
        QVERIFY(headers[0].startsWith(u"Referência "_s));
        QVERIFY(headers[1].startsWith(u"Descrição "_s));
        // The two columns share the grid's width as 134 to 288.
        const int code = headers[0].section(u' ', 1).toInt();
        const int description = headers[1].section(u' ', 1).toInt();
        // Cross-multiplying avoids division: for widths 134 and 288 the difference is 0. The
        // allowance of 288 + 134 = 422 covers each width being a pixel off, since one extra pixel
        // of code adds 288 and one of description adds 134.
        QVERIFY(qAbs(code * 288 - description * 134) <= 288 + 134);
    }

    void choosing_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("chosen");

        // Key_Return chooses the row made current on opening. Key_Down is handled apart, as Down
        // followed by the keypad's Enter. A key of 0 means the window is closed without a key.
        QTest::newRow("on the current reference") << u"VIN003"_s << int(Qt::Key_Return) << u"VIN003"_s;
        QTest::newRow("the next one, with Enter of the keypad")
            << u"VIN003"_s << int(Qt::Key_Down) << u"VIN004"_s;
        // vin003 matches no stored code exactly, so the grid opens on its first row, AZE001.
        QTest::newRow("letter case counts: the first row")
            << u"vin003"_s << int(Qt::Key_Return) << u"AZE001"_s;
        QTest::newRow("no current reference: the first row")
            << QString() << int(Qt::Key_Return) << u"AZE001"_s;
        QTest::newRow("Esc cancels") << u"VIN003"_s << int(Qt::Key_Escape) << QString();
        QTest::newRow("closing the window cancels") << u"VIN003"_s << 0 << QString();
    }

    void choosing()
    {
        QFETCH(QString, current);
        QFETCH(int, key);
        QFETCH(QString, chosen);

        QString selected;
        const QString code = choose(current, [&] {
            // Records the row made current on opening, before any key is sent.
            selected = m_dialog->gridProducts->currentIndex().data().toString();
            QWidget *grid = m_dialog->gridProducts;
            if (key == Qt::Key_Down) {
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Enter);
            } else if (key) {
                QTest::keyClick(grid, Qt::Key(key));
            } else {
                m_dialog->close();
            }
        });
        // The current reference is selected only if company 1 has exactly that code; otherwise the
        // first row, AZE001, is expected.
        QCOMPARE(selected, storedCodes(1).contains(current) ? current : u"AZE001"_s);
        QCOMPARE(code, chosen);
        // Whatever the outcome, the dialog's transaction and query must be closed once
        // ChooseProduct returns.
        QVERIFY(!m_dialog->transProductsDlg.isActive());
        QVERIFY(!m_dialog->qProducts.isActive());
    }

    void doubleClickChooses()
    {
        const QString code = choose(QString(), [&] {
            const grid::GridModel *model = m_dialog->gridProducts->gridModel();
            // Row 2 is the third row; with the grid in CODE order it must hold the third stored
            // code.
            const QModelIndex third = model->index(2, 0);
            const QRect cell = m_dialog->gridProducts->visualRect(third);
            // A double click starts with a click.
            QTest::mouseClick(m_dialog->gridProducts->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(m_dialog->gridProducts->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QCOMPARE(code, storedCodes(1).value(2));
    }

    void searchesByTyping()
    {
        const QString code = choose(QString(), [&] {
            // The typed letters search the grid, and Return chooses the row found, expected to be
            // QUE001.
            QTest::keyClicks(m_dialog->gridProducts, u"QUE"_s);
            QTest::keyClick(m_dialog->gridProducts, Qt::Key_Return);
        });
        QCOMPARE(code, u"QUE001"_s);
    }

    // Typed as a person types it: each capital with Shift held, which is pressed on its own
    // first.
    void searchesThroughCapitals()
    {
        const QString code = choose(QString(), [&] {
            grid::GridView *grid = m_dialog->gridProducts;
            int column = 0;
            // The description column is found by its title; QVERIFY ends the callback if the
            // columns run out before it.
            while (grid->model()->headerData(column, Qt::Horizontal).toString() != u"Descrição"_s)
                QVERIFY(++column < grid->model()->columnCount());
            // Making a description cell current sends the typed letters to that column's search.
            grid->setCurrentIndex(grid->model()->index(0, column));
            // toLatin1 gives the character key for each letter, and the space is typed too.
            for (const QChar letter : u"Vinho T"_s)
                QTest::keyClick(grid, letter.toLatin1(),
                                letter.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        // The chosen code is looked up so the check is that its description begins with the typed
        // text, not that a fixed row was picked.
        const QStringList description = paramstest::columnValues(
            m_main->dbConnection,
            u"select DESCRICAO from STK_0003 where FIRMA = 1 and CODE = '%1'"_s.arg(code));
        QCOMPARE(description.size(), 1);
        QVERIFY2(description.first().startsWith(u"Vinho T"_s), qPrintable(description.first()));
    }

    void onlyTheActiveCompany_data()
    {
        QTest::addColumn<int>("firma");

        QTest::newRow("company 1") << 1;
        QTest::newRow("company 2") << 2;
    }

    void onlyTheActiveCompany()
    {
        QFETCH(int, firma);

        // Logs in to the data row's company before opening, so the grid must show only that
        // company's codes.
        QVERIFY(paramstest::logIn(*m_main, m_database, firma, 1));
        QStringList shown;
        choose(QString(), [&] {
            shown = shownCodes();
            QTest::keyClick(m_dialog->gridProducts, Qt::Key_Escape);
        });
        // Guards against both lists being empty, which would let the comparison pass with nothing
        // shown.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown, storedCodes(firma));
    }

    void readsAfreshAtEveryCall()
    {
        QStringList before;
        // The first call only records the grid; the insert then commits on the session's own
        // connection.
        choose(QString(), [&] { before = shownCodes(); });
        db::Transaction writing(&m_main->dbConnection);
        db::Dataset insert(&m_main->dbConnection, &writing);
        // AAA000 sorts before every existing code, so it is expected at the top of the next list.
        insert.setSelectSql(
            u"insert into STK_0003 (FIRMA, CODE, ID, DESCRICAO) values (1, 'AAA000', 99999, 'Novo')"_s);
        insert.execute();
        writing.commit();
        QStringList after;
        choose(QString(), [&] { after = shownCodes(); });
        // The new row appears only if the second call reads the table again.
        QCOMPARE(after, QStringList({u"AAA000"_s}) + before);
    }

    void emptyList()
    {
        // The empty company has no products, so the grid opens with no rows.
        QVERIFY(paramstest::logIn(*m_main, m_database, paramstest::EmptyCompany, 1));
        bool enabled = true;
        bool openAfterEnter = false;
        const QString code = choose(u"VIN003"_s, [&] {
            QCOMPARE(m_dialog->gridProducts->gridModel()->rowCount(), 0);
            enabled = m_dialog->acEscolher->isEnabled();
            QTest::keyClick(m_dialog->gridProducts, Qt::Key_Return);
            // Enter, a double click on the empty viewport and the action itself must all leave the
            // dialog open; only Esc then closes it.
            QTest::mouseDClick(m_dialog->gridProducts->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
            m_dialog->acEscolher->trigger();
            openAfterEnter = m_dialog->isVisible();
            QTest::keyClick(m_dialog->gridProducts, Qt::Key_Escape);
        });
        // acEscolher is read while the list is empty and must be disabled.
        QVERIFY(!enabled);
        QVERIFY(openAfterEnter);
        QCOMPARE(code, QString());
    }
};

int main(int argc, char **argv)
{
    // The application object is made before the test object so the tests can create widgets.
    // QTEST_SET_MAIN_SOURCE_PATH lets QFINDTESTDATA resolve against the source folder.
    ui::Application application(argc, argv);
    tst_TfrmProductsDlg test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TfrmProductsDlg.moc"
