/*
 * Exercises the filter builder dialog through its widgets. Conditions are filled through each tree
 * row's column and operator combos and value edits, groups are built and changed through the join
 * button's menu, and the filter the dialog returns is checked by describe and by the rows it lets
 * through. Message boxes are captured by Messages rather than shown, so the tests can compare
 * their texts. Further tests cover saving and opening filter files, refusing bad values on apply
 * and accept, the applied signal, and the dialog's fixed texts.
 */
#include "grid/FilterBuilderDialog.h"

#include "grid/FilterFixture.h"
#include "grid/core/FilterFile.h"
#include "support/Files.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

// Lets FilterGroup travel as QTest data for the round-trip test.
Q_DECLARE_METATYPE(grid::FilterGroup)

namespace {

using Op = FilterOperator;

// The widget set on column 0 of a tree item holds that row's combos, edits and buttons.
QWidget *rowOf(const FilterBuilderDialog &dialog, QTreeWidgetItem *item)
{
    return dialog.tree()->itemWidget(item, 0);
}

// Triggers the action in the group row's join menu that has the given text, and fails the test
// when no entry has it.
void triggerMenu(const FilterBuilderDialog &dialog, QTreeWidgetItem *group, const QString &text)
{
    QMenu *menu = rowOf(dialog, group)->findChild<QToolButton *>(u"join"_s)->menu();
    for (QAction *action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(u"no menu entry "_s + text));
}

// Picks the column by index and the operator by its shown text, then fills both value edits, the
// second left blank unless given. The QVERIFY stops a test whose operator text is absent, since
// findText would then give -1.
void fillCondition(const FilterBuilderDialog &dialog, QTreeWidgetItem *item, int field, const QString &op,
                   const QString &value, const QString &value2 = {})
{
    QWidget *row = rowOf(dialog, item);
    row->findChild<QComboBox *>(u"column"_s)->setCurrentIndex(field);
    auto *ops = row->findChild<QComboBox *>(u"operator"_s);
    ops->setCurrentIndex(ops->findText(op));
    QVERIFY(ops->currentText() == op);
    row->findChild<QLineEdit *>(u"value"_s)->setText(value);
    row->findChild<QLineEdit *>(u"value2"_s)->setText(value2);
}

// The texts of the message boxes shown while it lives, none of them shown.
class Messages
{
public:
    // Returns, in order, the texts of the messages its script recorded.
    QStringList texts() const
    {
        QStringList shown;
        for (const ui::ShownMessage &message : m_script.shown())
            shown.append(message.text);
        return shown;
    }

private:
    // Each test scopes its Messages so that it collects only the boxes raised by one step.
    ui::MessageScript m_script;
};

} // namespace

class tst_FilterBuilderDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsAndReadsBack_data();
    void showsAndReadsBack();
    void buildsByItsMenus();
    void buildsTheLaterOperators();
    void offersPeriodsOnDatesOnly();
    void removesRows();
    void refusesInvalidValues();
    void applyAndOk();
    void filesByColumnName();
    void malformedFileChangesNothing();
    void texts();
};

void tst_FilterBuilderDialog::showsAndReadsBack_data()
{
    QTest::addColumn<FilterGroup>("root");

    QTest::newRow("empty") << FilterGroup {};
    QTest::newRow("every operator form") << FilterGroup {
        FilterJoin::Or,
        {cond(0, Op::Equal, u"lisboa"_s), cond(0, Op::Like, u"%boa%"_s), cond(0, Op::NotLike, u"l%"_s),
         cond(0, Op::Like, u"%a"_s), cond(1, Op::GreaterOrEqual, 12.5), cond(1, Op::Blank),
         cond(2, Op::Between, QDate(2024, 1, 1), QDate(2024, 12, 31)), cond(2, Op::NotBlank)},
        {}};
    QTest::newRow("lists, not between, periods") << FilterGroup {
        FilterJoin::Or,
        {cond(0, Op::In, QVariantList {u"lisboa"_s, u"Porto"_s}), cond(1, Op::NotIn, QVariantList {12.5, 0}),
         cond(1, Op::NotBetween, 0, 10), cond(2, Op::LastYear), cond(2, Op::ThisMonth)},
        {}};
    // Either read back ignoring letter case would let Lisboa or Évora through.
    QTest::newRow("values picked from a column's list")
        << FilterGroup {FilterJoin::Or,
                        {cond(0, Op::Exactly, u"LISBOA"_s)},
                        {FilterGroup {FilterJoin::And, {cond(0, Op::Exactly, u"ÉVORA"_s)}, {}}}};
    QTest::newRow("nested negations") << FilterGroup {
        FilterJoin::NotAnd,
        {cond(1, Op::Less, 0.0)},
        {FilterGroup {FilterJoin::NotOr, {cond(0, Op::Contains, u"a"_s)}, {}},
         FilterGroup {FilterJoin::Or, {}, {FilterGroup {FilterJoin::And, {cond(2, Op::Blank)}, {}}}}}};
}

