/*
 * Builds a column header's context menu from a snapshot of the view's columns and grouping. Each
 * action is wired through act, which connects it under a guard and reaches the view only through a
 * QPointer, so triggering it after the view is gone does nothing. Sorting entries go through
 * sortColumn, which edits a copy of the ColumnSet and applies it with one setColumns call. Checks
 * and enabled states show the view as it was when the menu was built.
 */
#include "grid/HeaderMenu.h"

#include "grid/FieldChooser.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QActionGroup>
#include <QPointer>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// From the menu a column is sorted alone, as by a plain click on its header; clearing takes
// it out of the sort columns and leaves the others. A grouped column's direction is that of
// its groups: it turns them round and leaves the sorting within them.
void sortColumn(GridView &view, int column, bool grouped, std::optional<Qt::SortOrder> order)
{
    ColumnSet columns = view.columns();
    if (grouped) {
        // With no order, value_or keeps the current direction, so clearing a grouped column
        // changes nothing; the constructor disables that entry.
        columns[column].sortOrder = order.value_or(columns.at(column).sortOrder);
    } else if (order) {
        // Every other column loses its sort place, so this one is sorted alone at index 0.
        for (int i = 0; i < columns.count(); ++i)
            columns[i].sortIndex = -1;
        columns[column].sortIndex = 0;
        columns[column].sortOrder = *order;
    } else {
        columns[column].sortIndex = -1;
        columns.normaliseSortIndexes();
    }
    view.setColumns(columns);
}

} // namespace

HeaderMenu::HeaderMenu(GridView *view, int column, QWidget *parent)
    : QMenu(parent)
{
    const ColumnSet columns = view->columns();
    // An out-of-range column leaves the menu empty.
    if (column < 0 || column >= columns.count())
        return;
    const Column &shown = columns.at(column);
    // The menu may outlive the view's columns (it closes on its own); every action checks.
    const QPointer<GridView> target(view);
    // Generic over work, so each action's lambda keeps its own captures. The menu is the
    // connection's context, so the connection ends with it.
    auto act = [this, target](QMenu *menu, const QString &text, auto work) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this, ui::guard([target, work] {
                    if (target)
                        work(*target);
                }));
        return action;
    };

    const std::vector<int> grouping = view->groupingColumns();
    const bool grouped = std::find(grouping.begin(), grouping.end(), column) != grouping.end();
    QAction *ascending = act(this, u"Ordenar Ascendente"_s, [column, grouped](GridView &v) {
        sortColumn(v, column, grouped, Qt::AscendingOrder);
    });
    QAction *descending = act(this, u"Ordenar Descendente"_s, [column, grouped](GridView &v) {
        sortColumn(v, column, grouped, Qt::DescendingOrder);
    });
    QAction *clear = act(this, u"Cancelar Ordenação"_s,
                         [column, grouped](GridView &v) { sortColumn(v, column, grouped, {}); });
    // A grouped column counts as sorted even with sortIndex -1, since its groups have a direction.
    // Clearing is disabled for it because sortColumn would leave it unchanged.
    const bool sorted = grouped || shown.sortIndex >= 0;
    ascending->setCheckable(true);
    descending->setCheckable(true);
    ascending->setChecked(sorted && shown.sortOrder == Qt::AscendingOrder);
    descending->setChecked(sorted && shown.sortOrder == Qt::DescendingOrder);
    clear->setEnabled(sorted && !grouped);
    addSeparator();

    // Grouping entries appear only for columns canGroupBy accepts; the box toggle is always added.
    if (view->canGroupBy(column)) {
        if (grouped)
            act(this, u"Remover do grupo"_s, [column](GridView &v) { v.removeFromGrouping(column); });
        else
            act(this, u"Agrupar por este campo"_s, [column](GridView &v) { v.groupByColumn(column); });
    }
    QAction *box = act(this, u"Caixa de Agrupar"_s,
                       [](GridView &v) { v.setGroupByBoxVisible(!v.groupByBoxVisible()); });
    box->setCheckable(true);
    box->setChecked(view->groupByBoxVisible());
    addSeparator();

    QMenu *alignment = addMenu(u"Alinhamento"_s);
    // The group makes the three choices exclusive. Only the horizontal bits are compared, so a
    // stored vertical flag does not stop a match.
    auto *alignments = new QActionGroup(alignment);
    const Qt::Alignment horizontal = shown.alignment & Qt::AlignHorizontal_Mask;
    const std::pair<QString, Qt::Alignment> choices[] = {{u"Alinhar à Esquerda"_s, Qt::AlignLeft},
                                                         {u"Alinhar à Direita"_s, Qt::AlignRight},
                                                         {u"Alinhar ao Centro"_s, Qt::AlignHCenter}};
    for (const auto &[text, align] : choices) {
        // Each choice stores its horizontal flag with AlignVCenter added.
        QAction *action = act(alignment, text, [column, align](GridView &v) {
            v.setColumnAlignment(column, align | Qt::AlignVCenter);
        });
        action->setCheckable(true);
        action->setChecked(horizontal == align);
        alignments->addAction(action);
    }
    act(this, u"Remover esta coluna"_s, [column](GridView &v) { v.setColumnVisible(column, false); });
    act(this, u"Selector de campos"_s, [](GridView &v) { FieldChooser::showFor(&v); });
    addSeparator();
    act(this, u"Ajustar largura da coluna"_s, [column](GridView &v) { v.bestFit(column); });
    act(this, u"Ajustar largura de todas as colunas"_s, [](GridView &v) { v.bestFitAll(); });
}

} // namespace grid
