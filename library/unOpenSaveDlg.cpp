/*
 * A modal dialog that opens or saves the host's current query, either against the SQL01 list or as
 * a .vlq file. OpenQuery and SaveQuery go through run(), which checks the table, shows only the
 * actions of its mode, reads the list positioned on the host's query and runs exec(). qSQL01 reads
 * the list in transOpenSaveDlg; the writes use the same transaction with commitRetaining. The
 * transaction is committed when exec() returns and rolled back quietly when the dialog is
 * destroyed. The grid shows only the DESIGN column, and followSelection moves the dataset to the
 * grid's current row, which is the record that open, save and delete act on.
 */
#include "library/unOpenSaveDlg.h"

#include "base/Error.h"
#include "db/Connection.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "gridsource/DatasetSource.h"
#include "library/QueryFile.h"
#include "library/QueryHost.h"
#include "library/SavedQueries.h"
#include "params/EditActions.h"
#include "ui/ActionList.h"
#include "ui/ErrorBoundary.h"
#include "ui/FileDialog.h"
#include "ui/InputPrompt.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TfrmOpenSaveDlg *frmOpenSaveDlg = nullptr;

namespace {

const QString QueryFileFilter = u"Consulta VLQ (*.vlq)|*.vlq"_s;
const QString QueryFileExtension = u"*.vlq"_s;
constexpr int DescriptionLength = 100; // DESIGN's size

} // namespace

