#pragma once

#include <QLineEdit>

class QRegularExpressionValidator;

#include <optional>

namespace ui {

// A number typed the Portuguese way: digits, at most one decimal comma and a leading minus.
// The decimal key of the numeric keypad types the comma whatever the keyboard layout says.
// The editor may be left empty, which is a value of its own (no number).
class NumericEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumericEdit(QWidget *parent = nullptr);

    // How many digits may follow the comma; -1 (the default) for any number, 0 for none.
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals);

    bool isEmpty() const;
    // The typed number; empty while nothing or only a sign or a comma is typed.
    std::optional<double> value() const;
    // Shows the value with the set number of decimals (as few as it needs when any); no value
    // empties the editor.
    void setValue(std::optional<double> value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRegularExpressionValidator *m_validator;
    int m_decimals = -1;
};

} // namespace ui
