/*
 * Tests the window that lists the connected database's tables, their stored columns and a fixed
 * set of variables. From these it builds a one-line select preview, or on a double click it
 * inserts an item at the caret of the main window's SQL editor. Each test gets a fresh, shown main
 * window connected to a database made once from the foreign template plus Schema. It also gets a
 * TfrmFields built over that connection, the main window, its page control and a getter for its
 * editor, and the global frmFields points at it for the test's length. A MessageScript records
 * message boxes, so tests require none or exactly one. Items show the database comment, or the
 * name when the comment is absent or blank.
 */
#include "params/unFields.h"

#include "support/DemoDatabase.h"
#include "support/FirebirdServer.h"
#include "support/Idle.h"
#include "ui/Application.h"
#include "ui/MessageBox.h"
#include "workspace/unMain.h"

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Described, blank-described and undescribed tables and columns, a computed column, a view,
// and names with a quote and with accents.
const QString Schema = u"CREATE TABLE ARTIGOS (CODIGO INTEGER, NOME VARCHAR(40), PRECO NUMERIC(15,2),"
                       " DOBRO COMPUTED BY (PRECO * 2), UNIDADE VARCHAR(5));\n"
                       "COMMENT ON TABLE ARTIGOS IS 'Artigos';\n"
                       "COMMENT ON COLUMN ARTIGOS.NOME IS 'Nome do artigo';\n"
                       "COMMENT ON COLUMN ARTIGOS.PRECO IS '   ';\n"
                       "CREATE TABLE BRANCOS (A INTEGER);\n"
                       "COMMENT ON TABLE BRANCOS IS '\t ';\n"
                       "CREATE TABLE \"CLIENTE'S\" (X INTEGER);\n"
                       "COMMENT ON TABLE \"CLIENTE'S\" IS 'Clientes com plica';\n"
                       "CREATE TABLE \"PREÇOS\" (\"DESCRIÇÃO\" VARCHAR(10), VALOR INTEGER);\n"
                       "COMMENT ON COLUMN \"PREÇOS\".\"DESCRIÇÃO\" IS 'Descrição do preço';\n"
                       "CREATE VIEW V_ARTIGOS AS SELECT CODIGO FROM ARTIGOS;"_s;

// Texts of every item, in row order.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// Row of the first item whose text matches exactly, or -1 when there is none.
int rowOf(const QListWidget *list, const QString &text)
{
    return int(itemTexts(list).indexOf(text));
}

// Clicks the centre of the item with this text, so the list's own click handling runs, not just a
// change of current row.
void click(QListWidget *list, const QString &text)
{
    const QRect rect = list->visualItemRect(list->item(rowOf(list, text)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

} // namespace

// Each test begins with the main window shown and connected, and the fields window created but
// hidden.
class tst_TfrmFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsTheTablesAndTheirStoredColumns();
    void drawsDescriptionsOrNames_data();
    void drawsDescriptionsOrNames();
    void previewFollowsListOrder_data();
    void previewFollowsListOrder();
    void previewSelectsAllOnFocus();
    void insertsAtTheCaret_data();
    void insertsAtTheCaret();
    void placedAtTheMainWindowsCornerOnlyOnce();
    void actionCheckedWhileShowing();
    void databaseWithoutTables();
    void lostConnectionShowsNamesAndOneMessage();

private:
    void selectTable(const QString &table);

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmFields> m_fields;
};

void tst_TfrmFields::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Besides the Schema tables, the template's database holds a table named CLIENTES, which
    // appears in the lists.
    m_path = testsupport::createForeignDatabase(m_dir.filePath(u"described"_s));
    QVERIFY(!m_path.isEmpty());
    QVERIFY(testsupport::runIsql(m_path, Schema));
}

void tst_TfrmFields::init()
{
    m_main = std::make_unique<TfrmMain>();
    m_main->session().dbConnection.setDatabaseName(m_path);
    m_main->session().dbConnection.setUserName(u"SYSDBA"_s);
    m_main->session().dbConnection.open();
    // A fixed geometry gives placedAtTheMainWindowsCornerOnlyOnce a known frame to measure from.
    m_main->setGeometry(50, 40, 900, 700);
    m_main->show();
    // The editor is handed over as a callable that returns the main window's mmSQL.
    m_fields = std::make_unique<TfrmFields>(m_main->session().dbConnection, *m_main, *m_main->pgsMain,
                                            [this] { return m_main->mmSQL; });
    // cleanup clears the global before destroying the window, so it never points at a freed one.
    frmFields = m_fields.get();
}

