/*
 * Restricts a line editor to Portuguese-style numbers with a regular-expression validator that
 * setDecimals rebuilds. Text is converted to and from numbers through base::pt's parse and format
 * helpers. The keypad's decimal key is remapped to type a comma.
 */
#include "ui/NumericEdit.h"

#include "base/PtText.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace ui {

NumericEdit::NumericEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_validator(new QRegularExpressionValidator(this))
{
    setValidator(m_validator);
    setDecimals(-1);
}

void NumericEdit::setDecimals(int decimals)
{
    // Every negative count becomes -1.
    m_decimals = decimals < 0 ? -1 : decimals;
    QString fraction;
    if (m_decimals < 0)
        fraction = QStringLiteral("(,\\d*)?");
    else if (m_decimals > 0)
        fraction = QStringLiteral("(,\\d{0,%1})?").arg(m_decimals);
    // With 2 decimals the pattern is "-?\d*(,\d{0,2})?", so "-12,5" passes and "1,234" does not.
    // With 0 decimals there is no fraction part, and a comma is refused.
    m_validator->setRegularExpression(QRegularExpression(QStringLiteral("-?\\d*") + fraction));
}

bool NumericEdit::isEmpty() const
{
    return text().isEmpty();
}

std::optional<double> NumericEdit::value() const
{
    return base::pt::parseFloat(text()).optional();
}

void NumericEdit::setValue(std::optional<double> value)
{
    if (!value) {
        clear();
        return;
    }
    setText(base::pt::formatFixed(*value, m_decimals));
}

void NumericEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::KeypadModifier) && event->key() == Qt::Key_Period) {
        // The comma goes through the base handler as a new event, so the validator judges it like
        // a typed comma. Its acceptance is then copied back to the original event.
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","),
                        event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&comma);
        event->setAccepted(comma.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
