#pragma once

#include <QWidget>

class QListWidget;

namespace grid {

class GridView;

// "Selector de campos": a small tool window beside a grid listing its hidden columns. A
// column dragged from it onto the header is shown where it was dropped; checking it or
// double-clicking it shows it where it stood before. A header section dropped on the list
// hides its column.
class FieldChooser : public QWidget
{
    Q_OBJECT
public:
    // The view's chooser, made on first use, then shown and raised.
    static FieldChooser *showFor(GridView *view);

    explicit FieldChooser(GridView *view);

    QListWidget *list() const { return m_list; }
    // Fills the list again from the view's columns, by caption.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showColumn(int column);

    GridView *m_view;
    QListWidget *m_list;
};

} // namespace grid
