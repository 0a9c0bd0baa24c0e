/*
 * Shows the history's runs in a table through a HistoryModel and hands the statement of the chosen
 * row out through chosen(). Each time the program shows the window, FormShow reloads the entries
 * from the QueryHistory given by setHistory, sizes the columns and puts the focus in the search
 * box. Typing there narrows the model and moves the current row back to the top. One event filter
 * serves both the search box and the grid, so Enter, Escape and the arrow keys act the same
 * whichever of them has the focus.
 */
#include "history/unHistory.h"

#include "history/HistoryModel.h"
#include "history/QueryHistory.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// Qt::Window makes this a window of its own even when it has a parent; the model is a child of the
// window.
TfrmHistory::TfrmHistory(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(new history::HistoryModel(this))
{
    setObjectName(u"frmHistory"_s);
    setWindowTitle(u"Histórico"_s);
    setFont(ui::Fonts::window());
    resize(640, 360);

    edPesquisa = new QLineEdit(this);
    edPesquisa->setObjectName(u"edPesquisa"_s);
    edPesquisa->setPlaceholderText(u"Pesquisar"_s);
    edPesquisa->setClearButtonEnabled(true);
    edPesquisa->installEventFilter(this);

    gridHistorico = new QTableView(this);
    gridHistorico->setObjectName(u"gridHistorico"_s);
    gridHistorico->setModel(m_model);
    gridHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridHistorico->setSelectionMode(QAbstractItemView::SingleSelection);
    gridHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridHistorico->setWordWrap(false);
    gridHistorico->verticalHeader()->hide();
    // Rows are four pixels taller than the font's line height, so a 16-pixel line gives 20-pixel
    // rows.
    gridHistorico->verticalHeader()->setDefaultSectionSize(gridHistorico->fontMetrics().height() + 4);
    gridHistorico->horizontalHeader()->setStretchLastSection(true);
    gridHistorico->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(edPesquisa);
    layout->addWidget(gridHistorico, 1);

    // After each change to the search the current row goes back to the top, so Enter picks the
    // first match.
    connect(edPesquisa, &QLineEdit::textChanged, this, ui::guard([this](const QString &text) {
                m_model->setSearch(text);
                selectFirstRow();
            }));
    connect(gridHistorico, &QTableView::doubleClicked, this, ui::guard(this, &TfrmHistory::choose));
}

TfrmHistory::~TfrmHistory() = default;

void TfrmHistory::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QWidget::showEvent(event);
        // A spontaneous show comes from the window system, such as restoring the window, and keeps
        // the list and search as they were; only a show by the program reloads them.
        if (!event->spontaneous())
            FormShow();
    });
}

void TfrmHistory::FormShow()
{
    m_model->setEntries(m_history ? m_history->entries() : QList<history::HistoryEntry>());
    // Every column first takes the width of its contents; the loop below then caps each column
    // before Statement at 200 pixels, so 350 becomes 200 and 120 stays 120.
    gridHistorico->resizeColumnsToContents();
    // A long statement would push the columns after it out of sight.
    for (int column = 0; column < history::HistoryModel::Statement; ++column)
        gridHistorico->setColumnWidth(column, std::min(gridHistorico->columnWidth(column), 200));
    selectFirstRow();
    edPesquisa->setFocus();
    edPesquisa->selectAll();
}

void TfrmHistory::selectFirstRow()
{
    // With no rows there is no current index, so choose() then does nothing.
    if (m_model->rowCount() > 0)
        gridHistorico->setCurrentIndex(m_model->index(0, 0));
}

void TfrmHistory::choose()
{
    const QModelIndex current = gridHistorico->currentIndex();
    if (!current.isValid())
        return;
    // The view's row is passed to the model unchanged.
    Q_EMIT chosen(m_model->entryAt(current.row()).sql);
}

bool TfrmHistory::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true keeps the box or grid from also handling the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (key == Qt::Key_Escape) {
            close();
            return true;
        }
        // Up and down in the search box walk the list, so that the hands stay on the keys.
        if (watched == edPesquisa && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // The same key event is sent to the grid, which moves its current row as if the key
            // had been pressed there.
            QCoreApplication::sendEvent(gridHistorico, event);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    });
}
