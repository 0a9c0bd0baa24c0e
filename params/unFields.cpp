/*
 * A tool window that stays on top and lists the connection's tables, the fields of the selected
 * table and a fixed set of parameter names. A double click on any item inserts its text at the
 * caret of the editor that `m_editor` returns, then brings the main window forward on its first
 * page. Selecting a table reloads its fields; selecting fields rebuilds a read-only select
 * statement in the preview. Table and field items show their catalog description when it is not
 * blank, else their name. Each non-spontaneous show reloads the tables, and the children are
 * placed by hand from the design size.
 */
#include "params/unFields.h"

#include "db/Catalog.h"
#include "db/Connection.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <Qsci/qsciscintilla.h>

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

TfrmFields *frmFields = nullptr;

namespace {

// The fixed row height that sizeHint gives; the lists also ask for uniform item sizes.
constexpr int ItemHeight = 13;
// The form's client size as designed; the lists and the preview follow its changes.
constexpr QSize DesignSize(253, 285);

// Draws each item as one line at its top left corner, without margin, in the colours of a
// selected or a normal item; the text comes from the window, since it may be a description.
class ItemDrawer : public QStyledItemDelegate
{
public:
    using TextOf = std::function<QString(int row)>;

    ItemDrawer(TextOf textOf, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_textOf(std::move(textOf))
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The colour group follows whether the list's window is active.
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group
            = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->fillRect(option.rect,
                          option.palette.brush(group, selected ? QPalette::Highlight : QPalette::Base));
        painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        // Without a text function the item's own text is drawn, as for the variables list.
        const QString text = m_textOf ? m_textOf(index.row()) : index.data().toString();
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }

    // Only the height is fixed; the width follows the option's rectangle.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), ItemHeight};
    }

private:
    TextOf m_textOf;
};

QListWidget *newList(QWidget *page, const QString &name, QAbstractItemView::SelectionMode mode)
{
    auto *list = new QListWidget(page);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(mode);
    list->setUniformItemSizes(true);
    return list;
}

// Blank is every character up to the space, control characters included.
bool isBlank(const QString &text)
{
    // An empty text counts as blank, so an empty or missing description shows the name.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= u' '; });
}

// The length of an editor line without its line break.
int lineLength(const QsciScintilla &editor, int line)
{
    // A line's text may end in "\r\n", "\n" or "\r"; every trailing break character is removed, so
    // "ab\r\n" has length 2.
    QString text = editor.text(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return int(text.size());
}

} // namespace

