/*
 * open() and save() pack their arguments into a ShownFileDialog and hand it to run(). run() either
 * passes the request to the innermost live FileDialogScript or builds a QFileDialog from it.
 * Scripts stack through activeScript and each one's m_previous: a newer script takes over, and the
 * older one comes back when the newer is destroyed. Scripts must therefore be destroyed in the
 * reverse order of their creation.
 */
#include "ui/FileDialog.h"

#include <QApplication>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

FileDialogScript *activeScript = nullptr;

} // namespace

QString FileDialog::run(const ShownFileDialog &request, QWidget *parent)
{
    if (activeScript)
        return activeScript->record(request);

    QFileDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(platformFilter(request.filter));
    QString extension = request.defaultExtension;
    // Keeps only what follows the last dot, so "*.vlq" becomes "vlq". A bare "vlq" stays whole,
    // because lastIndexOf gives -1 and nothing is removed.
    extension.remove(0, extension.lastIndexOf(u'.') + 1);
    dialog.setDefaultSuffix(extension);
    if (!request.proposedName.isEmpty())
        dialog.selectFile(request.proposedName);
    // A cancelled dialog and an accepted one with no selection both give the empty name callers
    // take as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString FileDialog::open(const QString &filter, const QString &defaultExtension, QWidget *parent)
{
    return run({false, QString(), filter, defaultExtension}, parent);
}

QString FileDialog::save(const QString &proposedName, const QString &filter, const QString &defaultExtension,
                         QWidget *parent)
{
    return run({true, proposedName, filter, defaultExtension}, parent);
}

QString FileDialog::platformFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Reads the list as description/pattern pairs, and a trailing description without patterns is
    // dropped. For example, "A (*.a)|*.a|B|*.b;*.c" gives "A (*.a)" and "B (*.b *.c)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // The platform takes the patterns from the description's last parentheses.
        const QString description = parts[i].trimmed();
        filters.append(description.endsWith(u')') ? description : description + u" ("_s + patterns + u')');
    }
    return filters.join(u";;"_s);
}

FileDialogScript::FileDialogScript(QStringList answers)
    : m_answers(std::move(answers))
    , m_previous(activeScript)
{
    // The constructor and destructor both touch the shared pointer, and neither takes a lock.
    activeScript = this;
}

FileDialogScript::~FileDialogScript()
{
    activeScript = m_previous;
}

QString FileDialogScript::record(const ShownFileDialog &dialog)
{
    m_shown.append(dialog);
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

} // namespace ui
