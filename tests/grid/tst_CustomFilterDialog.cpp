/*
 * Checks the custom filter dialog for one column, and the helpers that merge one column's
 * conditions into a whole Filter. withColumnFilter puts a column's group into a filter, and
 * columnFilter takes it back out. The dialog is loaded with setColumn from a source, a field, a
 * caption and the current filter. It is edited through child widgets found by object name, and
 * read back with filter() or accept(). Results are compared as describe() texts or as the rows
 * that pass, against the fixture's dated clients.
 */
#include "grid/CustomFilterDialog.h"

#include "grid/FilterFixture.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QtTest>

using namespace grid;
using namespace Qt::StringLiterals;

// Registers FilterGroup with the meta-type system so it can be a QTest data column and be read
// with QFETCH.
Q_DECLARE_METATYPE(grid::FilterGroup)

namespace {

using Op = FilterOperator;

// The dated clients and a text holding the LIKE wildcards.
std::shared_ptr<TableSource> clients()
{
    // The added row comes after the fixture's rows; it is index 5 in the expected row lists below.
    auto source = datedClients();
    source->addRow({u"50%_off"_s, qlonglong(1250), QDate(2024, 6, 15)});
    return source;
}

void fillRow(CustomFilterDialog &dialog, int row, const QString &op, const QString &value)
{
    auto *ops = dialog.findChild<QComboBox *>(u"operator%1"_s.arg(row));
    // An empty op has no entry, so it falls back to index 0, the first entry; any other text must
    // be listed or the check fails.
    const int index = ops->findText(op);
    QVERIFY2(index >= 0 || op.isEmpty(), qPrintable(op));
    ops->setCurrentIndex(std::max(index, 0));
    // The value is set as edit text, that is as typed rather than picked from the list, which
    // keepsAPickedValueExact relies on.
    dialog.findChild<QComboBox *>(u"value%1"_s.arg(row))->setEditText(value);
}

} // namespace

class tst_CustomFilterDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columnFilter_data();
    void columnFilter();
    void makesConditions_data();
    void makesConditions();
    void showsTheColumnsConditions_data();
    void showsTheColumnsConditions();
    void leavesTheBuildersOperatorsUnshown();
    void keepsAPickedValueExact_data();
    void keepsAPickedValueExact();
    void refusesInvalidValues();
    void texts();
};

void tst_CustomFilterDialog::columnFilter_data()
{
    // root is the filter's starting root group, conditions is the group the dialog gives for
    // column 0 (NOME), and words is the expected describe() text of the merged filter.
    QTest::addColumn<FilterGroup>("root");
    QTest::addColumn<FilterGroup>("conditions");
    QTest::addColumn<QString>("words");

    const FilterCondition lisboa = cond(0, Op::Equal, u"Lisboa"_s);
    const FilterCondition cheap = cond(1, Op::Less, 13.0);
    QTest::newRow("first condition") << FilterGroup {} << FilterGroup {FilterJoin::And, {lisboa}, {}}
                                     << u"NOME é igual a 'Lisboa'"_s;
    // The blank condition of column 0 is removed from the root, and the new column condition goes
    // after the kept VALOR one.
    QTest::newRow("replaces the column's, keeps the others")
        << FilterGroup {FilterJoin::And, {cond(0, Op::Blank), cheap}, {}}
        << FilterGroup {FilterJoin::And, {lisboa}, {}}
        << u"(VALOR é menor que 13 E NOME é igual a 'Lisboa')"_s;
    // A nested group holding only column 0 conditions is replaced by the new group, which keeps
    // its OU join.
    QTest::newRow("replaces the column's group")
        << FilterGroup {FilterJoin::And,
                        {cheap},
                        {FilterGroup {FilterJoin::Or, {cond(0, Op::Blank), lisboa}, {}}}}
        << FilterGroup {FilterJoin::Or, {lisboa, cond(0, Op::Like, u"a%"_s)}, {}}
        << u"(VALOR é menor que 13 E (NOME é igual a 'Lisboa' OU NOME contém 'a%'))"_s;
    QTest::newRow("none removes the column's")
        << FilterGroup {FilterJoin::And, {lisboa, cheap}, {}} << FilterGroup {} << u"VALOR é menor que 13"_s;
    // An OU root mixing columns is kept whole as a nested group under a new E root, after the
    // column's new condition; its NOME condition stays in place.
    QTest::newRow("a root joined otherwise becomes a group")
        << FilterGroup {FilterJoin::Or, {lisboa, cheap}, {}}
        << FilterGroup {FilterJoin::And, {cond(0, Op::NotBlank)}, {}}
        << u"(NOME não está em branco E (NOME é igual a 'Lisboa' OU VALOR é menor que 13))"_s;
}

