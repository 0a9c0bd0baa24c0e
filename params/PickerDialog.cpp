/*
 * Builds the shared picker window and runs one pick over a list of the active company. The
 * constructor lays out a toolbar and a one-page grid over a dataset that reads through its own
 * read-only transaction, with the company list `dbFirmas` as its master source. A derived picker
 * calls openList, then showList, and always closeList after them. showList positions the dataset,
 * binds the grid, runs the modal loop and, on the OK answer, moves the dataset to the row chosen
 * in the grid, so the caller reads the chosen record from `m_dataset`. The grid's columns are
 * built once, from the first bound source, and only the listed fields stay visible; their widths
 * follow the viewport through the event filter.
 */
#include "params/PickerDialog.h"

#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"
#include "params/EditActions.h"
#include "session/QueryRunner.h"
#include "session/Session.h"
#include "ui/ActionList.h"
#include "ui/ErrorBoundary.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <numeric>

using namespace Qt::StringLiterals;

namespace params {

namespace {

// The answers that done() hands to exec(); showList compares the result with ModalOk, and a caller
// comparing with 1 relies on this value.
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;

} // namespace

PickerDialog::PickerDialog(session::Session &database, const QString &sql, QList<ListColumn> columns,
                           QWidget *parent)
    : QDialog(parent)
    , m_transaction(&database.dbConnection)
    , m_dataset(&database.dbConnection, &m_transaction)
    , m_listColumns(std::move(columns))
{
    const ToolDialogFrame frame = setUpToolDialog(this, QSize(480, 440));
    auto *layout = frame.layout;
    barPrincipal = frame.barPrincipal;
    barPrincipal->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The list is only read, and its transaction is rolled back in closeList rather than
    // committed.
    m_transaction.setReadOnly(true);
    m_dataset.setSelectSql(sql);
    m_dataset.setMasterSource(&database.dbFirmas);

    pgsPicker = new QTabWidget(this);
    pgsPicker->setObjectName(u"pgsPicker"_s);
    // With a single page, the tab is hidden so only the page itself shows.
    pgsPicker->tabBar()->hide();
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(3, 3, 3, 3);
    gridView = new grid::GridView(page);
    gridView->setSelectionMode(QAbstractItemView::SingleSelection);
    gridView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Resize events of the viewport reach eventFilter, which spreads the listed columns over the
    // new width.
    gridView->viewport()->installEventFilter(this);
    pageLayout->addWidget(gridView);
    pgsPicker->addTab(page, QString());
    layout->addWidget(pgsPicker, 1);

    actionsPicker = new ui::ActionList(this);
    acEscolher
        = new QAction(style()->standardIcon(QStyle::SP_DialogOkButton), u"Escolher seleccionado"_s, this);
    acEscolher->setObjectName(u"acEscolher"_s);
    acEscolher->setToolTip(u"Abrir a consulta seleccionada"_s);
    acEscolher->setStatusTip(acEscolher->toolTip());
    acEscolher->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // "Escolher" is enabled only while the list is open and has at least one row.
    actionsPicker->add(acEscolher, [this](QAction *action) {
        action->setEnabled(m_dataset.isActive() && !m_dataset.isEmpty());
    });
    acCancelar = createCancelAction(actionsPicker, this);
    addActions({acEscolher, acCancelar});
    const EditActions edit = createEditActions(actionsPicker, this);
    acCopiar = edit.acCopiar;
    acCortar = edit.acCortar;
    acColar = edit.acColar;
    barPrincipal->addActions({acEscolher, acCancelar});

    connect(acEscolher, &QAction::triggered, this, ui::guard(this, &PickerDialog::acEscolherExecute));
    connect(acCancelar, &QAction::triggered, this, ui::guard(this, &PickerDialog::acCancelarExecute));
    connect(gridView, &QAbstractItemView::doubleClicked, acEscolher, &QAction::trigger);
}

PickerDialog::~PickerDialog()
{
    // A dialog destroyed with a list still open rolls back its transaction and closes the dataset.
    closeList();
}

void PickerDialog::acEscolherExecute()
{
    // Also reached by a double click, which does not ask the action's state.
    if (m_dataset.isActive() && !m_dataset.isEmpty())
        done(ModalOk);
}

void PickerDialog::acCancelarExecute()
{
    done(ModalCancel);
}

// Closing the window answers as "Cancelar" does.
void PickerDialog::reject()
{
    ui::guarded([&] { done(ModalCancel); });
}

void PickerDialog::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QDialog::showEvent(event);
        gridView->setFocus();
    });
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (watched == gridView->viewport() && event->type() == QEvent::Resize)
            fitColumns();
        return QDialog::eventFilter(watched, event);
    });
}

