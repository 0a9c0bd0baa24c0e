/*
 * Builds the parts that the parameter dialogs share: copy, cut and paste actions that act on
 * whichever QLineEdit has the application's focus, a tool-window frame with a toolbar at the top
 * of a zero-margin vertical layout, and an Esc cancel action. Each action is added both to the
 * window and to the ActionList, whose update rules set whether it is enabled. The paste rule reads
 * a clipboard flag that a dataChanged connection keeps current, so the clipboard is never asked
 * from inside a rule.
 */
#include "params/EditActions.h"

#include "ui/ActionList.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace params {

namespace {

// Only a QLineEdit counts. With focus on any other widget, or on none, the result is null and the
// rules below disable all three actions.
QLineEdit *focusedEdit()
{
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// A null mimeData, as with an empty clipboard, reads as no text.
bool clipboardHasText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

EditActions createEditActions(ui::ActionList *list, QWidget *window)
{
    // Adding the action to the window lets its shortcut fire while that window is active.
    // Parenting it to the window gives the window ownership. What list->add returns is what the
    // caller keeps.
    const auto make = [list, window](const QString &name, const QString &caption, const QString &icon,
                                     QKeySequence shortcut, ui::ActionList::UpdateRule rule) {
        // For example, the icon "copiar" becomes ":/workspace/copiar.png".
        auto *action = new QAction(QIcon(u":/workspace/"_s + icon + u".png"_s), caption, window);
        action->setObjectName(name);
        action->setToolTip(caption);
        action->setStatusTip(caption);
        action->setShortcut(shortcut);
        window->addAction(action);
        return list->add(action, std::move(rule));
    };
    EditActions actions;
    actions.acCopiar = make(u"acCopiar"_s, u"Copiar"_s, u"copiar"_s, QKeySequence(Qt::CTRL | Qt::Key_C),
                            [](QAction *action) {
                                const QLineEdit *edit = focusedEdit();
                                action->setEnabled(edit && edit->hasSelectedText());
                            });
    // Cut needs a selection, as copy does, and also an editable box. A read-only edit can still be
    // copied from, but not cut.
    actions.acCortar = make(u"acCortar"_s, u"Cortar"_s, u"cortar"_s, QKeySequence(Qt::CTRL | Qt::Key_X),
                            [](QAction *action) {
                                const QLineEdit *edit = focusedEdit();
                                action->setEnabled(edit && !edit->isReadOnly() && edit->hasSelectedText());
                            });
    // Whether the clipboard holds text is read when it changes: asking the desktop's clipboard
    // at every idle moment could wait on another program.
    auto hasText = std::make_shared<bool>(clipboardHasText());
    // The window is the connection's context, so the connection ends with the window. The shared
    // flag lives as long as either this slot or the paste rule still holds it.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, window,
                     ui::guard([hasText] { *hasText = clipboardHasText(); }));
    actions.acColar = make(u"acColar"_s, u"Colar"_s, u"colar"_s, QKeySequence(Qt::CTRL | Qt::Key_V),
                           [hasText](QAction *action) {
                               const QLineEdit *edit = focusedEdit();
                               action->setEnabled(edit && !edit->isReadOnly() && *hasText);
                           });
    // Copy and cut stay off until the list's rules first run. Paste keeps QAction's default
    // enabled state.
    actions.acCopiar->setEnabled(false);
    actions.acCortar->setEnabled(false);
    // The focused edit is looked up again when the action fires, because focus may have moved
    // since the rule ran. With no edit focused, nothing happens.
    QObject::connect(actions.acCopiar, &QAction::triggered, window, ui::guard([] {
                         if (QLineEdit *edit = focusedEdit())
                             edit->copy();
                     }));
    QObject::connect(actions.acCortar, &QAction::triggered, window, ui::guard([] {
                         if (QLineEdit *edit = focusedEdit())
                             edit->cut();
                     }));
    QObject::connect(actions.acColar, &QAction::triggered, window, ui::guard([] {
                         if (QLineEdit *edit = focusedEdit())
                             edit->paste();
                     }));
    return actions;
}

ToolDialogFrame setUpToolDialog(QDialog *dialog, const QSize &size)
{
    dialog->setWindowFlag(Qt::Tool);
    dialog->setSizeGripEnabled(true);
    dialog->setFont(ui::Fonts::window());
    dialog->resize(size);
    // Centring uses the rect set by resize just above, so resize must come first. With no screen,
    // the dialog stays where Qt places it.
    if (const QScreen *screen = dialog->screen())
        dialog->move(screen->availableGeometry().center() - dialog->rect().center());

    // Zero margins and spacing let the toolbar sit flush against the dialog's edges.
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(u"Principal"_s, dialog);
    bar->setObjectName(u"barPrincipal"_s);
    bar->setFixedHeight(26);
    bar->setIconSize(QSize(16, 16));
    layout->addWidget(bar);
    return {layout, bar};
}

// The action is added to the list with no rule of its own, and no handler is connected here.
QAction *createCancelAction(ui::ActionList *list, QWidget *window)
{
    auto *action
        = new QAction(window->style()->standardIcon(QStyle::SP_DialogCancelButton), u"Cancelar"_s, window);
    action->setObjectName(u"acCancelar"_s);
    action->setToolTip(u"Cancelar"_s);
    action->setStatusTip(action->toolTip());
    action->setShortcut(QKeySequence(Qt::Key_Escape));
    list->add(action);
    return action;
}

} // namespace params
