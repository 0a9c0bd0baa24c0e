#include "params/unCustomersDlg.h"
#include "params/unProductsDlg.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "params/ParamsFixture.h"
#include "session/Session.h"
#include "support/CancelPresser.h"
#include "support/Modal.h"
#include "ui/ProgressDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Enough products and entities in the empty company that reading either list lasts well past
// the moment its progress window shows.
constexpr int ListRows = 300000;

// The CODE of the product numbered n in the large company; its entity n has the CODE n.
QString productCode(int n)
{
    return u"P%1"_s.arg(n, 7, 10, QLatin1Char('0'));
}

} // namespace

class tst_PickerProgress : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;
    std::unique_ptr<session::Session> m_main;
    std::unique_ptr<TfrmProductsDlg> m_products;
    std::unique_ptr<TfrmCustomersDlg> m_customers;

    struct PickerDialogAndGrid
    {
        QDialog *dialog;
        grid::GridView *grid;
    };

    PickerDialogAndGrid dialogOf(const QString &picker) const
    {
        if (picker == u"products"_s)
            return {m_products.get(), m_products->gridProducts};
        return {m_customers.get(), m_customers->gridCustomers};
    }

    // Calls the named picker on the row numbered `current`; `interact` plays the user while the
    // list shows. The answer as a text: the chosen code, or an empty text for a cancel.
    QString choose(const QString &picker, int current, const std::function<void(grid::GridView *)> &interact,
                   bool *shown)
    {
        PickerDialogAndGrid target = dialogOf(picker);
        testsupport::WhenShown user(target.dialog, [&] { interact(target.grid); });
        QString answer;
        if (picker == u"products"_s) {
            answer = m_products->ChooseProduct(productCode(current));
        } else {
            const qint32 code = m_customers->ChooseEntity(true, true, current);
            answer = code < 0 ? QString() : QString::number(code);
        }
        *shown = user.ran();
        return answer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_database = paramstest::createDatabase(m_folder.path());
        QVERIFY(!m_database.isEmpty());
        QVERIFY(
            testsupport::runIsql(m_database,
                                 u"set term ^;\n"
                                 "execute block as\n"
                                 "  declare n integer = 1;\n"
                                 "begin\n"
                                 "  while (n <= %1) do\n"
                                 "  begin\n"
                                 "    insert into STK_0003 (FIRMA, CODE, ID, DESCRICAO)\n"
                                 "      values (3, 'P' || lpad(:n, 7, '0'), :n, 'Artigo número ' || :n);\n"
                                 "    insert into ENT_0001 (FIRMA, CODE, NOME, CLI, FORN)\n"
                                 "      values (3, :n, 'Entidade ' || :n, 'T', 'F');\n"
                                 "    n = n + 1;\n"
                                 "  end\n"
                                 "end^\n"
                                 "set term ;^\n"
                                 "commit;\n"_s.arg(ListRows)));
    }

    void init()
    {
        m_main = std::make_unique<session::Session>();
        QVERIFY(paramstest::logIn(*m_main, m_database, paramstest::EmptyCompany, 1));
        m_products = std::make_unique<TfrmProductsDlg>(*m_main);
        m_customers = std::make_unique<TfrmCustomersDlg>(*m_main);
    }

    void cleanup()
    {
        m_customers.reset();
        m_products.reset();
        m_main.reset();
    }

    // A cancel while the list is read answers as the picker's own "Cancelar": the picker never
    // shows, least of all on a part of the list. The next call reads the whole list.
    void cancelWhileReading_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("afterRows");

        QTest::newRow("products, Cancelar as the window shows") << u"products"_s << false << false;
        QTest::newRow("products, Cancelar once rows arrive") << u"products"_s << false << true;
        QTest::newRow("products, Esc once rows arrive") << u"products"_s << true << true;
        QTest::newRow("entities, Cancelar as the window shows") << u"entities"_s << false << false;
        QTest::newRow("entities, Cancelar once rows arrive") << u"entities"_s << false << true;
        QTest::newRow("entities, Esc once rows arrive") << u"entities"_s << true << true;
    }

    void cancelWhileReading()
    {
        QFETCH(QString, picker);
        QFETCH(bool, escape);
        QFETCH(bool, afterRows);

        bool shown = false;
        {
            // When asked, once rows are being fetched.
            testsupport::CancelPresser presser(escape, [afterRows](ui::ProgressDialog *dialog) {
                return !afterRows || dialog->lRegistos->text() != u"Registos: 0"_s;
            });
            const QString answer = choose(
                picker, 10, [](grid::GridView *) {}, &shown);
            QVERIFY(presser.pressed);
            QVERIFY(!shown);
            QCOMPARE(answer, QString());
        }

        // The whole list, on the current row near its end; Enter chooses it.
        int rows = 0;
        const int current = ListRows - 1;
        const QString answer = choose(
            picker, current,
            [&](grid::GridView *grid) {
                rows = grid->gridModel()->rowCount();
                QTest::keyClick(grid, Qt::Key_Return);
            },
            &shown);
        QVERIFY(shown);
        QCOMPARE(rows, ListRows);
        QCOMPARE(answer, picker == u"products"_s ? productCode(current) : QString::number(current));
    }
};

QTEST_MAIN(tst_PickerProgress)
#include "tst_PickerProgress.moc"
