/*
 * Implements the list that drops from a column header to filter on that column, and the model that
 * lists the column's distinct values behind it. showFilterDropDown keeps one drop-down per view
 * and reuses it: setColumn loads the model with four fixed entries followed by the values, and
 * popup sizes and places it on screen. Typing in the search box restarts a timer, and the
 * narrowing runs when that timer fires. A click, an activation or Enter in the search box goes to
 * choose, which builds the column's condition group and emits filterChosen. Hiding the list frees
 * the values and the source.
 */
#include "grid/FilterDropDown.h"

#include "grid/CustomFilterDialog.h"
#include "grid/GridView.h"
#include "ui/ErrorBoundary.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// A list longer than this gets a search box.
constexpr int SearchFrom = 20;
// The list is at most this many rows tall. Longer lists scroll.
constexpr int VisibleRows = 16;
// The drop-down is at least this wide, even under a narrow column.
constexpr int MinimumWidth = 200;
// Typing pauses this long before a search: narrowing a million texts takes a moment.
constexpr int SearchDelayMs = 250;

} // namespace

DistinctValuesModel::DistinctValuesModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void DistinctValuesModel::setColumn(std::shared_ptr<const DataSource> source, int field,
                                    const QStringList &leading)
{
    // A full reset, since the row count and every row's text change at once.
    beginResetModel();
    m_source = std::move(source);
    m_field = field;
    m_leading = leading;
    // A null source or an out-of-range field, as hideEvent passes, leaves an empty list and keeps
    // no column data.
    m_all = m_source && field >= 0 && field < m_source->columnCount() ? DistinctValues(*m_source, field)
                                                                      : DistinctValues();
    // Drops the previous search, whose indexes in m_shown belong to the old m_all.
    m_narrowed.reset();
    m_shown.clear();
    m_searching = false;
    endResetModel();
}

void DistinctValuesModel::setSearch(const QString &part)
{
    beginResetModel();
    m_narrowed.reset();
    m_shown.clear();
    m_searching = false;
    // Uses one of two ways. When m_all is truncated it does not hold every text, so a new
    // DistinctValues is built from the source with the part. Otherwise m_all is narrowed in place
    // into m_shown, a list of its indexes. An empty part brings back the full list.
    if (!part.isEmpty() && m_all.isTruncated())
        m_narrowed.emplace(*m_source, m_field, nullptr, part);
    else if (!part.isEmpty()) {
        m_shown = m_all.find(part);
        m_searching = true;
    }
    endResetModel();
}

int DistinctValuesModel::valueIndex(int row) const
{
    const int index = row - leadingCount();
    // With the four fixed entries, row 4 gives index 0 and row 2 gives -2, so -1. While the note
    // is shown, every row gives -1. While searching, the index is looked up through m_shown, and
    // values() is then m_all.
    if (index < 0 || hasNote() || index >= rowCount() - leadingCount())
        return -1;
    return m_searching ? m_shown[size_t(index)] : index;
}

int DistinctValuesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A truncated list shows a single note row after the fixed entries, in place of its values.
    if (hasNote())
        return leadingCount() + 1;
    return leadingCount() + (m_searching ? int(m_shown.size()) : values().count());
}

QVariant DistinctValuesModel::data(const QModelIndex &index, int role) const
{
    // Only text roles are served, so views get no other role data from this model.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() < leadingCount())
        return m_leading[index.row()];
    if (hasNote())
        return u"(Demasiados valores: escreva parte do texto para os procurar)"_s;
    return values().text(valueIndex(index.row()));
}

