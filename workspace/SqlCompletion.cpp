/*
 * Works out what the SQL editor offers to complete the name before the caret, from the editor's
 * text and a catalog folded once by setCatalog into a relation list and a name-to-index hash. The
 * constructor folds the keywords and parameters in the same way, once. propose finds the typed
 * name, the statement around it and whether it lies in a string or comment, then reads that
 * statement's tables with readStatement to choose among a qualified table's columns, the
 * parameters, the relations, or a mix of columns, relations, parameters and keywords. Every match
 * is a prefix test on text folded by base::foldForMatch.
 */
#include "workspace/SqlCompletion.h"

#include "base/TextMatch.h"
#include "db/SqlText.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The words of the statements people write here; also the words a name must be quoted to be.
const QStringList Keywords {
    u"ALL"_s,       u"AND"_s,     u"AS"_s,           u"ASC"_s,
    u"AVG"_s,       u"BETWEEN"_s, u"BLOCK"_s,        u"BY"_s,
    u"CASE"_s,      u"CAST"_s,    u"COALESCE"_s,     u"CONTAINING"_s,
    u"COUNT"_s,     u"CROSS"_s,   u"CURRENT_DATE"_s, u"CURRENT_TIMESTAMP"_s,
    u"DATE"_s,      u"DELETE"_s,  u"DESC"_s,         u"DISTINCT"_s,
    u"ELSE"_s,      u"END"_s,     u"EXECUTE"_s,      u"EXISTS"_s,
    u"EXTRACT"_s,   u"FIRST"_s,   u"FROM"_s,         u"FULL"_s,
    u"GROUP"_s,     u"HAVING"_s,  u"IIF"_s,          u"IN"_s,
    u"INNER"_s,     u"INSERT"_s,  u"INTO"_s,         u"IS"_s,
    u"JOIN"_s,      u"LEFT"_s,    u"LIKE"_s,         u"LOWER"_s,
    u"MAX"_s,       u"MIN"_s,     u"NOT"_s,          u"NULL"_s,
    u"ON"_s,        u"OR"_s,      u"ORDER"_s,        u"OUTER"_s,
    u"PROCEDURE"_s, u"RIGHT"_s,   u"ROWS"_s,         u"SELECT"_s,
    u"SET"_s,       u"SKIP"_s,    u"STARTING"_s,     u"SUBSTRING"_s,
    u"SUM"_s,       u"THEN"_s,    u"TIME"_s,         u"TIMESTAMP"_s,
    u"TRIM"_s,      u"UNION"_s,   u"UPDATE"_s,       u"UPPER"_s,
    u"USER"_s,      u"USING"_s,   u"VALUE"_s,        u"VALUES"_s,
    u"WHEN"_s,      u"WHERE"_s,   u"WITH"_s,
};

// The built-in variables and the reserved names of the parameter dialog, with the label the
// dialog gives them.
const QList<std::pair<QString, QString>> Parameters {
    {u"FIRMA_ACTIVA"_s, u"Empresa activa"_s},
    {u"LOCAL_ACTIVO"_s, u"Local activo"_s},
    {u"LISTA_ENTIDADES"_s, u"Entidade"_s},
    {u"LISTA_CLIENTES"_s, u"Cliente"_s},
    {u"LISTA_FORNECEDORES"_s, u"Fornecedor"_s},
    {u"LISTA_ARTIGOS"_s, u"Artigo"_s},
    {u"LISTA_ZONAS"_s, u"Zona"_s},
    {u"LISTA_CLASSES"_s, u"Classe"_s},
    {u"LISTA_ARMAZENS"_s, u"Armazem"_s},
};

// Words after which a table's name is written.
const QStringList TableWords {u"FROM"_s, u"JOIN"_s, u"UPDATE"_s, u"INTO"_s};
// Words that end a FROM list.
const QStringList ClauseWords {u"WHERE"_s, u"GROUP"_s,  u"ORDER"_s, u"HAVING"_s, u"UNION"_s, u"SELECT"_s,
                               u"SET"_s,   u"VALUES"_s, u"ON"_s,    u"PLAN"_s,   u"ROWS"_s,  u"USING"_s};

// The same characters propose walks back over to find where the typed name begins.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// A description on one line, without the blanks around it.
QString oneLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

// Drops the opening quote, a closing one if there is one, and halves doubled quotes: "A""B" gives
// A"B, and an unclosed "AB gives AB.
QString unquoted(QStringView quoted)
{
    QStringView inner = quoted.mid(1);
    if (inner.endsWith(u'"'))
        inner.chop(1);
    return inner.toString().replace(u"\"\""_s, u"\""_s);
}

