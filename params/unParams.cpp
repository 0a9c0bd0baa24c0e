/*
 * Builds and runs the parameter dialog for the session's prepared dbQuery. Execute fills the two
 * built-in parameters from the current row of dbFirmas. It makes one editor-and-label row on
 * tabParams for each other distinct parameter name, and shows the dialog modally only when at
 * least one row was made. acExecutarExecute converts every row's value first, then assigns each
 * value to all positions of its row, writes the summary into the caller's text and replaces
 * RememberedParams. On the next Execute, those remembered values prefill the editors whose name
 * and SQL type match. Enter inside an editor moves the focus on, through the event filter
 * installed on each editor.
 */
#include "params/unParams.h"

#include "params/EditActions.h"
#include "params/ParamEditors.h"
#include "params/unCustomersDlg.h"
#include "params/unProductsDlg.h"
#include "session/Session.h"
#include "ui/ActionList.h"
#include "ui/ButtonEdit.h"
#include "ui/ErrorBoundary.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

TfrmParams *frmParams = nullptr;

namespace {

// The results Execute returns: exec() gives back whatever done() was called with, so a
// confirmation yields ModalOk and a cancel or close yields ModalCancel.
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;

// Layout in pixels: row n's editor sits at y = 21*n + 8, so the third row (n = 2) is at 50 and its
// label, one pixel lower, at 51.
constexpr int RowHeight = 21;
constexpr int EditorLeft = 150;
constexpr int EditorWidth = 200;
constexpr int LabelLeft = 8;

// The caption beside the icon is set only when the bar made a tool button for the action; the
// copy, cut and paste buttons keep the bar's own style.
void addCaptioned(QToolBar *bar, QAction *action)
{
    bar->addAction(action);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

} // namespace

TfrmParams::TfrmParams(session::Session &database, QString &paramsText, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
    , m_paramsText(paramsText)
{
    setObjectName(u"frmParams"_s);
    setWindowTitle(u"Parametros"_s);
    // The frame supplies the layout and the toolbar; the tab widget below the bar takes the
    // stretch (factor 1).
    const params::ToolDialogFrame frame = params::setUpToolDialog(this, QSize(409, 409));
    auto *layout = frame.layout;
    barPrincipal = frame.barPrincipal;
    pgsParams = new QTabWidget(this);
    pgsParams->setObjectName(u"pgsParams"_s);
    // A plain page: rows below its lower edge are reached with Enter and Tab, or by enlarging
    // the window.
    tabParams = new QWidget;
    tabParams->setObjectName(u"tabParams"_s);
    pgsParams->addTab(tabParams, u"Parametros"_s);
    layout->addWidget(pgsParams, 1);

    actionsParams = new ui::ActionList(this);
    acExecutar = new QAction(QIcon(u":/workspace/executar.png"_s), u"Executar"_s, this);
    acExecutar->setObjectName(u"acExecutar"_s);
    acExecutar->setToolTip(u"Executar o comando"_s);
    acExecutar->setStatusTip(acExecutar->toolTip());
    acExecutar->setShortcut(QKeySequence(Qt::Key_F9));
    actionsParams->add(acExecutar);
    acCancelar = params::createCancelAction(actionsParams, this);
    // Adding these actions to the dialog itself lets their shortcuts, F9 among them, fire while
    // the focus is in any editor on the page.
    addActions({acExecutar, acCancelar});
    const params::EditActions edit = params::createEditActions(actionsParams, this);
    acCopiar = edit.acCopiar;
    acCortar = edit.acCortar;
    acColar = edit.acColar;

    addCaptioned(barPrincipal, acExecutar);
    addCaptioned(barPrincipal, acCancelar);
    barPrincipal->addSeparator();
    barPrincipal->addActions({acCopiar, acCortar, acColar});

    connect(acExecutar, &QAction::triggered, this, ui::guard(this, &TfrmParams::acExecutarExecute));
    connect(acCancelar, &QAction::triggered, this, ui::guard(this, &TfrmParams::acCancelarExecute));
}

TfrmParams::~TfrmParams() = default;

QString TfrmParams::CapitalizeFirst(const QString &text)
{
    return params::capitalizeFirst(text);
}

int TfrmParams::Execute()
{
    // The same dialog serves every query, so the rows of the previous run go first.
    clearRows();
    db::Dataset &query = m_database.dbQuery;
    // Example: with parameters FIRMA_ACTIVA, Data and DATA, position 0 is set from dbFirmas,
    // position 1 makes a row, and position 2 joins that row.
    for (int position = 0; position < query.paramCount(); ++position) {
        const QString upper = params::asciiUpper(query.paramInfo(position).name);
        if (upper == params::FirmaActiva)
            query.setParamAsInt64(position, m_database.dbFirmas.asInteger(u"FIRMA"_s));
        else if (upper == params::LocalActivo)
            query.setParamAsInt64(position, m_database.dbFirmas.asInteger(u"LOCAL"_s));
        else
            addRow(position);
    }
    // Only built-in parameters, or none at all: the query may open without showing the dialog.
    if (m_rows.empty())
        return ModalOk;
    // Tab order follows the rows, which is the order of each name's first appearance in the
    // statement.
    for (size_t i = 1; i < m_rows.size(); ++i)
        setTabOrder(m_rows[i - 1].editor, m_rows[i].editor);
    m_rows.front().editor->setFocus();
    actionsParams->update();
    return exec();
}

void TfrmParams::clearRows()
{
    // Deleted at once, so that the new rows' names are the only ones on the page.
    for (const Row &row : m_rows) {
        delete row.editor;
        delete row.label;
    }
    m_rows.clear();
}

void TfrmParams::addRow(int position)
{
    const db::ParamInfo info = m_database.dbQuery.paramInfo(position);
    // Further uses of a name share the row of its first; "?" markers have no name to share.
    if (!info.name.isEmpty()) {
        for (Row &row : m_rows) {
            // The match ignores letter case, so :Data and :DATA share one row, and the row keeps
            // the type and scale of the first use.
            if (row.name.compare(info.name, Qt::CaseInsensitive) == 0) {
                row.positions.append(position);
                return;
            }
        }
    }
    // The number of rows made so far gives the vertical slot of this one.
    const int top = RowHeight * int(m_rows.size());
    const params::TypeClass typeClass = params::typeClassOf(info.sqlType);
    const params::Picker picker = params::pickerFor(info.name, typeClass);

    QWidget *editor = params::createEditor(typeClass, picker, tabParams);
    // ButtonClickListaEntidades reads this object name to choose which entities to offer.
    editor->setObjectName(u"ed"_s + info.name);
    // No taller than a row, so that the frames of neighbouring editors do not overlap.
    editor->setGeometry(EditorLeft, top + 8, EditorWidth, std::min(editor->sizeHint().height(), RowHeight));
    // A value is prefilled only when an entry has both this name and this SQL type; the name
    // comparison here is case-sensitive.
    if (const TSQLParams *entry = remembered(info.name, info.sqlType))
        params::showValue(editor, typeClass, entry->Value);
    editor->installEventFilter(this);
    // Only a ButtonEdit with a picker gets its button connected; the picker chooses between the
    // products list and the entities list.
    if (auto *button = qobject_cast<ui::ButtonEdit *>(editor); button && picker != params::Picker::None) {
        connect(button, &ui::ButtonEdit::buttonClicked, this, ui::guard([this, button, picker] {
                    if (picker == params::Picker::Products)
                        ButtonClickListaArtigos(button);
                    else
                        ButtonClickListaEntidades(button);
                }));
    }
    editor->show();

    auto *label = new QLabel(params::labelFor(info.name), tabParams);
    label->setObjectName(u"l"_s + info.name + u"1"_s);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->move(LabelLeft, top + 9);
    label->adjustSize();
    label->show();

    // The row starts with its first position; later uses of the same name append theirs in the
    // loop above.
    m_rows.push_back({info.name, {position}, info.sqlType, info.scale, editor, label});
}

const TSQLParams *TfrmParams::remembered(const QString &name, short sqlType) const
{
    for (const TSQLParams &entry : RememberedParams) {
        if (entry.Name == name && entry.SQLType == sqlType)
            return &entry;
    }
    return nullptr;
}

void TfrmParams::acExecutarExecute()
{
    db::Dataset &query = m_database.dbQuery;
    // With an unprepared query nothing happens, and the dialog stays open.
    if (!query.isPrepared())
        return;
    // Every value is converted before anything changes: a value that does not convert leaves
    // the parameters, the summary and the remembered values as they were, and the dialog open
    // with everything typed.
    std::vector<QVariant> values;
    for (const Row &row : m_rows)
        values.push_back(params::valueOf(row.editor, params::typeClassOf(row.sqlType), row.scale));

    QStringList summary;
    // A fresh array: slots not written below end up default-constructed, so values from earlier
    // runs whose positions were not asked this time are dropped.
    std::array<TSQLParams, RememberedCount> remembered;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        params::assignValue(query, row.positions, values[i]);
        summary.append(row.label->text() + u": "_s + params::displayedText(row.editor));
        for (const int position : row.positions) {
            // Positions from RememberedCount (51) upward are assigned but not remembered.
            if (position >= RememberedCount)
                continue;
            const db::ParamInfo info = query.paramInfo(position);
            // The value is read back from the query after the assignment, so what is remembered is
            // what the parameter holds, not the editor's text.
            remembered[size_t(position)] = {info.name, info.sqlType, query.paramValue(position)};
        }
    }
    // Example: rows labelled Artigo and Cliente give "(Artigo: A1; Cliente: 12)".
    m_paramsText = u'(' + summary.join(u"; "_s) + u')';
    RememberedParams = std::move(remembered);
    done(ModalOk);
}

void TfrmParams::acCancelarExecute()
{
    done(ModalCancel);
}

// Closing the window answers as "Cancelar" does.
void TfrmParams::reject()
{
    // QDialog calls reject for Escape and for the window's close button, so both end with
    // ModalCancel.
    ui::guarded([&] { done(ModalCancel); });
}

void TfrmParams::ButtonClickListaArtigos(QLineEdit *sender)
{
    // Until the products picker exists, the button does nothing.
    if (!frmProductsDlg)
        return;
    // An empty code means the user cancelled, and the typed text stays as it was.
    const QString code = frmProductsDlg->ChooseProduct(sender->text());
    if (!code.isEmpty())
        sender->setText(code);
}

void TfrmParams::ButtonClickListaEntidades(QLineEdit *sender)
{
    if (!frmCustomersDlg)
        return;
    // The editor's name decides which lists are offered: EDLISTA_ENTIDADES offers both,
    // EDLISTA_CLIENTES only customers, and EDLISTA_FORNECEDORES only suppliers; any other name
    // passes false for both.
    const QString name = params::asciiUpper(sender->objectName());
    const bool customers = name == u"EDLISTA_ENTIDADES"_s || name == u"EDLISTA_CLIENTES"_s;
    const bool suppliers = name == u"EDLISTA_ENTIDADES"_s || name == u"EDLISTA_FORNECEDORES"_s;
    const qint32 code
        = frmCustomersDlg->ChooseEntity(customers, suppliers, params::entityCodeOf(sender->text()));
    // A code of 0 or below leaves the text as typed.
    if (code > 0)
        sender->setText(QString::number(code));
}

bool TfrmParams::eventFilter(QObject *watched, QEvent *event)
{
    return ui::guardedOr(false, [&] {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return and keypad Enter are consumed, so the dialog's default button never sees
            // them; every other event goes on to QDialog's filter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    });
}