void tst_TfrmFields::cleanup()
{
    frmFields = nullptr;
    m_fields.reset();
    m_main.reset();
}

void tst_TfrmFields::selectTable(const QString &table)
{
    // Changes the current row directly, without a click.
    m_fields->listTables->setCurrentRow(rowOf(m_fields->listTables, table));
}

void tst_TfrmFields::listsTheTablesAndTheirStoredColumns()
{
    ui::MessageScript script;
    m_fields->show();
    QVERIFY(script.shown().isEmpty());
    // Tables come in name order, and the view V_ARTIGOS is left out. The first table, ARTIGOS, is
    // selected, and its columns omit the computed DOBRO. No message is shown.
    QCOMPARE(itemTexts(m_fields->listTables),
             (QStringList {u"ARTIGOS"_s, u"BRANCOS"_s, u"CLIENTE'S"_s, u"CLIENTES"_s, u"PREÇOS"_s}));
    QCOMPARE(m_fields->listTables->currentRow(), 0);
    QCOMPARE(itemTexts(m_fields->listFields),
             (QStringList {u"CODIGO"_s, u"NOME"_s, u"PRECO"_s, u"UNIDADE"_s}));
    // The variables are a fixed list, the same for any database.
    QCOMPARE(itemTexts(m_fields->listVariables),
             (QStringList {u":firma_activa"_s, u":local_activo"_s, u":lista_entidades"_s,
                           u":lista_clientes"_s, u":lista_fornecedores"_s, u":lista_artigos"_s}));
}

void tst_TfrmFields::drawsDescriptionsOrNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column"); // empty: the table's own item
    QTest::addColumn<QString>("shown");

    // A blank description is only spaces or a tab, as for PRECO and BRANCOS, and it falls back to
    // the name just as a missing one does. Quotes and accents in names do not disturb the lookup.
    QTest::newRow("described table") << u"ARTIGOS"_s << QString() << u"Artigos"_s;
    QTest::newRow("table without description") << u"CLIENTES"_s << QString() << u"CLIENTES"_s;
    QTest::newRow("table with a blank description") << u"BRANCOS"_s << QString() << u"BRANCOS"_s;
    QTest::newRow("table named with a quote") << u"CLIENTE'S"_s << QString() << u"Clientes com plica"_s;
    QTest::newRow("table named with accents") << u"PREÇOS"_s << QString() << u"PREÇOS"_s;
    QTest::newRow("described column") << u"ARTIGOS"_s << u"NOME"_s << u"Nome do artigo"_s;
    QTest::newRow("column without description") << u"ARTIGOS"_s << u"CODIGO"_s << u"CODIGO"_s;
    QTest::newRow("column with a blank description") << u"ARTIGOS"_s << u"PRECO"_s << u"PRECO"_s;
    QTest::newRow("accented column") << u"PREÇOS"_s << u"DESCRIÇÃO"_s << u"Descrição do preço"_s;
    QTest::newRow("column of a table named with a quote") << u"CLIENTE'S"_s << u"X"_s << u"X"_s;
}

void tst_TfrmFields::drawsDescriptionsOrNames()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, shown);

    ui::MessageScript script;
    m_fields->show();
    selectTable(table);
    QListWidget *list = column.isEmpty() ? m_fields->listTables : m_fields->listFields;
    const int row = rowOf(list, column.isEmpty() ? table : column);
    QVERIFY(row >= 0);
    // itemText gives the text the list draws for that row.
    QCOMPARE(m_fields->itemText(list, row), shown);
    // Drawing both lists shows no message.
    QVERIFY(!m_fields->listTables->grab().isNull());
    QVERIFY(!m_fields->listFields->grab().isNull());
    // Lets pending events run, so a message posted while drawing would be recorded before the
    // check.
    testsupport::waitForIdle();
    QVERIFY(script.shown().isEmpty());
}

