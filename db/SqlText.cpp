#include "db/SqlText.h"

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

} // namespace

ParsedSql parseParameters(const QString &sql)
{
    ParsedSql parsed;
    QString &out = parsed.serverSql;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        qsizetype end = i + 1;
        if (c == u'\'' || c == u'"') {
            end = skipQuoted(sql, i, c);
        } else if (c == u'-' && next == u'-') {
            end = sql.indexOf(u'\n', i);
            end = end < 0 ? sql.size() : end;
        } else if (c == u'/' && next == u'*') {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
        } else if (c == u'?') {
            parsed.names.append(QString());
        } else if (c == u':' && isNameStart(next)) {
            end = i + 1;
            while (end < sql.size() && isNamePart(sql[end]))
                ++end;
            parsed.names.append(sql.mid(i + 1, end - i - 1));
            out += u'?';
            i = end;
            continue;
        }
        out += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return parsed;
}

} // namespace db::detail