// qSQL01 takes the address of transOpenSaveDlg, so the list is read in the dialog's own
// transaction.
TfrmOpenSaveDlg::TfrmOpenSaveDlg(db::Connection &connection, library::QueryHost &host, QWidget *parent)
    : QDialog(parent)
    , transOpenSaveDlg(&connection)
    , qSQL01(&connection, &transOpenSaveDlg)
    , m_connection(connection)
    , m_host(host)
{
    setObjectName(u"frmOpenSaveDlg"_s);
    setWindowTitle(u"Abrir/Guardar"_s);
    const params::ToolDialogFrame frame = params::setUpToolDialog(this, QSize(487, 419));
    barPrincipal = frame.barPrincipal;
    barPrincipal->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The select is set once here; readList reopens it at every reading.
    qSQL01.setSelectSql(library::SavedQueries::ListSql);

    gridSQLs = new grid::GridView(this);
    gridSQLs->setObjectName(u"gridSQLs"_s);
    gridSQLs->setSelectionMode(QAbstractItemView::SingleSelection);
    // With no horizontal scroll bar, fitDescription makes the one visible column as wide as the
    // viewport.
    gridSQLs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridSQLs->horizontalHeader()->hide();
    gridSQLs->setContextMenuPolicy(Qt::NoContextMenu);
    // The view paints its even rows (the first is row 0) in Base, the odd ones in AlternateBase.
    QPalette colours = gridSQLs->palette();
    colours.setColor(QPalette::Base, QColor(240, 240, 240));
    colours.setColor(QPalette::AlternateBase, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    gridSQLs->setPalette(colours);
    // The filter watches the viewport rather than gridSQLs, because the viewport receives the
    // mouse and resize events.
    gridSQLs->viewport()->installEventFilter(this);
    frame.layout->addWidget(gridSQLs, 1);

    actionsOpenSave = new ui::ActionList(this);
    // Given to actionsOpenSave as the rule for Abrir and Apagar, which are disabled while the list
    // is empty.
    const auto whileListed = [this](QAction *action) {
        action->setEnabled(!listEmpty());
    };
    acAbrir = newAction(u"acAbrir"_s, u"Abrir"_s, u"Abrir a consulta seleccionada"_s,
                        QIcon(u":/workspace/abrir.png"_s));
    acAbrirFicheiro
        = newAction(u"acAbrirFicheiro"_s, u"Abrir do ficheiro..."_s, u"Abrir a consulta do ficheiro"_s,
                    style()->standardIcon(QStyle::SP_DialogOpenButton));
    acGuardar = newAction(u"acGuardar"_s, u"Guardar"_s, u"Guardar a consulta para o registo seleccionado"_s,
                          QIcon(u":/workspace/guardar.png"_s));
    acGuardarFicheiro = newAction(u"acGuardarFicheiro"_s, u"Guardar para ficheiro..."_s,
                                  u"Guardar a consulta para ficheiro"_s,
                                  style()->standardIcon(QStyle::SP_DialogSaveButton));
    acCancelar = params::createCancelAction(actionsOpenSave, this);
    // Added to the dialog so that its shortcut acts anywhere in the window.
    addAction(acCancelar);
    acNovo = newAction(u"acNovo"_s, u"Novo"_s, u"Criar um novo registo"_s,
                       style()->standardIcon(QStyle::SP_FileIcon));
    acApagar = newAction(u"acApagar"_s, u"Apagar"_s, u"Apagar a consulta seleccionada"_s,
                         style()->standardIcon(QStyle::SP_TrashIcon));
    actionsOpenSave->add(acAbrir, whileListed);
    // These four have no enabling rule and stay enabled on an empty list, where Guardar inserts a
    // new record.
    for (QAction *action : {acAbrirFicheiro, acGuardar, acGuardarFicheiro, acNovo})
        actionsOpenSave->add(action);
    actionsOpenSave->add(acApagar, whileListed);
    // A hidden action takes no keys, so each key acts only in the mode that shows its action.
    acAbrir->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acGuardar->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    acNovo->setShortcut(QKeySequence(Qt::Key_Insert));

    barPrincipal->addActions({acAbrir, acAbrirFicheiro, acGuardar, acGuardarFicheiro, acCancelar});
    // The separator is kept so that it can be hidden in open mode along with Novo and Apagar.
    m_recordsSeparator = barPrincipal->addSeparator();
    barPrincipal->addActions({acNovo, acApagar});

    connect(acAbrir, &QAction::triggered, this, ui::guard(this, &TfrmOpenSaveDlg::acAbrirExecute));
    connect(acAbrirFicheiro, &QAction::triggered, this,
            ui::guard(this, &TfrmOpenSaveDlg::acAbrirFicheiroExecute));
    connect(acGuardar, &QAction::triggered, this, ui::guard(this, &TfrmOpenSaveDlg::acGuardarExecute));
    connect(acGuardarFicheiro, &QAction::triggered, this,
            ui::guard(this, &TfrmOpenSaveDlg::acGuardarFicheiroExecute));
    connect(acCancelar, &QAction::triggered, this, ui::guard(this, &TfrmOpenSaveDlg::acCancelarExecute));
    connect(acNovo, &QAction::triggered, this, ui::guard(this, &TfrmOpenSaveDlg::acNovoExecute));
    connect(acApagar, &QAction::triggered, this, ui::guard(this, &TfrmOpenSaveDlg::acApagarExecute));
}

TfrmOpenSaveDlg::~TfrmOpenSaveDlg()
{
    // Whatever is still active in the transaction is undone.
    transOpenSaveDlg.rollbackQuietly();
}

QAction *TfrmOpenSaveDlg::newAction(const QString &name, const QString &caption, const QString &hint,
                                    const QIcon &icon)
{
    auto *action = new QAction(icon, caption, this);
    action->setObjectName(name);
    // A toolbar button shows its caption whole: Qt would drop the "..." of "Abrir do ficheiro...".
    action->setIconText(caption);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    addAction(action);
    return action;
}

bool TfrmOpenSaveDlg::CheckSavedQueryTable()
{
    // When the table is missing, the user is told and the result is false.
    if (library::SavedQueries::tableExists(m_connection))
        return true;
    ui::MessageBox::information(
        u"Para poder consultar ou guardar comandos SQL é necesário que a base de dados esteja preparada "
        u"para tal. Para mais informações contacte o apoio técnico do VLQ2."_s,
        u"Tabela não encontrada"_s, this);
    return false;
}

int TfrmOpenSaveDlg::OpenQuery()
{
    // Opens in open mode; the result is exec()'s.
    return run(true);
}

int TfrmOpenSaveDlg::SaveQuery()
{
    return run(false);
}

int TfrmOpenSaveDlg::run(bool openMode)
{
    if (!CheckSavedQueryTable())
        base::abort();
    setWindowTitle(openMode ? u"Abrir"_s : u"Guardar"_s);
    acAbrir->setVisible(openMode);
    acAbrirFicheiro->setVisible(openMode);
    for (QAction *action : {acGuardar, acGuardarFicheiro, m_recordsSeparator, acNovo, acApagar})
        action->setVisible(!openMode);
    // Positions on the host's QueryId; a query read from a file has 0, which falls back to the
    // clamped position.
    readList(m_host.QueryId);
    actionsOpenSave->update();
    const int result = exec();
    // The transaction of the reads is committed whatever the dialog's result.
    if (transOpenSaveDlg.isActive())
        transOpenSaveDlg.commit();
    return result;
}

void TfrmOpenSaveDlg::readList(qint64 id, int position)
{
    // Closing and reopening reads the table anew, so records changed by other users show up.
    qSQL01.close();
    qSQL01.open();
    if (!qSQL01.locate(u"ID"_s, {id}))
        qSQL01.setRecNo(std::clamp(position, 1, std::max(qSQL01.recordCount(), 1)));
    bindGrid();
    const grid::GridModel *model = gridSQLs->gridModel();
    // recNo counts from 1 while the model's source rows count from 0, hence the minus 1.
    if (qSQL01.recNo() > 0) {
        const int row = model->rowOfSource(qSQL01.recNo() - 1);
        gridSQLs->setCurrentIndex(model->index(row, m_designColumn));
        gridSQLs->scrollTo(gridSQLs->currentIndex());
    }
}

// The grid reads the rows where the dataset holds them, so it is bound anew at every read.
void TfrmOpenSaveDlg::bindGrid()
{
    gridSQLs->setDataSource(std::make_shared<DatasetSource>(&qSQL01));
    // The columns are built only at the first binding; later bindings keep them.
    if (!gridSQLs->columns().isEmpty())
        return;
    gridSQLs->createColumnsFromSource();
    grid::ColumnSet columns = gridSQLs->columns();
    for (int i = 0; i < columns.count(); ++i) {
        // Only DESIGN stays visible, and m_designColumn keeps its index for positioning and
        // fitting.
        columns[i].visible = qSQL01.fieldInfo(columns[i].field).name == u"DESIGN"_s;
        if (columns[i].visible)
            m_designColumn = i;
    }
    gridSQLs->setColumns(columns);
    fitDescription();
}

void TfrmOpenSaveDlg::fitDescription()
{
    // Nothing is done until bindGrid has found the DESIGN column.
    if (m_designColumn >= 0)
        gridSQLs->horizontalHeader()->resizeSection(m_designColumn, gridSQLs->viewport()->width());
}

bool TfrmOpenSaveDlg::listEmpty() const
{
    return !qSQL01.isActive() || qSQL01.isEmpty();
}

bool TfrmOpenSaveDlg::followSelection()
{
    if (listEmpty())
        return false;
    const QModelIndex current = gridSQLs->currentIndex();
    // The grid's row is mapped to the dataset's record, counted from 0, then moved there as recNo
    // + 1; with no current index the dataset keeps its record.
    const int record = current.isValid() ? gridSQLs->gridModel()->sourceRow(current.row()) : -1;
    if (record >= 0)
        qSQL01.setRecNo(record + 1);
    return true;
}

void TfrmOpenSaveDlg::acAbrirExecute()
{
    // Opening with nothing listed closes the dialog as cancelled.
    if (!followSelection()) {
        done(ModalCancel);
        return;
    }
    // Everything is read before anything changes: a record that cannot be read changes nothing.
    const library::SavedQuery query = library::SavedQueries::current(qSQL01);
    m_host.QueryId = query.id;
    m_host.QueryName = query.description;
    m_host.ParamsText.clear();
    m_host.UpdateCaption();
    // A NULL SQL loads an empty text, and a NULL layout loads empty bytes with no file name.
    m_host.loadQueryText(query.sql.value_or(QString()));
    m_host.setLayoutBytes(query.layout.value_or(QByteArray()));
    done(ModalOk);
}

void TfrmOpenSaveDlg::acGuardarExecute()
{
    // With an empty list, listed is false and the query is inserted as a new record without a
    // description.
    const bool listed = followSelection();
    // Confirmation is asked only when the record already holds SQL, so a record just made by Novo
    // (SQL NULL) is filled without asking.
    if (listed && !qSQL01.isNull(qSQL01.fieldIndex(u"SQL"_s))
        && !ui::MessageBox::question(
            u"Tem a certeza de que deseja guardar a consulta sobre o registo existente '"_s
                + qSQL01.asText(u"DESIGN"_s) + u"'?"_s,
            u"Confirma guardar sobre o registo existente"_s, this))
        return;
    // The text is stored with the host's own break kind, as a query file would store it.
    const QString sql = library::withLineBreaks(m_host.queryText(), m_host.queryLineBreak());
    const QByteArray layout = m_host.currentLayout();
    library::SavedQueries queries(m_connection, transOpenSaveDlg);
    transOpenSaveDlg.start();
    qint64 id = 0;
    if (listed) {
        id = qSQL01.asInt64(u"ID"_s);
        queries.update(id, sql, layout);
    } else {
        id = queries.insert(QString(), sql, layout);
    }
    // commitRetaining commits the write while keeping the transaction open for the list's reads.
    transOpenSaveDlg.commitRetaining();
    // Only the ID is updated; QueryName and the caption stay as they were.
    m_host.QueryId = id;
    done(ModalOk);
}

void TfrmOpenSaveDlg::acNovoExecute()
{
    if (!qSQL01.isActive())
        return;
    const std::optional<QString> description
        = ui::InputPrompt::ask(u"Criar novo registo SQL"_s, u"Indique a descrição para o novo registo:"_s,
                               QString(), DescriptionLength, this);
    // A cancelled prompt gives no value; an empty description is stored as NULL by insert().
    if (!description)
        return;
    transOpenSaveDlg.start();
    const qint64 id = library::SavedQueries(m_connection, transOpenSaveDlg).insert(*description);
    transOpenSaveDlg.commitRetaining();
    // The list is read again on the new ID, so the new record becomes the current one.
    readList(id);
}

void TfrmOpenSaveDlg::acApagarExecute()
{
    if (!followSelection())
        return;
    if (!ui::MessageBox::question(u"Tem a certeza de que deseja apagar a consulta '"_s
                                      + qSQL01.asText(u"DESIGN"_s) + u"'?"_s,
                                  u"Confirma apagar a consulta"_s, this))
        return;
    // After the delete the list returns to the same position: deleting record 3 of 3 leaves 2
    // records, and the clamp lands on 2.
    const int position = qSQL01.recNo();
    transOpenSaveDlg.start();
    // A record that another user deleted already is gone as asked.
    library::SavedQueries(m_connection, transOpenSaveDlg).remove(qSQL01.asInt64(u"ID"_s));
    transOpenSaveDlg.commitRetaining();
    // ID 0 is passed so that positioning falls back to the saved position.
    readList(0, position);
}

void TfrmOpenSaveDlg::acCancelarExecute()
{
    done(ModalCancel);
}

void TfrmOpenSaveDlg::acAbrirFicheiroExecute()
{
    const QString fileName = ui::FileDialog::open(QueryFileFilter, QueryFileExtension, this);
    // A cancelled dialog or a file that no longer exists changes nothing.
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return;
    // readQueryFile throws before the host is touched, so a bad file leaves the current query as
    // it was.
    const library::QueryFileContents contents = library::readQueryFile(fileName);
    // The editor receives the text with the file's own break kind restored.
    m_host.loadQueryText(library::withLineBreaks(contents.sql, contents.lineBreak));
    m_host.setLayoutBytes(contents.layout, fileName);
    // A query read from a file belongs to no SQL01 record.
    m_host.QueryId = 0;
    m_host.QueryName = contents.title;
    m_host.UpdateCaption();
    done(ModalOk);
}

void TfrmOpenSaveDlg::acGuardarFicheiroExecute()
{
    // The query's name proposes the file name; an unnamed query proposes "Sem título.vlq".
    const QString proposed = m_host.QueryName.isEmpty() ? u"Sem título.vlq"_s : m_host.QueryName + u".vlq"_s;
    const QString fileName = ui::FileDialog::save(proposed, QueryFileFilter, QueryFileExtension, this);
    if (fileName.isEmpty())
        return;
    // The text is passed with '\n' breaks; writeQueryFile turns them into lineBreak.
    library::writeQueryFile(fileName,
                            {
                                .title = m_host.QueryName,
                                .sql = m_host.queryText(),
                                .lineBreak = m_host.queryLineBreak(),
                                .layout = m_host.currentLayout(),
                            });
    done(ModalOk);
}

void TfrmOpenSaveDlg::gridSQLsDblClick()
{
    // A double-click acts by mode: Abrir only while the list has records, Guardar always.
    if (acAbrir->isVisible()) {
        if (acAbrir->isEnabled())
            acAbrir->trigger();
    } else if (acGuardar->isVisible()) {
        acGuardar->trigger();
    }
}

void TfrmOpenSaveDlg::reject()
{
    // Escape and the window's close button end the dialog with the same result as Cancelar.
    ui::guarded([&] { done(ModalCancel); });
}

void TfrmOpenSaveDlg::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QDialog::showEvent(event);
        // The grid takes the focus, so that Enter and the arrow keys act on the list.
        gridSQLs->setFocus();
    });
}

bool TfrmOpenSaveDlg::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (watched == gridSQLs->viewport()) {
            // A resize refits the column and still passes on to the normal handling below.
            if (event->type() == QEvent::Resize)
                fitDescription();
            if (event->type() == QEvent::MouseButtonDblClick) {
                gridSQLsDblClick();
                // The double-click is consumed here, so the grid itself never sees it.
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}
