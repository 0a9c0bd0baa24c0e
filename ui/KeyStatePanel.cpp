/*
 * Shows the three lock indicators and an INS/OVR mark in a fixed-width strip of four sunken
 * labels. refresh keeps them current by reading KeyState::current() and the panel's own
 * m_overwrite. The constructor installs the panel as an event filter on the whole application, so
 * key events in any widget and the application's activation all lead to refresh. The destructor
 * removes that filter again.
 */
#include "ui/KeyStatePanel.h"

#include "ui/KeyState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

QLabel *indicatorLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    return label;
}

} // namespace

KeyStatePanel::KeyStatePanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(u"keyStatePanel"_s);
    setFixedWidth(124);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // The names are laid out in the order of the Indicator values, Caps 0, Num 1 and Scroll 2,
    // which isLit uses as indices into m_labels.
    const QString names[] = {u"CAPS"_s, u"NUM"_s, u"SCRL"_s};
    for (int i = 0; i < 3; ++i) {
        m_labels[i] = indicatorLabel(names[i], this);
        layout->addWidget(m_labels[i]);
    }
    m_insert = indicatorLabel(QString(), this);
    layout->addWidget(m_insert);
    qApp->installEventFilter(this);
    // Reads the state at once, so the labels are right before the first key event arrives.
    refresh();
}

KeyStatePanel::~KeyStatePanel()
{
    qApp->removeEventFilter(this);
}

bool KeyStatePanel::isLit(Indicator indicator) const
{
    return m_labels[indicator]->isEnabled();
}

QString KeyStatePanel::insertText() const
{
    return m_insert->text();
}

void KeyStatePanel::refresh()
{
    const KeyboardState state = KeyState::current();
    // An unlit indicator is drawn greyed, as a disabled label.
    m_labels[Caps]->setEnabled(state.capsLock);
    m_labels[Num]->setEnabled(state.numLock);
    m_labels[Scroll]->setEnabled(state.scrollLock);
    m_insert->setText(m_overwrite ? u"OVR"_s : u"INS"_s);
}

bool KeyStatePanel::eventFilter(QObject *watched, QEvent *event)
{
    // A key event reaches the filter once for every widget it travels through; only the one
    // sent to the focused widget counts.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == QApplication::focusWidget()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeated presses are skipped, so holding Insert down flips the toggle only once.
        if (type == QEvent::KeyPress && key->key() == Qt::Key_Insert && !key->isAutoRepeat())
            m_overwrite = !m_overwrite;
        // Every key press and release re-reads the locks, because pressing a lock key is what
        // changes them.
        refresh();
    } else if (type == QEvent::ApplicationActivate && watched == qApp) {
        refresh();
    }
    // The base filter's answer is returned, so the event still goes on to its target.
    return QFrame::eventFilter(watched, event);
}

} // namespace ui
