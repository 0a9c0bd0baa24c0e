/*
 * Draws the footer strip under a grid view, one boxed line per footer summary of a column, aligned
 * under the header's sections. footerTexts pairs the view's footer summary items with its computed
 * totals by position. Summary and model resets call refresh, since the number of lines sets the
 * height, while header, scroll and filter changes only repaint. A right-click on a cell opens
 * createSummaryMenu, which toggles one kind of summary of a column in the footer or group
 * summaries.
 */
#include "grid/GridFooter.h"

#include "grid/GridHeader.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

constexpr int Padding = 3;

} // namespace

std::unique_ptr<QMenu> createSummaryMenu(GridView *view, int column, SummaryTarget target, QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    const std::shared_ptr<DataSource> source = view->dataSource();
    const ColumnSet columns = view->columns();
    // A column out of range, or a field the source lacks, gives an empty menu.
    if (!source || column < 0 || column >= columns.count()
        || columns.at(column).field >= source->columnCount())
        return menu;
    const int field = columns.at(column).field;
    const SourceColumn sourceColumn = source->column(field);
    const bool footer = target == SummaryTarget::Footer;
    // Each action works from this copy of the summaries, taken when the menu was built.
    const Summaries current = footer ? view->footerSummaries() : view->groupSummaries();
    const auto apply = [view, footer](const Summaries &summaries) {
        if (footer)
            view->setFooterSummaries(summaries);
        else
            view->setGroupSummaries(summaries);
    };
    for (const SummaryKind kind :
         {SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Count, SummaryKind::Average}) {
        const auto has = [field, kind](const SummaryItem &item) {
            return item.field == field && item.kind == kind;
        };
        const bool present = std::any_of(current.items.begin(), current.items.end(), has);
        QAction *action
            = menu->addAction(summaryKindText(kind), menu.get(), [current, has, present, field, kind, apply] {
                  Summaries changed = current;
                  // Toggles the kind: a present kind is removed, along with any duplicates for the
                  // same field, and a missing one is appended.
                  if (present)
                      std::erase_if(changed.items, has);
                  else
                      changed.items.push_back({field, kind});
                  apply(changed);
              });
        action->setCheckable(true);
        action->setChecked(present);
        // Kinds the column's type does not allow stay listed but are disabled.
        action->setEnabled(summaryAllowed(sourceColumn, kind));
    }
    menu->addSeparator();
    // Removes every summary of this column, of any kind.
    menu->addAction(u"Nenhum"_s, menu.get(), [current, field, apply] {
        Summaries changed = current;
        std::erase_if(changed.items, [field](const SummaryItem &item) { return item.field == field; });
        apply(changed);
    });
    return menu;
}

