/*
 * Drives the customer and supplier picker through ChooseEntity on the demo database. It checks the
 * form, which entities each of the three kinds lists for two companies, which code each way of
 * answering returns, and how the picker behaves on a company with no entities. Before every test
 * the fixture logs a fresh session in to company 1, location 1, and after it destroys the dialog
 * before the session. Each test calls choose, whose callback runs while the dialog is on screen,
 * so grid rows and the window title are captured there. Codes read straight from ENT_0001 serve as
 * the expected lists.
 */
#include "params/unCustomersDlg.h"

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

#include <memory>

using namespace Qt::StringLiterals;

// The fixture is inherited privately, so its members and helpers are reachable only from inside
// this test class.
class tst_TfrmCustomersDlg : public QObject, paramstest::PickerFixture<TfrmCustomersDlg>
{
    Q_OBJECT

    // The codes the grid shows, top to bottom.
    QStringList shownCodes() const { return paramstest::shownCodes(*m_dialog->gridCustomers); }

    // The expected codes are the CODE of every entity of company firma, filtered by condition,
    // which is appended verbatim to the where clause (an empty text keeps every row). They are
    // sorted ascending as the grid's first column is, and read through the session's connection in
    // a transaction of their own.
    QStringList storedCodes(int firma, const QString &condition)
    {
        return paramstest::columnValues(
            m_main->dbConnection,
            u"select CODE from ENT_0001 where FIRMA = %1 %2 order by CODE"_s.arg(firma).arg(condition));
    }

    // Runs ChooseEntity; `interact` plays the user while the list shows.
    qint32 choose(bool customers, bool suppliers, qint32 current, const std::function<void()> &interact)
    {
        // The watcher is armed before ChooseEntity, which returns only once the dialog is
        // answered, so interact runs while the list shows. The result is the chosen code, or -1
        // after a cancel.
        testsupport::WhenShown user(m_dialog.get(), interact);
        return m_dialog->ChooseEntity(customers, suppliers, current);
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
        QCOMPARE(m_dialog->objectName(), u"frmCustomersDlg"_s);
        QCOMPARE(m_dialog->windowTitle(), u"Clientes/Fornecedores"_s);
        QCOMPARE(m_dialog->size(), QSize(480, 440));
        QStringList headers;
        // Headers are read while the dialog shows, in visual order and skipping hidden sections,
        // so only Código and Nome count. The grid also starts sorted ascending on its first
        // column.
        choose(true, true, 0, [&] {
            const QHeaderView *header = m_dialog->gridCustomers->horizontalHeader();
            for (int visual = 0; visual < header->count(); ++visual) {
                const int logical = header->logicalIndex(visual);
                if (!header->isSectionHidden(logical))
                    headers.append(
                        m_dialog->gridCustomers->model()->headerData(logical, Qt::Horizontal).toString());
            }
            QCOMPARE(m_dialog->gridCustomers->columns().at(0).sortIndex, 0);
            QCOMPARE(m_dialog->gridCustomers->columns().at(0).sortOrder, Qt::AscendingOrder);
        });
        QCOMPARE(headers, QStringList({u"Código"_s, u"Nome"_s}));
    }

    void lists_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::addColumn<bool>("suppliers");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("condition");

