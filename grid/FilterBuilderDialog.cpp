/*
 * Edits a filter as a tree whose top-level item is the root group. Each item stores its kind and,
 * for groups, its join in item data, and shows a row widget built by newGroupItem or
 * newConditionItem. setFilter turns a Filter into rows through showGroup, and groupOf reads rows
 * back, checking typed values with operators::conditionOf. OK and Aplicar emit applied only when
 * every value checks. Abrir and Guardar read and write filter files against the current data
 * source, so they do nothing until setSource has given one.
 */
#include "grid/FilterBuilderDialog.h"

#include "grid/CustomFilterDialog.h"
#include "grid/core/FilterFile.h"
#include "ui/ErrorBoundary.h"
#include "ui/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Kinds start at 1, so an item without KindRole data, which reads as 0, is neither kind.
enum Kind { GroupRow = 1, ConditionRow };
constexpr int KindRole = Qt::UserRole;
// A group's FilterJoin, stored as an int.
constexpr int JoinRole = Qt::UserRole + 1;
// A condition row showing a value picked from a column's list: its field and value.
constexpr int PickedFieldRole = Qt::UserRole + 2;
constexpr int PickedValueRole = Qt::UserRole + 3;

// Indexed by int(join), so each word must sit at its FilterJoin's value.
const char16_t *const JoinWords[] = {u"E", u"OU", u"NEGAÇÃO E", u"NEGAÇÃO OU"};
const auto FileFilter = u"Filtros (*.flt)";

QString joinWords(FilterJoin join)
{
    return QString::fromUtf16(JoinWords[int(join)]);
}

// Depth-first search of every descendant of parent; parent itself does not count.
bool holds(const QTreeWidgetItem *parent, const QTreeWidgetItem *item)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->child(i) == item || holds(parent->child(i), item))
            return true;
    }
    return false;
}

} // namespace

FilterBuilderDialog::FilterBuilderDialog(QWidget *parent)
    : QDialog(parent)
    , m_tree(new QTreeWidget(this))
{
    setWindowTitle(u"Filtro"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setItemsExpandable(false);
    // The root group must exist before anything calls rootItem(): it stays top-level item 0 for
    // the dialog's whole life, since clearing and removing rows keep it.
    newGroupItem(nullptr, FilterJoin::And);

    auto *add = new QPushButton(u"clique aqui para adicionar uma nova condição"_s, this);
    add->setObjectName(u"addCondition"_s);
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, ui::guard([this] { addCondition(rootItem()); }));

    auto *open = new QPushButton(u"&Abrir..."_s, this);
    open->setToolTip(u"Abrir um Filtro existente"_s);
    connect(open, &QPushButton::clicked, this, ui::guard(this, &FilterBuilderDialog::chooseFileToOpen));
    auto *save = new QPushButton(u"&Guardar..."_s, this);
    save->setToolTip(u"Guardar o Filtro para ficheiro"_s);
    connect(save, &QPushButton::clicked, this, ui::guard(this, &FilterBuilderDialog::chooseFileToSave));
    auto *ok = new QPushButton(u"OK"_s, this);
    ok->setDefault(true);
    // OK applies and closes only if every value checks; Aplicar applies and leaves the dialog
    // open.
    connect(ok, &QPushButton::clicked, this, ui::guard(this, &FilterBuilderDialog::accept));
    auto *cancel = new QPushButton(u"Cancelar"_s, this);
    connect(cancel, &QPushButton::clicked, this, ui::guard(this, &FilterBuilderDialog::reject));
    auto *applyButton = new QPushButton(u"Aplicar"_s, this);
    connect(applyButton, &QPushButton::clicked, this, ui::guard(this, &FilterBuilderDialog::apply));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(applyButton);
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(addRow);
    layout->addLayout(buttons);
    resize(640, 380);
}

FilterBuilderDialog::~FilterBuilderDialog() = default;

void FilterBuilderDialog::setSource(std::shared_ptr<const DataSource> source)
{
    m_source = std::move(source);
    // Rows are dropped because each row's column list was filled from the previous source.
    clearAll();
}

