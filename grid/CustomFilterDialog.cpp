/*
 * Builds the two-row custom filter dialog for one column, along with the helpers that translate
 * between its operator list and FilterConditions. The operators namespace maps a combo index into
 * the Choices table and back, turning choices such as "contém" into Like patterns with "%".
 * columnFilter takes out the part of a whole Filter that belongs to one field. withColumnFilter
 * puts a new part in its place and keeps the other columns' conditions. setColumn must run before
 * filter() or accept() can give anything.
 */
#include "grid/CustomFilterDialog.h"

#include "grid/FilterDropDown.h"
#include "grid/core/DistinctValues.h"
#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// How a "Like" condition's pattern is made from the value typed.
enum class Pattern : quint8 { None, Contains, Begins, Ends };

// One entry of the operator combo box: the words shown, the operator stored and, for Like and
// NotLike, where the "%" goes around the typed text.
struct Choice
{
    const char16_t *words;
    FilterOperator op;
    Pattern pattern;
};

// The combo index is the index in this table. Entry 0 has no words and is the empty choice; find()
// searches from 1, so it never returns this entry for a condition. The dialog's combos show only
// the entries before "situa-se entre".
constexpr Choice Choices[] = {
    {u"", FilterOperator::Equal, Pattern::None},
    {u"é igual a", FilterOperator::Equal, Pattern::None},
    {u"é diferente de", FilterOperator::NotEqual, Pattern::None},
    {u"é menor que", FilterOperator::Less, Pattern::None},
    {u"é menor ou igual a", FilterOperator::LessOrEqual, Pattern::None},
    {u"é maior que", FilterOperator::Greater, Pattern::None},
    {u"é maior ou igual a", FilterOperator::GreaterOrEqual, Pattern::None},
    {u"contém", FilterOperator::Like, Pattern::Contains},
    {u"não contém", FilterOperator::NotLike, Pattern::Contains},
    {u"começa com", FilterOperator::Like, Pattern::Begins},
    {u"não começa com", FilterOperator::NotLike, Pattern::Begins},
    {u"termina com", FilterOperator::Like, Pattern::Ends},
    {u"não termina com", FilterOperator::NotLike, Pattern::Ends},
    {u"está em branco", FilterOperator::Blank, Pattern::None},
    {u"não está em branco", FilterOperator::NotBlank, Pattern::None},
    {u"situa-se entre", FilterOperator::Between, Pattern::None},
    {u"não se situa entre", FilterOperator::NotBetween, Pattern::None},
    {u"pertence à série", FilterOperator::In, Pattern::None},
    {u"não pertence à série", FilterOperator::NotIn, Pattern::None},
    {u"é ontem", FilterOperator::Yesterday, Pattern::None},
    {u"é hoje", FilterOperator::Today, Pattern::None},
    {u"é amanhã", FilterOperator::Tomorrow, Pattern::None},
    {u"é da semana passada", FilterOperator::LastWeek, Pattern::None},
    {u"é do mês passado", FilterOperator::LastMonth, Pattern::None},
    {u"é do ano passado", FilterOperator::LastYear, Pattern::None},
    {u"é desta semana", FilterOperator::ThisWeek, Pattern::None},
    {u"é deste mês", FilterOperator::ThisMonth, Pattern::None},
    {u"é deste ano", FilterOperator::ThisYear, Pattern::None},
    {u"é da próxima semana", FilterOperator::NextWeek, Pattern::None},
    {u"é do próximo mês", FilterOperator::NextMonth, Pattern::None},
    {u"é do próximo ano", FilterOperator::NextYear, Pattern::None},
};

// Relies on the FilterOperator enum listing Yesterday through NextYear together. These operators
// take no value (see takesValue).
bool isPeriod(FilterOperator op)
{
    return op >= FilterOperator::Yesterday && op <= FilterOperator::NextYear;
}

bool isList(FilterOperator op)
{
    return op == FilterOperator::In || op == FilterOperator::NotIn;
}