        QTest::newRow("both: every entity, inactive ones too") << true << true << u"Entidades"_s << QString();
        QTest::newRow("customers") << true << false << u"Clientes"_s << u"and CLI = 'T'"_s;
        QTest::newRow("suppliers") << false << true << u"Fornecedores"_s << u"and FORN = 'T'"_s;
    }

    void lists()
    {
        QFETCH(bool, customers);
        QFETCH(bool, suppliers);
        QFETCH(QString, caption);
        QFETCH(QString, condition);

        // Both companies are checked, so a list left over from the previous company would fail.
        // logIn reuses the open connection and only locates the new active company.
        for (const int firma : {1, 2}) {
            QVERIFY(paramstest::logIn(*m_main, m_database, firma, 1));
            QStringList shown;
            QString shownCaption;
            QCOMPARE(choose(customers, suppliers, 0,
                            [&] {
                                shown = shownCodes();
                                shownCaption = m_dialog->windowTitle();
                                // Esc cancels after the captures, so ChooseEntity answers -1.
                                QTest::keyClick(m_dialog->gridCustomers, Qt::Key_Escape);
                            }),
                     -1);
            QCOMPARE(shownCaption, caption);
            // The non-empty check keeps two empty lists from comparing equal.
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown, storedCodes(firma, condition));
        }
    }

    void neitherKeepsTheLastChoice()
    {
        // A suppliers-only call comes first, so the second call, asking for neither kind, shows
        // what was kept: the supplier title and list.
        choose(false, true, 0, [] {});
        QStringList shown;
        choose(false, false, 0, [&] { shown = shownCodes(); });
        QCOMPARE(m_dialog->windowTitle(), u"Fornecedores"_s);
        QCOMPARE(shown, storedCodes(1, u"and FORN = 'T'"_s));
    }

    void choosing_data()
    {
        QTest::addColumn<bool>("customers");
        QTest::addColumn<bool>("suppliers");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");

        // In company 1, code 12 is listed when both kinds are asked but not among customers only,
        // where the first row, code 1, is chosen instead. The first supplier has code 7. A key of
        // 0 means the window is closed instead of a key being pressed.
        QTest::newRow("on the current code") << true << true << 12 << int(Qt::Key_Return) << 12;
        QTest::newRow("the next one") << true << true << 12 << int(Qt::Key_Down) << 13;
        QTest::newRow("a supplier is not among the customers: the first row")
            << true << false << 12 << int(Qt::Key_Return) << 1;
        QTest::newRow("no current code: the first row") << false << true << 0 << int(Qt::Key_Return) << 7;
        QTest::newRow("Esc cancels") << true << true << 12 << int(Qt::Key_Escape) << -1;
        QTest::newRow("closing the window cancels") << true << true << 12 << 0 << -1;
    }

    void choosing()
    {
        QFETCH(bool, customers);
        QFETCH(bool, suppliers);
        QFETCH(int, current);
        QFETCH(int, key);
        QFETCH(int, chosen);

        const qint32 code = choose(customers, suppliers, current, [&] {
            QWidget *grid = m_dialog->gridCustomers;
            // Down moves to the next row and Enter, rather than Return, chooses it, so both keys
            // are covered. Any other key is sent as it is.
            if (key == Qt::Key_Down) {
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Enter);
            } else if (key) {
                QTest::keyClick(grid, Qt::Key(key));
            } else {
                m_dialog->close();
            }
        });
        QCOMPARE(code, chosen);
        // Whatever the answer, the picker's transaction and query are no longer active once it
        // returns.
        QVERIFY(!m_dialog->transCustomersDlg.isActive());
        QVERIFY(!m_dialog->qCustomers.isActive());
    }

    void doubleClickChooses()
    {
        const qint32 code = choose(true, true, 0, [&] {
            // Row 4 is the fifth row of the list, whose code is 5.
            const QRect cell
                = m_dialog->gridCustomers->visualRect(m_dialog->gridCustomers->gridModel()->index(4, 0));
            // A double click starts with a click.
            QTest::mouseClick(m_dialog->gridCustomers->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(m_dialog->gridCustomers->viewport(), Qt::LeftButton, {}, cell.center());
        });
        QCOMPARE(code, 5);
    }

    void emptyList()
    {
        // Company 3 has no entities, so the current code 12 matches no row.
        QVERIFY(paramstest::logIn(*m_main, m_database, paramstest::EmptyCompany, 1));
        bool enabled = true;
        bool stillOpen = false;
        const qint32 code = choose(true, true, 12, [&] {
            QCOMPARE(m_dialog->gridCustomers->gridModel()->rowCount(), 0);
            // On an empty list the choose action is disabled, and neither Return nor triggering it
            // closes the dialog. Only Esc ends it, with -1.
            enabled = m_dialog->acEscolher->isEnabled();
            QTest::keyClick(m_dialog->gridCustomers, Qt::Key_Return);
            m_dialog->acEscolher->trigger();
            stillOpen = m_dialog->isVisible();
            QTest::keyClick(m_dialog->gridCustomers, Qt::Key_Escape);
        });
        QVERIFY(!enabled);
        QVERIFY(stillOpen);
        QCOMPARE(code, -1);
    }
};

int main(int argc, char **argv)
{
    // The test runs under the program's own application object instead of QTEST_MAIN's.
    ui::Application application(argc, argv);
    tst_TfrmCustomersDlg test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TfrmCustomersDlg.moc"