// Both sides are taken as already folded; an empty typed text matches every entry.
bool startsWith(const QString &folded, const QString &typed)
{
    return folded.startsWith(typed);
}

// A table named in a statement, with its alias.
struct TableReference
{
    QString name;
    bool quoted = false;
    QString alias; // in capitals unless quoted
    bool aliasQuoted = false;
};

// Reads a statement's tables and where the caret's name stands: whether a table's name is
// expected there.
struct StatementReading
{
    QList<TableReference> tables;
    bool tableExpected = false;
};

// Walks the tokens from `from` to `to`, skipping blanks and comments. After FROM, JOIN, UPDATE or
// INTO the next word or quoted name is a table; after it, AS or a word that is no keyword is its
// alias. A comma starts another table only inside a FROM list: in FROM A X, B both A (alias X) and
// B are read. The first token at or past nameStart is the name being typed: whether a table was
// due there gives tableExpected, and that token is never read as a table.
StatementReading readStatement(const QString &text, qsizetype from, qsizetype to, qsizetype nameStart)
{
    enum class State { None, Table, AfterTable, Alias };
    StatementReading reading;
    State state = State::None;
    bool inFromList = false;
    bool contextTaken = false;
    for (qsizetype i = from; i < to;) {
        const db::SqlToken token = db::sqlTokenAt(text, i);
        i = token.end;
        if (token.kind == db::SqlToken::Blank || token.kind == db::SqlToken::Comment)
            continue;
        // Only the first such token is taken; later tokens up to `to` are still read, so tables
        // written after the caret count too.
        if (!contextTaken && token.start >= nameStart) {
            contextTaken = true;
            reading.tableExpected = state == State::Table;
            continue; // the name being typed names nothing yet
        }
        const QStringView written = QStringView(text).mid(token.start, token.end - token.start);
        if (token.kind == db::SqlToken::Word || token.kind == db::SqlToken::QuotedName) {
            const bool quoted = token.kind == db::SqlToken::QuotedName;
            const QString word = quoted ? unquoted(written) : written.toString().toUpper();
            if (state == State::Table) {
                reading.tables.append({word, quoted, {}, false});
                state = State::AfterTable;
                continue;
            }
            // A repeated AS keeps waiting for the alias.
            if ((state == State::AfterTable || state == State::Alias) && !quoted && word == u"AS") {
                state = State::Alias;
                continue;
            }
            // A keyword never becomes an alias, so in FROM A WHERE the word WHERE ends the
            // reference; a quoted name always can be one.
            if ((state == State::AfterTable || state == State::Alias)
                && (quoted || !Keywords.contains(word))) {
                reading.tables.last().alias = word;
                reading.tables.last().aliasQuoted = quoted;
                state = State::None;
                continue;
            }
            state = State::None;
            if (!quoted && TableWords.contains(word)) {
                state = State::Table;
                // JOIN keeps an open FROM list open but does not open one: after FROM A JOIN B, C
                // the C is a table, while after UPDATE T, U the U is not.
                inFromList = word == u"FROM" || (inFromList && word == u"JOIN");
            } else if (!quoted && ClauseWords.contains(word)) {
                inFromList = false;
            }
            continue;
        }
        // Any other token, a string or a symbol, ends a pending table or alias, unless it is a
        // comma inside a FROM list.
        state = token.kind == db::SqlToken::Symbol && text[token.start] == u',' && inFromList ? State::Table
                                                                                              : State::None;
    }
    // When no token reached nameStart, as for "SELECT * FROM " with the caret at its end, the last
    // state decides: here a table is due.
    if (!contextTaken)
        reading.tableExpected = state == State::Table;
    return reading;
}

// Whether `at` stands inside a string or a comment of the text read from `from`.
bool inStringOrComment(const QString &text, qsizetype from, qsizetype at)
{
    // Tokens that end before `at` are passed over; one that spans it means `at` is inside.
    for (qsizetype i = from; i < at;) {
        const db::SqlToken token = db::sqlTokenAt(text, i);
        i = token.end;
        if (token.kind != db::SqlToken::String && token.kind != db::SqlToken::Comment)
            continue;
        if (at < token.end)
            return true;
        if (at > token.end)
            continue;
        // Ending right at the caret: a line comment goes on there, and so does a string or a
        // block comment that is not closed.
        const QStringView written = QStringView(text).mid(token.start, token.end - token.start);
        // A line comment runs to its line break, so a caret right after its text is still in it.
        if (written.startsWith(u"--"))
            return true;
        const bool closed = token.kind == db::SqlToken::String
            ? written.size() >= 2 && written.endsWith(u'\'')
            : written.size() >= 4 && written.endsWith(u"*/");
        return !closed;
    }
    return false;
}

} // namespace

