/*
 * DateEdit and TimeEdit keep their value only as masked text and read it through parsed().
 * parsed() gives a value only when the mask is filled and base::pt's parser accepts the text.
 * isEmpty() instead looks for any typed digit, so a partial or impossible entry is neither empty
 * nor valued. DateEdit builds its calendar popup on the first showCalendar() and reuses it. Every
 * way of picking a date there ends in choose(), which writes the text, hides the popup and gives
 * focus back to the editor.
 */
#include "ui/DateEdit.h"
#include "ui/ErrorBoundary.h"

#include "base/PtText.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// With an input mask the untouched editor still shows its separators; it is empty while no
// digit has been typed.
bool hasNoDigit(const QString &text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The value of a masked text, or none while it is incomplete (the mask leaves out the blanks
// not yet typed: "1_-02-2024" reads "1-02-2024") or names no real date or time.
template<typename T>
std::optional<T> parsed(const QLineEdit &editor, base::pt::Parsed<T> (*parse)(QStringView))
{
    // Until every "9" position of the mask holds a digit the input is not acceptable, so the
    // parser never sees a text with gaps.
    if (!editor.hasAcceptableInput())
        return std::nullopt;
    return parse(editor.text()).optional();
}

} // namespace

DateEdit::DateEdit(QWidget *parent)
    : ButtonEdit(parent)
{
    // Each "9" requires a digit and "-" is a fixed separator; "_" is the blank shown where nothing
    // has been typed yet.
    setInputMask(QStringLiteral("99-99-9999;_"));
    button()->setText(QString());
    button()->setArrowType(Qt::DownArrow);
    connect(this, &ButtonEdit::buttonClicked, this, ui::guard(this, &DateEdit::showCalendar));
}

bool DateEdit::isEmpty() const
{
    return hasNoDigit(text());
}

std::optional<QDate> DateEdit::value() const
{
    return parsed(*this, base::pt::parseDate);
}

void DateEdit::setValue(std::optional<QDate> date)
{
    setText(date ? base::pt::formatDate(*date) : QString());
}

QWidget *DateEdit::calendarPopup()
{
    // m_calendar is set only below, so showCalendar() must call this before it touches the
    // calendar.
    if (m_popup)
        return m_popup;
    m_popup = new QWidget(this, Qt::Popup);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    auto *today = new QPushButton(QStringLiteral("Hoje"), m_popup);
    auto *clear = new QPushButton(QStringLiteral("Limpar"), m_popup);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(today);
    buttons->addWidget(clear);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_calendar);
    layout->addLayout(buttons);
    // clicked covers a mouse pick, activated covers Enter or a double-click; both end the same
    // way.
    connect(m_calendar, &QCalendarWidget::clicked, this, ui::guard([this](QDate date) { choose(date); }));
    connect(m_calendar, &QCalendarWidget::activated, this, ui::guard([this](QDate date) { choose(date); }));
    connect(today, &QPushButton::clicked, this, ui::guard([this] { choose(QDate::currentDate()); }));
    connect(clear, &QPushButton::clicked, this, ui::guard([this] { choose(std::nullopt); }));
    return m_popup;
}

void DateEdit::showCalendar()
{
    QWidget *popup = calendarPopup();
    // An empty, partial or impossible text opens the calendar on today's date.
    m_calendar->setSelectedDate(value().value_or(QDate::currentDate()));
    popup->adjustSize();
    // The popup is a top-level window, so its position is in screen coordinates: just under the
    // editor's left edge.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    m_calendar->setFocus();
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Qt calls this override directly, not through a guarded connection, so its work is wrapped
    // here.
    ui::guarded([&] {
        // Alt+Down opens the calendar whatever other modifiers are also held, while F4 must come
        // alone. Any other key goes to ButtonEdit, which still handles F10.
        const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
        if (altDown || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
            showCalendar();
            event->accept();
            return;
        }
        ButtonEdit::keyPressEvent(event);
    });
}

void DateEdit::choose(std::optional<QDate> date)
{
    setValue(date);
    // choose() is reached only from the popup's own widgets, so m_popup exists here.
    m_popup->hide();
    setFocus();
}

TimeEdit::TimeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99:99:99;_"));
}

bool TimeEdit::isEmpty() const
{
    return hasNoDigit(text());
}

std::optional<QTime> TimeEdit::value() const
{
    return parsed(*this, base::pt::parseTime);
}

void TimeEdit::setValue(std::optional<QTime> time)
{
    setText(time ? base::pt::formatTime(*time) : QString());
}

} // namespace ui