void tst_CustomFilterDialog::columnFilter()
{
    QFETCH(FilterGroup, root);
    QFETCH(FilterGroup, conditions);
    QFETCH(QString, words);

    const auto source = clients();
    // Merges the column 0 group into the filter built from root; the result is checked by its
    // describe() text.
    const Filter result = withColumnFilter(filterOf(root), 0, conditions);
    QCOMPARE(result.describe(*source), words);
    // Reading column 0 back out of the merged filter must describe the same as what was put in.
    // The grid:: qualifier is needed because this slot's own name hides the free function.
    QCOMPARE(filterOf(grid::columnFilter(result, 0)).describe(*source),
             filterOf(conditions).describe(*source));
}

void tst_CustomFilterDialog::makesConditions_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("op1");
    QTest::addColumn<QString>("value1");
    QTest::addColumn<bool>("orJoin");
    QTest::addColumn<QString>("op2");
    QTest::addColumn<QString>("value2");
    // rows lists the indexes that pass once the two operator rows, joined by E or OU, replace the
    // column's condition.
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("equals ignoring case")
        << 0 << u"é igual a"_s << u"LISBOA"_s << false << QString() << QString() << QList<int> {1};
    QTest::newRow("contains") << 0 << u"contém"_s << u"BOA"_s << false << QString() << QString()
                              << QList<int> {1, 4};
    QTest::newRow("begins and ends") << 0 << u"começa com"_s << u"l"_s << false << u"termina com"_s
                                     << u"ale"_s << QList<int> {4};
    // The negated operator does not let rows with a NULL name pass.
    QTest::newRow("does not begin, keeps no NULL")
        << 0 << u"não começa com"_s << u"l"_s << false << QString() << QString() << QList<int> {0, 2, 5};
    QTest::newRow("does not end") << 0 << u"não termina com"_s << u"a"_s << false << QString() << QString()
                                  << QList<int> {4, 5};
    // The typed _ works as the single-character wildcard, so l_s matches an l, any one character
    // and an s.
    QTest::newRow("wildcards typed") << 0 << u"contém"_s << u"l_s"_s << false << QString() << QString()
                                     << QList<int> {1, 4};
    QTest::newRow("blank or equal") << 0 << u"está em branco"_s << QString() << true << u"é igual a"_s
                                    << u"almada"_s << QList<int> {2, 3};
    // The value is read with the Portuguese decimal comma.
    QTest::newRow("pt_PT number") << 1 << u"é maior ou igual a"_s << u"12,5"_s << false << QString()
                                  << QString() << QList<int> {0, 3, 5};
    QTest::newRow("number below or blank")
        << 1 << u"é menor que"_s << u"0"_s << true << u"está em branco"_s << QString() << QList<int> {1, 2};
    // The lower end uses dashes and the upper end slashes; both parse as dates.
    QTest::newRow("date range, both forms")
        << 2 << u"é maior ou igual a"_s << u"01-01-2024"_s << false << u"é menor ou igual a"_s
        << u"31/12/2024"_s << QList<int> {0, 2, 5};
    // Day and month may go without leading zeros.
    QTest::newRow("date not equal") << 2 << u"é diferente de"_s << u"1-1-2024"_s << false << QString()
                                    << QString() << QList<int> {1, 2, 4, 5};
    QTest::newRow("no condition removes the column's")
        << 2 << QString() << QString() << false << QString() << QString() << QList<int> {0, 1, 2, 3, 4, 5};
}

