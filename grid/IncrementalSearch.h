#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

class QPainter;
class QWidget;

namespace grid {

class GridView;

// Typing in a view searches its focused column, from the focused row down and then from the
// top, for a shown text that begins with what was typed (letter case aside), and moves the
// focus there with the matched characters highlighted. A character that would match nothing
// is not taken. Backspace takes the last character back; Esc, a pause or moving the focus
// ends the search; a modifier key pressed alone (Shift, Ctrl, Alt, AltGr, Caps Lock, Num
// Lock) neither ends nor restarts it. Group rows are passed over.
class IncrementalSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int PauseMs = 1500;

    explicit IncrementalSearch(GridView *view);

    bool isActive() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }
    int column() const { return m_column; }
    void stop();
    // The matched characters in the focused cell, in the view's viewport coordinates; empty
    // when no search runs or the cell is out of sight.
    QRect highlightRect() const;
    void paintHighlight(QPainter &painter) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool type(const QString &text);
    bool find(const QString &text, int fromRow);
    void placeOverlay();

    GridView *m_view;
    QWidget *m_overlay; // over the viewport, painting the highlight, letting the mouse through
    QTimer m_pause;
    QString m_text;
    int m_column = -1;
    bool m_moving = false; // the focus moves because of the search, which goes on
};

} // namespace grid
