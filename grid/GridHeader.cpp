/*
 * Shows a grid's column header, painting each section's sort arrow, its number among several sort
 * columns, and a filter button, all drawn from per-section state read from the parent GridView.
 * That state is rebuilt lazily: it is marked stale on every paint and every press and refreshed on
 * the next read. A left press records the section in m_pressed, so that its release becomes a sort
 * request, with shift telling whether to add the column. A drag that leaves the header vertically
 * becomes a QDrag of the column number instead. Drops are taken only from the same view and end in
 * GridView::setColumnVisible at the visual place under the mouse.
 */
#include "grid/GridHeader.h"

#include "grid/GridView.h"
#include "grid/GroupByBox.h"
#include "grid/HeaderMenu.h"
#include "ui/ErrorBoundary.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOption>

namespace grid {

namespace {

// Pixels kept between the caption, the sort arrow, the filter button and the section's right edge.
constexpr int DecorationGap = 3;

// Half the height, capped at 10: a 24-pixel header gets a 10-pixel arrow, a 16-pixel one an
// 8-pixel arrow.
int arrowSize(int height)
{
    return std::min(height / 2, 10);
}

// Searches nested groups at any depth, so a condition on the field inside an inner group still
// counts as filtering it.
bool hasCondition(const FilterGroup &group, int field)
{
    return std::any_of(group.conditions.begin(), group.conditions.end(),
                       [field](const FilterCondition &condition) { return condition.field == field; })
        || std::any_of(group.groups.begin(), group.groups.end(),
                       [field](const FilterGroup &inner) { return hasCondition(inner, field); });
}

} // namespace

// The column number is stored as decimal text, e.g. "7"; the returned object is new, and
// QDrag::setMimeData below takes it over.
QMimeData *columnMimeData(int column)
{
    auto *data = new QMimeData;
    data->setData(QLatin1String(ColumnMimeType), QByteArray::number(column));
    return data;
}

// Null data, a missing format, text that is not a number and negative numbers all give -1.
int columnFromMimeData(const QMimeData *data)
{
    if (!data || !data->hasFormat(QLatin1String(ColumnMimeType)))
        return -1;
    bool ok = false;
    const int column = data->data(QLatin1String(ColumnMimeType)).toInt(&ok);
    return ok && column >= 0 ? column : -1;
}

// Walks up the parent chain from the drag source; a group-by box answers with the view it serves.
// The const_cast is needed because qobject_cast on a const object yields a const pointer.
GridView *gridViewOf(const QObject *object)
{
    for (; object; object = object->parent()) {
        if (auto *view = qobject_cast<const GridView *>(object))
            return const_cast<GridView *>(view);
        if (auto *box = qobject_cast<const GroupByBox *>(object))
            return box->view();
    }
    return nullptr;
}

// A press is a click only when the base class reports a click on the section recorded in
// m_pressed. That field is unset for presses on resize handles and cleared when the section is
// dragged out, so neither of those sorts.
GridHeader::GridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Drag events arrive at the viewport of a scroll area, so both widgets must accept drops.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(this, &QHeaderView::sectionClicked, this, ui::guard([this](int logicalIndex) {
                if (m_pressed == logicalIndex)
                    Q_EMIT sortRequested(logicalIndex, m_shiftOnRelease);
            }));
    // Covers a header built with its view as parent; event() covers a header moved into a view
    // later.
    followView();
}

// The buttons show the filter of the view the header is in, made with it or set into it later.
void GridHeader::followView()
{
    // Dropping the old connection stops a former view's filter changes from repainting this
    // header.
    disconnect(m_filterConnection);
    if (const GridView *owner = view())
        m_filterConnection
            = connect(owner, &GridView::filterChanged, viewport(), qOverload<>(&QWidget::update));
}

bool GridHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        followView();
    return QHeaderView::event(event);
}

void GridHeader::setSortMarks(std::vector<SortMark> marks)
{
    m_marks = std::move(marks);
    viewport()->update();
}

// Only the direct parent counts; the result is null while the header sits anywhere else.
GridView *GridHeader::view() const
{
    return qobject_cast<GridView *>(parentWidget());
}

