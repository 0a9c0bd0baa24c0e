#pragma once

#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace ui {

// A text prompt as the user saw it.
struct ShownPrompt
{
    QString caption;
    QString prompt;
    QString initialValue;
};

// A modal prompt for one line of text, with the buttons "OK" and "Cancel": these two keep the
// platform's English texts, as the prompt always had them.
class InputPrompt
{
public:
    // The text confirmed with OK (possibly empty); nothing when cancelled. At most maxLength
    // characters can be typed.
    static std::optional<QString> ask(const QString &caption, const QString &prompt,
                                      const QString &initialValue, int maxLength = 32767,
                                      QWidget *parent = nullptr);
};

// While alive, prompts are not shown: each is recorded and takes the next scripted answer
// (nothing, or the script run out, for Cancel). Used by tests.
class InputPromptScript
{
public:
    explicit InputPromptScript(QList<std::optional<QString>> answers = {});
    ~InputPromptScript();
    InputPromptScript(const InputPromptScript &) = delete;
    InputPromptScript &operator=(const InputPromptScript &) = delete;

    const QList<ShownPrompt> &shown() const { return m_shown; }

private:
    friend class InputPrompt;
    std::optional<QString> record(const ShownPrompt &prompt);

    QList<std::optional<QString>> m_answers;
    QList<ShownPrompt> m_shown;
    InputPromptScript *m_previous;
};

} // namespace ui
