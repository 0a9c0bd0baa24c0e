#pragma once

#include "grid/core/Filter.h"

#include <QDialog>

#include <memory>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace grid {

// "Filtro": the whole filter as a tree of groups, each joining its rows by "E", "OU",
// "NEGAÇÃO E" or "NEGAÇÃO OU", and conditions, each a column, an operator and its values.
// A group's join button opens its menu (the joins, "Adicionar &Condição", "Adicionar &Grupo",
// "&Eliminar Linha", and "&Limpar Tudo" on the root). Filters are saved to and opened from
// ".flt" files by column name.
class FilterBuilderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FilterBuilderDialog(QWidget *parent = nullptr);
    ~FilterBuilderDialog() override;

    // The columns the conditions choose from.
    void setSource(std::shared_ptr<const DataSource> source);
    void setFilter(const Filter &filter);
    // The filter as shown; a condition without a valid value is left out.
    Filter filter() const;

    QTreeWidget *tree() const { return m_tree; }
    QTreeWidgetItem *rootItem() const;
    QTreeWidgetItem *addCondition(QTreeWidgetItem *group);
    QTreeWidgetItem *addGroup(QTreeWidgetItem *group);
    void setJoin(QTreeWidgetItem *group, FilterJoin join);
    void removeRow(QTreeWidgetItem *item);
    void clearAll();

    // The buttons' work once a file was chosen; false after a message when it failed, the
    // filter shown unchanged.
    bool openFile(const QString &path);
    bool saveFile(const QString &path);

    // Refuses, with "Valor inválido" (or how to type a number), a condition without a valid value.
    void accept() override;
    bool apply();

Q_SIGNALS:
    void applied(const grid::Filter &filter);

private:
    void showGroup(QTreeWidgetItem *item, const FilterGroup &group);
    QTreeWidgetItem *newGroupItem(QTreeWidgetItem *parent, FilterJoin join);
    QTreeWidgetItem *newConditionItem(QTreeWidgetItem *parent, const FilterCondition *condition);
    FilterGroup groupOf(QTreeWidgetItem *item, QString &problem, QWidget **invalidEditor) const;
    // The filter, or a "Valor inválido" message and nothing.
    std::optional<Filter> checkedFilter();
    void chooseFileToOpen();
    void chooseFileToSave();

    std::shared_ptr<const DataSource> m_source;
    QTreeWidget *m_tree;
};

} // namespace grid