const GridHeader::SectionState &GridHeader::state(int logicalIndex) const
{
    // Both members are mutable so this const reader can refresh the cache. Sections past the
    // view's columns keep the default state.
    if (m_statesStale) {
        m_states.assign(size_t(count()), SectionState());
        if (const GridView *owner = view()) {
            const ColumnSet columns = owner->columns();
            const bool filtering = owner->isFilterActive();
            for (int i = 0; i < columns.count() && i < count(); ++i) {
                const Column &column = columns.at(i);
                // A column is filterable unless its type is BinaryBlob. It is marked filtered only
                // while the filter is active and some condition names its field.
                m_states[size_t(i)].filterable = column.type != ColumnType::BinaryBlob;
                m_states[size_t(i)].filtered = filtering && hasCondition(owner->filter().root, column.field);
            }
        }
        m_statesStale = false;
    }
    // Returned by reference for any index outside the cache, including -1, which size_t turns into
    // a huge value.
    static const SectionState none;
    return size_t(logicalIndex) < m_states.size() ? m_states[size_t(logicalIndex)] : none;
}

// The sort mark (with its number among several sort columns) and the filter button.
int GridHeader::decorationWidth(int logicalIndex) const
{
    // Example: a 16-pixel filter button plus a gap, and a 24-pixel header sorted on this column,
    // give 16+3+10+3 = 32 pixels taken from the label.
    int width = 0;
    if (state(logicalIndex).filterable)
        width += filterButtonRect(logicalIndex).width() + DecorationGap;
    const SortMark mark = size_t(logicalIndex) < m_marks.size() ? m_marks[size_t(logicalIndex)] : SortMark();
    if (mark.index >= 0)
        width += arrowSize(height()) + DecorationGap;
    return width;
}

int GridHeader::fittingWidth(int logicalIndex) const
{
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QString caption = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    // Room for an arrow and one digit is always reserved, so the width stays the same whether or
    // not the column is sorted.
    const int sortMark = arrowSize(height()) + DecorationGap + fontMetrics().horizontalAdvance(u'9');
    // Example: margin 4, caption 50, arrow 10, digit 7 give 8+50+(10+3+7)+3 = 81, plus 16+3 for
    // the button when filterable, so 100.
    int width = 2 * margin + fontMetrics().horizontalAdvance(caption) + sortMark + DecorationGap;
    if (state(logicalIndex).filterable)
        width += fontMetrics().height() + DecorationGap;
    return width;
}

QRect GridHeader::filterButtonRect(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= count() || isSectionHidden(logicalIndex)
        || !state(logicalIndex).filterable)
        return {};
    // The button is square, as tall as the font but at least 4 pixels shorter than the viewport.
    // It is centred vertically: in a 24-pixel viewport a 16-pixel button starts at y 4.
    const int size = std::min(fontMetrics().height(), viewport()->height() - 4);
    const int right = sectionViewportPosition(logicalIndex) + sectionSize(logicalIndex) - DecorationGap;
    return QRect(right - size, (viewport()->height() - size) / 2, size, size);
}

// The section is drawn as the style draws it, its caption kept clear of the sort mark and the
// filter button at its right.
void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // The background fills the whole section; the label is then drawn into a rectangle narrowed by
    // the margins and the decorations.
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    option.rect = rect.adjusted(margin, 0, -margin - decorationWidth(logicalIndex), 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
    painter->restore();

    // filterButtonRect() is in viewport coordinates, as is rect.
    const QRect button = filterButtonRect(logicalIndex);
    if (button.isValid()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool filtered = state(logicalIndex).filtered;
        if (filtered)
            painter->fillRect(button, palette().highlight());
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5));
        const QPointF centre = QRectF(button).center();
        // A quarter of the button's width: a 16-pixel button gets a downward triangle 8 pixels
        // wide and about 5 tall.
        const qreal half = button.width() / 4.0;
        QPainterPath triangle;
        triangle.moveTo(centre.x() - half, centre.y() - half / 2);
        triangle.lineTo(centre.x() + half, centre.y() - half / 2);
        triangle.lineTo(centre.x(), centre.y() + half / 2 + 1);
        triangle.closeSubpath();
        painter->fillPath(triangle,
                          palette().color(filtered ? QPalette::HighlightedText : QPalette::ButtonText));
        painter->restore();
    }

    const SortMark mark = size_t(logicalIndex) < m_marks.size() ? m_marks[size_t(logicalIndex)] : SortMark();
    if (mark.index < 0)
        return;
    const int arrow = arrowSize(rect.height());
    // The arrow sits just left of the filter button, or at the section's right edge when there is
    // none.
    const int right = button.isValid() ? button.left() - DecorationGap : rect.right() - DecorationGap;
    QStyleOption arrowOption;
    arrowOption.initFrom(this);
    arrowOption.rect = QRect(right - arrow, rect.center().y() - arrow / 2, arrow, arrow);
    painter->save();
    style()->drawPrimitive(mark.order == Qt::AscendingOrder ? QStyle::PE_IndicatorArrowUp
                                                            : QStyle::PE_IndicatorArrowDown,
                           &arrowOption, painter, this);
    // The numbers appear only when more than one section has a mark; index 0 is shown as 1.
    const bool several
        = std::count_if(m_marks.begin(), m_marks.end(), [](const SortMark &m) { return m.index >= 0; }) > 1;
    if (several) {
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.75);
        painter->setFont(small);
        // The number is right-aligned in a box just left of the arrow, spanning the section's
        // height.
        const QRect number(arrowOption.rect.left() - arrow - 2, rect.top(), arrow + 2, rect.height());
        painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter, QString::number(mark.index + 1));
    }
    painter->restore();
}