GridFooter::GridFooter(GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    const auto repaint = [this] {
        update();
    };
    // A change of summaries or a model reset may change the number of lines, so refresh also
    // updates the geometry.
    connect(view, &GridView::summariesChanged, this, ui::guard(this, &GridFooter::refresh));
    connect(view, &GridView::filterChanged, this, repaint);
    connect(view, &GridView::columnsChanged, this, repaint);
    connect(view->gridHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(view->gridHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(view->gridHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(view->gridModel(), &QAbstractItemModel::modelReset, this, ui::guard(this, &GridFooter::refresh));
    connect(view->gridModel(), &QAbstractItemModel::layoutChanged, this, repaint);
}

GridFooter::~GridFooter() = default;

void GridFooter::refresh()
{
    updateGeometry();
    update();
}

QStringList footerTexts(const GridData &data, int column)
{
    QStringList texts;
    if (!data.source() || column < 0 || column >= data.columns().count())
        return texts;
    const int field = data.columns().at(column).field;
    const std::vector<SummaryItem> &items = data.footerSummaries().items;
    // Items and totals match by position. The loop stops at the shorter list, so totals that are
    // not yet recomputed are never indexed past their end.
    for (size_t i = 0; i < items.size() && i < data.footerTotals().size(); ++i) {
        if (items[i].field == field)
            texts << Summaries::text(data.footerTotals()[i], items[i], *data.source());
    }
    return texts;
}

// Each line is a box one pixel inside the cell, its text Padding inside the box.
int footerCellWidth(const QFontMetrics &metrics, const QString &text)
{
    // For example, text 50 pixels wide gives 50 + 6 + 2 = 58.
    return metrics.horizontalAdvance(text) + 2 * Padding + 2;
}

QStringList GridFooter::texts(int column) const
{
    return footerTexts(m_view->gridModel()->gridData(), column);
}

int GridFooter::lineCount() const
{
    const GridData &data = m_view->gridModel()->gridData();
    // At least one line, so a footer without summaries still shows a strip. A column with Sum and
    // Max gives two lines.
    int lines = 1;
    for (int column = 0; column < data.columns().count(); ++column) {
        const int field = data.columns().at(column).field;
        lines = std::max(
            lines,
            int(std::count_if(data.footerSummaries().items.begin(), data.footerSummaries().items.end(),
                              [field](const SummaryItem &item) { return item.field == field; })));
    }
    return lines;
}

QSize GridFooter::sizeHint() const
{
    // For example, a font 13 pixels high gives lines of 19, so two lines make 40 pixels, counting
    // the 2 for the top and bottom.
    return {m_view->sizeHint().width(), lineCount() * (fontMetrics().height() + 2 * Padding) + 2};
}

QSize GridFooter::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

// The cells sit under the header's sections: the view's viewport starts after its frame and
// row header, and the header's sections scroll with it.
int GridFooter::viewportLeft() const
{
    // The difference of the two global positions is the viewport's x in the footer's own
    // coordinates.
    return m_view->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
}

QRect GridFooter::cellRect(int column) const
{
    const GridHeader *header = m_view->gridHeader();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return {};
    // sectionViewportPosition follows horizontal scrolling. Hidden or out-of-range columns get an
    // empty rect, which contains no point and is skipped when painting.
    return QRect(viewportLeft() + header->sectionViewportPosition(column), 1, header->sectionSize(column),
                 height() - 2);
}

int GridFooter::columnAt(const QPoint &position) const
{
    for (int column = 0; column < m_view->gridHeader()->count(); ++column) {
        if (cellRect(column).contains(position))
            return column;
    }
    return -1;
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width(), 0);
    // The clip keeps cells scrolled left of the viewport from drawing over the row-header area.
    painter.setClipRect(QRect(viewportLeft(), 0, m_view->viewport()->width(), height()));
    const GridData &data = m_view->gridModel()->gridData();
    const int lineHeight = fontMetrics().height() + 2 * Padding;
    for (int column = 0; column < data.columns().count(); ++column) {
        const QRect cell = cellRect(column);
        const QStringList lines = texts(column);
        if (!cell.isValid() || lines.isEmpty())
            continue;
        const Qt::Alignment alignment = data.columns().at(column).alignment & Qt::AlignHorizontal_Mask;
        for (int line = 0; line < lines.size(); ++line) {
            const QRect box(cell.left() + 1, cell.top() + line * lineHeight + 1, cell.width() - 2,
                            lineHeight - 2);
            painter.setPen(palette().color(QPalette::Mid));
            painter.setBrush(palette().color(QPalette::Base));
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::Text));
            const QRect text = box.adjusted(Padding, 0, -Padding, 0);
            // Text too wide for its box is cut with an ellipsis.
            painter.drawText(text, alignment | Qt::AlignVCenter,
                             fontMetrics().elidedText(lines[line], Qt::ElideRight, text.width()));
        }
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent *event)
{
    ui::guarded([&] {
        const int column = columnAt(event->pos());
        // The summary menu opens only over a column's cell. Elsewhere, a right-click does nothing.
        if (column >= 0)
            createSummaryMenu(m_view, column, SummaryTarget::Footer, this)->exec(event->globalPos());
    });
}

} // namespace grid
