#include "workspace/SqlEditor.h"

#include "db/SqlText.h"
#include "ui/ErrorBoundary.h"
#include "ui/Fonts.h"

#include <QFontMetrics>
#include <QMimeData>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor Navy(0x00, 0x00, 0x80);
const QColor Green(0x00, 0x80, 0x00);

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