void GridHeader::paintEvent(QPaintEvent *event)
{
    // The states may change between paints, so the next read rebuilds them.
    m_statesStale = true; // the filter or the columns may have changed since the last paint
    QHeaderView::paintEvent(event);
    if (m_dropMarker < 0)
        return;
    QPainter painter(viewport());
    // A 3-pixel bar centred on the marked x, drawn over the sections already painted.
    painter.fillRect(QRect(m_dropMarker - 1, 0, 3, viewport()->height()), palette().highlight());
}

bool GridHeader::onResizeHandle(const QPoint &pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    // Presses within the style's grip margin of either edge resize the section, so they never arm
    // a drag-out or a click.
    return pos.x() - left < grip || right - pos.x() <= grip;
}

void GridHeader::mousePressEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        const QPoint pos = event->position().toPoint();
        const int logical = logicalIndexAt(pos);
        // A press may follow filter or column changes made without a repaint, so the states are
        // read afresh.
        m_statesStale = true;
        m_filterPressed = -1;
        m_pressed = -1;
        if (event->button() == Qt::LeftButton && logical >= 0 && filterButtonRect(logical).contains(pos)) {
            // Neither a sort nor a move: the header never sees this press.
            m_filterPressed = logical;
            // The section's bottom-left corner in global coordinates, where the filter list can
            // open under the button.
            const QPoint bottomLeft(sectionViewportPosition(logical), viewport()->height());
            Q_EMIT filterButtonClicked(logical, viewport()->mapToGlobal(bottomLeft));
            return;
        }
        if (event->button() == Qt::LeftButton && logical >= 0 && !onResizeHandle(pos))
            m_pressed = logical;
        m_pressPos = pos;
        // The base class still sees the press, so it can move, resize or click the section.
        QHeaderView::mousePressEvent(event);
    });
}

void GridHeader::mouseMoveEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        // The press on a filter button is over once its list took the mouse and gave it back.
        if (m_filterPressed >= 0 && event->buttons() != Qt::NoButton)
            return;
        m_filterPressed = -1;
        const QPoint pos = event->position().toPoint();
        const int away = QApplication::startDragDistance();
        // Only leaving the viewport vertically by more than the drag distance starts a drag-out.
        // With a 24-pixel viewport and a distance of 10, that means y < -10 or y > 34; sideways
        // moves go on to the base class as section moves.
        if (m_pressed >= 0 && event->buttons().testFlag(Qt::LeftButton)
            && (pos.y() < -away || pos.y() > viewport()->height() + away)) {
            const int column = m_pressed;
            // Ends the base class's section move before the drag's event loop takes the mouse.
            leaveHeader();
            const QRect section(sectionViewportPosition(column), 0, sectionSize(column),
                                viewport()->height());
            auto *drag = new QDrag(this);
            drag->setMimeData(columnMimeData(column));
            drag->setPixmap(viewport()->grab(section));
            drag->setHotSpot(m_pressPos - section.topLeft());
            // exec() runs a nested event loop during which the view may be destroyed; the QPointer
            // turns null if it is.
            const QPointer<GridView> owner = view();
            // Taken by the header or the group-by box, the column went there; refused everywhere
            // else, it leaves the grid.
            if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && owner)
                owner->setColumnVisible(column, false);
            return;
        }
        QHeaderView::mouseMoveEvent(event);
    });
}

