#include "ui/NumericEdit.h"

#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace ui {

namespace {

QLocale portuguese()
{
    QLocale locale(QLocale::Portuguese, QLocale::Portugal);
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

} // namespace

NumericEdit::NumericEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_validator(new QRegularExpressionValidator(this))
{
    setValidator(m_validator);
    setDecimals(-1);
}

void NumericEdit::setDecimals(int decimals)
{
    m_decimals = decimals < 0 ? -1 : decimals;
    QString fraction;
    if (m_decimals < 0)
        fraction = QStringLiteral("(,\\d*)?");
    else if (m_decimals > 0)
        fraction = QStringLiteral("(,\\d{0,%1})?").arg(m_decimals);
    m_validator->setRegularExpression(QRegularExpression(QStringLiteral("-?\\d*") + fraction));
}

bool NumericEdit::isEmpty() const
{
    return text().isEmpty();
}

std::optional<double> NumericEdit::value() const
{
    QString typed = text();
    // "-,5" and ",5" are how people type a fraction; the locale wants the zero.
    const qsizetype comma = typed.indexOf(u',');
    if (comma == 0 || (comma == 1 && typed.startsWith(u'-')))
        typed.insert(comma, u'0');
    bool ok = false;
    const double number = portuguese().toDouble(typed, &ok);
    return ok ? std::optional(number) : std::nullopt;
}

void NumericEdit::setValue(std::optional<double> value)
{
    if (!value) {
        clear();
        return;
    }
    const int precision = m_decimals < 0 ? QLocale::FloatingPointShortest : m_decimals;
    setText(portuguese().toString(*value, 'f', precision));
}

void NumericEdit::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & Qt::KeypadModifier) && event->key() == Qt::Key_Period) {
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","),
                        event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&comma);
        event->setAccepted(comma.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
