/*
 * Runs queries with parameters through the main window and checks what the user sees. Each test
 * builds a new main window logged into the demo database, then the parameter dialog and the
 * customer and product pickers on its session, and stores each in the global pointer the program
 * reads. execute() puts the SQL in the editor and triggers the run while a WhenShown hook plays
 * the user in the parameter dialog; a SilentAbort from the run counts as a server failure. The
 * tests cover built-in parameters filled without asking, pickers and typed dates, the summary and
 * caption, cancelling, text refused by a picker and a non-ASCII name.
 */
#include "params/unCustomersDlg.h"
#include "params/unParams.h"
#include "params/unProductsDlg.h"
#include "workspace/unMain.h"

#include "base/Error.h"
#include "grid/GridView.h"
#include "support/DemoDatabase.h"
#include "support/Modal.h"
#include "ui/Application.h"
#include "ui/ButtonEdit.h"
#include "ui/MessageBox.h"
#include "workspace/SqlEditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

// The main window's execution of a query with parameters, with the parameter dialog and the
// pickers as the entry point creates them after the login.
class tst_MainParams : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_database;
    // The windows are owned here and rebuilt by init for every test, so no state from one test's
    // run reaches the next.
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmParams> m_params;
    std::unique_ptr<TfrmCustomersDlg> m_customers;
    std::unique_ptr<TfrmProductsDlg> m_products;

    // Runs the editor's text as F9 does, with `interact` playing the user in the parameter
    // dialog; true when a server error ended the run.
    bool execute(
        const QString &sql, const std::function<void()> &interact = [] {}, bool *asked = nullptr)
    {
        m_main->mmSQL->setText(sql);
        // The hook is armed before the run because the dialog is modal and the trigger returns
        // only after it closes; if the dialog never shows, interact is not called and ran() stays
        // false.
        testsupport::WhenShown user(m_params.get(), interact);
        bool failed = false;
        // A SilentAbort is caught and reported as the return value rather than reaching QtTest,
        // which would end the test function.
        try {
            m_main->acExecutarExecute();
        } catch (const base::SilentAbort &) {
            failed = true;
        }
        // asked is optional; callers pass it only when they must prove the dialog was or was not
        // shown.
        if (asked)
            *asked = user.ran();
        return failed;
    }

    QLineEdit *editor(const QString &name) const
    {
        // Editors are found by object name, "ed" plus the parameter name, so LISTA_CLIENTES gives
        // edLISTA_CLIENTES; a name the dialog did not create gives null.
        return m_params->tabParams->findChild<QLineEdit *>(u"ed"_s + name);
    }

    bool resultsShown() const
    {
        // The results tab is hidden rather than removed, so its visibility is read by index.
        return m_main->pgsMain->isTabVisible(m_main->pgsMain->indexOf(m_main->tabResults));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        TfrmMain::setWindowStateFile(m_folder.filePath(u"vlq2.ini"_s));
        m_database = testsupport::createDemoDatabase(m_folder.path(), {.lines = 300});
        QVERIFY(!m_database.isEmpty());
    }

    // Logged in to company 1, location 2.
    void init()
    {
        // frmMain is set before the dialogs are built, in case they read it while being built.
        m_main = std::make_unique<TfrmMain>();
        frmMain = m_main.get();
        m_main->session().dbConnection.setDatabaseName(m_database);
        m_main->session().dbConnection.setUserName(u"SYSDBA"_s);
        m_main->session().dbConnection.open();
        m_main->session().dbFirmas.open();
        // Record 2 of dbFirmas becomes the active one, which builtInParameters expects as FIRMA 1
        // and CODE 2.
        m_main->session().dbFirmas.setRecNo(2);
        m_params = std::make_unique<TfrmParams>(m_main->session(), m_main->ParamsText);
        frmParams = m_params.get();
        m_customers = std::make_unique<TfrmCustomersDlg>(m_main->session());
        frmCustomersDlg = m_customers.get();
        m_products = std::make_unique<TfrmProductsDlg>(m_main->session());
        frmProductsDlg = m_products.get();
    }

    void cleanup()
    {
        // The globals are cleared first, then the dialogs are destroyed before the main window
        // whose session they were built on.
        frmProductsDlg = nullptr;
        frmCustomersDlg = nullptr;
        frmParams = nullptr;
        frmMain = nullptr;
        m_products.reset();
        m_customers.reset();
        m_params.reset();
        m_main.reset();
    }

    void builtInParameters_data()
    {
        QTest::addColumn<QString>("sql");

        // Each row writes the built-in names in a different case; the third also uses one name
        // twice.
        QTest::newRow("upper case")
            << u"select firma, code from sup_0010 where firma = :FIRMA_ACTIVA and code = :LOCAL_ACTIVO"_s;
        QTest::newRow("lower case")
            << u"select firma, code from sup_0010 where firma = :firma_activa and code = :local_activo"_s;
        QTest::newRow("mixed case, used twice")
            << u"select firma, code from sup_0010 where firma = :Firma_Activa and code = :Local_Activo "
               u"and firma = :FIRMA_activa"_s;
    }

    void builtInParameters()
    {
        QFETCH(QString, sql);

        ui::MessageScript script;
        // A summary is set beforehand so the test can show that a run using only built-in
        // parameters leaves it untouched.
        m_main->ParamsText = u"(Cliente: 12)"_s;
        // asked starts true, so the later check proves execute wrote false.
        bool asked = true;
        QVERIFY(!execute(
            sql, [] {}, &asked));
        QVERIFY(!asked);
        QVERIFY(script.shown().isEmpty());
        QVERIFY(resultsShown());
        // The two conditions select exactly one row of sup_0010.
        QCOMPARE(m_main->session().dbQuery.recordCount(), 1);
        QCOMPARE(m_main->session().dbQuery.asInteger(u"FIRMA"_s), 1);
        QCOMPARE(m_main->session().dbQuery.asInteger(u"CODE"_s), 2);
        // Only asked parameters change the summary.
        QCOMPARE(m_main->ParamsText, u"(Cliente: 12)"_s);
        // With no query name, the caption is an empty name, then a space, then ParamsText.
        QCOMPARE(m_main->resultLevelCaption(), u" (Cliente: 12)"_s);
    }

    // A saved-style query: the pickers fill the customer and the product, the dates are typed,
    // the caption shows the values, and the next run offers them again.
    void savedQueryWithPickersAndDates()
    {
        const QString sql
            = u"select l.ARTIGO, c.CLIENTE, count(*) as LINHAS\r\n"
              u"from DOC_CABECALHO c join DOC_LINHAS l on l.DOC_ID = c.ID\r\n"
              u"where c.FIRMA = :FIRMA_ACTIVA and c.CLIENTE = :LISTA_CLIENTES\r\n"
              u"  and l.ARTIGO = :LISTA_ARTIGOS and c.DATA between :DATA_INICIAL and :DATA_FINAL\r\n"
              u"group by l.ARTIGO, c.CLIENTE"_s;
        // The query name becomes the start of the result caption checked below.
        m_main->QueryName = u"Artigos vendidos a um cliente"_s;
        QString customersCaption;
        QVERIFY(!execute(sql, [&] {
            QLineEdit *customer = editor(u"LISTA_CLIENTES"_s);
            QLineEdit *product = editor(u"LISTA_ARTIGOS"_s);
            QVERIFY(customer && product);
            {
                // A nested hook handles the picker, which opens as its own modal dialog on top of
                // the parameter dialog.
                testsupport::WhenShown picker(m_customers.get(), [&] {
                    customersCaption = m_customers->windowTitle();
                    QTest::keyClick(m_customers->gridCustomers, Qt::Key_Down);
                    QTest::keyClick(m_customers->gridCustomers, Qt::Key_Return);
                });
                customer->setFocus();
                // F10 in the customer editor opens the customer picker.
                QTest::keyClick(customer, Qt::Key_F10);
                QVERIFY(picker.ran());
            }
            QTest::keyClicks(product, u"VIN001"_s);
            {
                testsupport::WhenShown picker(
                    m_products.get(), [&] { QTest::keyClick(m_products->gridProducts, Qt::Key_Return); });
                // The product picker is opened with the editor's button instead of a key. VIN001
                // is typed first, and Return keeps it as the value, as the summary shows.
                QTest::mouseClick(static_cast<ui::ButtonEdit *>(product)->button(), Qt::LeftButton);
                QVERIFY(picker.ran());
            }
            // Waits for the parameter dialog to be active again so the typed dates reach it and
            // not the closed picker.
            QVERIFY(QTest::qWaitForWindowActive(m_params.get()));
            // Dates are typed as bare digits, day, month, year; the summary shows 01012008 as
            // 01-01-2008.
            QTest::keyClicks(editor(u"DATA_INICIAL"_s), u"01012008"_s);
            QTest::keyClicks(editor(u"DATA_FINAL"_s), u"31122030"_s);
            // F9 in the dialog accepts the values and lets the run go on.
            QTest::keyClick(editor(u"DATA_FINAL"_s), Qt::Key_F9);
        }));
        QCOMPARE(customersCaption, u"Clientes"_s);
        const QString summary
            = u"(Cliente: 2; Artigo: VIN001; Data inicial: 01-01-2008; Data final: 31-12-2030)"_s;
        QCOMPARE(m_main->ParamsText, summary);
        QCOMPARE(m_main->resultLevelCaption(), u"Artigos vendidos a um cliente "_s + summary);
        QVERIFY(resultsShown());
        // The expected count comes from a separate query with the same filters written as
        // literals.
        const QVariant lines = m_main->session().dbConnection.queryValue(
            u"select count(*) from DOC_CABECALHO c join DOC_LINHAS l on l.DOC_ID = c.ID where c.FIRMA = 1 "
            u"and c.CLIENTE = 2 and l.ARTIGO = 'VIN001' and c.DATA between '2008-01-01' and '2030-12-31'"_s);
        // An empty result has no LINHAS field, so it counts as 0.
        QCOMPARE(m_main->session().dbQuery.isEmpty() ? 0 : m_main->session().dbQuery.asInteger(u"LINHAS"_s),
                 lines.toInt());

        QStringList offered;
        // On the second run the dialog is expected to offer the values from the first run, read
        // before F9 accepts them again.
        QVERIFY(!execute(sql, [&] {
            for (const QString &name :
                 {u"LISTA_CLIENTES"_s, u"LISTA_ARTIGOS"_s, u"DATA_INICIAL"_s, u"DATA_FINAL"_s})
                offered.append(editor(name)->text());
            QTest::keyClick(editor(u"DATA_FINAL"_s), Qt::Key_F9);
        }));
        QCOMPARE(offered, QStringList({u"2"_s, u"VIN001"_s, u"01-01-2008"_s, u"31-12-2030"_s}));
        QCOMPARE(m_main->resultLevelCaption(), u"Artigos vendidos a um cliente "_s + summary);
    }

    void cancelShowsNoResult()
    {
        ui::MessageScript script;
        // Escape cancels the dialog: no message, no open query, no results tab and no messages
        // panel.
        QVERIFY(!execute(u"select * from DOC_CABECALHO where CLIENTE = :LISTA_CLIENTES"_s,
                         [&] { QTest::keyClick(m_params.get(), Qt::Key_Escape); }));
        QVERIFY(script.shown().isEmpty());
        QVERIFY(!m_main->session().dbQuery.isActive());
        QVERIFY(!resultsShown());
        QVERIFY(!m_main->messagesVisible());
    }

    void pickerButtonRefusesText()
    {
        ui::MessageScript script;
        bool pickerShown = true;
        QString after;
        execute(u"select * from DOC_CABECALHO where CLIENTE = :LISTA_CLIENTES"_s, [&] {
            QLineEdit *customer = editor(u"LISTA_CLIENTES"_s);
            // A word typed where the customer picker expects a number makes F10 refuse to open the
            // picker and show an error, keeping the text.
            QTest::keyClicks(customer, u"doze"_s);
            testsupport::WhenShown picker(m_customers.get(), [] {});
            QTest::keyClick(customer, Qt::Key_F10);
            pickerShown = picker.ran();
            after = customer->text();
            // Escape closes the dialog so the run ends without querying.
            QTest::keyClick(m_params.get(), Qt::Key_Escape);
        });
        QVERIFY(!pickerShown);
        QCOMPARE(after, u"doze"_s);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
        QCOMPARE(script.shown().first().text, u"'doze' não é um número inteiro válido."_s);
    }

    // Names are ASCII: the server refuses the rest of such a name, and says so in the messages
    // panel before anything is asked.
    void nonAsciiName()
    {
        // The name holds Í; execute returns true, the dialog never shows, and the editor keeps the
        // text.
        const QString sql = u"select * from DOC_CABECALHO where DATA = :DATA_INÍCIO"_s;
        bool asked = true;
        QVERIFY(execute(
            sql, [] {}, &asked));
        QVERIFY(!asked);
        QVERIFY(m_main->messagesVisible());
        QVERIFY(!m_main->mmError->toPlainText().isEmpty());
        QCOMPARE(m_main->mmSQL->text(), sql);
    }
};

int main(int argc, char **argv)
{
    // ui::Application is built here instead of by QTEST_MAIN, so the program's own application
    // object exists for the windows.
    ui::Application application(argc, argv);
    tst_MainParams test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainParams.moc"