void tst_TfrmFields::previewFollowsListOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("preview");

    QTest::newRow("no column") << u"ARTIGOS"_s << QStringList() << u"select * from ARTIGOS"_s;
    QTest::newRow("one column") << u"ARTIGOS"_s << QStringList {u"NOME"_s} << u"select NOME from ARTIGOS"_s;
    QTest::newRow("list order, not click order") << u"ARTIGOS"_s << QStringList {u"UNIDADE"_s, u"CODIGO"_s}
                                                 << u"select CODIGO, UNIDADE from ARTIGOS"_s;
    QTest::newRow("a second click deselects")
        << u"ARTIGOS"_s << QStringList {u"NOME"_s, u"PRECO"_s, u"NOME"_s} << u"select PRECO from ARTIGOS"_s;
    QTest::newRow("table named with a quote")
        << u"CLIENTE'S"_s << QStringList {u"X"_s} << u"select X from CLIENTE'S"_s;
    QTest::newRow("accented names") << u"PREÇOS"_s << QStringList {u"VALOR"_s, u"DESCRIÇÃO"_s}
                                    << u"select DESCRIÇÃO, VALOR from PREÇOS"_s;
}

void tst_TfrmFields::previewFollowsListOrder()
{
    QFETCH(QString, table);
    QFETCH(QStringList, clicks);
    QFETCH(QString, preview);

    m_fields->show();
    // A table clicked after columns were chosen starts again with none.
    click(m_fields->listFields, m_fields->listFields->item(0)->text());
    click(m_fields->listTables, table);
    // The preview names the table as it is, without quoting, even for CLIENTE'S and PREÇOS.
    QCOMPARE(m_fields->mmSQL->toPlainText(), u"select * from "_s + table);
    for (const QString &column : clicks)
        click(m_fields->listFields, column);
    QCOMPARE(m_fields->mmSQL->toPlainText(), preview);
    QCOMPARE(m_fields->mmSQL->document()->blockCount(), 1);
}

void tst_TfrmFields::previewSelectsAllOnFocus()
{
    m_fields->show();
    // The window must be active before setFocus can move focus, and QTRY waits for the focus to
    // arrive.
    QVERIFY(QTest::qWaitForWindowActive(m_fields.get()));
    click(m_fields->listTables, u"ARTIGOS"_s);
    m_fields->mmSQL->setFocus();
    QTRY_VERIFY(m_fields->mmSQL->hasFocus());
    // Taking focus selects the whole preview text.
    QCOMPARE(m_fields->mmSQL->textCursor().selectedText(), u"select * from ARTIGOS"_s);
}

void tst_TfrmFields::insertsAtTheCaret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret"); // the caret's index on the same line afterwards

    // The caret ends just after the inserted text. For example, index 14 plus the 13 characters of
    // :firma_activa gives 27. An index past the line's end inserts at the end, which is 14 in
    // "where FIRMA = ". The index counts characters, with ç as one.
    QTest::newRow("start of the line") << u"where FIRMA ="_s << 0 << 0 << u"listVariables"_s
                                       << u":firma_activa"_s << u":firma_activawhere FIRMA ="_s << 13;
    QTest::newRow("middle of the line") << u"where FIRMA =  and"_s << 0 << 14 << u"listVariables"_s
                                        << u":firma_activa"_s << u"where FIRMA = :firma_activa and"_s << 27;
    QTest::newRow("past the end of the line") << u"where FIRMA = "_s << 0 << 40 << u"listVariables"_s
                                              << u":firma_activa"_s << u"where FIRMA = :firma_activa"_s << 27;
    QTest::newRow("empty editor") << QString() << 0 << 0 << u"listVariables"_s << u":lista_clientes"_s
                                  << u":lista_clientes"_s << 15;
    QTest::newRow("second line") << u"select *\r\nfrom "_s << 1 << 5 << u"listTables"_s << u"ARTIGOS"_s
                                 << u"select *\r\nfrom ARTIGOS"_s << 12;
    QTest::newRow("after accented text on the line")
        << u"where preço =  and"_s << 0 << 14 << u"listVariables"_s << u":local_activo"_s
        << u"where preço = :local_activo and"_s << 27;
    QTest::newRow("only the double-clicked of three selected columns")
        << u"select  from ARTIGOS"_s << 0 << 7 << u"listFields"_s << u"NOME"_s
        << u"select NOME from ARTIGOS"_s << 11;
}