void tst_CustomFilterDialog::makesConditions()
{
    QFETCH(int, field);
    QFETCH(QString, op1);
    QFETCH(QString, value1);
    QFETCH(bool, orJoin);
    QFETCH(QString, op2);
    QFETCH(QString, value2);
    QFETCH(QList<int>, rows);

    const auto source = clients();
    CustomFilterDialog dialog;
    // A condition of the same column is replaced.
    dialog.setColumn(source, field, source->column(field).name,
                     filterOf(FilterGroup {FilterJoin::And, {cond(field, Op::NotBlank)}, {}}));
    fillRow(dialog, 1, op1, value1);
    dialog.findChild<QRadioButton *>(orJoin ? u"or"_s : u"and"_s)->setChecked(true);
    fillRow(dialog, 2, op2, value2);
    dialog.show();
    // accept() checks the rows first; only valid values let result() become Accepted, as
    // refusesInvalidValues shows for the other case.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const Filter filter = dialog.filter();
    // check() returns an empty string when the filter fits the source.
    QCOMPARE(filter.check(*source), QString());
    QCOMPARE(rowsPassing(*source, filter), rows);
}

void tst_CustomFilterDialog::showsTheColumnsConditions_data()
{
    QTest::addColumn<FilterGroup>("root");
    QTest::addColumn<QStringList>("shown"); // operator, value, join, operator, value

    // A condition on another column is not shown: both rows stay empty and the join defaults to E.
    QTest::newRow("nothing") << FilterGroup {FilterJoin::And, {cond(1, Op::Blank)}, {}}
                             << QStringList {QString(), QString(), u"E"_s, QString(), QString()};
    // A LIKE pattern ending in % is shown as começa com, with its value stripped of the wildcard.
    QTest::newRow("begins with") << FilterGroup {FilterJoin::And,
                                                 {cond(0, Op::Like, u"li%"_s), cond(1, Op::Blank)},
                                                 {}}
                                 << QStringList {u"começa com"_s, u"li"_s, u"E"_s, QString(), QString()};
    QTest::newRow("two joined by or")
        << FilterGroup {FilterJoin::And,
                        {},
                        {FilterGroup {FilterJoin::Or,
                                      {cond(0, Op::NotLike, u"%a"_s), cond(0, Op::Contains, u"x"_s)},
                                      {}}}}
        << QStringList {u"não termina com"_s, u"a"_s, u"OU"_s, u"contém"_s, u"x"_s};
    QTest::newRow("a range as its ends")
        << FilterGroup {FilterJoin::And, {cond(0, Op::Between, u"a"_s, u"c"_s)}, {}}
        << QStringList {u"é maior ou igual a"_s, u"a"_s, u"E"_s, u"é menor ou igual a"_s, u"c"_s};
    // A date value appears in the value box in the dd-MM-yyyy form.
    QTest::newRow("typed values") << FilterGroup {
        FilterJoin::And,
        {cond(0, Op::Equal, QDate(2024, 2, 29))},
        {}} << QStringList {u"é igual a"_s, u"29-02-2024"_s, u"E"_s, QString(), QString()};
}

void tst_CustomFilterDialog::showsTheColumnsConditions()
{
    QFETCH(FilterGroup, root);
    QFETCH(QStringList, shown);

    const auto source = clients();
    CustomFilterDialog dialog;
    dialog.setColumn(source, 0, u"Nome"_s, filterOf(root));
    const auto text = [&](const QString &name) {
        return dialog.findChild<QComboBox *>(name)->currentText();
    };
    QCOMPARE(QStringList({text(u"operator1"_s), text(u"value1"_s),
                          dialog.findChild<QRadioButton *>(u"or"_s)->isChecked() ? u"OU"_s : u"E"_s,
                          text(u"operator2"_s), text(u"value2"_s)}),
             shown);
    // Confirmed unchanged, the filter selects the same rows.
    QCOMPARE(rowsPassing(*source, dialog.filter()), rowsPassing(*source, filterOf(root)));
}

void tst_CustomFilterDialog::keepsAPickedValueExact_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("rows");

    // Rows 1 and 5: "Lisboa" and "LISBOA"; the column's list picked "Lisboa".
    QTest::newRow("confirmed as shown") << u"é igual a"_s << u"Lisboa"_s << QList<int> {1};
    QTest::newRow("typed over: letter case aside") << u"é igual a"_s << u"lisboa"_s << QList<int> {1, 5};
    // A differs-from condition ignores letter case too, so both spellings drop out.
    QTest::newRow("another operator") << u"é diferente de"_s << u"Lisboa"_s << QList<int> {0, 2, 4};
}

