/*
 * Builds the bar that mirrors a GridView's filter. Each control writes to the view, switching the
 * filter, clearing it or applying what the builder returns. refresh runs at construction and on
 * every filterChanged or columnsChanged, and reads everything back from the view, so the bar keeps
 * no filter state of its own.
 */
#include "grid/FilterBar.h"

#include "grid/FilterBuilderDialog.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace grid {

FilterBar::FilterBar(GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_active(new QCheckBox(this))
    , m_text(new QLabel(this))
    , m_clear(new QToolButton(this))
    , m_customize(new QPushButton(u"Filtro personalizado..."_s, this))
{
    // Fills its own background from the palette's window colour instead of leaving it to the
    // parent.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_clear->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(u"Limpar o filtro"_s);
    // A long filter is cut on screen; the tip shows it whole.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Plain text, so "<Sem filtro>" and describe() output are shown as written rather than read as
    // markup tags.
    m_text->setTextFormat(Qt::PlainText);
    m_customize->setFlat(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_clear);
    layout->addWidget(m_active);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_customize);

    connect(m_active, &QCheckBox::toggled, m_view, ui::guard(m_view, &GridView::setFilterActive));
    // An empty filter; the bar hides itself when refresh next sees it empty.
    connect(m_clear, &QToolButton::clicked, m_view, ui::guard([this] { m_view->setFilter({}); }));
    connect(m_customize, &QPushButton::clicked, this, ui::guard(this, &FilterBar::openBuilder));
    connect(m_view, &GridView::filterChanged, this, ui::guard(this, &FilterBar::refresh));
    connect(m_view, &GridView::columnsChanged, this, ui::guard(this, &FilterBar::refresh));
    refresh();
}

FilterBuilderDialog *FilterBar::openBuilder()
{
    auto *dialog = new FilterBuilderDialog(this);
    // Freed when closed. The applied connection has the view as its context, so it also ends if
    // the view is destroyed first.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setSource(m_view->dataSource());
    dialog->setFilter(m_view->filter());
    connect(dialog, &FilterBuilderDialog::applied, m_view, ui::guard([view = m_view](const Filter &filter) {
                view->setFilter(filter);
                view->setFilterActive(true);
            }));
    dialog->open();
    return dialog;
}

// Without a data source there are no column names to describe with, so the placeholder shows. An
// inactive filter stays visible but greyed, and the bar hides only when the filter is empty.
void FilterBar::refresh()
{
    const Filter &filter = m_view->filter();
    const auto &source = m_view->dataSource();
    const QString words = source ? filter.describe(*source) : u"<Sem filtro>"_s;
    m_text->setText(words);
    m_text->setToolTip(words);
    m_text->setEnabled(m_view->isFilterActive());
    m_active->setChecked(m_view->isFilterActive());
    setVisible(!filter.isEmpty());
}

} // namespace grid
