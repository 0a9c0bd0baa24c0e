#pragma once

#include "ui/ButtonEdit.h"

#include <QDate>
#include <QTime>

#include <optional>

class QCalendarWidget;

namespace ui {

// A date typed as base/PtText.h writes it (31-12-2024), with a drop-down calendar (button, Alt+Down or F4)
// that offers "Hoje" and "Limpar". The editor may be left empty. A date that does not exist (31-02-2024) has
// no value but its text is kept, so that the caller can tell the user what was wrong.
class DateEdit : public ButtonEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    bool isEmpty() const;
    std::optional<QDate> value() const;
    void setValue(std::optional<QDate> date);

    // The drop-down, created on first use.
    QWidget *calendarPopup();
    void showCalendar();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void choose(std::optional<QDate> date);

    QWidget *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

// A time of day typed as 23:59:59; empty and impossible times as in DateEdit.
class TimeEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);

    bool isEmpty() const;
    std::optional<QTime> value() const;
    void setValue(std::optional<QTime> time);
};

} // namespace ui