// A tool window without parent, kept above other windows.
TfrmFields::TfrmFields(db::Connection &connection, QWidget &mainWindow, QTabWidget &mainPages,
                       std::function<QsciScintilla *()> editor)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_connection(connection)
    , m_mainWindow(mainWindow)
    , m_mainPages(mainPages)
    , m_editor(std::move(editor))
{
    setObjectName(u"frmFields"_s);
    setWindowTitle(u"Campos e variáveis"_s);
    setFont(ui::Fonts::window());
    resize(DesignSize);

    pgsFields = new QTabWidget(this);
    pgsFields->setObjectName(u"pgsFields"_s);
    tabFields = new QWidget;
    tabFields->setObjectName(u"tabFields"_s);
    tabVariables = new QWidget;
    tabVariables->setObjectName(u"tabVariables"_s);
    pgsFields->addTab(tabFields, u"Campos"_s);
    pgsFields->addTab(tabVariables, u"Variáveis"_s);

    Label1 = new QLabel(u"Tabelas"_s, tabFields);
    Label1->setObjectName(u"Label1"_s);
    Label1->move(3, 2);
    Label2 = new QLabel(u"Campos"_s, tabFields);
    Label2->setObjectName(u"Label2"_s);
    Label2->move(130, 2);

    listTables = newList(tabFields, u"listTables"_s, QAbstractItemView::SingleSelection);
    listTables->setItemDelegate(
        new ItemDrawer([this](int row) { return itemText(listTables, row); }, listTables));
    listFields = newList(tabFields, u"listFields"_s, QAbstractItemView::MultiSelection);
    listFields->setItemDelegate(
        new ItemDrawer([this](int row) { return itemText(listFields, row); }, listFields));

    mmSQL = new QPlainTextEdit(tabFields);
    mmSQL->setObjectName(u"mmSQL"_s);
    mmSQL->setReadOnly(true);
    mmSQL->setFrameShape(QFrame::NoFrame);
    mmSQL->setFont(ui::Fonts::windowPixels(9));
    // The selection stays visible when the preview loses the focus.
    QPalette palette = mmSQL->palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                     palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    mmSQL->setPalette(palette);
    // Focus entering the preview selects all its text, through eventFilter and mmSQLEnter.
    mmSQL->installEventFilter(this);

    listVariables = newList(tabVariables, u"listVariables"_s, QAbstractItemView::MultiSelection);
    listVariables->setItemDelegate(new ItemDrawer({}, listVariables));
    listVariables->addItems({u":firma_activa"_s, u":local_activo"_s, u":lista_entidades"_s,
                             u":lista_clientes"_s, u":lista_fornecedores"_s, u":lista_artigos"_s});

    // A click on the table already selected selects it again, and a key moves the selection.
    connect(listTables, &QListWidget::currentRowChanged, this, ui::guard(this, &TfrmFields::listTablesClick));
    connect(listTables, &QListWidget::itemClicked, this, ui::guard([this](QListWidgetItem *item) {
                // m_tableRowAtPress is the current row before the mouse press moved it; a click on
                // the row that was already current fires no currentRowChanged, so it reloads here,
                // and a click on another row is left to currentRowChanged to avoid a second
                // reload.
                if (listTables->row(item) == m_tableRowAtPress)
                    listTablesClick();
            }));
    listTables->viewport()->installEventFilter(this);
    connect(listFields, &QListWidget::itemSelectionChanged, this,
            ui::guard(this, &TfrmFields::listFieldsClick));
    // One handler for the three lists; the list passed in decides which item's text is inserted.
    for (QListWidget *list : {listTables, listFields, listVariables})
        connect(list, &QListWidget::itemDoubleClicked, this,
                ui::guard([this, list] { listTablesFieldsOrVariablesDblClick(list); }));

    layOutFieldsPage();
}

TfrmFields::~TfrmFields() = default;

void TfrmFields::showEvent(QShowEvent *event)
{
    ui::guarded([&] {
        QWidget::showEvent(event);
        // A window given back by the system (restored, uncovered) is not a new showing.
        if (!event->spontaneous())
            FormShow();
    });
}

void TfrmFields::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutFieldsPage();
}

void TfrmFields::layOutFieldsPage()
{
    pgsFields->setGeometry(rect());
    // Example: a window of 300 by 330 grows 47 wide and 45 high, so the lists become 230 high and
    // the preview moves to y 250 and widens to 298.
    const int grownHeight = height() - DesignSize.height();
    const int grownWidth = width() - DesignSize.width();
    listTables->setGeometry(3, 16, 121, 185 + grownHeight);
    listFields->setGeometry(130, 16, 121, 185 + grownHeight);
    mmSQL->setGeometry(2, 205 + grownHeight, 251 + grownWidth, 55);
    listVariables->setGeometry(3, 3, 248, 255 + grownHeight);
}

