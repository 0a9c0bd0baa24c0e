#pragma once

#include <QToolButton>

class QFrame;
class QListWidget;

namespace grid {

class GridView;

// The button at the left end of a view's header, where the row and column headers meet: it
// drops down a list of every column, left to right, with a check box that shows or hides it.
class ColumnCustomizeButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ColumnCustomizeButton(GridView *view);

    // The drop-down list; its window is shown by showPopup().
    QListWidget *popupList() const { return m_list; }
    void showPopup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void fill();

    GridView *m_view;
    QFrame *m_popup;
    QListWidget *m_list;
};

} // namespace grid
