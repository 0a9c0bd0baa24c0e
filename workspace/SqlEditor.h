#pragma once

#include "workspace/SqlCompletion.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QStringList>

// SQL colouring with a word list of its own: the database's table names, drawn in green bold.
class SqlLexer : public QsciLexerSQL
{
    Q_OBJECT
public:
    // The style of the table names and the word set that lists them.
    static constexpr int TableName = KeywordSet5;
    static constexpr int TableNameSet = 5;

    explicit SqlLexer(QObject *parent = nullptr);

    const char *keywords(int set) const override;
    void setTableNames(const QStringList &names);
    const QStringList &tableNames() const { return m_tableNames; }

private:
    QStringList m_tableNames;
    QByteArray m_tableWords;
};

// The SQL editor. Its modified flag follows the user's edits only: text put in by the program
// leaves it as it was. It keeps the line-break kind of the text it was given, and types new
// lines with it, so that the text is saved as it came.
class SqlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit SqlEditor(QWidget *parent = nullptr);

    // Keeps the modified flag as it was: a text put in by the program is not a change of the
    // user's.
    void setText(const QString &text) override;
    void clear() override;
    // A text that has not been saved anywhere: set as a change, so that the editor counts as
    // modified.
    void setUnsavedText(const QString &text);
    SqlLexer *sqlLexer() const { return m_lexer; }
    void setTableNames(const QStringList &names);

    // The line breaks of a text: the first kind found, or the fallback for a text without any.
    static EolMode eolModeOf(const QString &text, EolMode fallback = EolWindows);

    // The names completion offers, from the database's catalog.
    void setCatalog(std::shared_ptr<const db::Catalog> catalog);
    const SqlCompletion &completion() const { return m_completion; }
    // Shows the list of the names that complete the one before the caret, each with its
    // description; `explicitly` for Ctrl+Space, which also shows it before two letters are typed.
    // Nothing to offer closes the list.
    void showCompletions(bool explicitly);
    // The entries of the list shown, as it shows them; empty when it is closed.
    QStringList completionEntries() const;
    // The caret as an index into text().
    qsizetype caretIndex() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // A pasted or dropped text with a NUL character would be kept only up to it: it is refused.
    QByteArray fromMimeData(const QMimeData *source, bool &rectangular) const override;

private:
    // The horizontal scroll bar grows with the longest line drawn and never shrinks by itself:
    // a new text starts it again from that text's own lines.
    void restartScrollWidth();
    void characterAdded(int character);
    void completionChosen();

    SqlLexer *m_lexer;
    SqlCompletion m_completion;
    SqlCompletion::Proposal m_proposal; // of the list shown
    bool m_explicitList = false;
    int m_added = 0; // the character the key being handled typed
};