Qt::ItemFlags DistinctValuesModel::flags(const QModelIndex &index) const
{
    // The note row is neither enabled nor selectable, so clicking it chooses nothing.
    if (!index.isValid() || (hasNote() && index.row() >= leadingCount()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// A Qt::Popup frame, so it closes when the user clicks outside it.
FilterDropDown::FilterDropDown(QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_search(new QLineEdit(this))
    , m_list(new QListView(this))
    , m_model(new DistinctValuesModel(this))
    , m_searchDelay(new QTimer(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    m_search->setObjectName(u"search"_s);
    m_search->setClearButtonEnabled(true);
    // The filter passes the arrow and page keys on to the list; see eventFilter.
    m_search->installEventFilter(this);
    m_list->setModel(m_model);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_search);
    layout->addWidget(m_list);

    m_searchDelay->setSingleShot(true);
    m_searchDelay->setInterval(SearchDelayMs);
    // Each change of text restarts the single-shot timer, so the search runs only once typing has
    // paused for SearchDelayMs.
    connect(m_search, &QLineEdit::textChanged, m_searchDelay, qOverload<>(&QTimer::start));
    connect(m_searchDelay, &QTimer::timeout, this,
            ui::guard([this] { m_model->setSearch(m_search->text()); }));
    connect(m_search, &QLineEdit::returnPressed, this, ui::guard(this, &FilterDropDown::chooseFromSearch));
    // The row under the mouse is the current one, as in a menu.
    connect(m_list, &QListView::entered, m_list, &QListView::setCurrentIndex);
    // Both clicked and activated lead to choose. Where a click also activates, the second call
    // finds m_source already reset by hideEvent and returns.
    connect(m_list, &QListView::clicked, this,
            ui::guard([this](const QModelIndex &index) { choose(index.row()); }));
    connect(m_list, &QListView::activated, this,
            ui::guard([this](const QModelIndex &index) { choose(index.row()); }));
}

void FilterDropDown::setColumn(std::shared_ptr<const DataSource> source, int field, const QString &caption,
                               const Filter &filter)
{
    m_source = std::move(source);
    m_field = field;
    m_caption = caption;
    m_filter = filter;
    m_searchDelay->stop();
    m_search->clear();
    // The order of these entries must match the Entry enum: All 0, Custom 1, Blanks 2, NonBlanks
    // 3. Values start at FirstValue, row 4.
    m_model->setColumn(m_source, field,
                       {u"(Todos)"_s, u"(Personalizar...)"_s, u"(Em Branco)"_s, u"(Não em branco)"_s});
    const DistinctValues &values = m_model->values();
    // The box is shown for a truncated list or for more than SearchFrom values. With 20 values or
    // fewer it stays hidden.
    m_search->setVisible(values.isTruncated() || values.count() > SearchFrom);
}

void FilterDropDown::popup(const QPoint &globalBottomLeft, int width)
{
    // For example, 4 fixed entries plus 100 values make 104 rows, which gives a list 16 rows tall.
    const int rows = std::min(m_model->rowCount(), VisibleRows);
    const int rowHeight = std::max(m_list->sizeHintForRow(0), fontMetrics().height());
    m_list->setFixedHeight(rows * rowHeight + 2 * m_list->frameWidth());
    // Measured on the rows first shown: the list may hold a million.
    int listWidth = std::max(width, MinimumWidth);
    const QFontMetrics metrics = m_list->fontMetrics();
    for (int row = 0; row < rows; ++row)
        listWidth
            = std::max(listWidth, metrics.horizontalAdvance(m_model->index(row).data().toString()) + 32);
    resize(listWidth, sizeHint().height());
    QPoint place = globalBottomLeft;
    // x is clamped so the right edge stays on screen, but never left of the screen's left edge. If
    // the list would pass the bottom, it opens above the point instead, no higher than the top.
    if (const QScreen *screen = QGuiApplication::screenAt(globalBottomLeft)) {
        const QRect available = screen->availableGeometry();
        place.setX(std::clamp(place.x(), available.left(),
                              std::max(available.left(), available.right() - this->width())));
        if (place.y() + height() > available.bottom())
            place.setY(std::max(available.top(), place.y() - height()));
    }
    move(place);
    show();
    // Focus goes to the search box when it is shown, so typing starts a search at once.
    if (m_search->isVisible())
        m_search->setFocus();
    else
        m_list->setFocus();
}

void FilterDropDown::choose(int row)
{
    if (!m_source || row < 0 || row >= m_model->rowCount())
        return;
    if (row == Custom) {
        // The dialog is parented to the view rather than to this popup, which hides next.
        // WA_DeleteOnClose frees the dialog when it closes.
        auto *dialog = new CustomFilterDialog(parentWidget());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setColumn(m_source, m_field, m_caption, m_filter);
        hide();
        // The dialog's result arrives later, through accepted, and this object re-emits it.
        connect(dialog, &QDialog::accepted, this,
                ui::guard([this, dialog] { Q_EMIT filterChosen(dialog->filter()); }));
        dialog->open();
        return;
    }
    // All leaves this group empty.
    FilterGroup conditions;
    switch (row) {
    case All:
        break;
    case Blanks:
        conditions.conditions.push_back({m_field, FilterOperator::Blank, {}, {}});
        break;
    case NonBlanks:
        conditions.conditions.push_back({m_field, FilterOperator::NotBlank, {}, {}});
        break;
    default: {
        const int index = m_model->valueIndex(row);
        if (index < 0)
            return; // the note of a list too long to show
        // The list shows "a100" and "A100" apart: the one picked is the one kept. Numbers and
        // dates stay plain equalities, which earlier readers of stored filters know.
        const bool text = isTextColumn(m_source->column(m_field).type);
        // The value is copied into the condition before hide() releases the model's values.
        conditions.conditions.push_back({m_field,
                                         text ? FilterOperator::Exactly : FilterOperator::Equal,
                                         m_model->values().value(index),
                                         {}});
    }
    }
    hide();
    Q_EMIT filterChosen(withColumnFilter(m_filter, m_field, conditions));
}

// Enter in the search box takes the value under the cursor, else the first one found.
void FilterDropDown::chooseFromSearch()
{
    // A search still pending is run now, so Enter acts on the text as typed and not on a stale
    // list.
    if (m_searchDelay->isActive()) {
        m_searchDelay->stop();
        m_model->setSearch(m_search->text());
    }
    const QModelIndex current = m_list->currentIndex();
    // The current row is used if it is a value. Otherwise FirstValue is used, if the list has one.
    // A note or an empty result chooses nothing.
    if (current.isValid() && m_model->valueIndex(current.row()) >= 0)
        choose(current.row());
    else if (m_model->valueIndex(FirstValue) >= 0)
        choose(FirstValue);
}

// A closed list lets its result go: the values of a million rows are not kept for nothing.
void FilterDropDown::hideEvent(QHideEvent *event)
{
    ui::guarded([&] {
        // The timer is stopped so that it cannot search the model after it has been emptied.
        m_searchDelay->stop();
        m_model->setColumn(nullptr, -1);
        m_source.reset();
        QFrame::hideEvent(event);
    });
}

// Up and down in the search box move through the list.
bool FilterDropDown::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (watched == m_search && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
                || key == Qt::Key_PageDown) {
                // The list moves its current row. Returning true keeps the line edit from handling
                // the key as well.
                QCoreApplication::sendEvent(m_list, event);
                return true;
            }
        }
        return QFrame::eventFilter(watched, event);
    });
}

void showFilterDropDown(GridView *view, int column, const QPoint &globalBottomLeft)
{
    const ColumnSet columns = view->columns();
    if (column < 0 || column >= columns.count() || !view->dataSource())
        return;
    // The drop-down is found as a direct child by its object name. The connection below is made
    // only when it is created, so a chosen filter is applied once.
    auto *dropDown = view->findChild<FilterDropDown *>(u"filterDropDown"_s, Qt::FindDirectChildrenOnly);
    if (!dropDown) {
        dropDown = new FilterDropDown(view);
        dropDown->setObjectName(u"filterDropDown"_s);
        QObject::connect(dropDown, &FilterDropDown::filterChosen, view,
                         ui::guard([view](const Filter &filter) {
                             view->setFilter(filter);
                             view->setFilterActive(true);
                         }));
    }
    const Column &chosen = columns.at(column);
    dropDown->setColumn(view->dataSource(), chosen.field, chosen.caption, view->filter());
    // The view's column width is the least width of the list.
    dropDown->popup(globalBottomLeft, view->columnWidth(column));
}

} // namespace grid