QTreeWidgetItem *FilterBuilderDialog::rootItem() const
{
    return m_tree->topLevelItem(0);
}

QTreeWidgetItem *FilterBuilderDialog::newGroupItem(QTreeWidgetItem *parent, FilterJoin join)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, KindRole, GroupRow);
    item->setData(0, JoinRole, int(join));
    // Attached to the tree before setItemWidget, which places widgets only for items already in
    // the view.
    if (parent)
        parent->addChild(item);
    else
        m_tree->addTopLevelItem(item);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QToolButton(row);
    button->setObjectName(u"join"_s);
    button->setText(joinWords(join));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    for (const FilterJoin choice : {FilterJoin::And, FilterJoin::Or, FilterJoin::NotAnd, FilterJoin::NotOr})
        menu->addAction(joinWords(choice), this, [this, item, choice] { setJoin(item, choice); });
    menu->addSeparator();
    menu->addAction(u"Adicionar &Condição"_s, this, [this, item] { addCondition(item); });
    menu->addAction(u"Adicionar &Grupo"_s, this, [this, item] { addGroup(item); });
    if (parent) {
        // Later: the row's own menu is still handling the click.
        menu->addAction(
            u"&Eliminar Linha"_s, this, [this, item] { removeRow(item); }, Qt::QueuedConnection);
    } else {
        menu->addAction(u"&Limpar Tudo"_s, this, &FilterBuilderDialog::clearAll);
    }
    button->setMenu(menu);
    layout->addWidget(button);
    if (!parent)
        layout->addWidget(new QLabel(u"<raiz>"_s, row));
    layout->addStretch();
    m_tree->setItemWidget(item, 0, row);
    // The size hint comes from the row widget, so the item is tall enough to show it.
    item->setSizeHint(0, row->sizeHint());
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem *FilterBuilderDialog::newConditionItem(QTreeWidgetItem *parent,
                                                       const FilterCondition *condition)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, KindRole, ConditionRow);
    // Remembered so that groupOf can pass it back as the condition shown, keeping a value picked
    // from the column's list exact while the row's choice and value are unchanged.
    if (condition && condition->op == FilterOperator::Exactly) {
        item->setData(0, PickedFieldRole, condition->field);
        item->setData(0, PickedValueRole, condition->value);
    }
    parent->addChild(item);

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *remove = new QToolButton(row);
    remove->setObjectName(u"remove"_s);
    remove->setAutoRaise(true);
    remove->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    remove->setToolTip(u"Eliminar Linha"_s);
    // Queued so that the row widget holding this button is not deleted while its click is still
    // being delivered.
    connect(remove, &QToolButton::clicked, this, ui::guard([this, item] { removeRow(item); }),
            Qt::QueuedConnection);
    auto *column = new QComboBox(row);
    column->setObjectName(u"column"_s);
    // Columns are added in field order, so the combo's index is the field number.
    for (int field = 0; m_source && field < m_source->columnCount(); ++field)
        column->addItem(m_source->column(field).name);
    auto *op = new QComboBox(row);
    op->setObjectName(u"operator"_s);
    // None is left out, so combo index i stands for choice i + 1: index 0 is choice 1, "é igual
    // a".
    op->addItems(operators::words().mid(1));
    auto *value = new QLineEdit(row);
    value->setObjectName(u"value"_s);
    value->setPlaceholderText(u"<vazio>"_s);
    auto *and_ = new QLabel(u"e"_s, row);
    auto *value2 = new QLineEdit(row);
    value2->setObjectName(u"value2"_s);
    value2->setPlaceholderText(u"<vazio>"_s);
    const auto showValues = [value, and_, value2](int index) {
        const int choice = index + 1;
        value->setVisible(operators::takesValue(choice));
        and_->setVisible(operators::takesTwoValues(choice));
        value2->setVisible(operators::takesTwoValues(choice));
    };
    connect(op, &QComboBox::currentIndexChanged, row, showValues);
    // Rows are hidden rather than removed so that an operator keeps its index in every row.
    const auto offerOperators = [this, op](int field) {
        auto *list = qobject_cast<QListView *>(op->view());
        if (!m_source || field < 0 || !list)
            return;
        const SourceColumn source = m_source->column(field);
        for (int i = 0; i < op->count(); ++i)
            list->setRowHidden(i, !operators::suitsColumn(i + 1, source));
        if (!operators::suitsColumn(op->currentIndex() + 1, source))
            op->setCurrentIndex(0);
    };
    connect(column, &QComboBox::currentIndexChanged, row, offerOperators);

    QString text;
    QString text2;
    // A new row starts on column 0 and choice 1. offerOperators and showValues are called directly
    // because setting a combo to the index it already has emits nothing.
    const int choice = condition ? operators::choiceOf(*condition, &text, &text2) : 1;
    column->setCurrentIndex(condition ? condition->field : 0);
    // Runs before the operator is set, so its fallback to the first operator cannot overwrite the
    // condition's own choice.
    offerOperators(column->currentIndex());
    op->setCurrentIndex(choice - 1);
    showValues(choice - 1);
    value->setText(text);
    value2->setText(text2);

    for (QWidget *widget :
         {static_cast<QWidget *>(remove), static_cast<QWidget *>(column), static_cast<QWidget *>(op),
          static_cast<QWidget *>(value), static_cast<QWidget *>(and_), static_cast<QWidget *>(value2)})
        layout->addWidget(widget);
    layout->addStretch();
    m_tree->setItemWidget(item, 0, row);
    item->setSizeHint(0, row->sizeHint());
    return item;
}

