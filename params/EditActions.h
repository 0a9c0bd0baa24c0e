#pragma once

#include <QString>

class QAction;
class QDialog;
class QSize;
class QToolBar;
class QVBoxLayout;
class QWidget;

namespace ui {
class ActionList;
}

namespace params {

// The standard cut, copy and paste actions of a dialog: they work on the focused edit box and
// are enabled by the list's update rules when there is something to cut, copy or paste.
struct EditActions
{
    QAction *acCopiar;
    QAction *acCortar;
    QAction *acColar;
};

// Creates the three actions ("Copiar", "Cortar", "Colar", Ctrl+C, Ctrl+X, Ctrl+V) on the window
// and its list. Cut and copy start disabled.
EditActions createEditActions(ui::ActionList *list, QWidget *window);

// The frame the parameter and picker dialogs share: a sizable tool window of the given size,
// centred on its screen, whose layout starts with the "Principal" toolbar.
struct ToolDialogFrame
{
    QVBoxLayout *layout;
    QToolBar *barPrincipal;
};
ToolDialogFrame setUpToolDialog(QDialog *dialog, const QSize &size);

// Creates the dialog's "Cancelar" action (Esc) on the window's list.
QAction *createCancelAction(ui::ActionList *list, QWidget *window);

} // namespace params
