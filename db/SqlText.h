#pragma once

#include <QString>
#include <QStringList>

namespace db {

// Refuses, with a message for the user, a statement that the server would read only up to its
// first NUL character, dropping the rest unseen.
void checkSqlText(QStringView sql);

// One piece of SQL text as the server reads it. A string or a quoted name runs to its closing
// quote (doubled quotes stay inside), a comment to its end; either ends with the text when it
// is not closed.
struct SqlToken
{
    enum Kind { Blank, Comment, Word, String, QuotedName, Parameter, Symbol };
    Kind kind;
    qsizetype start;
    qsizetype end; // past the last character
};

// The token that starts at `from` (inside the text).
SqlToken sqlTokenAt(const QString &sql, qsizetype from);

// Routines, triggers and packages being created or altered, and EXECUTE BLOCK, are PSQL: their
// bodies hold statements of their own, each ended by a ";". Given the first words of a
// statement, in capitals.
enum class PsqlStart { None, Block, Routine };
PsqlStart psqlStartOf(const QStringList &leadingWords);

// The statements of an editor's text: a ";" at the end of a line (blanks and a comment may
// follow it there) or a blank line ends one, outside strings, comments, CASE ... END and PSQL
// bodies. A stretch of blanks and comments alone is no statement.
struct SqlStatementRange
{
    qsizetype start; // the first character that is not blank
    qsizetype end; // past the statement's last character, its ";" left out
    qsizetype stop; // past its ";", or `end` without one
};
QList<SqlStatementRange> splitStatements(const QString &text);

// The statement under a caret: the one the caret stands in or right after; between statements,
// the one whose text shares the caret's line, else the one before, else the one after. Its
// text without the ";", empty when the text holds none.
QString statementAt(const QString &text, qsizetype caret);

} // namespace db

namespace db::detail {

// A statement as the user writes it and as the server is given it: every ":NAME" outside
// strings, quoted identifiers and comments becomes "?". names holds one entry per marker, in
// order; an empty name for a "?" that was already there. PSQL (routines and triggers being
// created or altered, the body of an EXECUTE BLOCK) keeps its ":NAME" variables and takes no
// parameters; an EXECUTE BLOCK's input list does take them.
struct ParsedSql
{
    QString serverSql;
    QStringList names;
};

ParsedSql parseParameters(const QString &sql);

} // namespace db::detail
