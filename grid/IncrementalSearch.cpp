/*
 * Adds type-to-find to a GridView. A filter on the view takes printable key presses, builds the
 * search text and moves the current cell to the row that findIncremental returns, searching from
 * the current row on; an overlay over the viewport paints the typed prefix in that cell. The
 * search ends after a pause, or on Escape, a command modifier, a non-printable key, a current-cell
 * change it did not cause, or a model reset or layout change. m_column is set by the first
 * keystroke and kept until stop. find maps view rows to source rows for the engine, then maps the
 * result back.
 */
#include "grid/IncrementalSearch.h"

#include "grid/GridView.h"
#include "grid/core/Search.h"
#include "ui/ErrorBoundary.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace grid {

namespace {

// Shift for a capital letter, AltGr for "@" or "€": pressed alone they type nothing, and the
// search goes on with the character they lead to.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

// Painted after the viewport as a sibling above it: the cells stay the delegate's business.
class Highlight : public QWidget
{
public:
    Highlight(const IncrementalSearch *search, QWidget *parent)
        : QWidget(parent)
        , m_search(search)
    {
        // Clicks pass through to the viewport and no background is drawn, so only the highlight
        // rectangle covers the cells.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_search->paintHighlight(painter);
    }

private:
    const IncrementalSearch *m_search;
};

} // namespace

IncrementalSearch::IncrementalSearch(GridView *view)
    : QObject(view)
    , m_view(view)
    , m_overlay(new Highlight(this, view))
{
    // Each successful keystroke restarts this single-shot timer. After PauseMs without one, stop
    // ends the search.
    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, ui::guard(this, &IncrementalSearch::stop));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // m_moving marks find's own setCurrentIndex, so only other moves of the current cell end the
    // search.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, ui::guard([this] {
                if (!m_moving)
                    stop();
            }));
    connect(view->model(), &QAbstractItemModel::modelReset, this, ui::guard(this, &IncrementalSearch::stop));
    connect(view->model(), &QAbstractItemModel::layoutChanged, this,
            ui::guard(this, &IncrementalSearch::stop));
    placeOverlay();
}

void IncrementalSearch::placeOverlay()
{
    m_overlay->setGeometry(m_view->viewport()->geometry());
    m_overlay->raise();
}

void IncrementalSearch::stop()
{
    m_pause.stop();
    // Empty text means no search is running, so only the timer is stopped.
    if (m_text.isEmpty())
        return;
    m_text.clear();
    m_column = -1;
    m_overlay->hide();
}

bool IncrementalSearch::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        // Viewport events only reposition the overlay; none is consumed.
        if (watched == m_view->viewport()) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
                placeOverlay();
            return false;
        }
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (isModifierKey(key->key()))
            return false;
        const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
        // Keys held with Ctrl, Alt or Meta are commands: they end the search and go on to the
        // view.
        if (key->modifiers() & commands) {
            stop();
            return false;
        }
        if (isActive() && key->key() == Qt::Key_Escape) {
            stop();
            return true;
        }
        // Backspace shortens the text and searches again from the current row. Emptying the text
        // ends the search.
        if (isActive() && key->key() == Qt::Key_Backspace) {
            m_text.chop(1);
            if (m_text.isEmpty())
                stop();
            else
                type(m_text);
            return true;
        }
        const QString typed = key->text();
        const bool printable
            = !typed.isEmpty() && typed.at(0).isPrint() && (isActive() || !typed.at(0).isSpace());
        // "+" and "-" open and close a group; they search only once a search runs.
        const bool onGroup
            = m_view->currentIndex().isValid() && m_view->sourceRowAt(m_view->currentIndex().row()) < 0;
        // With no search running on a group row, + and - pass to the view. Any non-printable key
        // also ends the search and passes through.
        if (!printable || (!isActive() && onGroup && (typed == u"+" || typed == u"-"))) {
            stop();
            return false;
        }
        type(m_text + typed);
        return true; // taken even when nothing matched: letters are never the view's shortcuts
    });
}