SqlCompletion::SqlCompletion()
{
    // Keywords are inserted as written; parameters are inserted with their colon but folded
    // without it, since propose folds only the letters after the colon.
    for (const QString &keyword : Keywords)
        m_keywords.append({base::foldForMatch(keyword), {keyword, QString(), Kind::Keyword}});
    for (const auto &[name, label] : Parameters)
        m_parameters.append({base::foldForMatch(name), {u':' + name, label, Kind::Parameter}});
}

SqlCompletion::~SqlCompletion() = default;

QString SqlCompletion::quotedName(const QString &name)
{
    static const QRegularExpression plain(u"^[A-Z][A-Z0-9_$]*$"_s);
    // Only a name starting with a capital, made of capitals, digits, _ and $, and not a keyword,
    // goes bare: ORDERS stays, Orders gives "Orders", ORDER gives "ORDER", and a quote inside a
    // name is doubled.
    if (plain.match(name).hasMatch() && !Keywords.contains(name))
        return name;
    return u'"' + QString(name).replace(u"\""_s, u"\"\""_s) + u'"';
}

void SqlCompletion::setCatalog(std::shared_ptr<const db::Catalog> catalog)
{
    m_catalog = std::move(catalog);
    // Everything is cleared first, so a null catalog leaves nothing to propose but keywords and
    // parameters.
    m_relations.clear();
    m_byName.clear();
    if (!m_catalog)
        return;
    m_relations.reserve(m_catalog->relations.size());
    for (const db::CatalogRelation &relation : m_catalog->relations) {
        Relation entry;
        entry.entry = {base::foldForMatch(relation.name),
                       {quotedName(relation.name), oneLine(relation.description),
                        relation.isView ? Kind::View : Kind::Table}};
        entry.columns.reserve(relation.columns.size());
        for (const db::CatalogColumn &column : relation.columns)
            entry.columns.append({base::foldForMatch(column.name),
                                  {quotedName(column.name), oneLine(column.description), Kind::Column}});
        // The key is the database's name exactly as written; with a duplicate name the later index
        // replaces the earlier one.
        m_byName.insert(relation.name, m_relations.size());
        m_relations.append(std::move(entry));
    }
}

const SqlCompletion::Relation *SqlCompletion::relationNamed(const QString &name, bool quoted) const
{
    // A name written without quotes is the database's name in capitals.
    const auto found = quoted ? m_byName.constFind(name) : m_byName.constFind(name.toUpper());
    if (found != m_byName.cend())
        return &m_relations.at(*found);
    return nullptr;
}

