#include "db/SqlText.h"

#include "base/Error.h"

namespace db {

namespace {

bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// The index just past a run that starts at `from` and ends with `closing`; doubled closing
// quotes stay inside the run. An unterminated run ends with the text.
qsizetype skipQuoted(const QString &sql, qsizetype from, QChar closing)
{
    qsizetype i = from + 1;
    while (i < sql.size()) {
        if (sql[i] == closing) {
            if (i + 1 < sql.size() && sql[i + 1] == closing) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype skipName(const QString &sql, qsizetype from)
{
    while (from < sql.size() && isNamePart(sql[from]))
        ++from;
    return from;
}

bool isBlankLine(const QString &text, const SqlToken &blank)
{
    return QStringView(text).mid(blank.start, blank.end - blank.start).count(u'\n') >= 2;
}

// Whether nothing but blanks and a line comment follows `from` on its line.
bool restOfLineIsEmpty(const QString &text, qsizetype from)
{
    while (from < text.size()) {
        const QChar c = text[from];
        if (c == u'\n' || c == u'\r')
            return true;
        if (c == u'-' && from + 1 < text.size() && text[from + 1] == u'-')
            return true;
        if (!c.isSpace())
            return false;
        ++from;
    }
    return true;
}

// Where a statement stands while its tokens are read: the nesting of CASE ... END and, in PSQL,
// of BEGIN ... END, and whether a PSQL body has been closed.
class StatementScope
{
public:
    void word(const QString &word)
    {
        const QString upper = word.toUpper();
        if (m_leading.size() < 4 && m_psql == PsqlStart::None) {
            m_leading.append(upper);
            m_psql = psqlStartOf(m_leading);
        }
        if (upper == u"CASE" || (m_psql != PsqlStart::None && upper == u"BEGIN")) {
            ++m_depth;
            m_opened = true;
        } else if (upper == u"END" && m_depth > 0) {
            --m_depth;
        }
    }

    // A ";" or a blank line may end the statement here.
    bool mayEnd() const { return m_depth == 0 && (m_psql == PsqlStart::None || m_opened); }

private:
    QStringList m_leading;
    PsqlStart m_psql = PsqlStart::None;
    int m_depth = 0;
    bool m_opened = false;
};

} // namespace

void checkSqlText(QStringView sql)
{
    if (sql.contains(QChar(0)))
        throw base::Error(QStringLiteral("O texto SQL contém caracteres inválidos (código 0)."));
}

SqlToken sqlTokenAt(const QString &sql, qsizetype from)
{
    const QChar c = sql[from];
    const QChar next = from + 1 < sql.size() ? sql[from + 1] : QChar();
    if (c.isSpace()) {
        qsizetype end = from + 1;
        while (end < sql.size() && sql[end].isSpace())
            ++end;
        return {SqlToken::Blank, from, end};
    }
    if (c == u'-' && next == u'-') {
        const qsizetype end = sql.indexOf(u'\n', from);
        return {SqlToken::Comment, from, end < 0 ? sql.size() : end};
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), from + 2);
        return {SqlToken::Comment, from, end < 0 ? sql.size() : end + 2};
    }
    if (isNameStart(c))
        return {SqlToken::Word, from, skipName(sql, from + 1)};
    if (c == u'\'')
        return {SqlToken::String, from, skipQuoted(sql, from, c)};
    if (c == u'"')
        return {SqlToken::QuotedName, from, skipQuoted(sql, from, c)};
    if (c == u':' && isNameStart(next))
        return {SqlToken::Parameter, from, skipName(sql, from + 1)};
    return {SqlToken::Symbol, from, from + 1};
}

PsqlStart psqlStartOf(const QStringList &leadingWords)
{
    if (leadingWords == QStringList {QStringLiteral("EXECUTE"), QStringLiteral("BLOCK")})
        return PsqlStart::Block;
    static const QStringList routines = {QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                         QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    static const QStringList changes = {QStringLiteral("CREATE"), QStringLiteral("ALTER"),
                                        QStringLiteral("RECREATE"), QStringLiteral("CREATE OR ALTER")};
    if (!leadingWords.isEmpty() && routines.contains(leadingWords.last())
        && changes.contains(QStringList(leadingWords.begin(), leadingWords.end() - 1).join(u' ')))
        return PsqlStart::Routine;
    return PsqlStart::None;
}

QList<SqlStatementRange> splitStatements(const QString &text)
{
    QList<SqlStatementRange> statements;
    qsizetype start = -1; // of the statement being read; -1 between statements
    qsizetype end = -1; // past its last token that is neither blank nor comment
    StatementScope scope;
    const auto finish = [&](qsizetype stop) {
        if (end > start)
            statements.append({start, end, stop});
        start = -1;
        end = -1;
        scope = {};
    };
    for (qsizetype i = 0; i < text.size();) {
        const SqlToken token = sqlTokenAt(text, i);
        i = token.end;
        if (token.kind == SqlToken::Blank) {
            if (start >= 0 && isBlankLine(text, token) && scope.mayEnd())
                finish(end);
            continue;
        }
        if (start < 0) {
            start = token.start;
            end = token.start;
        }
        if (token.kind == SqlToken::Comment)
            continue;
        if (token.kind == SqlToken::Word)
            scope.word(text.mid(token.start, token.end - token.start));
        if (token.kind == SqlToken::Symbol && text[token.start] == u';' && scope.mayEnd()
            && restOfLineIsEmpty(text, token.end)) {
            finish(token.end);
            // A comment after the ";" on its line belongs to neither statement.
            while (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
                ++i;
            continue;
        }
        end = token.end;
    }
    if (start >= 0)
        finish(end);
    // A statement made of comments alone ended where it began: it was left out above.
    return statements;
}

QString statementAt(const QString &text, qsizetype caret)
{
    const QList<SqlStatementRange> statements = splitStatements(text);
    const auto lineStart = [&](qsizetype at) {
        while (at > 0 && text[at - 1] != u'\n' && text[at - 1] != u'\r')
            --at;
        return at;
    };
    const SqlStatementRange *before = nullptr;
    const SqlStatementRange *after = nullptr;
    for (const SqlStatementRange &statement : statements) {
        if (caret >= statement.start && caret <= statement.stop)
            return text.mid(statement.start, statement.end - statement.start);
        if (statement.stop < caret)
            before = &statement;
        else if (!after)
            after = &statement;
    }
    const qsizetype caretLine = lineStart(caret);
    const SqlStatementRange *chosen = before;
    if (after && lineStart(after->start) == caretLine && !(before && lineStart(before->stop) == caretLine))
        chosen = after;
    if (!chosen)
        chosen = after;
    return chosen ? text.mid(chosen->start, chosen->end - chosen->start) : QString();
}

} // namespace db

namespace db::detail {

namespace {

// Where in a statement ":NAME" and "?" are parameters. In PSQL ":NAME" is one of the
// routine's own variables and stays in the text as written. An EXECUTE BLOCK receives its
// values through its input list, "EXECUTE BLOCK (X INTEGER = :X)", which takes parameters.
class ParameterScope
{
public:
    bool takesParameters() const { return m_place == Place::Statement || m_place == Place::BlockInputs; }

    // A keyword or identifier outside strings and comments.
    void word(const QString &word)
    {
        if (m_place == Place::BlockHead) {
            m_place = Place::Psql; // RETURNS or AS: the block has no input list
        } else if (m_place == Place::Statement && m_leading.size() < 4 && !m_leadingDone) {
            m_leading.append(word.toUpper());
            switch (psqlStartOf(m_leading)) {
            case PsqlStart::Block:
                m_place = Place::BlockHead;
                break;
            case PsqlStart::Routine:
                m_place = Place::Psql;
                break;
            case PsqlStart::None:
                break;
            }
        }
    }

    // Any other character that is not blank.
    void symbol(QChar c)
    {
        switch (m_place) {
        case Place::Statement:
            m_leadingDone = true;
            break;
        case Place::BlockHead:
            m_place = c == u'(' ? Place::BlockInputs : Place::Psql;
            m_depth = 1;
            break;
        case Place::BlockInputs:
            if (c == u'(')
                ++m_depth;
            else if (c == u')' && --m_depth == 0)
                m_place = Place::Psql;
            break;
        case Place::Psql:
            break;
        }
    }

private:
    enum class Place { Statement, BlockHead, BlockInputs, Psql };

    Place m_place = Place::Statement;
    QStringList m_leading;
    bool m_leadingDone = false;
    int m_depth = 0;
};

} // namespace

ParsedSql parseParameters(const QString &sql)
{
    ParsedSql parsed;
    QString &out = parsed.serverSql;
    out.reserve(sql.size());
    ParameterScope scope;
    for (qsizetype i = 0; i < sql.size();) {
        const SqlToken token = sqlTokenAt(sql, i);
        switch (token.kind) {
        case SqlToken::Blank:
        case SqlToken::Comment:
            break;
        case SqlToken::Word:
            scope.word(sql.mid(token.start, token.end - token.start));
            break;
        case SqlToken::Parameter: {
            const bool parameters = scope.takesParameters();
            scope.symbol(sql[i]);
            if (parameters) {
                parsed.names.append(sql.mid(i + 1, token.end - i - 1));
                out += u'?';
                i = token.end;
                continue;
            }
            break;
        }
        case SqlToken::String:
        case SqlToken::QuotedName:
        case SqlToken::Symbol: {
            const bool parameters = scope.takesParameters();
            scope.symbol(sql[i]);
            if (token.kind == SqlToken::Symbol && sql[i] == u'?' && parameters)
                parsed.names.append(QString());
            break;
        }
        }
        out += QStringView(sql).mid(i, token.end - i);
        i = token.end;
    }
    return parsed;
}

} // namespace db::detail
