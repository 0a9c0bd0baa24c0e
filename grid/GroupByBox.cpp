/*
 * Draws and drives the group-by strip. Each grouping column of the view becomes a header-styled
 * button laid out by buttonRect, which also serves hit testing (levelAt), drop placement
 * (dropLevel) and the widget's height. A press records a level and position: a move past the drag
 * distance turns it into a drag of the column's mime data, while a release over the same button
 * calls sortBy. The drag handlers share draggedColumn to vet the source and column, and keep the
 * prospective level in m_dropMark for paintEvent's marker; the drop regroups the view. A grouping
 * or column change on the view re-lays out and repaints the box.
 */
#include "grid/GroupByBox.h"

#include "grid/GridHeader.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionHeader>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Margin pads the box and each caption. Gap is the space between buttons, and half of it places
// the drop marker.
constexpr int Margin = 6;
constexpr int Gap = 10;

} // namespace

GroupByBox::GroupByBox(GridView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    // Without accepting drops, none of the drag handlers below would be called.
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Button widths and the box height follow the grouping and the captions, so both signals
    // re-ask the layout for sizeHint and repaint.
    const auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(view, &GridView::groupingChanged, this, changed);
    connect(view, &GridView::columnsChanged, this, changed);
}

GroupByBox::~GroupByBox() = default;

int GroupByBox::buttonHeight() const
{
    // Font height plus 8; half of this is also each level's downward step. For example, a 16-pixel
    // font gives 24-pixel buttons stepping 12 pixels down.
    return fontMetrics().height() + 8;
}

// Each level steps down by half a button from the one it refines.
QRect GroupByBox::buttonRect(int level) const
{
    // Any level out of range, -1 included, gives a null rect. paintEvent relies on this when it
    // tests isValid() on the drop marker's neighbours.
    const std::vector<int> grouping = m_view->groupingColumns();
    if (level < 0 || level >= int(grouping.size()))
        return {};
    const ColumnSet columns = m_view->columns();
    int x = Margin;
    // Walks the levels left to right, adding each width plus Gap; it always stops at i == level
    // because level was range-checked. A width is the caption's advance, a Margin on each side and
    // a button height for the sort arrow: a 50-pixel caption with 24-pixel buttons gives 50 + 12 +
    // 24 = 86.
    for (int i = 0;; ++i) {
        const Column &column = columns.at(grouping[size_t(i)]);
        const int width = fontMetrics().horizontalAdvance(column.caption) + 2 * Margin + buttonHeight();
        if (i == level)
            return QRect(x, Margin + level * buttonHeight() / 2, width, buttonHeight());
        x += width + Gap;
    }
}

int GroupByBox::levelAt(const QPoint &position) const
{
    // Gives -1 off every button; the press and context-menu handlers take -1 as no button.
    for (int level = 0; level < m_view->groupingColumnCount(); ++level) {
        if (buttonRect(level).contains(position))
            return level;
    }
    return -1;
}

int GroupByBox::dropLevel(const QPoint &position) const
{
    // Counts the buttons whose centre lies left of the point, giving 0 up to the level count,
    // where the count means append. Only x is compared: with centres at 49 and 145, x = 100 gives
    // level 1.
    int level = 0;
    while (level < m_view->groupingColumnCount() && buttonRect(level).center().x() < position.x())
        ++level;
    return level;
}

QSize GroupByBox::sizeHint() const
{
    // At least one level's height, so the empty strip still fits its hint text; each extra level
    // adds half a button. With margin 6, 24-pixel buttons and three levels: 12 + 24 + 24 = 60.
    const int levels = std::max(m_view->groupingColumnCount(), 1);
    const int height = 2 * Margin + buttonHeight() + (levels - 1) * buttonHeight() / 2;
    return {fontMetrics().horizontalAdvance(
                u"Arraste para aqui uma coluna para agrupar pelos respectivos dados"_s)
                + 2 * Margin,
            height};
}

QSize GroupByBox::minimumSizeHint() const
{
    // A width of 0 lets the strip become narrower than its hint text while its height stays fixed.
    return {0, sizeHint().height()};
}

void GroupByBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const std::vector<int> grouping = m_view->groupingColumns();
    // With no grouping, the only content is the hint text, drawn in the Light colour.
    if (grouping.empty()) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(rect().adjusted(Margin, 0, -Margin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         u"Arraste para aqui uma coluna para agrupar pelos respectivos dados"_s);
    }
    const ColumnSet columns = m_view->columns();
    for (int level = 0; level < int(grouping.size()); ++level) {
        const QRect button = buttonRect(level);
        if (level > 0) {
            // A line from the outer level's button down to this one tells the levels apart.
            const QRect outer = buttonRect(level - 1);
            painter.setPen(palette().color(QPalette::WindowText));
            // The connector starts Margin pixels inside the outer button's right edge, drops to
            // this button's vertical centre, then runs right to its left edge.
            const int x = outer.right() - Margin;
            painter.drawLine(x, outer.bottom() + 1, x, button.center().y());
            painter.drawLine(x, button.center().y(), button.left() - 1, button.center().y());
        }
        const Column &column = columns.at(grouping[size_t(level)]);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal | QStyle::State_Raised;
        // The pressed button draws sunken until a release or the start of a drag clears
        // m_pressedLevel.
        if (level == m_pressedLevel)
            option.state |= QStyle::State_Sunken;
        option.rect = button;
        option.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        // The text leaves room on the right for a square arrow of half the button height less 2,
        // plus 4 pixels of spacing. The arrow follows the column's sortOrder.
        const int arrow = buttonHeight() / 2 - 2;
        const QRect text = button.adjusted(Margin, 0, -Margin - arrow - 4, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, column.caption);
        QStyleOption sign;
        sign.initFrom(this);
        sign.rect = QRect(text.right() + 4, button.center().y() - arrow / 2, arrow, arrow);
        style()->drawPrimitive(column.sortOrder == Qt::AscendingOrder ? QStyle::PE_IndicatorArrowUp
                                                                      : QStyle::PE_IndicatorArrowDown,
                               &sign, &painter, this);
    }
    // m_dropMark may equal the level count (append) or be 0 with nothing grouped. The marker sits
    // half a Gap left of the following button, else half a Gap right of the preceding one, else at
    // the margin.
    if (m_dropMark >= 0) {
        const QRect before = buttonRect(m_dropMark - 1);
        const QRect after = buttonRect(m_dropMark);
        const int x = after.isValid() ? after.left() - Gap / 2
            : before.isValid()        ? before.right() + Gap / 2
                                      : Margin;
        const int top = after.isValid() ? after.top() : before.isValid() ? before.top() : Margin;
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawLine(x, top - 2, x, top + buttonHeight() + 2);
    }
}

void GroupByBox::mousePressEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        if (event->button() == Qt::LeftButton) {
            // Off the buttons this is -1, which keeps mouseMoveEvent from starting a drag and
            // mouseReleaseEvent from sorting.
            m_pressedLevel = levelAt(event->position().toPoint());
            m_pressPosition = event->position().toPoint();
            update();
        }
        QWidget::mousePressEvent(event);
    });
}

void GroupByBox::mouseMoveEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        // A drag starts only after a press on a button, with the left button still down and a move
        // of at least the platform's drag distance.
        if (m_pressedLevel < 0 || !(event->buttons() & Qt::LeftButton)
            || (event->position().toPoint() - m_pressPosition).manhattanLength()
                < QApplication::startDragDistance())
            return;
        const int column = m_view->groupingColumns()[size_t(m_pressedLevel)];
        auto *drag = new QDrag(this);
        drag->setMimeData(columnMimeData(column));
        // The drag image is the button as painted, held at the point where it was pressed.
        drag->setPixmap(grab(buttonRect(m_pressedLevel)));
        drag->setHotSpot(m_pressPosition - buttonRect(m_pressedLevel).topLeft());
        // Cleared before exec, which runs a nested event loop, so the button stops drawing sunken
        // and the coming release does not sort.
        m_pressedLevel = -1;
        update();
        // Dropped anywhere but on this box, the column leaves the grouping.
        drag->exec(Qt::MoveAction);
        // The target is this when the drop landed on the box, where dropEvent has already
        // regrouped. m_view is a QPointer and can be null after the nested loop.
        if (drag->target() != this && m_view)
            m_view->removeFromGrouping(column);
    });
}