// QHeaderView moves the pressed section with the mouse's x alone: it is told the mouse went
// back where it was pressed and let go there, which moves nothing and clicks nothing.
void GridHeader::leaveHeader()
{
    // The move returns the section under the press point, so the section move that follows changes
    // nothing.
    const QPoint global = viewport()->mapToGlobal(m_pressPos);
    QMouseEvent back(QEvent::MouseMove, m_pressPos, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QHeaderView::mouseMoveEvent(&back);
    m_pressed = -1; // no sectionClicked now is a click
    // Releasing far above the viewport lands on no section. Because m_pressed was already cleared,
    // a sectionClicked emitted here is not taken as a click.
    const QPoint outside(m_pressPos.x(), -viewport()->height() * 4);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, viewport()->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QHeaderView::mouseReleaseEvent(&release);
}

// sectionClicked carries no modifiers; those of the release that made the click decide.
void GridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    ui::guarded([&] {
        // The press that ended here never reached the base class, so neither does its release.
        if (m_filterPressed >= 0) {
            m_filterPressed = -1;
            return;
        }
        // The base class emits sectionClicked from inside the release, so the connected lambda
        // reads this flag while it is set.
        m_shiftOnRelease = event->modifiers().testFlag(Qt::ShiftModifier);
        QHeaderView::mouseReleaseEvent(event);
        m_shiftOnRelease = false;
        m_pressed = -1;
    });
}

void GridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    ui::guarded([&] {
        const int logical = logicalIndexAt(event->pos());
        GridView *owner = view();
        if (logical < 0 || !owner)
            return;
        // The menu deletes itself when closed, and popup() returns at once.
        auto *menu = new HeaderMenu(owner, logical, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    });
}

bool GridHeader::acceptsDrag(const QDropEvent *event) const
{
    const GridView *owner = view();
    const int column = columnFromMimeData(event->mimeData());
    // A column number out of range, or a source from another view or program, refuses the drag.
    return owner && column >= 0 && column < count() && gridViewOf(event->source()) == owner;
}

int GridHeader::dropVisualIndex(int column, const QPoint &pos) const
{
    // A slot is a gap between sections in visual order. Dropping on a section's right half takes
    // the gap after it.
    const int visual = visualIndexAt(pos.x());
    int slot = count(); // behind the last section
    if (visual >= 0) {
        const int target = logicalIndex(visual);
        const bool after = pos.x() > sectionViewportPosition(target) + sectionSize(target) / 2;
        slot = visual + (after ? 1 : 0);
    } else if (pos.x() < 0) {
        slot = 0;
    }
    const int from = visualIndex(column);
    // Taking the column out of its current place shifts later slots down by one. Example: a column
    // at visual 1 dropped on the right half of visual 3 gives slot 4, so it goes to visual 3.
    return from >= 0 && from < slot ? slot - 1 : slot;
}

int GridHeader::dropMarkerX(const QPoint &pos) const
{
    const int visual = visualIndexAt(pos.x());
    // Past the last section the marker sits at the end of the sections in viewport coordinates;
    // before the first, at 0.
    if (visual < 0)
        return pos.x() < 0 ? 0 : length() - offset();
    const int target = logicalIndex(visual);
    const int left = sectionViewportPosition(target);
    return pos.x() > left + sectionSize(target) / 2 ? left + sectionSize(target) : left;
}

void GridHeader::dropColumn(int column, const QPoint &pos)
{
    if (GridView *owner = view(); owner && column >= 0 && column < count())
        owner->setColumnVisible(column, true, dropVisualIndex(column, pos));
}

// An entering drag is answered as a move over the header is.
void GridHeader::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting on enter is needed for Qt to go on sending moves and the drop; refusing here
    // refuses the whole drag.
    dragMoveEvent(event);
}

void GridHeader::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dropMarker = dropMarkerX(event->position().toPoint());
    viewport()->update();
}

void GridHeader::dragLeaveEvent(QDragLeaveEvent *)
{
    // The marker goes when the drag leaves, accepted or not.
    m_dropMarker = -1;
    viewport()->update();
}

void GridHeader::dropEvent(QDropEvent *event)
{
    ui::guarded([&] {
        // Cleared before the check so a refused drop leaves no marker either.
        m_dropMarker = -1;
        viewport()->update();
        if (!acceptsDrag(event)) {
            event->ignore();
            return;
        }
        dropColumn(columnFromMimeData(event->mimeData()), event->position().toPoint());
        // The move action makes drag->exec() in mouseMoveEvent return other than IgnoreAction, so
        // a column dropped back on its own header stays visible.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    });
}

} // namespace grid