// The filter read back is compared with the one set by the rows each lets through, and the root
// item must show one child per condition and group.
void tst_FilterBuilderDialog::showsAndReadsBack()
{
    QFETCH(FilterGroup, root);

    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.setFilter(filterOf(root));
    const Filter shown = dialog.filter();
    QCOMPARE(rowsPassing(*source, shown), rowsPassing(*source, filterOf(root)));
    QCOMPARE(dialog.rootItem()->childCount(), int(root.conditions.size() + root.groups.size()));
}

void tst_FilterBuilderDialog::buildsByItsMenus()
{
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.show();
    QTreeWidgetItem *root = dialog.rootItem();

    dialog.findChild<QPushButton *>(u"addCondition"_s)->click();
    QCOMPARE(root->childCount(), 1);
    // The second date is typed with slashes, yet it is read and described as 31-12-2024.
    fillCondition(dialog, root->child(0), 2, u"situa-se entre"_s, u"01-01-2024"_s, u"31/12/2024"_s);
    triggerMenu(dialog, root, u"Adicionar &Grupo"_s);
    QTreeWidgetItem *group = root->child(1);
    triggerMenu(dialog, group, u"OU"_s);
    triggerMenu(dialog, group, u"Adicionar &Condição"_s);
    triggerMenu(dialog, group, u"Adicionar &Condição"_s);
    // começa com É comes back as a contains condition whose pattern ends in %.
    fillCondition(dialog, group->child(0), 0, u"começa com"_s, u"É"_s);
    fillCondition(dialog, group->child(1), 1, u"está em branco"_s, QString());
    QCOMPARE(rowOf(dialog, group)->findChild<QToolButton *>(u"join"_s)->text(), u"OU"_s);

    const Filter filter = dialog.filter();
    QCOMPARE(filter.describe(*source),
             u"(DATA situa-se entre 01-01-2024 e 31-12-2024 E (NOME contém 'É%' OU VALOR está em branco))"_s);
    QCOMPARE(rowsPassing(*source, filter), (QList<int> {0, 2}));

    // Switching the root to negated and passes exactly the rows the plain filter failed.
    triggerMenu(dialog, root, u"NEGAÇÃO E"_s);
    QCOMPARE(rowsPassing(*source, dialog.filter()), (QList<int> {1, 3, 4}));
}

void tst_FilterBuilderDialog::buildsTheLaterOperators()
{
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.show();
    QTreeWidgetItem *root = dialog.rootItem();
    for (int i = 0; i < 3; ++i)
        dialog.addCondition(root);
    fillCondition(dialog, root->child(0), 1, u"não se situa entre"_s, u"0"_s, u"12,5"_s);
    // The list is split on the semicolon and each item trimmed, giving ('évora'; 'Almada').
    fillCondition(dialog, root->child(1), 0, u"não pertence à série"_s, u"évora ;Almada"_s);
    fillCondition(dialog, root->child(2), 2, u"é deste ano"_s, QString());
    // Not between shows the second value edit, while a period, which takes no value, has its edit
    // hidden.
    QVERIFY(rowOf(dialog, root->child(0))->findChild<QLineEdit *>(u"value2"_s)->isVisibleTo(&dialog));
    QVERIFY(!rowOf(dialog, root->child(2))->findChild<QLineEdit *>(u"value"_s)->isVisibleTo(&dialog));

    const Filter filter = dialog.filter();
    // The typed 0 and 12,5 appear unquoted, so the dialog hands them on as numbers, not texts.
    QCOMPARE(filter.describe(*source),
             u"(VALOR não se situa entre 0 e 12,5 E NOME não pertence à série ('évora'; 'Almada') E DATA é "
             u"deste ano)"_s);
    QCOMPARE(filter.check(*source), QString());

    // An empty item in the list is a value missing.
    fillCondition(dialog, root->child(1), 0, u"pertence à série"_s, u"Lisboa;"_s);
    Messages messages;
    dialog.accept();
    QCOMPARE(messages.texts(), QStringList {u"Valor inválido"_s});
    QVERIFY(dialog.isVisible());
}

