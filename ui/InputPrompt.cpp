/*
 * ask() shows a modal dialog with a label, a line editor and OK/Cancel buttons. It returns the
 * edited text, or no value when the dialog is cancelled. While an InputPromptScript is alive,
 * ask() instead records the caption, prompt and initial value and returns the script's next
 * answer. These scripts nest through activeScript and m_previous the same way file dialog scripts
 * do.
 */
#include "ui/InputPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {
namespace {

InputPromptScript *activeScript = nullptr;

} // namespace

std::optional<QString> InputPrompt::ask(const QString &caption, const QString &prompt,
                                        const QString &initialValue, int maxLength, QWidget *parent)
{
    if (activeScript)
        return activeScript->record({caption, prompt, initialValue});

    QDialog dialog(parent ? parent : QApplication::activeWindow());
    dialog.setObjectName(u"InputPrompt"_s);
    dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(prompt, &dialog);
    auto *edit = new QLineEdit(initialValue, &dialog);
    edit->setObjectName(u"edValue"_s);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(260);
    // With the editor as the label's buddy, a mnemonic in the prompt text moves focus to the
    // editor.
    label->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // An accepted dialog returns its text even when that text is empty, so an empty answer stays
    // distinct from a cancelled prompt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

InputPromptScript::InputPromptScript(QList<std::optional<QString>> answers)
    : m_answers(std::move(answers))
    , m_previous(activeScript)
{
    activeScript = this;
}

InputPromptScript::~InputPromptScript()
{
    activeScript = m_previous;
}

std::optional<QString> InputPromptScript::record(const ShownPrompt &prompt)
{
    m_shown.append(prompt);
    // A script that has run out answers as a cancelled prompt would, and a scripted nullopt does
    // the same.
    return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
}

} // namespace ui
