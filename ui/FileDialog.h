#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// A file dialog as it was asked for.
struct ShownFileDialog
{
    bool save;
    QString proposedName;
    QString filter;
    QString defaultExtension;
};

// The platform's open and save dialogs. Filters come as "Description (*.x)|*.x" pairs, several
// joined by "|"; the default extension as "*.x" or "x" is added to a typed name without one. No
// other option is set: the save dialog does not ask before replacing a file, and the open
// dialog takes a name of a file that does not exist.
class FileDialog
{
public:
    // The chosen file name; empty when the user cancelled.
    static QString open(const QString &filter, const QString &defaultExtension, QWidget *parent = nullptr);
    static QString save(const QString &proposedName, const QString &filter, const QString &defaultExtension,
                        QWidget *parent = nullptr);

    // "Consulta VLQ (*.vlq)|*.vlq" as the platform's dialog takes it: "Consulta VLQ (*.vlq)".
    static QString platformFilter(const QString &filter);

private:
    static QString run(const ShownFileDialog &request, QWidget *parent);
};

// While alive, file dialogs are not shown: each is recorded and takes the next scripted file
// name (empty, or the script run out, for a cancelled dialog). Used by tests.
class FileDialogScript
{
public:
    explicit FileDialogScript(QStringList answers = {});
    ~FileDialogScript();
    FileDialogScript(const FileDialogScript &) = delete;
    FileDialogScript &operator=(const FileDialogScript &) = delete;

    const QList<ShownFileDialog> &shown() const { return m_shown; }
    void addAnswers(const QStringList &answers) { m_answers += answers; }

private:
    friend class FileDialog;
    QString record(const ShownFileDialog &dialog);

    QStringList m_answers;
    QList<ShownFileDialog> m_shown;
    FileDialogScript *m_previous;
};

} // namespace ui