// Returns the first table index with that operator and pattern, or operators::None when there is
// no such pair. For example, find(Like, Pattern::None) gives None, because every Like entry
// carries a pattern.
int find(FilterOperator op, Pattern pattern)
{
    for (int i = 1; i < int(std::size(Choices)); ++i) {
        if (Choices[i].op == op && Choices[i].pattern == pattern)
            return i;
    }
    return operators::None;
}

// Conditions on the field alone, without groups inside: what the column's list and the
// custom filter make.
bool isColumnGroup(const FilterGroup &group, int field)
{
    // A group that has subgroups, or an empty group, is never taken as a column's own. Only a flat
    // group whose every condition is on the field counts.
    if (!group.groups.empty() || group.conditions.empty())
        return false;
    return std::all_of(group.conditions.cbegin(), group.conditions.cend(),
                       [field](const FilterCondition &c) { return c.field == field; });
}

} // namespace

namespace operators {

QStringList words()
{
    QStringList words;
    for (const Choice &choice : Choices)
        words.append(QString::fromUtf16(choice.words));
    return words;
}

int between()
{
    return find(FilterOperator::Between, Pattern::None);
}

bool takesValue(int choice)
{
    // Blank, NotBlank and the period operators need no value. Out-of-range indexes, None included,
    // take none either.
    return choice > None && choice < int(std::size(Choices)) && Choices[choice].op != FilterOperator::Blank
        && Choices[choice].op != FilterOperator::NotBlank && !isPeriod(Choices[choice].op);
}

bool takesTwoValues(int choice)
{
    return choice > None && choice < int(std::size(Choices))
        && (Choices[choice].op == FilterOperator::Between
            || Choices[choice].op == FilterOperator::NotBetween);
}

bool suitsColumn(int choice, const SourceColumn &column)
{
    // Only the period choices are limited, to date and timestamp columns. None and out-of-range
    // indexes suit any column.
    return choice <= None || choice >= int(std::size(Choices)) || !isPeriod(Choices[choice].op)
        || column.type == ColumnType::Date || column.type == ColumnType::Timestamp;
}

// Gives the table index for a condition and writes its value as the user would type it. A list
// value is joined with "; ", the separator that conditionOf splits on.
int choiceOf(const FilterCondition &condition, QString *value, QString *value2)
{
    *value = valueToText(condition.value);
    if (condition.value.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : condition.value.toList())
            items.append(valueToText(item));
        *value = items.join(u"; "_s);
    }
    if (value2)
        *value2 = valueToText(condition.value2);
    switch (condition.op) {
    case FilterOperator::Like:
    case FilterOperator::NotLike: {
        // Examples: "%abc%" is Contains with "abc", "abc%" is Begins with "abc", "%abc" is Ends
        // with "abc", and "a%c" is Contains with the text left untouched.
        const bool any = value->size() >= 2 && value->startsWith(u'%') && value->endsWith(u'%');
        // A pattern of another shape shows whole as "contém"; confirmed, it gains a "%" each side.
        const Pattern pattern = any   ? Pattern::Contains
            : value->endsWith(u'%')   ? Pattern::Begins
            : value->startsWith(u'%') ? Pattern::Ends
                                      : Pattern::Contains;
        if (any)
            *value = value->mid(1, value->size() - 2);
        else if (pattern == Pattern::Begins)
            value->chop(1);
        else if (pattern == Pattern::Ends)
            value->remove(0, 1);
        return find(condition.op, pattern);
    }
    // Exactly, Contains and NotContains have no entry of their own and show as "é igual a",
    // "contém" and "não contém".
    case FilterOperator::Exactly:
        return find(FilterOperator::Equal, Pattern::None);
    case FilterOperator::Contains:
        return find(FilterOperator::Like, Pattern::Contains);
    case FilterOperator::NotContains:
        return find(FilterOperator::NotLike, Pattern::Contains);
    default:
        return find(condition.op, Pattern::None);
    }
}

