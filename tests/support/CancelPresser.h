#pragma once

#include "ui/ProgressDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace testsupport {

// The progress window on screen, if one shows.
inline ui::ProgressDialog *shownProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<ui::ProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Presses "Cancelar" (or Esc) in the progress window once it shows and `ready` holds for it, as
// the user would while the window waits for the work.
class CancelPresser : public QObject
{
public:
    CancelPresser(bool escape, std::function<bool(ui::ProgressDialog *)> ready = {})
        : m_escape(escape)
        , m_ready(std::move(ready))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            ui::ProgressDialog *dialog = shownProgress();
            if (!dialog || (m_ready && !m_ready(dialog)))
                return;
            m_poll.stop();
            pressed = true;
            if (m_escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->btnCancelar, Qt::LeftButton);
        });
        m_poll.start(10);
    }

    bool pressed = false;

private:
    bool m_escape;
    std::function<bool(ui::ProgressDialog *)> m_ready;
    QTimer m_poll;
};

} // namespace testsupport