bool PickerDialog::openList()
{
    try {
        // Only a DatabaseError of kind Cancelled is turned into false; any other database error
        // goes on to the caller.
        session::openInBackground(QApplication::activeWindow(), m_dataset);
    } catch (const db::DatabaseError &error) {
        if (error.kind() != db::ErrorKind::Cancelled)
            throw;
        return false;
    }
    // A list that opened but stopped before all rows were read also gives false, so a partial list
    // is never shown.
    return !m_dataset.isIncomplete();
}

int PickerDialog::showList(const QString &keyField, const QVariant &current)
{
    // When no row has `current` in `keyField`, the first row becomes current instead.
    if (!m_dataset.locate(keyField, {current}))
        m_dataset.first();
    bindGrid();
    selectCurrentRecord();
    actionsPicker->update();
    // The window that called the picker (the parameter dialog) gets the keyboard back, so that
    // its keys work again at once; asked for once the picker's own hiding has been handled.
    QWidget *caller = QApplication::activeWindow();
    const int result = exec();
    // The caller is taken before exec(), while it is still the active window; during exec() the
    // picker itself is.
    if (caller)
        QTimer::singleShot(0, caller, [caller] { caller->activateWindow(); });
    const QModelIndex chosen = gridView->currentIndex();
    if (result == ModalOk && chosen.isValid())
        m_dataset.setRecNo(gridView->gridModel()->sourceRow(chosen.row()) + 1);
    return result;
}

void PickerDialog::closeList()
{
    // The transaction is rolled back first, then the dataset is closed.
    m_transaction.rollbackQuietly();
    m_dataset.close();
}

// The grid reads the rows where the dataset holds them; it is bound anew at every open, since
// the rows it was told about belong to the open before.
void PickerDialog::bindGrid()
{
    gridView->setDataSource(std::make_shared<DatasetSource>(&m_dataset));
    // Columns exist after the first open, so later binds keep the visibility, captions and widths
    // set then; only the data source is replaced.
    if (!gridView->columns().isEmpty())
        return;
    gridView->createColumnsFromSource();
    grid::ColumnSet columns = gridView->columns();
    // One share per grid column, all zero until a listed field matches, so unlisted columns stay
    // hidden and get no width.
    m_shares.assign(size_t(columns.count()), 0);
    for (int i = 0; i < columns.count(); ++i) {
        grid::Column &column = columns[i];
        const QString field = m_dataset.fieldInfo(column.field).name;
        column.visible = false;
        // Fields match the listed names without regard to case; a field listed twice takes the
        // caption and width of its later entry.
        for (qsizetype listed = 0; listed < m_listColumns.size(); ++listed) {
            if (m_listColumns[listed].field.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            column.visible = true;
            column.caption = m_listColumns[listed].caption;
            m_shares[size_t(i)] = m_listColumns[listed].width;
            // Sorting is set only on the column matching the first listed entry, e.g. CODE in the
            // customers picker.
            if (listed == 0 && m_sortedByFirstColumn) {
                column.sortIndex = 0;
                column.sortOrder = Qt::AscendingOrder;
            }
        }
    }
    gridView->setColumns(columns);
    fitColumns();
}

void PickerDialog::selectCurrentRecord()
{
    const grid::GridModel *model = gridView->gridModel();
    // recNo counts from 1 and the model's source rows from 0; the search goes through the view
    // rows because sorting changes their order, and when no row matches, nothing is selected.
    const int record = m_dataset.recNo() - 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->sourceRow(row) == record) {
            gridView->setCurrentIndex(model->index(row, 0));
            gridView->scrollTo(gridView->currentIndex());
            return;
        }
    }
}

// The listed columns share the grid's width in the proportions of their widths.
void PickerDialog::fitColumns()
{
    // Example: shares 96 and 384 give a total of 480; a viewport 400 pixels wide gives 400*96/480
    // = 80 and 400*384/480 = 320. Integer division can leave a pixel unused. With no listed column
    // found or a viewport not yet sized, the widths stay as they are.
    const int total = std::accumulate(m_shares.begin(), m_shares.end(), 0);
    const int available = gridView->viewport()->width();
    if (total <= 0 || available <= 0)
        return;
    for (size_t i = 0; i < m_shares.size(); ++i) {
        if (m_shares[i] > 0)
            gridView->horizontalHeader()->resizeSection(int(i), available * m_shares[i] / total);
    }
}

} // namespace params