// Makes the condition for a choice and its typed text, or nothing when the choice is empty or the
// value cannot be read. The first problem found is written to problem, and later ones leave it
// alone.
std::optional<FilterCondition> conditionOf(int choice, int field, const SourceColumn &column,
                                           const QString &typed, const QString &typed2, QString &problem,
                                           const FilterCondition *shown)
{
    // An Exactly condition shows as "é igual a". If the user left its choice and text as they were
    // shown, it comes back unchanged, so confirming the dialog does not turn it into an Equal.
    if (shown && shown->op == FilterOperator::Exactly && shown->field == field) {
        QString shownText;
        if (choiceOf(*shown, &shownText) == choice && shownText == typed)
            return *shown;
    }
    const auto read = [&](const QString &text) {
        const base::pt::Parsed<QVariant> value = valueFromText(text, column);
        // A comma hint from valueFromText is passed on as it is. Any other failure reads "Valor
        // inválido".
        if (!value && problem.isEmpty())
            problem = value.message() == base::pt::UseComma ? value.message() : u"Valor inválido"_s;
        return value.optional().value_or(QVariant());
    };
    if (choice <= None || choice >= int(std::size(Choices)))
        return std::nullopt;
    // Field and operator come from the choice. Choices that take no value leave both values empty
    // and are complete as they are.
    FilterCondition condition {field, Choices[choice].op, {}, {}};
    if (!takesValue(choice))
        return condition;
    switch (Choices[choice].pattern) {
    case Pattern::Contains:
        // Here the typed text is not read as the column's type: "ab" under "contém" becomes "%ab%"
        // for a column of any type.
        condition.value = u'%' + typed + u'%';
        break;
    case Pattern::Begins:
        condition.value = typed + u'%';
        break;
    case Pattern::Ends:
        condition.value = u'%' + typed;
        break;
    case Pattern::None:
        if (isList(condition.op)) {
            QVariantList items;
            bool allRead = true;
            // Parts are split on ";", and each is trimmed and read, so "1; 2;3" gives three
            // values. If any part fails to read, value stays invalid and the whole list is
            // refused.
            for (const QString &part : typed.split(u';')) {
                items.append(read(part.trimmed()));
                allRead = allRead && items.constLast().isValid();
            }
            if (allRead)
                condition.value = items;
            break;
        }
        condition.value = read(typed);
        if (takesTwoValues(choice))
            condition.value2 = read(typed2);
        break;
    }
    // Empty text is never complete. A choice that takes two values also needs a valid value2.
    const bool complete = !typed.isEmpty() && condition.value.isValid()
        && (!takesTwoValues(choice) || condition.value2.isValid());
    if (!complete && problem.isEmpty())
        problem = u"Valor inválido"_s;
    return complete ? std::optional(condition) : std::nullopt;
}

} // namespace operators

// Collects the root's conditions on the field and its flat groups on the field. Under a root
// joined by anything other than And, nothing is separable and the result is empty.
FilterGroup columnFilter(const Filter &filter, int field)
{
    FilterGroup found;
    if (filter.root.join != FilterJoin::And)
        return found;
    for (const FilterCondition &condition : filter.root.conditions) {
        if (condition.field == field)
            found.conditions.push_back(condition);
    }
    for (const FilterGroup &group : filter.root.groups) {
        if (isColumnGroup(group, field))
            found.groups.push_back(group);
    }
    // One group alone is the column's filter as it was set.
    if (found.conditions.empty() && found.groups.size() == 1)
        return FilterGroup(found.groups.front());
    return found;
}

// Replaces the field's part of the filter. Under an And root, the old conditions and flat groups
// on the field are removed. A non-empty root with another join is wrapped whole as one group under
// a new And root, so it stays as it was beside the new part.
Filter withColumnFilter(const Filter &filter, int field, const FilterGroup &conditions)
{
    Filter result = filter;
    FilterGroup &root = result.root;
    if (root.join != FilterJoin::And && !filter.isEmpty()) {
        root = FilterGroup {FilterJoin::And, {}, {filter.root}};
    } else {
        root.join = FilterJoin::And;
        std::erase_if(root.conditions, [field](const FilterCondition &c) { return c.field == field; });
        std::erase_if(root.groups, [field](const FilterGroup &g) { return isColumnGroup(g, field); });
    }
    if (conditions.conditions.empty() && conditions.groups.empty())
        return result;
    // An And group without subgroups is merged into the root's conditions, the shape that
    // columnFilter reads back. An Or group, or one with subgroups, is added as a group.
    if (conditions.join == FilterJoin::And && conditions.groups.empty())
        root.conditions.insert(root.conditions.end(), conditions.conditions.cbegin(),
                               conditions.conditions.cend());
    else
        root.groups.push_back(conditions);
    return result;
}

