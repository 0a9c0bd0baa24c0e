#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

enum class MessageKind { Error, Information, Question };

// A message box as the user saw it: texts exactly as given (bare "\r" line breaks kept).
struct ShownMessage
{
    MessageKind kind;
    QString caption;
    QString text;
};

// Modal message boxes with Portuguese buttons. Texts use bare carriage returns as line breaks;
// they are shown as line breaks.
class MessageBox
{
public:
    static void error(const QString &text, const QString &caption, QWidget *parent = nullptr);
    static void information(const QString &text, const QString &caption, QWidget *parent = nullptr);
    // true when the user answered "Sim".
    static bool question(const QString &text, const QString &caption, QWidget *parent = nullptr);

private:
    // true when the answer was the first button ("OK" or "Sim").
    static bool run(MessageKind kind, const QString &text, const QString &caption, QWidget *parent);
};

// While alive, message boxes are not shown: each is recorded, and each question takes the next
// scripted answer (No when the script has run out). Used by tests.
class MessageScript
{
public:
    explicit MessageScript(QList<bool> questionAnswers = {});
    ~MessageScript();
    MessageScript(const MessageScript &) = delete;
    MessageScript &operator=(const MessageScript &) = delete;

    const QList<ShownMessage> &shown() const { return m_shown; }
    void clear() { m_shown.clear(); }
    void addAnswers(const QList<bool> &answers) { m_answers += answers; }

private:
    friend class MessageBox;
    bool record(MessageKind kind, const QString &text, const QString &caption);

    QList<bool> m_answers;
    QList<ShownMessage> m_shown;
    MessageScript *m_previous;
};

} // namespace ui
