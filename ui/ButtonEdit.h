#pragma once

#include <QLineEdit>

class QToolButton;

namespace ui {

// A text editor with an ellipsis button at its right, for values chosen from a picker. The
// button's click and F10 (no modifiers) while the editor has focus both emit buttonClicked().
class ButtonEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ButtonEdit(QWidget *parent = nullptr);

    QToolButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_button;
};

} // namespace ui