void tst_TfrmFields::insertsAtTheCaret()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, index);
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(QString, result);
    QFETCH(int, caret);

    SqlEditor *editor = m_main->mmSQL;
    editor->setText(text);
    editor->setCursorPosition(line, index);
    // The editor's page is not the current one; after the insert, the window is expected to switch
    // to page 0 and focus the editor.
    m_main->pgsMain->setCurrentIndex(1);
    m_fields->show();
    auto *target = m_fields->findChild<QListWidget *>(list);
    // CODIGO and UNIDADE are selected first, so three columns are selected when NOME is
    // double-clicked, yet only NOME is inserted.
    if (target == m_fields->listFields) {
        for (const QString &column : {u"CODIGO"_s, u"UNIDADE"_s})
            click(target, column);
    }
    const QRect rect = target->visualItemRect(target->item(rowOf(target, item)));
    // A double-click as the system delivers it: a click, then the second press and release.
    QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(target->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseRelease(target->viewport(), Qt::LeftButton, {}, rect.center());

    QCOMPARE(editor->text(), result);
    int caretLine = -1;
    int caretIndex = -1;
    editor->getCursorPosition(&caretLine, &caretIndex);
    QCOMPARE(caretLine, line);
    QCOMPARE(caretIndex, caret);
    // The insert brings back the editor's page and gives it focus, so typing can go on at the new
    // caret.
    QCOMPARE(m_main->pgsMain->currentIndex(), 0);
    QTRY_VERIFY(editor->hasFocus());
}

void tst_TfrmFields::placedAtTheMainWindowsCornerOnlyOnce()
{
    const QRect main = m_main->frameGeometry();
    m_fields->show();
    const QRect own = m_fields->frameGeometry();
    QCOMPARE(m_fields->geometry().size(), QSize(253, 285));
    // QRect's right and bottom are the last pixel, so adding 1 turns them into edges. The window's
    // frame sits 20 pixels inside the main window's bottom-right corner.
    QCOMPARE(own.right() + 1, main.right() + 1 - 20);
    QCOMPARE(own.bottom() + 1, main.bottom() + 1 - 20);

    // Later showings keep the window where the user left it, reload the tables and select the
    // first one again, and leave the preview as it was.
    m_fields->move(10, 20);
    click(m_fields->listTables, u"CLIENTES"_s);
    const QPoint moved = m_fields->pos();
    m_fields->hide();
    // A window placed on every showing would follow this move, so an unchanged position shows the
    // placement happened only once.
    m_main->move(300, 200);
    m_fields->show();
    QCOMPARE(m_fields->pos(), moved);
    // The reload selects ARTIGOS again, but the preview still holds the text built from the
    // CLIENTES click.
    QCOMPARE(m_fields->listTables->currentRow(), 0);
    QCOMPARE(itemTexts(m_fields->listFields),
             (QStringList {u"CODIGO"_s, u"NOME"_s, u"PRECO"_s, u"UNIDADE"_s}));
    QCOMPARE(m_fields->mmSQL->toPlainText(), u"select * from CLIENTES"_s);
}

void tst_TfrmFields::actionCheckedWhileShowing()
{
    testsupport::waitForIdle();
    // acCampos starts unchecked. Its check follows the window's visibility both when the action
    // toggles it and when the window is closed directly.
    QVERIFY(!m_main->acCampos->isChecked());
    m_main->acCampos->trigger();
    testsupport::waitForIdle();
    QVERIFY(m_fields->isVisible());
    QVERIFY(m_main->acCampos->isChecked());
    m_main->acCampos->trigger();
    testsupport::waitForIdle();
    QVERIFY(!m_fields->isVisible());
    QVERIFY(!m_main->acCampos->isChecked());
    // Closed by its own title bar.
    m_main->acCampos->trigger();
    testsupport::waitForIdle();
    QVERIFY(m_main->acCampos->isChecked());
    m_fields->close();
    testsupport::waitForIdle();
    QVERIFY(!m_main->acCampos->isChecked());
}

