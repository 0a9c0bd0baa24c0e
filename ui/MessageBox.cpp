/*
 * Shows modal error, information and question boxes through one routine, run. It builds a
 * QMessageBox with the kind's icon, plain text with its line breaks normalised and Portuguese
 * buttons, and reports whether the first button was chosen. While a MessageScript is alive, run
 * hands each call to it instead, and the script records the call and answers from its list.
 * Scripts stack through activeScript and m_previous, so they must end in reverse order of
 * creation.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

MessageScript *activeScript = nullptr;

// Texts break lines with bare carriage returns; the box breaks them at line feeds.
QString displayText(QString text)
{
    // The CR LF pair is replaced first so it becomes one break: "a\r\nb" gives "a\nb", whereas
    // replacing bare "\r" first would give "a\n\nb".
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

bool MessageBox::run(MessageKind kind, const QString &text, const QString &caption, QWidget *parent)
{
    if (activeScript)
        return activeScript->record(kind, text, caption);

    // With no parent given, the active window becomes the box's owner.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(caption);
    // Plain text, so tags or angle brackets in a message are shown as written.
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(text));
    switch (kind) {
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    QPushButton *first = nullptr;
    if (kind == MessageKind::Question) {
        first = box.addButton(u"Sim"_s, QMessageBox::YesRole);
        // "Não" is the escape button, so Esc or closing the box answers No.
        box.setEscapeButton(box.addButton(u"Não"_s, QMessageBox::NoRole));
    } else {
        first = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
        box.setEscapeButton(first);
    }
    box.setDefaultButton(first);
    box.exec();
    // For error and information boxes OK is also the escape button, so every way of closing them
    // returns true.
    return box.clickedButton() == first;
}

void MessageBox::error(const QString &text, const QString &caption, QWidget *parent)
{
    run(MessageKind::Error, text, caption, parent);
}

void MessageBox::information(const QString &text, const QString &caption, QWidget *parent)
{
    run(MessageKind::Information, text, caption, parent);
}

bool MessageBox::question(const QString &text, const QString &caption, QWidget *parent)
{
    return run(MessageKind::Question, text, caption, parent);
}

MessageScript::MessageScript(QList<bool> questionAnswers)
    : m_answers(std::move(questionAnswers))
    , m_previous(activeScript)
{
    activeScript = this;
}

MessageScript::~MessageScript()
{
    activeScript = m_previous;
}

bool MessageScript::record(MessageKind kind, const QString &text, const QString &caption)
{
    m_shown.append({kind, caption, text});
    if (kind != MessageKind::Question)
        return true;
    // Only questions use up scripted answers, one each. Once the list has run out, the answer is
    // No.
    return !m_answers.isEmpty() && m_answers.takeFirst();
}

} // namespace ui