void GroupByBox::mouseReleaseEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        // A click counts only when the release is over the same button that was pressed.
        if (event->button() == Qt::LeftButton && m_pressedLevel >= 0
            && levelAt(event->position().toPoint()) == m_pressedLevel)
            m_view->sortBy(m_view->groupingColumns()[size_t(m_pressedLevel)], false);
        m_pressedLevel = -1;
        update();
        QWidget::mouseReleaseEvent(event);
    });
}

std::unique_ptr<QMenu> GroupByBox::createMenu(int level)
{
    // The menu is parented to the box but owned by the returned pointer. For a level out of range,
    // only the box toggle is added.
    auto menu = std::make_unique<QMenu>(this);
    const std::vector<int> grouping = m_view->groupingColumns();
    if (level >= 0 && level < int(grouping.size())) {
        const int index = grouping[size_t(level)];
        // Copies the whole ColumnSet, changes one sortOrder and applies it, so the view gets a
        // single setColumns.
        const auto sortAs = [this, index](Qt::SortOrder order) {
            ColumnSet columns = m_view->columns();
            columns[index].sortOrder = order;
            m_view->setColumns(columns);
        };
        const Qt::SortOrder order = m_view->columns().at(index).sortOrder;
        QAction *up
            = menu->addAction(u"Ordenar Ascendente"_s, this, [sortAs] { sortAs(Qt::AscendingOrder); });
        up->setCheckable(true);
        up->setChecked(order == Qt::AscendingOrder);
        QAction *down
            = menu->addAction(u"Ordenar Descendente"_s, this, [sortAs] { sortAs(Qt::DescendingOrder); });
        down->setCheckable(true);
        down->setChecked(order == Qt::DescendingOrder);
        menu->addSeparator();
        menu->addAction(u"Remover do grupo"_s, this, [this, index] { m_view->removeFromGrouping(index); });
        menu->addSeparator();
    }
    // The box is showing whenever its menu is, so the entry starts checked, and triggering it
    // hides the box.
    QAction *box
        = menu->addAction(u"Caixa de Agrupar"_s, this, [this] { m_view->setGroupByBoxVisible(false); });
    box->setCheckable(true);
    box->setChecked(true);
    return menu;
}

void GroupByBox::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu lives only for exec; the unique_ptr frees it when the lambda returns.
    ui::guarded([&] { createMenu(levelAt(event->pos()))->exec(event->globalPos()); });
}

// Drags come from this view's header or from this box; a drag from any other widget of the
// program (another grid) is refused. A drop from outside the program has no source widget.
int GroupByBox::draggedColumn(const QDropEvent *event) const
{
    const QObject *source = event->source();
    if (source && source != this && source != m_view->gridHeader())
        return -1;
    // The column must also decode from the mime data and be one the view accepts for grouping.
    const int column = columnFromMimeData(event->mimeData());
    return column >= 0 && m_view->canGroupBy(column) ? column : -1;
}

// An entering drag is answered as a move over the box is.
void GroupByBox::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void GroupByBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (draggedColumn(event) < 0)
        return event->ignore();
    // Accepting on every move keeps the drop allowed and re-aims the marker as the pointer crosses
    // button centres.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    m_dropMark = dropLevel(event->position().toPoint());
    update();
}

void GroupByBox::dragLeaveEvent(QDragLeaveEvent *)
{
    // A drag that leaves without dropping takes its marker with it.
    m_dropMark = -1;
    update();
}

void GroupByBox::dropEvent(QDropEvent *event)
{
    ui::guarded([&] {
        // The marker is cleared whether or not the drop is accepted.
        m_dropMark = -1;
        update();
        const int column = draggedColumn(event);
        if (column < 0)
            return event->ignore();
        int level = dropLevel(event->position().toPoint());
        // A button moved to the right leaves a gap behind it that the levels close.
        const std::vector<int> grouping = m_view->groupingColumns();
        const auto found = std::find(grouping.begin(), grouping.end(), column);
        // For example, with levels [A, B, C] and A dropped past C, dropLevel gives 3. A is at
        // index 0, which is below 3, so the level becomes 2: last, once A leaves its old place.
        if (found != grouping.end() && found - grouping.begin() < level)
            --level;
        event->setDropAction(Qt::MoveAction);
        event->accept();
        m_view->groupByColumn(column, level);
    });
}

} // namespace grid