SqlCompletion::Proposal SqlCompletion::propose(const QString &text, qsizetype caret, bool explicitly) const
{
    Proposal proposal;
    // A caret out of range is moved to the nearest end of the text.
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    qsizetype start = caret;
    while (start > 0 && isNameChar(text[start - 1]))
        --start;
    const QString word = text.mid(start, caret - start);
    // For `SELECT "Na` with the caret at its end, the word is Na, quoted is true, and start and
    // typed take in the quote, so a chosen "Name" replaces `"Na` whole.
    const bool quoted = start > 0 && text[start - 1] == u'"';
    const bool parameter = !quoted && start > 0 && text[start - 1] == u':';
    const qsizetype nameStart = quoted || parameter ? start - 1 : start;
    proposal.start = nameStart;
    proposal.typed = text.mid(nameStart, caret - nameStart);
    // Inside a quoted name already closed, the closing quote goes with what is replaced.
    proposal.end = quoted && caret < text.size() && text[caret] == u'"' ? caret + 1 : caret;
    // A word starting with a digit is a number: no items, though start, end and typed still
    // describe it.
    if (!word.isEmpty() && word.front().isDigit())
        return proposal;

    // The statement the caret stands in: from the start of the one before it, when nothing
    // ended that one before the caret, to its end or the caret.
    const QList<db::SqlStatementRange> statements = db::splitStatements(text);
    qsizetype from = nameStart;
    qsizetype to = caret;
    for (const db::SqlStatementRange &statement : statements) {
        if (statement.start > nameStart)
            break;
        const QStringView between
            = QStringView(text).mid(statement.stop, std::max<qsizetype>(0, nameStart - statement.stop));
        // A statement counts as ended before the name when its stop lies past its end, or when at
        // least two line breaks lie between its stop and the name; otherwise the name belongs to
        // it.
        const bool ended
            = nameStart > statement.stop && (statement.stop > statement.end || between.count(u'\n') >= 2);
        if (!ended) {
            from = statement.start;
            // `to` can reach past the caret, so tables written after the name are read too.
            to = std::max(statement.stop, caret);
        }
    }
    if (inStringOrComment(text, from, nameStart))
        return proposal;

    // "ALIAS." or "TABLE." before the name: the columns of that table alone.
    qsizetype dot = nameStart;
    if (dot > 0 && text[dot - 1] == u'.' && !parameter) {
        qsizetype qualifierEnd = dot - 1;
        qsizetype qualifierStart = qualifierEnd;
        bool qualifierQuoted = false;
        if (qualifierStart > 0 && text[qualifierStart - 1] == u'"') {
            qualifierQuoted = true;
            // The search starts before the closing quote; with no opening quote there is nothing
            // to qualify.
            qualifierStart = text.lastIndexOf(u'"', qualifierStart - 2);
            if (qualifierStart < 0)
                return proposal;
        } else {
            while (qualifierStart > 0 && isNameChar(text[qualifierStart - 1]))
                --qualifierStart;
        }
        const QString qualifier = qualifierQuoted
            ? unquoted(QStringView(text).mid(qualifierStart, qualifierEnd - qualifierStart))
            : text.mid(qualifierStart, qualifierEnd - qualifierStart).toUpper();
        // A dot after no name, as in "(.", proposes nothing.
        if (qualifier.isEmpty())
            return proposal;
        // Reading stops being about tables at the qualifier, so the qualifier itself is never
        // taken for a table.
        const StatementReading reading = readStatement(text, from, to, qualifierStart);
        const Relation *relation = nullptr;
        for (const TableReference &table : reading.tables) {
            // An alias wins over a relation of the same name; the first reference with that alias
            // is used.
            if (!table.alias.isEmpty() && table.alias == qualifier) {
                relation = relationNamed(table.name, table.quoted);
                break;
            }
        }
        // With no such alias, the qualifier is taken for a relation's own name.
        if (!relation)
            relation = relationNamed(qualifier, qualifierQuoted);
        if (!relation)
            return proposal;
        const QString typed = base::foldForMatch(word);
        for (const Entry &column : relation->columns) {
            if (startsWith(column.folded, typed))
                proposal.items.append(column.item);
        }
        return proposal;
    }

    const QString typed = base::foldForMatch(word);
    // After a colon only parameters are offered, whatever the length typed and even from a
    // keystroke.
    if (parameter) {
        for (const Entry &entry : m_parameters) {
            if (startsWith(entry.folded, typed))
                proposal.items.append(entry.item);
        }
        return proposal;
    }
    // A keystroke offers names once two letters are typed; Ctrl+Space at once.
    if (!explicitly && word.size() < 2)
        return proposal;

    const StatementReading reading = readStatement(text, from, to, nameStart);
    const auto addRelations = [&] {
        for (const Relation &relation : m_relations) {
            if (startsWith(relation.entry.folded, typed))
                proposal.items.append(relation.entry.item);
        }
    };
    // Right after a table word only the relations are offered.
    if (reading.tableExpected) {
        addRelations();
        return proposal;
    }
    QList<const Relation *> named;
    // Each relation is kept once, in the order the statement first names it, however often it is
    // named.
    for (const TableReference &table : reading.tables) {
        const Relation *relation = relationNamed(table.name, table.quoted);
        if (relation && !named.contains(relation))
            named.append(relation);
    }
    for (const Relation *relation : std::as_const(named)) {
        for (const Entry &column : relation->columns) {
            if (!startsWith(column.folded, typed))
                continue;
            Item item = column.item;
            // Where the column comes from, when the database says nothing of it.
            if (item.description.isEmpty())
                item.description = relation->entry.item.insert;
            proposal.items.append(item);
        }
    }
    // After the columns come all matching relations, then parameters, then keywords; with nothing
    // typed and Ctrl+Space every one of them is listed.
    addRelations();
    for (const QList<Entry> *list : {&m_parameters, &m_keywords}) {
        for (const Entry &entry : *list) {
            if (startsWith(entry.folded, typed))
                proposal.items.append(entry.item);
        }
    }
    return proposal;
}
