#pragma once

#include "db/Dataset.h"
#include "db/Transaction.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <vector>

class QAction;
class QTabWidget;
class QToolBar;

namespace session {
class Session;
}
namespace grid {
class GridView;
}
namespace ui {
class ActionList;
}

namespace params {

// The common form of the product and entity pickers: a toolbar with "Escolher seleccionado" and
// "Cancelar" over a read-only grid of one list of the active company. The list is read in a
// transaction of its own at every call and rolled back when the call ends, so each call sees
// the table afresh.
class PickerDialog : public QDialog
{
    Q_OBJECT
public:
    // A column that the grid shows: the dataset field, its header and its share of the width.
    struct ListColumn
    {
        QString field;
        QString caption;
        int width;
    };

    // The dataset reads `sql`, whose :FIRMA takes the FIRMA of the active company (the current
    // row of the main window's company list).
    PickerDialog(session::Session &database, const QString &sql, QList<ListColumn> columns,
                 QWidget *parent = nullptr);
    ~PickerDialog() override;

    QToolBar *barPrincipal;
    QTabWidget *pgsPicker;
    grid::GridView *gridView;
    ui::ActionList *actionsPicker;
    QAction *acEscolher;
    QAction *acCancelar;
    QAction *acCopiar;
    QAction *acCortar;
    QAction *acColar;

    void acEscolherExecute();
    void acCancelarExecute();

protected:
    // Opens the list away from the interface thread, behind the progress window. False when the
    // user cancelled it: the list is then never shown, since a part of it would pass for all.
    bool openList();
    // On the first row whose `keyField` equals `current` (else on the first row), shows the
    // open list modally; on the chosen answer the dataset's current row is the grid's.
    int showList(const QString &keyField, const QVariant &current);
    // Rolls the list's transaction back, which closes the list. Never throws.
    void closeList();
    // Sorts the grid by its first column, ascending.
    void setSortedByFirstColumn(bool sorted) { m_sortedByFirstColumn = sorted; }

    void reject() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    db::Transaction m_transaction;
    db::Dataset m_dataset;

private:
    void bindGrid();
    void selectCurrentRecord();
    void fitColumns();

    QList<ListColumn> m_listColumns;
    std::vector<int> m_shares; // of the width, by the grid's column; 0 for a hidden column
    bool m_sortedByFirstColumn = false;
};

} // namespace params
