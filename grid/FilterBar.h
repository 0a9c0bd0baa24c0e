#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace grid {

class FilterBuilderDialog;
class GridView;

// The bar under a grid while its view has a filter: a check box that switches the filter off
// and on, the filter in words, a button that clears it and "Filtro personalizado...", which
// opens the filter builder on it.
class FilterBar : public QWidget
{
    Q_OBJECT
public:
    explicit FilterBar(GridView *view, QWidget *parent = nullptr);

    QCheckBox *activeBox() const { return m_active; }
    QLabel *textLabel() const { return m_text; }
    QToolButton *clearButton() const { return m_clear; }
    QPushButton *customizeButton() const { return m_customize; }

    // What "Filtro personalizado..." does: the builder, opened window-modal on the view's filter;
    // what it applies becomes the view's filter, switched on.
    FilterBuilderDialog *openBuilder();

private:
    void refresh();

    GridView *m_view;
    QCheckBox *m_active;
    QLabel *m_text;
    QToolButton *m_clear;
    QPushButton *m_customize;
};

} // namespace grid