void TfrmFields::FormShow()
{
    // The window is placed once, 20 pixels in from the bottom right corner of the main window's
    // frame; later shows keep where it is.
    if (!m_placed) {
        m_placed = true;
        const QRect main = m_mainWindow.frameGeometry();
        const QSize own = frameGeometry().size();
        move(main.x() + main.width() - own.width() - 20, main.y() + main.height() - own.height() - 20);
    }
    // With the connection closed, the lists keep what they held.
    if (!m_connection.isOpen())
        return;
    const QStringList tables = m_connection.tableNames();
    m_tableDescriptions = db::Catalog::relationDescriptions(m_connection);
    // Signals are blocked so that filling the tables does not run listTablesClick; the fields are
    // loaded directly instead, and the preview is not rebuilt here.
    const QSignalBlocker tablesQuiet(listTables);
    listTables->clear();
    listTables->addItems(tables);
    if (listTables->count() > 0)
        listTables->setCurrentRow(0);
    loadFields();
    // Sent after both the tables and the fields have been refilled.
    Q_EMIT tablesReloaded();
}

void TfrmFields::loadFields()
{
    // Everything is read before the list changes: a failed read leaves it as it was.
    QStringList fields;
    QHash<QString, QString> descriptions;
    // With no current table the fields list ends up empty.
    if (listTables->currentItem()) {
        const QString table = selectedTable();
        fields = m_connection.fieldNames(table);
        descriptions = db::Catalog::fieldDescriptions(m_connection, table);
    }
    m_fieldDescriptions = descriptions;
    const QSignalBlocker fieldsQuiet(listFields);
    listFields->clear();
    listFields->addItems(fields);
}

QString TfrmFields::selectedTable() const
{
    const QListWidgetItem *item = listTables->currentItem();
    return item ? item->text() : QString();
}

void TfrmFields::listTablesClick()
{
    // With the connection closed the old fields stay, but the preview is still rebuilt for the
    // current table.
    if (m_connection.isOpen())
        loadFields();
    listFieldsClick();
}

void TfrmFields::listFieldsClick()
{
    QStringList columns;
    for (int row = 0; row < listFields->count(); ++row) {
        if (listFields->item(row)->isSelected())
            columns.append(listFields->item(row)->text());
    }
    // Columns follow the list's order, not the order of clicks. Example: CODE and NOME selected in
    // ENT_0001 give "select CODE, NOME from ENT_0001"; nothing selected gives "select * from
    // ENT_0001".
    const QString chosen = columns.isEmpty() ? u"* "_s : columns.join(u", "_s) + u' ';
    mmSQL->setPlainText(u"select "_s + chosen + u"from "_s + selectedTable());
}

QString TfrmFields::itemText(const QListWidget *list, int row) const
{
    const QString name = list->item(row)->text();
    // Table descriptions are looked up by table name; field descriptions by field name, for the
    // table whose fields were last loaded.
    const QString description = (list == listTables ? m_tableDescriptions : m_fieldDescriptions).value(name);
    return isBlank(description) ? name : description;
}

void TfrmFields::listTablesFieldsOrVariablesDblClick(QListWidget *sender)
{
    const QListWidgetItem *item = sender->currentItem();
    QsciScintilla *editor = m_editor();
    // No current item or no editor: nothing is inserted and the focus stays here.
    if (!item || !editor)
        return;
    const QString text = item->text();
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    // A caret past the end of the line appends, without padding blanks.
    const int at = std::min(index, lineLength(*editor, line));
    editor->insertAt(text, line, at);
    m_mainWindow.raise();
    m_mainWindow.activateWindow();
    m_mainPages.setCurrentIndex(0);
    // The caret ends just after the inserted text.
    editor->setCursorPosition(line, at + int(text.size()));
    editor->setFocus();
}

void TfrmFields::mmSQLEnter()
{
    mmSQL->selectAll();
}

bool TfrmFields::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the press before the list does, so currentRow() is still the row that was
    // current before the click.
    return ui::guardedOr(false, [&] {
        if (watched == mmSQL && event->type() == QEvent::FocusIn)
            mmSQLEnter();
        else if (watched == listTables->viewport() && event->type() == QEvent::MouseButtonPress)
            m_tableRowAtPress = listTables->currentRow();
        return QWidget::eventFilter(watched, event);
    });
}