QTreeWidgetItem *FilterBuilderDialog::addCondition(QTreeWidgetItem *group)
{
    return newConditionItem(group, nullptr);
}

QTreeWidgetItem *FilterBuilderDialog::addGroup(QTreeWidgetItem *group)
{
    return newGroupItem(group, FilterJoin::And);
}

void FilterBuilderDialog::setJoin(QTreeWidgetItem *group, FilterJoin join)
{
    group->setData(0, JoinRole, int(join));
    m_tree->itemWidget(group, 0)->findChild<QToolButton *>(u"join"_s)->setText(joinWords(join));
}

void FilterBuilderDialog::removeRow(QTreeWidgetItem *item)
{
    // The root stays; a row already gone (cleared meanwhile) is left alone.
    if (item != rootItem() && holds(rootItem(), item))
        delete item;
}

void FilterBuilderDialog::clearAll()
{
    QTreeWidgetItem *root = rootItem();
    // takeChildren detaches every row under the root, and qDeleteAll frees those items.
    qDeleteAll(root->takeChildren());
    setJoin(root, FilterJoin::And);
}

void FilterBuilderDialog::setFilter(const Filter &filter)
{
    clearAll();
    // The root's join is shown before its rows are rebuilt.
    setJoin(rootItem(), filter.root.join);
    showGroup(rootItem(), filter.root);
}

void FilterBuilderDialog::showGroup(QTreeWidgetItem *item, const FilterGroup &group)
{
    for (const FilterCondition &condition : group.conditions) {
        // A condition on a field the source lacks, or any condition when there is no source, gets
        // no row and is dropped.
        if (m_source && condition.field >= 0 && condition.field < m_source->columnCount())
            newConditionItem(item, &condition);
    }
    // In each group, conditions come before subgroups, the order in which FilterGroup holds them.
    for (const FilterGroup &child : group.groups)
        showGroup(newGroupItem(item, child.join), child);
}

