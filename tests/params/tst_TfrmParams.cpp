/*
 * Drives the parameter dialog TfrmParams through Qt Test, with a real database created in a
 * temporary folder. Each case sets an SQL statement on the session's query and runs the dialog
 * modally through execute(). A callback plays the user while the dialog is visible, finding
 * editors by the "ed" name prefix and labels by the "l"+name+"1" pattern. Afterwards the test
 * checks the return code, the summary the dialog writes into m_paramsText, the query's parameter
 * values and the dialog's RememberedParams. init() builds a fresh session, dialog and picker
 * dialogs and sets the global pointers; cleanup() clears the pointers before destroying the
 * objects.
 */
#include "params/unCustomersDlg.h"
#include "params/unParams.h"
#include "params/unProductsDlg.h"

#include "params/ParamsFixture.h"
#include "session/Session.h"
#include "support/Idle.h"
#include "support/Modal.h"
#include "ui/Application.h"
#include "ui/ButtonEdit.h"
#include "ui/DateEdit.h"
#include "ui/MessageBox.h"
#include "ui/NumericEdit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The editors of the dialog's rows in order, as "class name" entries.
QStringList rowEditors(const TfrmParams &dialog)
{
    QStringList rows;
    // Only direct children of tabParams are walked, in the order they were added, so the list
    // follows the order in which the dialog created its rows. Labels and other children are
    // skipped because only names starting with "ed" count.
    for (const QObject *child : dialog.tabParams->children()) {
        // An entry reads like "ui::ButtonEdit edLISTA_CLIENTES", so one comparison checks both the
        // editor's kind and its name.
        if (child->objectName().startsWith(u"ed"_s))
            rows.append(QString::fromLatin1(child->metaObject()->className()) + u' ' + child->objectName());
    }
    return rows;
}

// Looks up the row label by name, e.g. "lLISTA_CLIENTES1" for LISTA_CLIENTES. A missing label
// yields "(sem rótulo)", so the comparison fails with a readable value instead of dereferencing
// null.
QString label(const TfrmParams &dialog, const QString &name)
{
    const auto *found = dialog.tabParams->findChild<QLabel *>(u"l"_s + name + u"1"_s);
    return found ? found->text() : u"(sem rótulo)"_s;
}

// Replaces the editor's text as the user would type it.
void type(QLineEdit *edit, const QString &text)
{
    // QVERIFY in a void helper returns early on failure, so no keys are sent to a null editor.
    QVERIFY(edit);
    edit->setFocus();
    // Selecting all and pressing Delete clears whatever the dialog offered, such as a remembered
    // value, before the new text is sent as key events rather than set directly.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

} // namespace

