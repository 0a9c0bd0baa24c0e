#include "workspace/SqlEditor.h"

#include "db/SqlText.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QColor Navy(0x00, 0x00, 0x80);
const QColor Green(0x00, 0x80, 0x00);

// Between the entries of the completion list; no entry holds one.
constexpr char EntrySeparator = '\n';
// Scintilla reads what follows this in an entry as the number of a picture; none is used.
constexpr char PictureSeparator = '\x1e';

QString entryText(const SqlCompletion::Item &item)
{
    QString description = item.description;
    description.replace(QChar(EntrySeparator), u' ').remove(QChar(PictureSeparator));
    return description.isEmpty() ? item.insert : item.insert + u"  —  "_s + description;
}

} // namespace

SqlLexer::SqlLexer(QObject *parent)
    : QsciLexerSQL(parent)
{
    const QFont font = ui::Fonts::editor();
    setDefaultFont(font);
    setFont(font, -1);
    for (int style : {Comment, CommentLine, CommentDoc, CommentLineHash, CommentDocKeyword,
                      CommentDocKeywordError, PlusComment})
        setColor(Navy, style);
    QFont bold = font;
    bold.setBold(true);
    setFont(bold, TableName);
    setColor(Green, TableName);
}

const char *SqlLexer::keywords(int set) const
{
    if (set == TableNameSet)
        return m_tableWords.constData();
    return QsciLexerSQL::keywords(set);
}

void SqlLexer::setTableNames(const QStringList &names)
{
    m_tableNames = names;
    // The colouring compares words in lower case.
    m_tableWords = names.join(u' ').toLower().toUtf8();
}

SqlEditor::SqlEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_lexer(new SqlLexer(this))
{
    setObjectName(u"mmSQL"_s);
    setUtf8(true);
    setFrameShape(QFrame::NoFrame);
    setFont(ui::Fonts::editor());
    setEolMode(EolWindows);
    setLexer(m_lexer);
    // The horizontal scroll bar follows the longest line instead of a fixed width.
    restartScrollWidth();
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);

    const QFont gutter = ui::Fonts::editor(8);
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginsFont(gutter);
    setMarginWidth(0, QFontMetrics(gutter).horizontalAdvance(u"000000"_s));
    setMarginWidth(1, 0);

    // The list is Scintilla's own; what it offers is filtered here, letter case and accents
    // aside, so it neither hides itself nor sorts when what was typed matches no entry its way.
    SendScintilla(SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>(EntrySeparator));
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, static_cast<unsigned long>(PictureSeparator));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1UL);
    SendScintilla(SCI_AUTOCSETAUTOHIDE, 0UL);
    SendScintilla(SCI_AUTOCSETORDER, static_cast<unsigned long>(SC_ORDER_CUSTOM));
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 12UL);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) { m_added = character; });
    connect(this, &QsciScintillaBase::SCN_AUTOCCHARDELETED, this,
            ui::guard([this] { showCompletions(m_explicitList); }));
    connect(this, qOverload<const char *, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            ui::guard(this, &SqlEditor::completionChosen));
}

void SqlEditor::setCatalog(std::shared_ptr<const db::Catalog> catalog)
{
    m_completion.setCatalog(std::move(catalog));
}

qsizetype SqlEditor::caretIndex() const
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    return text(0, int(caret)).size();
}

void SqlEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        ui::guarded([this] { showCompletions(true); });
        return;
    }
    m_added = 0;
    QsciScintilla::keyPressEvent(event);
    // After Scintilla has moved the list's selection its own way for the character, which is
    // no match for a name typed without its accents.
    const int added = std::exchange(m_added, 0);
    if (added != 0)
        ui::guarded([this, added] { characterAdded(added); });
}

void SqlEditor::characterAdded(int character)
{
    const bool nameCharacter
        = character > 0x7f || QChar(character).isLetterOrNumber() || character == '_' || character == '$';
    if (nameCharacter || character == '.' || character == ':' || character == '"')
        showCompletions(m_explicitList && isListActive());
    else if (isListActive())
        SendScintilla(SCI_AUTOCCANCEL);
}

void SqlEditor::showCompletions(bool explicitly)
{
    m_proposal = m_completion.propose(text(), caretIndex(), explicitly);
    if (m_proposal.items.isEmpty()) {
        SendScintilla(SCI_AUTOCCANCEL);
        m_explicitList = false;
        return;
    }
    m_explicitList = explicitly;
    QByteArray list;
    for (const SqlCompletion::Item &item : std::as_const(m_proposal.items)) {
        if (!list.isEmpty())
            list.append(EntrySeparator);
        list.append(entryText(item).toUtf8());
    }
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(m_proposal.typed.toUtf8().size()),
                  list.constData());
    // What was typed may match the first entry only letter case and accents aside.
    if (SendScintilla(SCI_AUTOCGETCURRENT) < 0)
        SendScintilla(SCI_AUTOCSELECT, 0UL, entryText(m_proposal.items.first()).toUtf8().constData());
}

QStringList SqlEditor::completionEntries() const
{
    QStringList entries;
    if (!isListActive())
        return entries;
    for (const SqlCompletion::Item &item : m_proposal.items)
        entries.append(entryText(item));
    return entries;
}

void SqlEditor::completionChosen()
{
    const long chosen = SendScintilla(SCI_AUTOCGETCURRENT);
    // Scintilla would put in the entry as the list shows it, description and all.
    SendScintilla(SCI_AUTOCCANCEL);
    m_explicitList = false;
    if (chosen < 0 || chosen >= m_proposal.items.size())
        return;
    const QByteArray insert = m_proposal.items.at(chosen).insert.toUtf8();
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long start = caret - long(m_proposal.typed.toUtf8().size());
    const long end = caret + long(m_proposal.end - (m_proposal.start + m_proposal.typed.size()));
    beginUndoAction();
    SendScintilla(SCI_SETTARGETRANGE, static_cast<unsigned long>(start), end);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(insert.size()), insert.constData());
    SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + insert.size()));
    endUndoAction();
}

QByteArray SqlEditor::fromMimeData(const QMimeData *source, bool &rectangular) const
{
    if (source && source->hasText() && !ui::guarded([source] { db::checkSqlText(source->text()); }))
        return {};
    return QsciScintilla::fromMimeData(source, rectangular);
}

void SqlEditor::setText(const QString &text)
{
    const bool modified = isModified();
    setUnsavedText(text);
    setModified(modified);
}

void SqlEditor::setUnsavedText(const QString &text)
{
    QsciScintilla::setText(text);
    restartScrollWidth();
    setEolMode(eolModeOf(text, eolMode()));
}

void SqlEditor::clear()
{
    QsciScintilla::clear();
    restartScrollWidth();
}

void SqlEditor::restartScrollWidth()
{
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
}

void SqlEditor::setTableNames(const QStringList &names)
{
    m_lexer->setTableNames(names);
    // The lexer hands its word sets over when it is set; a new list is handed over here.
    SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(SqlLexer::TableNameSet - 1),
                  m_lexer->keywords(SqlLexer::TableNameSet));
    SendScintilla(SCI_COLOURISE, 0L, -1L);
}

QsciScintilla::EolMode SqlEditor::eolModeOf(const QString &text, EolMode fallback)
{
    const auto found
        = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (found == text.cend())
        return fallback;
    const qsizetype breakAt = found - text.cbegin();
    if (text.at(breakAt) == u'\n')
        return EolUnix;
    return breakAt + 1 < text.size() && text.at(breakAt + 1) == u'\n' ? EolWindows : EolMac;
}