// Looks for the text from the focused row; the search goes on with it when found.
bool IncrementalSearch::type(const QString &text)
{
    const QModelIndex current = m_view->currentIndex();
    if (m_column < 0) {
        // The first keystroke takes the current cell's column, or else the column at the header's
        // left edge. When neither exists, the search does not start.
        m_column = current.isValid() ? current.column() : m_view->horizontalHeader()->logicalIndexAt(0);
        if (m_column < 0)
            return false;
    }
    if (!find(text, current.isValid() ? current.row() : 0)) {
        // After a failed first keystroke m_text is still empty, so the column is forgotten and the
        // next key chooses again. A failed later keystroke keeps the text typed so far and leaves
        // the timer running.
        if (m_text.isEmpty())
            m_column = -1;
        m_overlay->update();
        return false;
    }
    m_text = text;
    m_pause.start();
    m_overlay->show();
    m_overlay->update();
    return true;
}

// The data rows in the order shown, group rows left out, for the engine's search.
bool IncrementalSearch::find(const QString &text, int fromRow)
{
    const std::shared_ptr<DataSource> source = m_view->dataSource();
    const int field = m_view->columns().at(m_column).field;
    const int rows = m_view->model()->rowCount();
    std::vector<int> sourceRows;
    std::vector<int> viewRows;
    sourceRows.reserve(size_t(rows));
    viewRows.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        if (const int sourceRow = m_view->sourceRowAt(row); sourceRow >= 0) {
            sourceRows.push_back(sourceRow);
            viewRows.push_back(row);
        }
    }
    // viewRows ascends, so lower_bound finds the first data row at or after fromRow, and its
    // position is the start in sourceRows. With view rows [1, 2, 4, 5] and fromRow 3, the start is
    // 2, which is view row 4.
    const auto from = std::lower_bound(viewRows.begin(), viewRows.end(), fromRow);
    const int found
        = source ? findIncremental(*source, field, text, sourceRows, int(from - viewRows.begin())) : -1;
    if (found < 0)
        return false;
    const QModelIndex index = m_view->model()->index(viewRows[size_t(found)], m_column);
    // setCurrentIndex emits currentChanged at once; m_moving keeps that handler from calling stop.
    m_moving = true;
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
    m_moving = false;
    return true;
}

QRect IncrementalSearch::highlightRect() const
{
    const QModelIndex index = m_view->currentIndex();
    // Empty unless a search runs and the current cell lies in the search column and on screen.
    if (!isActive() || !index.isValid() || index.column() != m_column)
        return {};
    const QRect cell = m_view->visualRect(index);
    if (!cell.intersects(m_view->viewport()->rect()))
        return {};
    // Built from the cell's own text and alignment, so the style computes the text rectangle for
    // this cell.
    QStyleOptionViewItem option;
    option.initFrom(m_view);
    option.rect = cell;
    option.font = m_view->font();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QStyle *style = m_view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
    const QRect text
        = style->subElementRect(QStyle::SE_ItemViewItemText, &option, m_view).adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(option.font);
    const int whole = metrics.horizontalAdvance(option.text);
    // Covers as many leading characters as were typed, from where the text starts. If a 100-pixel
    // text area right-aligns 60 pixels of text, the highlight starts 40 pixels in.
    const int matched = metrics.horizontalAdvance(option.text.left(m_text.size()));
    int left = text.left();
    if (option.displayAlignment & Qt::AlignRight)
        left = text.right() + 1 - whole;
    else if (option.displayAlignment & Qt::AlignHCenter)
        left = text.left() + (text.width() - whole) / 2;
    // Clipped to the text area, widened by one pixel up and down, so a long value cannot spill
    // onto the neighbouring cells.
    return QRect(left, cell.top() + 1, matched, cell.height() - 2).intersected(text.adjusted(0, -1, 0, 1));
}

void IncrementalSearch::paintHighlight(QPainter &painter) const
{
    const QRect area = highlightRect();
    if (area.isEmpty())
        return;
    // The prefix is drawn from the cell's own value rather than m_text, so the characters shown
    // are the cell's own.
    const QString shown = m_view->currentIndex().data().toString().left(m_text.size());
    painter.fillRect(area, m_view->palette().color(QPalette::ToolTipBase));
    painter.setPen(m_view->palette().color(QPalette::ToolTipText));
    painter.setFont(m_view->font());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, shown);
}

} // namespace grid
