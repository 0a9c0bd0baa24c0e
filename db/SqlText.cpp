#include "db/SqlText.h"

#include "base/Error.h"

namespace db {

void checkSqlText(QStringView sql)
{
    if (sql.contains(QChar(0)))
        throw base::Error(QStringLiteral("O texto SQL contém caracteres inválidos (código 0)."));
}

} // namespace db

namespace db::detail {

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

// Where in a statement ":NAME" and "?" are parameters. Routines and triggers being created
// or altered, and the body of an EXECUTE BLOCK, are PSQL: there ":NAME" is one of the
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
            classifyLeading();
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

    void classifyLeading()
    {
        if (m_leading == QStringList {QStringLiteral("EXECUTE"), QStringLiteral("BLOCK")}) {
            m_place = Place::BlockHead;
            return;
        }
        static const QStringList routines = {QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                             QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
        static const QStringList changes = {QStringLiteral("CREATE"), QStringLiteral("ALTER"),
                                            QStringLiteral("RECREATE"), QStringLiteral("CREATE OR ALTER")};
        if (routines.contains(m_leading.last())
            && changes.contains(QStringList(m_leading.begin(), m_leading.end() - 1).join(u' ')))
            m_place = Place::Psql;
    }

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
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == u'-' && next == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? sql.size() : end;
        } else if (c == u'/' && next == u'*') {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
        } else if (isNameStart(c)) {
            while (end < sql.size() && isNamePart(sql[end]))
                ++end;
            scope.word(sql.mid(i, end - i));
        } else if (!c.isSpace()) {
            const bool parameters = scope.takesParameters();
            scope.symbol(c);
            if (c == u'\'' || c == u'"') {
                end = skipQuoted(sql, i, c);
            } else if (c == u'?' && parameters) {
                parsed.names.append(QString());
            } else if (c == u':' && isNameStart(next)) {
                while (end < sql.size() && isNamePart(sql[end]))
                    ++end;
                if (parameters) {
                    parsed.names.append(sql.mid(i + 1, end - i - 1));
                    out += u'?';
                    i = end;
                    continue;
                }
            }
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return parsed;
}

} // namespace db::detail