CustomFilterDialog::CustomFilterDialog(QWidget *parent)
    : QDialog(parent)
    , m_caption(new QLabel(this))
    , m_join(new QButtonGroup(this))
    , m_values(new DistinctValuesModel(this))
{
    setWindowTitle(u"Filtro personalizado"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"Mostrar registos em que:"_s, this));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);

    auto *conditions = new QGridLayout;
    conditions->setColumnMinimumWidth(0, 12);
    conditions->setColumnStretch(2, 1);
    auto *joins = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        Row &row = m_rows[i];
        row.op = new QComboBox(this);
        row.op->setObjectName(u"operator%1"_s.arg(i + 1));
        // Every operator but the range, which takes two values.
        row.op->addItems(operators::words().mid(0, operators::between()));
        row.value = new QComboBox(this);
        row.value->setObjectName(u"value%1"_s.arg(i + 1));
        row.value->setEditable(true);
        row.value->setInsertPolicy(QComboBox::NoInsert);
        // The values may be a million: no measuring or completing over all of them.
        row.value->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        row.value->setMinimumContentsLength(24);
        row.value->setCompleter(nullptr);
        // Both rows share one model of the column's distinct values, which setColumn fills.
        row.value->setModel(m_values);
        if (auto *view = qobject_cast<QListView *>(row.value->view()))
            view->setUniformItemSizes(true);
        row.value->setCurrentIndex(-1);
        // The value box is disabled for choices that take no value. The empty choice keeps it
        // enabled.
        connect(row.op, &QComboBox::currentIndexChanged, row.value, ui::guard([value = row.value](int index) {
                    value->setEnabled(index == operators::None || operators::takesValue(index));
                }));
        conditions->addWidget(row.op, i * 2, 1);
        conditions->addWidget(row.value, i * 2, 2);
    }
    for (const auto &[words, id] :
         {std::pair {u"E"_s, int(FilterJoin::And)}, {u"OU"_s, int(FilterJoin::Or)}}) {
        auto *button = new QRadioButton(words, this);
        button->setObjectName(id == int(FilterJoin::And) ? u"and"_s : u"or"_s);
        m_join->addButton(button, id);
        joins->addWidget(button);
    }
    joins->addStretch();
    // Condition rows sit on grid rows 0 and 2, and the E/OU buttons take row 1 between them.
    conditions->addLayout(joins, 1, 1, 1, 2);
    layout->addLayout(conditions);

    layout->addSpacing(6);
    layout->addWidget(new QLabel(u"Utilize"_s + u" _ "_s + u"para representar qualquer carácter"_s, this));
    layout->addWidget(
        new QLabel(u"Utilize"_s + u" % "_s + u"para representar qualquer série de caracteres"_s, this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Cancelar"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, ui::guard(this, &CustomFilterDialog::accept));
    connect(buttons, &QDialogButtonBox::rejected, this, ui::guard(this, &CustomFilterDialog::reject));
    layout->addWidget(buttons);
}

CustomFilterDialog::~CustomFilterDialog() = default;

// Loads a column and its current part of filter into the two rows. Source, field and filter are
// kept for filter() and accept().
void CustomFilterDialog::setColumn(std::shared_ptr<const DataSource> source, int field,
                                   const QString &caption, const Filter &filter)
{
    m_source = std::move(source);
    m_field = field;
    m_filter = filter;
    m_caption->setText(caption);
    m_values->setColumn(m_source, field);

    FilterGroup current = columnFilter(filter, field);
    // A range shows as its two ends.
    if (current.groups.empty() && current.conditions.size() == 1
        && current.conditions.front().op == FilterOperator::Between) {
        const FilterCondition range = current.conditions.front();
        // For example, VALOR between 10 and 20 shows as "é maior ou igual a" 10 and "é menor ou
        // igual a" 20, joined by E.
        current.conditions = {{field, FilterOperator::GreaterOrEqual, range.value, {}},
                              {field, FilterOperator::LessOrEqual, range.value2, {}}};
        current.join = FilterJoin::And;
    }
    // The part is shown only when it fits the dialog: no subgroups, at most two conditions, joined
    // by And or Or, and none with an operator from Between on, other than Exactly.
    const bool shown = current.groups.empty() && current.conditions.size() <= 2
        && (current.join == FilterJoin::And || current.join == FilterJoin::Or)
        && std::none_of(current.conditions.cbegin(), current.conditions.cend(),
                        // "situa-se entre" and the operators after it are the builder's alone.
                        [](const FilterCondition &c) {
                            return c.op >= FilterOperator::Between && c.op != FilterOperator::Exactly;
                        });
    // What the dialog cannot show stays as it is unless the user picks conditions of their own.
    m_keepsUnshown = !shown;
    for (int i = 0; i < 2; ++i) {
        // Rows past the conditions shown are cleared to the empty choice. When nothing can be
        // shown, both rows are cleared.
        const bool has = shown && size_t(i) < current.conditions.size();
        showCondition(m_rows[i], has ? &current.conditions[size_t(i)] : nullptr);
    }
    // OU is checked only for a shown Or part; anything else checks E.
    m_join->button(int(shown && current.join == FilterJoin::Or ? FilterJoin::Or : FilterJoin::And))
        ->setChecked(true);
}

void CustomFilterDialog::showCondition(Row &row, const FilterCondition *condition)
{
    // The condition is remembered so that conditionOf can give back an unchanged Exactly
    // condition.
    row.shown = condition ? std::optional(*condition) : std::nullopt;
    QString value;
    row.op->setCurrentIndex(condition ? operators::choiceOf(*condition, &value) : operators::None);
    // Clears any selected list entry before the text goes into the edit field.
    row.value->setCurrentIndex(-1);
    row.value->setEditText(value);
}

std::optional<FilterCondition> CustomFilterDialog::conditionOf(const Row &row, QString &problem) const
{
    // Before setColumn there is no column to read the text against, so there is no condition.
    if (!m_source)
        return std::nullopt;
    return operators::conditionOf(row.op->currentIndex(), m_field, m_source->column(m_field),
                                  row.value->currentText(), {}, problem, row.shown ? &*row.shown : nullptr);
}

Filter CustomFilterDialog::filter() const
{
    FilterGroup conditions;
    // The checked radio button's id is the FilterJoin value, set as the button's id in the
    // constructor.
    conditions.join = FilterJoin(m_join->checkedId());
    QString problem;
    for (const Row &row : m_rows) {
        if (const auto condition = conditionOf(row, problem))
            conditions.conditions.push_back(*condition);
    }
    // Both rows are empty while the column's filter could not be shown, so the whole filter comes
    // back untouched and those conditions are not lost.
    if (conditions.conditions.empty() && m_keepsUnshown)
        return m_filter;
    // With one condition the join makes no difference. It is set to And so the condition merges
    // into the root's conditions.
    if (conditions.conditions.size() < 2)
        conditions.join = FilterJoin::And;
    return withColumnFilter(m_filter, m_field, conditions);
}

// Each row is read only to check it. The first row with a problem shows the message, selects that
// row's text and keeps the dialog open. A row left on the empty choice gives no problem.
void CustomFilterDialog::accept()
{
    for (const Row &row : m_rows) {
        QString problem;
        conditionOf(row, problem);
        if (!problem.isEmpty()) {
            ui::MessageBox::error(problem, windowTitle(), this);
            row.value->setFocus();
            row.value->lineEdit()->selectAll();
            return;
        }
    }
    QDialog::accept();
}

} // namespace grid