// The periods around today are offered only on date columns; every operator keeps its index.
void tst_FilterBuilderDialog::offersPeriodsOnDatesOnly()
{
    FilterBuilderDialog dialog;
    dialog.setSource(datedClients());
    QTreeWidgetItem *condition = dialog.addCondition(dialog.rootItem());
    auto *column = rowOf(dialog, condition)->findChild<QComboBox *>(u"column"_s);
    auto *ops = rowOf(dialog, condition)->findChild<QComboBox *>(u"operator"_s);
    auto *list = qobject_cast<QListView *>(ops->view());
    QVERIFY(list);
    const int today = ops->findText(u"é hoje"_s);
    const int notIn = ops->findText(u"não pertence à série"_s);
    QVERIFY(today > 0 && notIn > 0);

    // Once VALOR is chosen, the period rows are hidden rather than removed, and the operator falls
    // back to index 0 because a period was selected.
    column->setCurrentIndex(2);
    ops->setCurrentIndex(today);
    QVERIFY(!list->isRowHidden(today));
    column->setCurrentIndex(1);
    QVERIFY(list->isRowHidden(today));
    QVERIFY(!list->isRowHidden(notIn));
    QCOMPARE(ops->currentIndex(), 0);
    QCOMPARE(ops->findText(u"é hoje"_s), today);
}

void tst_FilterBuilderDialog::removesRows()
{
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.setFilter(filterOf(FilterGroup {FilterJoin::Or,
                                           {cond(0, Op::Blank), cond(1, Op::Blank)},
                                           {FilterGroup {FilterJoin::And, {cond(2, Op::Blank)}, {}}}}));
    QTreeWidgetItem *root = dialog.rootItem();
    // Removing the first row moves the group from index 2 to index 1, which the menu call below
    // relies on.
    rowOf(dialog, root->child(0))->findChild<QToolButton *>(u"remove"_s)->click();
    // Lets queued work run before the filter is read back.
    QCoreApplication::processEvents();
    QCOMPARE(dialog.filter().describe(*source), u"(VALOR está em branco OU DATA está em branco)"_s);
    triggerMenu(dialog, root->child(1), u"&Eliminar Linha"_s);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.filter().describe(*source), u"VALOR está em branco"_s);
    triggerMenu(dialog, root, u"&Limpar Tudo"_s);
    QCOMPARE(root->childCount(), 0);
    QVERIFY(dialog.filter().isEmpty());
    QCOMPARE(rowOf(dialog, root)->findChild<QToolButton *>(u"join"_s)->text(), u"E"_s);
}

void tst_FilterBuilderDialog::refusesInvalidValues()
{
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.show();
    QTreeWidgetItem *condition = dialog.addCondition(dialog.rootItem());
    fillCondition(dialog, condition, 1, u"é maior que"_s, u"doze"_s);
    // Counts the applied signal, which must not fire while a value is refused.
    int applied = 0;
    connect(&dialog, &FilterBuilderDialog::applied, this, [&applied] { ++applied; });
    {
        Messages messages;
        dialog.accept();
        QCOMPARE(messages.texts(), QStringList {u"Valor inválido"_s});
    }
    QVERIFY(dialog.isVisible());
    QCOMPARE(applied, 0);
    // As in the parameter dialog, a point is never a decimal mark.
    fillCondition(dialog, condition, 1, u"é maior que"_s, u"1.5"_s);
    {
        Messages messages;
        QVERIFY(!dialog.apply());
        QCOMPARE(messages.texts(), QStringList {u"Use a vírgula como separador decimal."_s});
    }
    // An empty value is refused as well.
    fillCondition(dialog, condition, 1, u"é maior que"_s, QString());
    {
        Messages messages;
        QVERIFY(!dialog.apply());
        QCOMPARE(messages.texts(), QStringList {u"Valor inválido"_s});
    }
    QCOMPARE(applied, 0);
}

void tst_FilterBuilderDialog::applyAndOk()
{
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    dialog.show();
    QStringList applied;
    connect(&dialog, &FilterBuilderDialog::applied, this,
            [&](const Filter &filter) { applied.append(filter.describe(*source)); });
    // 0,5 is read with the comma as the decimal mark.
    fillCondition(dialog, dialog.addCondition(dialog.rootItem()), 1, u"é menor que"_s, u"0,5"_s);
    // apply emits applied and keeps the dialog open; accept emits it a second time and closes with
    // Accepted, hence the two equal entries.
    QVERIFY(dialog.apply());
    QVERIFY(dialog.isVisible());
    dialog.accept();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(applied, (QStringList {u"VALOR é menor que 0,5"_s, u"VALOR é menor que 0,5"_s}));
}

