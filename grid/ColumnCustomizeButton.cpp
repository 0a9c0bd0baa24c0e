/*
 * Puts a small tool button in the corner where a GridView's row and column headers meet, and when
 * the button is clicked it fills and opens a popup list of the view's columns with check boxes.
 * The button watches both headers through an event filter, so any move, resize, show or hide of
 * them places it again. Ticking a box calls straight back into the view, and the list is rebuilt
 * from the view's columns each time it opens.
 */
#include "grid/ColumnCustomizeButton.h"

#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Item data role that holds the column's index in the view's ColumnSet, the index that
// setColumnVisible is given when the box is ticked.
constexpr int ColumnRole = Qt::UserRole + 1;

} // namespace

ColumnCustomizeButton::ColumnCustomizeButton(GridView *view)
    : QToolButton(view)
    , m_view(view)
    , m_popup(new QFrame(this, Qt::Popup))
    , m_list(new QListWidget(m_popup))
{
    setToolTip(u"Clique aqui para seleccionar as colunas visíveis"_s);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    // The view's own corner button is turned off, so only this button acts in that corner.
    view->setCornerButtonEnabled(false);

    m_popup->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->setFrameStyle(QFrame::NoFrame);
    // A check box changed keeps the list open, so several columns are set in one go.
    connect(m_list, &QListWidget::itemChanged, this, ui::guard([this](QListWidgetItem *item) {
                m_view->setColumnVisible(item->data(ColumnRole).toInt(), item->checkState() == Qt::Checked);
            }));
    connect(this, &QToolButton::clicked, this, ui::guard(this, &ColumnCustomizeButton::showPopup));

    // The row header holds no text: without a width of its own it would leave the button, and
    // the row edges dragged to change the row height, almost no room.
    view->verticalHeader()->setMinimumWidth(view->fontMetrics().height() + 6);
    // Both headers are watched because their geometry decides where the button goes; see place().
    view->horizontalHeader()->installEventFilter(this);
    view->verticalHeader()->installEventFilter(this);
    place();
}

// Where QTableView keeps its corner button: above the row header, beside the column header.
void ColumnCustomizeButton::place()
{
    const QWidget *rows = m_view->verticalHeader();
    const QWidget *columns = m_view->horizontalHeader();
    // A hidden row header gives a width of 0, and the button then hides itself.
    const int width = rows->isVisible() ? rows->width() : 0;
    setGeometry(QRect(columns->x() - width, columns->y(), width, columns->height()));
    setVisible(width > 0 && columns->isVisible());
    raise();
}

bool ColumnCustomizeButton::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
        return QToolButton::eventFilter(watched, event);
    });
}

void ColumnCustomizeButton::fill()
{
    const ColumnSet columns = m_view->columns();
    // Signals are blocked while the items are rebuilt, so setting each check state does not fire
    // itemChanged and call setColumnVisible for every column.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    // Items follow the visual order, left to right as shown, but each one keeps its logical index
    // in ColumnRole.
    for (const int column : columns.visualOrder()) {
        auto *item = new QListWidgetItem(columns.at(column).caption, m_list);
        item->setData(ColumnRole, column);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(columns.at(column).visible ? Qt::Checked : Qt::Unchecked);
    }
}

void ColumnCustomizeButton::showPopup()
{
    fill();
    // The popup is at most 20 rows tall, and a longer list scrolls. For example, 35 columns with
    // rows of 18 pixels and no frame give 20*18+4 = 364 pixels.
    const int rows = std::min(m_list->count(), 20);
    const int rowHeight = m_list->count() > 0 ? m_list->sizeHintForRow(0) : fontMetrics().height();
    const int width = std::max(m_list->sizeHintForColumn(0) + 24, 160);
    m_popup->resize(width, rows * rowHeight + 2 * m_list->frameWidth() + 4);
    // The popup is its own window, so it is placed in screen coordinates at the button's bottom
    // left corner.
    m_popup->move(mapToGlobal(rect().bottomLeft()));
    m_popup->show();
    m_list->setFocus();
}

// A small table: the columns to choose from.
void ColumnCustomizeButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph is at most 12 pixels (16 less a margin of 4). On a button under 10 pixels wide or
    // high it is left out.
    const int side = std::min({width(), height(), 16}) - 4;
    if (side < 6)
        return;
    const QRectF box(QPointF(0, 0), QSizeF(side, side * 3 / 4.0));
    QRectF glyph = box;
    glyph.moveCenter(QRectF(rect()).center());
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 1));
    painter.drawRect(glyph);
    painter.drawLine(QPointF(glyph.left(), glyph.top() + glyph.height() / 3),
                     QPointF(glyph.right(), glyph.top() + glyph.height() / 3));
    painter.drawLine(QPointF(glyph.center().x(), glyph.top()), QPointF(glyph.center().x(), glyph.bottom()));
}

} // namespace grid
