#pragma once

#include <QFrame>

class QLabel;

namespace ui {

// The status bar's keyboard panel: "CAPS", "NUM" and "SCRL", each lit while its lock is on, and
// "OVR" while the insert key's toggle is on, "INS" while it is off. The lock states come from
// ui::KeyState; the insert toggle is counted from the Insert key presses the program sees,
// since no desktop here keeps one.
class KeyStatePanel : public QFrame
{
    Q_OBJECT
public:
    enum Indicator { Caps, Num, Scroll };

    explicit KeyStatePanel(QWidget *parent = nullptr);
    ~KeyStatePanel() override;

    bool isLit(Indicator indicator) const;
    bool overwrite() const { return m_overwrite; }
    QString insertText() const;

    // Reads the keyboard state again. Key presses and the program becoming active do it too.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_labels[3];
    QLabel *m_insert;
    bool m_overwrite = false;
};

} // namespace ui