void tst_TfrmFields::databaseWithoutTables()
{
    const QString path = testsupport::createForeignDatabase(m_dir.filePath(u"empty"_s));
    QVERIFY(!path.isEmpty());
    // Dropping CLIENTES, the only template table the lists would show, leaves no table at all.
    QVERIFY(testsupport::runIsql(path, u"DROP TABLE CLIENTES;"_s));
    m_main->session().dbConnection.close();
    m_main->session().dbConnection.setDatabaseName(path);
    m_main->session().dbConnection.open();

    ui::MessageScript script;
    m_fields->show();
    QCOMPARE(m_fields->listTables->count(), 0);
    QCOMPARE(m_fields->listFields->count(), 0);
    // A table click with no table still builds a preview, with an empty name, and shows no
    // message.
    m_fields->listTablesClick();
    QCOMPARE(m_fields->mmSQL->toPlainText(), u"select * from "_s);
    QVERIFY(!m_fields->grab().isNull());
    testsupport::waitForIdle();
    // Neither the empty lists, the click nor drawing the window may raise a message.
    QVERIFY(script.shown().isEmpty());
}

// The connection goes through a server that is stopped while the window shows.
void tst_TfrmFields::lostConnectionShowsNamesAndOneMessage()
{
    // The server is stopped while the database file is created and loaded with Schema, then
    // started again to serve it. The connection goes through the server by its remote path and
    // credentials.
    testsupport::FirebirdServer server;
    QVERIFY(server.start());
    server.stop();
    const QString path = testsupport::createForeignDatabase(m_dir.filePath(u"server"_s));
    QVERIFY(!path.isEmpty());
    QVERIFY(testsupport::runIsql(path, Schema));
    QVERIFY(server.start());

    db::Connection connection;
    connection.setDatabaseName(testsupport::FirebirdServer::remotePath(path));
    connection.setUserName(server.user());
    connection.setPassword(server.password());
    connection.open();
    // The window gets its own one-page tab widget and an editor getter returning nullptr, while
    // still being given the main window.
    QTabWidget pages;
    pages.addTab(new QWidget, u"Editar"_s);
    TfrmFields fields(connection, *m_main, pages, [] { return nullptr; });
    fields.show();
    // The showing reads the descriptions while the server is running.
    QCOMPARE(fields.itemText(fields.listTables, 0), u"Artigos"_s);

    ui::MessageScript script;
    // Messages are recorded only from here on, once the server is gone.
    server.stop();
    // Drawing asks the database nothing: repaints go on with what the showing read.
    for (int repaint = 0; repaint < 3; ++repaint) {
        QVERIFY(!fields.listTables->grab().isNull());
        QVERIFY(!fields.listFields->grab().isNull());
        testsupport::waitForIdle();
    }
    QVERIFY(script.shown().isEmpty());
    QCOMPARE(fields.itemText(fields.listTables, 0), u"Artigos"_s);
    QCOMPARE(fields.itemText(fields.listFields, 1), u"Nome do artigo"_s);

    // The click that meets the lost connection says so once and changes no list; later clicks
    // only rebuild the preview from what the lists hold, and a new showing keeps them.
    click(fields.listTables, u"BRANCOS"_s);
    testsupport::waitForIdle();
    // Exactly one error is shown, and the failed read leaves the connection closed.
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().kind, ui::MessageKind::Error);
    QVERIFY(!connection.isOpen());
    // Later clicks rebuild the preview from the list texts alone, without another message.
    click(fields.listTables, u"CLIENTES"_s);
    QCOMPARE(fields.mmSQL->toPlainText(), u"select * from CLIENTES"_s);
    fields.hide();
    fields.show();
    // With the connection closed, a new showing keeps the five tables and the ARTIGOS columns
    // already read, and drawing raises no second message.
    QCOMPARE(fields.listTables->count(), 5);
    QCOMPARE(itemTexts(fields.listFields), (QStringList {u"CODIGO"_s, u"NOME"_s, u"PRECO"_s, u"UNIDADE"_s}));
    QVERIFY(!fields.grab().isNull());
    testsupport::waitForIdle();
    QCOMPARE(script.shown().size(), 1);
}

int main(int argc, char **argv)
{
    // The test runs under the program's own application object instead of QTEST_MAIN's.
    ui::Application application(argc, argv);
    tst_TfrmFields test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TfrmFields.moc"