// A value picked from the column's list shows as "é igual a" and stays exact while left as it
// is; what the user types compares ignoring letter case, as every typed condition does.
void tst_CustomFilterDialog::keepsAPickedValueExact()
{
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QList<int>, rows);
    const auto source = datedClients();
    source->addRow({u"LISBOA"_s, qlonglong(5), QDate(2024, 3, 1)});
    CustomFilterDialog dialog;
    dialog.setColumn(source, 0, u"Nome"_s,
                     filterOf(FilterGroup {FilterJoin::And, {cond(0, Op::Exactly, u"Lisboa"_s)}, {}}));
    QCOMPARE(dialog.findChild<QComboBox *>(u"operator1"_s)->currentText(), u"é igual a"_s);
    QCOMPARE(dialog.findChild<QComboBox *>(u"value1"_s)->currentText(), u"Lisboa"_s);
    // fillRow sets the value as edit text even when it equals the shown one; the
    // confirmed-as-shown case proves the exact match still holds.
    fillRow(dialog, 1, op, typed);
    QCOMPARE(rowsPassing(*source, dialog.filter()), rows);
}

// "não se situa entre", the lists and the periods have no place in this dialog: its rows
// show no operator rather than one it does not list.
void tst_CustomFilterDialog::leavesTheBuildersOperatorsUnshown()
{
    const auto source = clients();
    CustomFilterDialog dialog;
    dialog.setColumn(
        source, 0, u"Nome"_s,
        filterOf(FilterGroup {FilterJoin::And, {cond(0, Op::NotIn, QVariantList {u"lisboa"_s})}, {}}));
    QCOMPARE(dialog.findChild<QComboBox *>(u"operator1"_s)->currentIndex(), int(operators::None));
    QCOMPARE(dialog.findChild<QComboBox *>(u"value1"_s)->currentText(), QString());
    // Confirmed untouched, the list stays; a condition chosen in the dialog replaces it.
    QCOMPARE(dialog.filter().describe(*source), u"NOME não pertence à série ('lisboa')"_s);
    auto *op = dialog.findChild<QComboBox *>(u"operator1"_s);
    QString typed;
    // choiceOf gives the operator-box index for a condition; its second argument must point to a
    // QString, which this test does not read.
    op->setCurrentIndex(operators::choiceOf(cond(0, Op::NotBlank), &typed));
    QCOMPARE(dialog.filter().describe(*source), u"NOME não está em branco"_s);
}

void tst_CustomFilterDialog::refusesInvalidValues()
{
    const auto source = clients();
    CustomFilterDialog dialog;
    // An empty filter is passed, so the dialog starts with no conditions.
    dialog.setColumn(source, 1, u"Valor"_s, {});
    fillRow(dialog, 1, u"é igual a"_s, u"doze"_s);
    dialog.show();
    // The MessageScript must exist before accept() so that it collects the error shown during that
    // call.
    const ui::MessageScript messages;
    dialog.accept();
    QCOMPARE(messages.shown().size(), 1);
    QCOMPARE(messages.shown().first().kind, ui::MessageKind::Error);
    QCOMPARE(messages.shown().first().text, u"Valor inválido"_s);
    // After the refusal the dialog stays open, with the typed text kept for correcting.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QComboBox *>(u"value1"_s)->currentText(), u"doze"_s);
}

void tst_CustomFilterDialog::texts()
{
    const auto source = clients();
    CustomFilterDialog dialog;
    // The caption passed here, not the source's column name NOME, is what the first label shows.
    dialog.setColumn(source, 0, u"Nome do cliente"_s, {});
    QCOMPARE(dialog.windowTitle(), u"Filtro personalizado"_s);
    QStringList labels;
    // Labels are compared in the order findChildren returns them.
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels,
             (QStringList {u"Nome do cliente"_s, u"Mostrar registos em que:"_s,
                           u"Utilize _ para representar qualquer carácter"_s,
                           u"Utilize % para representar qualquer série de caracteres"_s}));
    auto *values = dialog.findChild<QComboBox *>(u"value1"_s);
    // The value list holds five entries, the first being the added row's text.
    QCOMPARE(values->count(), 5);
    QCOMPARE(values->itemText(0), u"50%_off"_s);
    QCOMPARE(values->itemText(1), u"Almada"_s);
}

QTEST_MAIN(tst_CustomFilterDialog)
#include "tst_CustomFilterDialog.moc"