FilterGroup FilterBuilderDialog::groupOf(QTreeWidgetItem *item, QString &problem,
                                         QWidget **invalidEditor) const
{
    FilterGroup group;
    // Read from JoinRole, which setJoin keeps in step with the button's text.
    group.join = FilterJoin(item->data(0, JoinRole).toInt());
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        if (child->data(0, KindRole).toInt() == GroupRow) {
            group.groups.push_back(groupOf(child, problem, invalidEditor));
            continue;
        }
        const QWidget *row = m_tree->itemWidget(child, 0);
        const int field = row->findChild<QComboBox *>(u"column"_s)->currentIndex();
        // A column combo with no entries reads -1; such rows add nothing.
        if (!m_source || field < 0)
            continue;
        auto *value = row->findChild<QLineEdit *>(u"value"_s);
        // Notes whether this row is the first to report a problem. conditionOf fills problem only
        // while it is empty, so the first invalid row gives both the message and the editor to
        // focus.
        const bool first = problem.isEmpty();
        std::optional<FilterCondition> picked;
        if (child->data(0, PickedFieldRole).isValid())
            picked = FilterCondition {child->data(0, PickedFieldRole).toInt(),
                                      FilterOperator::Exactly,
                                      child->data(0, PickedValueRole),
                                      {}};
        // The operator combo's index is turned back into a choice by adding 1. A row whose value
        // fails the check yields no condition.
        const auto condition = operators::conditionOf(
            row->findChild<QComboBox *>(u"operator"_s)->currentIndex() + 1, field, m_source->column(field),
            value->text(), row->findChild<QLineEdit *>(u"value2"_s)->text(), problem,
            picked ? &*picked : nullptr);
        if (condition)
            group.conditions.push_back(*condition);
        // The row's first value editor is the one to focus.
        if (first && !problem.isEmpty())
            *invalidEditor = value;
    }
    return group;
}

// Rows whose values fail the check are left out without a word; checkedFilter is the variant that
// refuses them.
Filter FilterBuilderDialog::filter() const
{
    QString problem;
    QWidget *invalidEditor = nullptr;
    Filter filter;
    filter.root = groupOf(rootItem(), problem, &invalidEditor);
    return filter;
}

std::optional<Filter> FilterBuilderDialog::checkedFilter()
{
    QString problem;
    QWidget *invalidEditor = nullptr;
    Filter filter;
    filter.root = groupOf(rootItem(), problem, &invalidEditor);
    if (problem.isEmpty())
        return filter;
    // The first problem found is shown, and focus goes to the value editor of the row that caused
    // it.
    ui::MessageBox::error(problem, windowTitle(), this);
    if (invalidEditor)
        invalidEditor->setFocus();
    return std::nullopt;
}

bool FilterBuilderDialog::apply()
{
    // applied is emitted only for a filter whose values all check, and the result tells accept
    // whether to close.
    const auto filter = checkedFilter();
    if (filter)
        Q_EMIT applied(*filter);
    return filter.has_value();
}

void FilterBuilderDialog::accept()
{
    if (apply())
        QDialog::accept();
}

bool FilterBuilderDialog::openFile(const QString &path)
{
    // The file is read against the source's columns, so nothing opens without one.
    if (!m_source)
        return false;
    OpenedFilter opened;
    try {
        opened = openFilterFile(path, *m_source);
    } catch (const FilterFileError &error) {
        ui::MessageBox::error(error.message(), windowTitle(), this);
        return false;
    }
    setFilter(opened.filter);
    // Notes gathered while reading the file are shown, one per line, after the filter is loaded.
    if (!opened.notes.isEmpty())
        ui::MessageBox::information(opened.notes.join(u'\r'), windowTitle(), this);
    return true;
}

bool FilterBuilderDialog::saveFile(const QString &path)
{
    // Values are checked first, so an invalid row stops the save with its error shown.
    const auto filter = checkedFilter();
    if (!filter || !m_source)
        return false;
    try {
        saveFilterFile(*filter, *m_source, path);
    } catch (const FilterFileError &error) {
        ui::MessageBox::error(error.message(), windowTitle(), this);
        return false;
    }
    return true;
}

void FilterBuilderDialog::chooseFileToOpen()
{
    QFileDialog dialog(this, u"Abrir um Filtro existente"_s, QString(), QString::fromUtf16(FileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be chosen.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(u"flt"_s);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        openFile(dialog.selectedFiles().constFirst());
}

void FilterBuilderDialog::chooseFileToSave()
{
    QFileDialog dialog(this, u"Guardar o Filtro para ficheiro"_s, QString(), QString::fromUtf16(FileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"flt"_s);
    // A new save is offered as "sem título.flt", and a name typed without a suffix gets ".flt".
    dialog.selectFile(u"sem título.flt"_s);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        saveFile(dialog.selectedFiles().constFirst());
}

} // namespace grid
