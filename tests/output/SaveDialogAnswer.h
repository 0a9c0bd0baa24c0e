#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

// Plays the user's part in the save dialog once it shows: notes what it proposes, then types
// `fileName` (a whole path) and confirms, or cancels when it is empty.
class SaveDialogAnswer : public QObject
{
public:
    explicit SaveDialogAnswer(QString fileName)
        : m_fileName(std::move(fileName))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            m_poll.stop();
            shown = true;
            proposedName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
            filters = dialog->nameFilters();
            defaultSuffix = dialog->defaultSuffix();
            if (m_fileName.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed, as a whole path: choosing it through the dialog's folder view would wait
            // for the folder to be read.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                qWarning("The save dialog has no file name box.");
                dialog->reject();
                return;
            }
            edit->setText(m_fileName);
            static_cast<QDialog *>(dialog)->accept();
        });
        m_poll.start(10);
    }

    bool shown = false;
    QString proposedName;
    QStringList filters;
    QString defaultSuffix;

private:
    QString m_fileName;
    QTimer m_poll;
};