// Fields from m_main to m_products are rebuilt for every test function by init(); the folder and
// database path live for the whole run.
class tst_TfrmParams : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Path returned by paramstest::createDatabase; an empty path fails initTestCase.
    QString m_database;
    std::unique_ptr<session::Session> m_main;
    // The dialog writes its summary into this string; it is reset to "(antes)" before each test so
    // a test can tell whether the dialog touched it.
    QString m_paramsText;
    std::unique_ptr<TfrmParams> m_dialog;
    std::unique_ptr<TfrmCustomersDlg> m_customers;
    std::unique_ptr<TfrmProductsDlg> m_products;

    // Prepares the statement as the main window does and runs the dialog; `interact` plays the
    // user while it shows.
    int execute(const QString &sql, const std::function<void()> &interact, bool *shown = nullptr)
    {
        // The query is closed first because an earlier case may have opened it. It is then given
        // the new statement and prepared, so its parameter information exists when the dialog
        // runs.
        m_main->dbQuery.close();
        m_main->dbQuery.setSelectSql(sql);
        m_main->dbQuery.prepare();
        // The callback is armed before Execute blocks; user.ran() later tells whether the dialog
        // was shown at all, which onlyBuiltInParameters relies on.
        testsupport::WhenShown user(m_dialog.get(), interact);
        // 1 means confirmed and 2 cancelled, as answers_data pairs F9 with 1 and Esc or closing
        // with 2.
        const int result = m_dialog->Execute();
        if (shown)
            *shown = user.ran();
        return result;
    }

    // Types one text per line-edit row in order, then confirms. The number of texts must match the
    // number of editors, or the QCOMPARE leaves the callback without confirming.
    int confirm(const QString &sql, const QStringList &typed)
    {
        return execute(sql, [&] {
            const QList<QLineEdit *> edits = editorsInOrder();
            QCOMPARE(edits.size(), typed.size());
            for (int i = 0; i < typed.size(); ++i)
                type(edits[i], typed[i]);
            // F9 is the shortcut of acExecutar; sending it to the first editor confirms the whole
            // dialog.
            QTest::keyClick(edits.first(), Qt::Key_F9);
        });
    }

    // Uses the same "ed" filter as rowEditors but keeps only QLineEdit descendants. ButtonEdit,
    // NumericEdit, DateEdit and TimeEdit rows are included, while a QComboBox boolean row is left
    // out.
    QList<QLineEdit *> editorsInOrder() const
    {
        QList<QLineEdit *> edits;
        for (QObject *child : m_dialog->tabParams->children()) {
            if (auto *edit = qobject_cast<QLineEdit *>(child); edit && edit->objectName().startsWith(u"ed"_s))
                edits.append(edit);
        }
        return edits;
    }

    QStringList editorTexts() const
    {
        QStringList texts;
        for (const QLineEdit *edit : editorsInOrder()) {
            // An empty DateEdit is reported as an empty string whatever its text() shows, so an
            // empty date compares equal to QString().
            const auto *date = qobject_cast<const ui::DateEdit *>(edit);
            texts.append(date && date->isEmpty() ? QString() : edit->text());
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once for the whole suite. LIGACOES holds one true, one false and one null row, so
        // each boolean choice in booleanChoice finds exactly one ID.
        QVERIFY(m_folder.isValid());
        m_database = paramstest::createDatabase(m_folder.path());
        QVERIFY(!m_database.isEmpty());
        QVERIFY(testsupport::runIsql(m_database,
                                     u"create table LIGACOES (ID integer, LIGADO boolean);\n"
                                     u"insert into LIGACOES values (1, true);\n"
                                     u"insert into LIGACOES values (2, false);\n"
                                     u"insert into LIGACOES values (3, null);"_s));
    }

    void init()
    {
        m_main = std::make_unique<session::Session>();
        // The login arguments 1 and 2 become the values of the built-in FIRMA_ACTIVA and
        // LOCAL_ACTIVO parameters, as onlyBuiltInParameters checks.
        QVERIFY(paramstest::logIn(*m_main, m_database, 1, 2));
        m_paramsText = u"(antes)"_s;
        m_dialog = std::make_unique<TfrmParams>(*m_main, m_paramsText);
        // The globals are pointed at these instances because the code under test reaches the
        // dialogs through them; for example, F10 in a picker editor opens m_customers or
        // m_products.
        frmParams = m_dialog.get();
        m_customers = std::make_unique<TfrmCustomersDlg>(*m_main);
        frmCustomersDlg = m_customers.get();
        m_products = std::make_unique<TfrmProductsDlg>(*m_main);
        frmProductsDlg = m_products.get();
    }

    void cleanup()
    {
        // The globals are cleared before the objects are destroyed, so none points at a deleted
        // dialog. The dialogs are reset before the session, which they were built with.
        frmProductsDlg = nullptr;
        frmCustomersDlg = nullptr;
        frmParams = nullptr;
        m_products.reset();
        m_customers.reset();
        m_dialog.reset();
        m_main.reset();
    }

    // Checks the fixed layout: size, the single tab page without a scroll area, and the toolbar
    // with separators listed as "|".
    void form()
    {
        QCOMPARE(m_dialog->objectName(), u"frmParams"_s);
        QCOMPARE(m_dialog->windowTitle(), u"Parametros"_s);
        QCOMPARE(m_dialog->size(), QSize(409, 409));
        QCOMPARE(m_dialog->pgsParams->tabText(0), u"Parametros"_s);
        QCOMPARE(m_dialog->pgsParams->widget(0), m_dialog->tabParams);
        QVERIFY(!m_dialog->tabParams->findChild<QScrollArea *>());
        QCOMPARE(m_dialog->barPrincipal->windowTitle(), u"Principal"_s);
        QCOMPARE(m_dialog->barPrincipal->height(), 26);
        QStringList items;
        for (QAction *action : m_dialog->barPrincipal->actions())
            items.append(action->isSeparator() ? u"|"_s : action->objectName());
        QCOMPARE(items,
                 QStringList(
                     {u"acExecutar"_s, u"acCancelar"_s, u"|"_s, u"acCopiar"_s, u"acCortar"_s, u"acColar"_s}));
        QCOMPARE(m_dialog->acExecutar->text(), u"Executar"_s);
        QCOMPARE(m_dialog->acExecutar->toolTip(), u"Executar o comando"_s);
        QCOMPARE(m_dialog->acExecutar->shortcut(), QKeySequence(Qt::Key_F9));
        QCOMPARE(m_dialog->acCancelar->text(), u"Cancelar"_s);
        QCOMPARE(m_dialog->acCancelar->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(m_dialog->acCopiar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
        QCOMPARE(m_dialog->acCortar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
        QCOMPARE(m_dialog->acColar->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
        // Copy and cut start disabled because nothing is selected before the dialog is run.
        QVERIFY(!m_dialog->acCopiar->isEnabled());
        QVERIFY(!m_dialog->acCortar->isEnabled());
    }

    // Each row gives a statement, the expected editors as "class name" and the expected labels as
    // "name=label", in row order.
    void rows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("editors");
        QTest::addColumn<QStringList>("labels");

        const QString doc = u"select * from DOC_CABECALHO where "_s;
        // Which editor a row gets depends on both the name and the parameter's type.
        // LISTA_CLIENTES against the integer CLIENTE gets a ButtonEdit, while the same kind of
        // name against a text column gets a plain QLineEdit.
        QTest::newRow("customer code gets the entity picker")
            << doc + u"CLIENTE = :LISTA_CLIENTES"_s << QStringList {u"ui::ButtonEdit edLISTA_CLIENTES"_s}
            << QStringList {u"LISTA_CLIENTES=Cliente"_s};
        QTest::newRow("entities and suppliers in any case")
            << doc + u"CLIENTE = :lista_entidades and LOCAL = :Lista_Fornecedores"_s
            << QStringList {u"ui::ButtonEdit edlista_entidades"_s, u"ui::ButtonEdit edLista_Fornecedores"_s}
            << QStringList {u"lista_entidades=Entidade"_s, u"Lista_Fornecedores=Fornecedor"_s};
        QTest::newRow("entity compared with a text is a text")
            << doc + u"NOME_CLIENTE = :LISTA_ENTIDADES"_s << QStringList {u"QLineEdit edLISTA_ENTIDADES"_s}
            << QStringList {u"LISTA_ENTIDADES=Entidade"_s};
        QTest::newRow("product reference gets the product picker")
            << u"select * from DOC_LINHAS where ARTIGO = :LISTA_ARTIGOS"_s
            << QStringList {u"ui::ButtonEdit edLISTA_ARTIGOS"_s} << QStringList {u"LISTA_ARTIGOS=Artigo"_s};
        // A product name against a numeric column gets a NumericEdit, not the product picker.
        QTest::newRow("product compared with a number is a number")
            << doc + u"CLIENTE = :LISTA_ARTIGOS"_s << QStringList {u"ui::NumericEdit edLISTA_ARTIGOS"_s}
            << QStringList {u"LISTA_ARTIGOS=Artigo"_s};
        QTest::newRow("zones, classes and stores never pick")
            << u"select * from DOC_LINHAS where ARMAZEM = :LISTA_ZONAS and DESCRICAO = :LISTA_CLASSES "
               u"and ARMAZEM = :LISTA_ARMAZENS"_s
            << QStringList {u"ui::NumericEdit edLISTA_ZONAS"_s, u"QLineEdit edLISTA_CLASSES"_s,
                            u"ui::NumericEdit edLISTA_ARMAZENS"_s}
            << QStringList {u"LISTA_ZONAS=Zona"_s, u"LISTA_CLASSES=Classe"_s, u"LISTA_ARMAZENS=Armazem"_s};
        // Labels are built by replacing underscores with spaces and capitalizing only the first
        // letter. "data_inicial" gives "Data inicial", "VALOR_MAXIMO_" keeps its trailing space as
        // "Valor maximo ", and "dataFim" gives "Datafim".
        QTest::newRow("names become labels")
            << doc + u"DATA = :data_inicial and TOTAL < :VALOR_MAXIMO_ and DATA < :dataFim"_s
            << QStringList {u"ui::DateEdit eddata_inicial"_s, u"ui::NumericEdit edVALOR_MAXIMO_"_s,
                            u"ui::DateEdit eddataFim"_s}
            << QStringList {u"data_inicial=Data inicial"_s, u"VALOR_MAXIMO_=Valor maximo "_s,
                            u"dataFim=Datafim"_s};
        QTest::newRow("timestamp, time and double")
            << u"select * from DOC_CABECALHO c join STK_0003 a on a.FIRMA = c.FIRMA where "
               u"c.DATA_HORA_REGISTO > :MOMENTO and cast(c.DATA_HORA_REGISTO as time) > :HORA "
               u"and a.PESO > :PESO"_s
            << QStringList {u"ui::DateEdit edMOMENTO"_s, u"ui::TimeEdit edHORA"_s,
                            u"ui::NumericEdit edPESO"_s}
            << QStringList {u"MOMENTO=Momento"_s, u"HORA=Hora"_s, u"PESO=Peso"_s};
        // A blob text parameter falls outside the handled types and gets a plain QLineEdit.
        QTest::newRow("a type outside the classes is typed as text")
            << u"select cast(:NOTA as blob sub_type text) as N from RDB$DATABASE"_s
            << QStringList {u"QLineEdit edNOTA"_s} << QStringList {u"NOTA=Nota"_s};
        QTest::newRow("a boolean is a choice")
            << u"select * from RDB$DATABASE where cast(:LIGADO as boolean)"_s
            << QStringList {u"QComboBox edLIGADO"_s} << QStringList {u"LIGADO=Ligado"_s};
        // FIRMA_ACTIVA and LOCAL_ACTIVO, in any letter case, get no row. A bare CLIENTE is just a
        // number with the label "Cliente".
        QTest::newRow("built-in ones take no row, in any case")
            << doc + u"FIRMA = :Firma_Activa and LOCAL = :local_activo and CLIENTE = :CLIENTE"_s
            << QStringList {u"ui::NumericEdit edCLIENTE"_s} << QStringList {u"CLIENTE=Cliente"_s};
        // :A and :a share one row named A, even though remembering values matches names with their
        // case.
        QTest::newRow("a name used twice has one row")
            << doc + u"CLIENTE = :A and LOCAL < :a and NUMERO > :B"_s
            << QStringList {u"ui::NumericEdit edA"_s, u"ui::NumericEdit edB"_s}
            << QStringList {u"A=A"_s, u"B=B"_s};
    }

    void rows()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, editors);
        QFETCH(QStringList, labels);

        QStringList shownEditors;
        QStringList shownLabels;
        QCOMPARE(execute(sql,
                         [&] {
                             // Editors and labels are read while the dialog is visible; Escape
                             // then cancels it, so execute must return 2.
                             shownEditors = rowEditors(*m_dialog);
                             for (const QString &entry : labels) {
                                 // The expected label text after "=" is dropped, and only the name
                                 // is used to find the shown label.
                                 const QString name = entry.section(u'=', 0, 0);
                                 shownLabels.append(name + u'=' + label(*m_dialog, name));
                             }
                             QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
                         }),
                 2);
        QCOMPARE(shownEditors, editors);
        QCOMPARE(shownLabels, labels);
    }

    void placesRowsInParameterOrder()
    {
        // FIRMA_ACTIVA is built-in, so four parameters give three rows.
        execute(u"select * from DOC_CABECALHO where FIRMA = :FIRMA_ACTIVA and CLIENTE = :LISTA_CLIENTES "
                u"and DATA >= :DATA_INICIAL and SERIE = :SERIE"_s,
                [&] {
                    const QList<QLineEdit *> edits = editorsInOrder();
                    QCOMPARE(edits.size(), 3);
                    for (int r = 0; r < edits.size(); ++r) {
                        // Rows are 21 pixels apart from y 8, so editors sit at (150,8), (150,29)
                        // and (150,50), each 200 wide. Labels sit one pixel lower at x 8, bold and
                        // at their size hint.
                        QCOMPARE(edits[r]->geometry().topLeft(), QPoint(150, 21 * r + 8));
                        QCOMPARE(edits[r]->width(), 200);
                        const QString name = edits[r]->objectName().mid(2);
                        const auto *rowLabel
                            = m_dialog->tabParams->findChild<QLabel *>(u"l"_s + name + u"1"_s);
                        QVERIFY(rowLabel);
                        QCOMPARE(rowLabel->pos(), QPoint(8, 21 * r + 9));
                        QVERIFY(rowLabel->font().bold());
                        QCOMPARE(rowLabel->size(), rowLabel->sizeHint());
                    }
                    // The first editor holds the focus as soon as the dialog shows.
                    QCOMPARE(QApplication::focusWidget(), edits[0]);
                    // Enter walks the rows in order and never confirms, also in the last row.
                    QTest::keyClick(edits[0], Qt::Key_Return);
                    QCOMPARE(QApplication::focusWidget(), edits[1]);
                    QTest::keyClick(edits[1], Qt::Key_Enter);
                    QCOMPARE(QApplication::focusWidget(), edits[2]);
                    QTest::keyClick(edits[2], Qt::Key_Return);
                    QVERIFY(m_dialog->isVisible());
                    // Return in the last row moves the focus away from it while the dialog stays
                    // open.
                    QVERIFY(QApplication::focusWidget() != edits[2]);
                    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
                });
    }

    void answers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");

        QTest::newRow("F9 confirms") << int(Qt::Key_F9) << 1;
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << 2;
        // 0 stands for closing the window instead of pressing a key.
        QTest::newRow("closing the window cancels") << 0 << 2;
    }

    void answers()
    {
        QFETCH(int, key);
        QFETCH(int, result);

        const QString sql = u"select * from DOC_CABECALHO where CLIENTE = :CLIENTE"_s;
        // A first confirmation with 7 gives a remembered value and a summary, "(Cliente: 7)", for
        // the second run to keep or replace.
        QCOMPARE(confirm(sql, {u"7"_s}), 1);
        const QString before = m_paramsText;
        QCOMPARE(execute(sql,
                         [&] {
                             type(editorsInOrder().first(), u"9"_s);
                             if (key)
                                 QTest::keyClick(editorsInOrder().first(), Qt::Key(key));
                             else
                                 m_dialog->close();
                         }),
                 result);
        // Confirming with 9 updates both the summary and the remembered value to 9. Cancelling or
        // closing leaves "(Cliente: 7)" and the 64-bit 7.
        QCOMPARE(m_paramsText, result == 1 ? u"(Cliente: 9)"_s : before);
        QCOMPARE(m_dialog->RememberedParams[0].Value, QVariant(result == 1 ? 9LL : 7LL));
    }

    void onlyBuiltInParameters()
    {
        // shown starts true so the check below proves the callback never ran.
        bool shown = true;
        QCOMPARE(execute(
                     u"select * from SUP_0010 where FIRMA = :FIRMA_ACTIVA and CODE = :Local_Activo"_s, [] {},
                     &shown),
                 1);
        // With only built-in parameters, Execute confirms without showing the dialog and leaves
        // the summary as it was.
        QVERIFY(!shown);
        QCOMPARE(m_paramsText, u"(antes)"_s);
        // Values come from the login arguments 1 and 2 given in init().
        QCOMPARE(m_main->dbQuery.paramValue(0), QVariant(1LL));
        QCOMPARE(m_main->dbQuery.paramValue(1), QVariant(2LL));
    }

    void values_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QVariantList>("values");

        // Integer parameters drop the fraction toward zero: "12,7" becomes 12 and "-12,7" becomes
        // -12. The summary keeps the text as typed.
        QTest::newRow("integer truncated toward zero")
            << u"select * from DOC_CABECALHO where CLIENTE = :A and LOCAL = :B"_s
            << QStringList {u"12,7"_s, u"-12,7"_s} << u"(A: 12,7; B: -12,7)"_s << QVariantList {12LL, -12LL};
        // An empty number becomes 0 and an empty text an empty string; the labels "Numero" and
        // "Serie" come from the names.
        QTest::newRow("empty number and empty text")
            << u"select * from DOC_CABECALHO where CLIENTE = :NUMERO and SERIE = :SERIE"_s
            << QStringList {QString(), QString()} << u"(Numero: ; Serie: )"_s << QVariantList {0LL, u""_s};
        // 9007199254740993 is 2^53 + 1, which a double would round. The value must arrive as this
        // exact 64-bit integer.
        QTest::newRow("a whole number beyond a double's digits stays exact")
            << u"select * from DOC_CABECALHO where ID = :ID"_s << QStringList {u"9007199254740993"_s}
            << u"(Id: 9007199254740993)"_s << QVariantList {9007199254740993LL};
        // The decimal column receives "12.5" as a string with a point, although it was typed with
        // a comma.
        QTest::newRow("decimal column keeps its decimals")
            << u"select * from DOC_CABECALHO where TOTAL = :VALOR"_s << QStringList {u"12,5"_s}
            << u"(Valor: 12,5)"_s << QVariantList {u"12.5"_s};
        QTest::newRow("double") << u"select * from STK_0003 where PESO > :PESO"_s << QStringList {u"-0,75"_s}
                                << u"(Peso: -0,75)"_s << QVariantList {-0.75};
        // Dates are typed as DDMMYYYY digits, shown as "01-01-2008", and sent as midnight
        // QDateTime values; the timestamp column gets the same kind. An empty date is a null
        // QVariant and an empty part in the summary.
        QTest::newRow("dates and an empty date")
            << u"select * from DOC_CABECALHO where DATA between :DATA_INICIAL and :DATA_FINAL "
               u"and DATA_HORA_REGISTO > :REGISTO"_s
            << QStringList {u"01012008"_s, QString(), u"29022024"_s}
            << u"(Data inicial: 01-01-2008; Data final: ; Registo: 29-02-2024)"_s
            << QVariantList {QDateTime(QDate(2008, 1, 1), QTime(0, 0)), QVariant(),
                             QDateTime(QDate(2024, 2, 29), QTime(0, 0))};
        // "103005" is typed as digits and becomes 10:30:05.
        QTest::newRow("time")
            << u"select * from DOC_CABECALHO where cast(DATA_HORA_REGISTO as time) > :HORA"_s
            << QStringList {u"103005"_s} << u"(Hora: 10:30:05)"_s << QVariantList {QTime(10, 30, 5)};
        // The customer code goes as an integer, and the product reference as its text.
        QTest::newRow("picker editors")
            << u"select * from DOC_LINHAS l join DOC_CABECALHO c on c.ID = l.DOC_ID "
               u"where c.CLIENTE = :LISTA_CLIENTES and l.ARTIGO = :LISTA_ARTIGOS"_s
            << QStringList {u"12"_s, u"A001"_s} << u"(Cliente: 12; Artigo: A001)"_s
            << QVariantList {12LL, u"A001"_s};
        QTest::newRow("a type outside the classes goes as its text")
            << u"select cast(:NOTA as blob sub_type text) as N from RDB$DATABASE"_s
            << QStringList {u"linha"_s} << u"(Nota: linha)"_s << QVariantList {u"linha"_s};
        // :C and :c form one row that is listed once in the summary, but the query has two
        // parameters and both receive 4.
        QTest::newRow("a name used twice gets the value everywhere")
            << u"select * from DOC_CABECALHO where CLIENTE = :C or LOCAL = :c"_s << QStringList {u"4"_s}
            << u"(C: 4)"_s << QVariantList {4LL, 4LL};
    }

    void values()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, typed);
        QFETCH(QString, summary);
        QFETCH(QVariantList, values);

        QCOMPARE(confirm(sql, typed), 1);
        QCOMPARE(m_paramsText, summary);
        // paramCount matches the expected list, so a repeated name counts once per occurrence in
        // the query.
        QCOMPARE(m_main->dbQuery.paramCount(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(m_main->dbQuery.paramValue(i), values[i]);
            // RememberedParams is indexed by query parameter position and records name and SQL
            // type as the prepared query reports them.
            QCOMPARE(m_dialog->RememberedParams[size_t(i)].Value, values[i]);
            QCOMPARE(m_dialog->RememberedParams[size_t(i)].Name, m_main->dbQuery.paramInfo(i).name);
            QCOMPARE(m_dialog->RememberedParams[size_t(i)].SQLType, m_main->dbQuery.paramInfo(i).sqlType);
        }
        // The server takes every value as assigned.
        m_main->dbQuery.open();
        QVERIFY(m_main->dbQuery.isActive());
    }

    void decimalReachesTheServerExactly()
    {
        const QString sql
            = u"select count(*) as N from RDB$DATABASE where cast(:VALOR as numeric(15,2)) = 12.50"_s;
        QCOMPARE(confirm(sql, {u"12,5"_s}), 1);
        // A scale of -2 means two decimals, so the comparison with 12.50 counting one row shows
        // the value arrived without rounding.
        QCOMPARE(m_main->dbQuery.paramInfo(0).scale, short(-2));
        m_main->dbQuery.open();
        QCOMPARE(m_main->dbQuery.asInteger(u"N"_s), 1);
    }

    void rememberedValues_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("offered");

        const QString doc = u"select * from DOC_CABECALHO where "_s;
        // FIRMA_ACTIVA takes no row, so four texts fill four editors. An empty second statement
        // reruns the first, and the date is offered back as "01-01-2008".
        QTest::newRow("the same query again")
            << doc
                + u"FIRMA = :FIRMA_ACTIVA and CLIENTE = :LISTA_CLIENTES and DATA >= :DATA_INICIAL and "
                  u"TOTAL > :VALOR and SERIE = :SERIE"_s
            << QStringList {u"12"_s, u"01012008"_s, u"12,5"_s, u"A"_s} << QString()
            << QStringList {u"12"_s, u"01-01-2008"_s, u"12,5"_s, u"A"_s};
        // Values are matched by name, not position: after reordering, B is offered "X" in the
        // first row and A "3" in the second.
        QTest::newRow("moved to other positions")
            << doc + u"CLIENTE = :A and SERIE = :B"_s << QStringList {u"3"_s, u"X"_s}
            << doc + u"SERIE = :B and FIRMA = :FIRMA_ACTIVA and CLIENTE = :A"_s
            << QStringList {u"X"_s, u"3"_s};
        // D changed from date to timestamp and N from integer to decimal column, so neither
        // remembered value is offered.
        QTest::newRow("a changed type is not offered")
            << doc + u"DATA = :D and CLIENTE = :N"_s << QStringList {u"01012008"_s, u"5"_s}
            << doc + u"DATA_HORA_REGISTO = :D and TOTAL = :N"_s << QStringList {QString(), QString()};
        // Cliente and CLIENTE do not match, so nothing is offered.
        QTest::newRow("names match with their case")
            << doc + u"CLIENTE = :Cliente"_s << QStringList {u"5"_s} << doc + u"CLIENTE = :CLIENTE"_s
            << QStringList {QString()};
    }

    void rememberedValues()
    {
        QFETCH(QString, first);
        QFETCH(QStringList, typed);
        QFETCH(QString, second);
        QFETCH(QStringList, offered);

        QCOMPARE(confirm(first, typed), 1);
        QStringList shown;
        // The second run only reads what the editors offer, then cancels.
        execute(second.isEmpty() ? first : second, [&] {
            shown = editorTexts();
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        QCOMPARE(shown, offered);
    }

    void cancelKeepsTheConfirmedValues()
    {
        const QString sql
            = u"select * from DOC_CABECALHO where CLIENTE = :LISTA_CLIENTES and SERIE = :SERIE"_s;
        QCOMPARE(confirm(sql, {u"12"_s, u"A"_s}), 1);
        QCOMPARE(execute(sql,
                         [&] {
                             // 99 replaces 12 but the dialog is cancelled; the summary and the
                             // offered values must still show the confirmed 12 and A.
                             type(editorsInOrder()[0], u"99"_s);
                             QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
                         }),
                 2);
        QCOMPARE(m_paramsText, u"(Cliente: 12; Serie: A)"_s);
        QStringList shown;
        execute(sql, [&] {
            shown = editorTexts();
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        QCOMPARE(shown, QStringList({u"12"_s, u"A"_s}));
    }

    void booleanChoice_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("found");

        // choice is the number of Down presses from the first item: 0 keeps the empty item, which
        // sends NULL, 1 picks Verdadeiro and 2 Falso. found lists the LIGACOES IDs that "is not
        // distinct from" matches, so NULL finds ID 3.
        QTest::newRow("Verdadeiro") << 1 << u"(Ligado: Verdadeiro)"_s << QVariant(true)
                                    << QStringList {u"1"_s};
        QTest::newRow("Falso") << 2 << u"(Ligado: Falso)"_s << QVariant(false) << QStringList {u"2"_s};
        QTest::newRow("nothing is NULL") << 0 << u"(Ligado: )"_s << QVariant() << QStringList {u"3"_s};
    }

    // A BOOLEAN parameter is chosen among Verdadeiro, Falso and nothing; the server receives
    // the boolean, or NULL, and the choice is offered again.
    void booleanChoice()
    {
        QFETCH(int, choice);
        QFETCH(QString, summary);
        QFETCH(QVariant, value);
        QFETCH(QStringList, found);

        const QString sql
            = u"select ID from LIGACOES where LIGADO is not distinct from :LIGADO order by ID"_s;
        QStringList items;
        QCOMPARE(execute(sql,
                         [&] {
                             auto *editor = m_dialog->tabParams->findChild<QComboBox *>(u"edLIGADO"_s);
                             QVERIFY(editor);
                             for (int i = 0; i < editor->count(); ++i)
                                 items << editor->itemText(i);
                             // Through the other choices first, with the keys a user presses.
                             QTest::keyClick(editor, Qt::Key_End);
                             QTest::keyClick(editor, Qt::Key_Home);
                             for (int i = 0; i < choice; ++i)
                                 QTest::keyClick(editor, Qt::Key_Down);
                             QTest::keyClick(editor, Qt::Key_F9);
                         }),
                 1);
        QCOMPARE(items, (QStringList {QString(), u"Verdadeiro"_s, u"Falso"_s}));
        QCOMPARE(m_paramsText, summary);
        QCOMPARE(m_main->dbQuery.paramValue(0), value);
        m_main->dbQuery.open();
        QStringList ids;
        // Collects every returned ID to show that a single row matched.
        for (m_main->dbQuery.first(); !m_main->dbQuery.eof(); m_main->dbQuery.next())
            ids << m_main->dbQuery.value(0).toString();
        QCOMPARE(ids, found);
        // The query is closed before the next execute, which prepares it again.
        m_main->dbQuery.close();

        QString offered;
        execute(sql, [&] {
            offered = m_dialog->tabParams->findChild<QComboBox *>(u"edLIGADO"_s)->currentText();
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        // The second run must offer the same item that was confirmed, including the empty one.
        QCOMPARE(offered, items.at(choice));
    }

    void sixtyParameters()
    {
        QStringList conditions;
        QStringList typed;
        // Sixty parameters P1 to P60, each typed as its own number.
        for (int i = 1; i <= 60; ++i) {
            conditions.append(u"CODE <> :P%1"_s.arg(i));
            typed.append(QString::number(i));
        }
        const QString sql = u"select * from SUP_0010 where "_s + conditions.join(u" and "_s);
        QCOMPARE(confirm(sql, typed), 1);
        QVERIFY(m_paramsText.startsWith(u"(P1: 1; P2: 2; "_s));
        QVERIFY(m_paramsText.endsWith(u"; P60: 60)"_s));
        // The entry at index 50 holds P51, the 51st parameter.
        QCOMPARE(m_dialog->RememberedParams[50].Name, u"P51"_s);

        QStringList shown;
        int lowest = 0;
        execute(sql, [&] {
            shown = editorTexts();
            // The bottom edge of the last editor is recorded to compare with the page height
            // below.
            lowest = editorsInOrder().last()->geometry().bottom();
            QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
        });
        // Only the first 51 rows are expected back; the last 9 are expected empty.
        QCOMPARE(shown.mid(0, 51), typed.mid(0, 51));
        QCOMPARE(shown.mid(51), QStringList(9, QString()));
        // Far below the page: reached with Enter and Tab, or by enlarging the window.
        QVERIFY(lowest > m_dialog->tabParams->height());
    }

    void valuesThatDoNotConvert_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("valid");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");

        // Each row gives the condition, a valid value confirmed first, the text that fails, and
        // the exact error message.
        QTest::newRow("a bare minus")
            << u"CLIENTE = :NUMERO"_s << u"1"_s << u"-"_s << u"'-' não é um valor numérico válido."_s;
        QTest::newRow("text in an entity editor") << u"CLIENTE = :LISTA_CLIENTES"_s << u"1"_s << u"doze"_s
                                                  << u"'doze' não é um valor numérico válido."_s;
        QTest::newRow("a point in an entity editor") << u"CLIENTE = :LISTA_CLIENTES"_s << u"1"_s << u"1.5"_s
                                                     << u"Use a vírgula como separador decimal."_s;
        QTest::newRow("a day that does not exist")
            << u"DATA = :DIA"_s << u"01012024"_s << u"31022024"_s << u"'31-02-2024' não é uma data válida."_s;
        // "256000" is shown in the message as '25:60:00', and "31022024" in the row above as
        // '31-02-2024'.
        QTest::newRow("a time that does not exist")
            << u"cast(DATA_HORA_REGISTO as time) = :HORA"_s << u"100000"_s << u"256000"_s
            << u"'25:60:00' não é uma hora válida."_s;
        QTest::newRow("a whole number too large")
            << u"ID = :ID"_s << u"1"_s << u"99999999999999999999"_s
            << u"O valor '99999999999999999999' está fora dos limites."_s;
    }

    void valuesThatDoNotConvert()
    {
        QFETCH(QString, condition);
        QFETCH(QString, valid);
        QFETCH(QString, typed);
        QFETCH(QString, message);

        // SERIE comes first, so the failing editor is always the second row.
        const QString sql = u"select * from DOC_CABECALHO where SERIE = :SERIE and "_s + condition;
        // A prior valid confirmation gives a summary and remembered values to compare against
        // after the failed attempt.
        QCOMPARE(confirm(sql, {u"A"_s, valid}), 1);
        const QString summary = m_paramsText;
        // Copies the whole array so values can be compared entry by entry after the failure.
        const std::array<TSQLParams, TfrmParams::RememberedCount> remembered = m_dialog->RememberedParams;

        // Records the message boxes shown while it exists; they are read back through shown().
        ui::MessageScript script;
        QStringList after;
        bool stayedOpen = false;
        QCOMPARE(execute(sql,
                         [&] {
                             type(editorsInOrder()[0], u"B"_s);
                             type(editorsInOrder()[1], typed);
                             QTest::keyClick(editorsInOrder()[1], Qt::Key_F9);
                             // A failed conversion keeps the dialog open after F9; it is then
                             // cancelled with Escape, so execute returns 2.
                             stayedOpen = m_dialog->isVisible();
                             after = editorTexts();
                             QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
                         }),
                 2);
        QVERIFY(stayedOpen);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
        QCOMPARE(script.shown().first().caption, u"VLQ2 - Explorador de dados"_s);
        QCOMPARE(script.shown().first().text, message);
        // Both editors keep what the user typed, including the first row changed to B.
        QCOMPARE(after.first(), u"B"_s);
        QVERIFY(!after.last().isEmpty());
        // Nothing of the failed confirmation stays.
        QCOMPARE(m_paramsText, summary);
        for (int i = 0; i < TfrmParams::RememberedCount; ++i)
            QCOMPARE(m_dialog->RememberedParams[size_t(i)].Value, remembered[size_t(i)].Value);
    }

    void pickers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("summary");

        const QString doc = u"select * from DOC_LINHAS l join DOC_CABECALHO c on c.ID = l.DOC_ID where "_s;
        // key decides the picker action: Return takes the row at the typed code, Down moves to the
        // next row and then takes it, and Escape cancels and leaves the typed text.
        QTest::newRow("supplier on the typed code")
            << doc + u"c.CLIENTE = :LISTA_FORNECEDORES"_s << u"12"_s << int(Qt::Key_Return)
            << u"Fornecedores"_s << u"12"_s << u"(Fornecedor: 12)"_s;
        // Suppliers and entities use the customers dialog with a different caption.
        QTest::newRow("any entity, the next row")
            << doc + u"c.CLIENTE = :LISTA_ENTIDADES"_s << u"12"_s << int(Qt::Key_Down) << u"Entidades"_s
            << u"13"_s << u"(Entidade: 13)"_s;
        QTest::newRow("customer picker cancelled")
            << doc + u"c.CLIENTE = :LISTA_CLIENTES"_s << u"3"_s << int(Qt::Key_Escape) << u"Clientes"_s
            << u"3"_s << u"(Cliente: 3)"_s;
        QTest::newRow("product, the next row")
            << doc + u"l.ARTIGO = :LISTA_ARTIGOS"_s << u"VIN003"_s << int(Qt::Key_Down) << u"Artigos"_s
            << u"VIN004"_s << u"(Artigo: VIN004)"_s;
        // Cancelling keeps the lower-case "vin003" exactly as typed.
        QTest::newRow("product picker cancelled")
            << doc + u"l.ARTIGO = :LISTA_ARTIGOS"_s << u"vin003"_s << int(Qt::Key_Escape) << u"Artigos"_s
            << u"vin003"_s << u"(Artigo: vin003)"_s;
    }

    // F10 in a picker editor opens its picker on the typed value; the answer fills the editor.
    void pickers()
    {
        QFETCH(QString, sql);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(QString, summary);

        QString shownCaption;
        QString after;
        QCOMPARE(execute(sql,
                         [&] {
                             QLineEdit *edit = editorsInOrder().first();
                             type(edit, typed);
                             // Rows named with ARTIGOS open the products dialog; every entity kind
                             // opens the customers dialog.
                             QDialog *picker = sql.contains(u"ARTIGOS"_s)
                                 ? static_cast<QDialog *>(m_products.get())
                                 : m_customers.get();
                             {
                                 testsupport::WhenShown user(picker, [&] {
                                     shownCaption = picker->windowTitle();
                                     // Keys go to whatever widget has the focus in the picker once
                                     // it shows.
                                     QWidget *grid = QApplication::focusWidget();
                                     if (key == Qt::Key_Down) {
                                         QTest::keyClick(grid, Qt::Key_Down);
                                         QTest::keyClick(grid, Qt::Key_Return);
                                     } else {
                                         QTest::keyClick(grid, Qt::Key(key));
                                     }
                                 });
                                 // The inner block destroys this WhenShown before F9, so it cannot
                                 // react to later dialogs.
                                 QTest::keyClick(edit, Qt::Key_F10);
                                 QVERIFY(user.ran());
                             }
                             after = edit->text();
                             // F9 is sent only after the parameter dialog is active again, so it
                             // reaches the dialog and not the closing picker.
                             QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
                             QTest::keyClick(edit, Qt::Key_F9);
                         }),
                 1);
        QCOMPARE(shownCaption, caption);
        QCOMPARE(after, text);
        QCOMPARE(m_paramsText, summary);
    }

    void editActions()
    {
        execute(u"select * from DOC_CABECALHO where SERIE = :SERIE and NOME_CLIENTE = :NOME"_s, [&] {
            QLineEdit *serie = editorsInOrder()[0];
            QLineEdit *nome = editorsInOrder()[1];
            type(serie, u"FT2024"_s);
            serie->selectAll();
            // The actions' enabled state is read only after idle processing has run.
            testsupport::waitForIdle();
            QVERIFY(m_dialog->acCopiar->isEnabled());
            QVERIFY(m_dialog->acCortar->isEnabled());
            // Ctrl+X cuts the selected text to the clipboard and leaves the editor empty.
            QTest::keyClick(serie, Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(serie->text(), QString());
            nome->setFocus();
            testsupport::waitForIdle();
            // The empty NOME editor has no selection, so copy is off, while paste is on because
            // the clipboard holds "FT2024".
            QVERIFY(!m_dialog->acCopiar->isEnabled());
            QVERIFY(m_dialog->acColar->isEnabled());
            m_dialog->acColar->trigger();
            QCOMPARE(nome->text(), u"FT2024"_s);
            // Escape closes the dialog so execute returns.
            QTest::keyClick(nome, Qt::Key_Escape);
        });
    }

    void capitalizeFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capitalized");

        // The first letter is uppercased and the rest lowercased: "DATA INICIAL" becomes "Data
        // inicial".
        QTest::newRow("upper") << u"DATA INICIAL"_s << u"Data inicial"_s;
        QTest::newRow("mixed") << u"dataFim"_s << u"Datafim"_s;
        QTest::newRow("empty") << QString() << QString();
        // Accented letters keep their case in either position, so "éPOCA ÚTIL" becomes "época
        // Útil" while the plain letters change.
        QTest::newRow("accented letters stay as they are") << u"éPOCA ÚTIL"_s << u"época Útil"_s;
    }

    void capitalizeFirst()
    {
        QFETCH(QString, text);
        QFETCH(QString, capitalized);

        QCOMPARE(TfrmParams::CapitalizeFirst(text), capitalized);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before any widget, so it is created before the test
    // object. QTEST_SET_MAIN_SOURCE_PATH records the source directory for test data lookups.
    ui::Application application(argc, argv);
    tst_TfrmParams test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TfrmParams.moc"