// Saved over one result and opened over another with its columns elsewhere and one missing.
void tst_FilterBuilderDialog::filesByColumnName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sem título.flt"_s);
    const auto source = datedClients();
    FilterBuilderDialog first;
    first.setSource(source);
    // Conditions on DATA and NOME are saved; the second source has NOME at index 1 and no DATA at
    // all.
    first.setFilter(filterOf(FilterGroup {
        FilterJoin::And, {cond(2, Op::Greater, QDate(2024, 6, 1)), cond(0, Op::Like, u"l%"_s)}, {}}));
    QVERIFY(first.saveFile(path));

    auto other = std::make_shared<TableSource>();
    other->addColumn(u"CODIGO"_s, ColumnType::Integer).addColumn(u"NOME"_s, ColumnType::Text);
    other->addRow({qlonglong(1), u"Loures"_s}).addRow({qlonglong(2), u"Porto"_s});
    FilterBuilderDialog second;
    second.setSource(other);
    second.show();
    Messages messages;
    // Opening still succeeds: the DATA condition is dropped with one message, and the NOME
    // condition goes to the column of that name, where Loures matches l%.
    QVERIFY(second.openFile(path));
    QCOMPARE(
        messages.texts(),
        QStringList {u"A condição sobre a coluna DATA foi ignorada: o resultado não tem essa coluna."_s});
    QCOMPARE(second.filter().describe(*other), u"NOME contém 'l%'"_s);
    QCOMPARE(rowsPassing(*other, second.filter()), QList<int> {0});
}

void tst_FilterBuilderDialog::malformedFileChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"estragado.flt"_s);
    // The JSON is cut off inside the root object, so it cannot be read as a filter.
    QVERIFY(
        testsupport::writeFile(path, "{\"format\": \"vlq2-filter\", \"version\": 1, \"root\": {\"join\""));
    const auto source = datedClients();
    FilterBuilderDialog dialog;
    dialog.setSource(source);
    const Filter before
        = filterOf(FilterGroup {FilterJoin::Or, {cond(0, Op::Blank), cond(1, Op::Blank)}, {}});
    dialog.setFilter(before);
    dialog.show();
    Messages messages;
    // A malformed file and a missing file both fail, each with its own message, and neither
    // changes the filter set before.
    QVERIFY(!dialog.openFile(path));
    QVERIFY(!dialog.openFile(dir.filePath(u"nenhum.flt"_s)));
    QCOMPARE(messages.texts().size(), 2);
    QCOMPARE(
        messages.texts()[0],
        u"O ficheiro \"%1\" não é um filtro válido: o conteúdo não tem a forma de um filtro."_s.arg(path));
    QVERIFY(messages.texts()[1].startsWith(
        u"Não foi possível abrir o ficheiro \"%1\""_s.arg(dir.filePath(u"nenhum.flt"_s))));
    QCOMPARE(dialog.filter().describe(*source), before.describe(*source));
}

void tst_FilterBuilderDialog::texts()
{
    FilterBuilderDialog dialog;
    dialog.setSource(datedClients());
    QCOMPARE(dialog.windowTitle(), u"Filtro"_s);
    QStringList buttons;
    // Each entry joins a button's text and tooltip with |; the expected list fixes the order in
    // which findChildren returns them.
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        buttons.append(button->text() + u'|' + button->toolTip());
    QCOMPARE(buttons,
             (QStringList {
                 u"clique aqui para adicionar uma nova condição|"_s, u"&Abrir...|Abrir um Filtro existente"_s,
                 u"&Guardar...|Guardar o Filtro para ficheiro"_s, u"OK|"_s, u"Cancelar|"_s, u"Aplicar|"_s}));
    QTreeWidgetItem *root = dialog.rootItem();
    QCOMPARE(rowOf(dialog, root)->findChild<QLabel *>()->text(), u"<raiz>"_s);
    QStringList entries;
    // The join menu lists the four joins, then a separator with empty text, then the add and clear
    // actions.
    for (const QAction *action : rowOf(dialog, root)->findChild<QToolButton *>(u"join"_s)->menu()->actions())
        entries.append(action->text());
    QCOMPARE(entries,
             (QStringList {u"E"_s, u"OU"_s, u"NEGAÇÃO E"_s, u"NEGAÇÃO OU"_s, QString(),
                           u"Adicionar &Condição"_s, u"Adicionar &Grupo"_s, u"&Limpar Tudo"_s}));
    QTreeWidgetItem *condition = dialog.addCondition(root);
    QCOMPARE(rowOf(dialog, condition)->findChild<QLineEdit *>(u"value"_s)->placeholderText(), u"<vazio>"_s);
    // Index 14 of the operator combo must stay situa-se entre, since operators keep fixed indexes.
    QCOMPARE(rowOf(dialog, condition)->findChild<QComboBox *>(u"operator"_s)->itemText(14),
             u"situa-se entre"_s);
}

QTEST_MAIN(tst_FilterBuilderDialog)
#include "tst_FilterBuilderDialog.moc"
