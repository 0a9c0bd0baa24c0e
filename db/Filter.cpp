/*
 * Parses a filter text into a flat list of nodes and evaluates it against a row with SQL's
 * three-valued logic. The Parser is a recursive descent in which "or" binds loosest, then "and",
 * then "not", with parentheses grouping and each leaf comparing one field with a literal. Nodes
 * are appended to target.m_nodes and refer to their children by index. Field names become indexes
 * through the caller's fieldIndex while parsing, so an expression stays tied to the field order it
 * was parsed with. matches() asks valueOf for each field's value, and compareValues picks a
 * numeric, date, time or text comparison by the type of that value.
 */
#include "db/Filter.h"

#include "base/Error.h"
#include "base/PtText.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace db::detail {

namespace {

// Bool counts as a number, so a BOOLEAN field compares with the literals 1 and 0 as integers.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// A wanted value that is not already a number is parsed from its text by parseFloat; a text that
// does not parse gives nullopt, and the comparison becomes unknown.
std::optional<double> numberOf(const QVariant &v)
{
    if (isNumeric(v))
        return v.toDouble();
    return base::pt::parseFloat(v.toString()).optional();
}

// A date becomes the start of its day, so a DATE field can meet a timestamp literal. A text is
// tried with parseTimestamp first, then the two formats below, and an invalid QDateTime means none
// matched.
QDateTime dateTimeOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString text = v.toString().trimmed();
    if (const auto stamp = base::pt::parseTimestamp(text))
        return *stamp;
    // Dates as SQL writes them.
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return {};
}

// Uses only operator<, so any ordered type works, QDateTime included.
template<typename T> int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Only spaces are dropped, as CHAR pads with them: "AB  " and "AB" compare equal, while a trailing
// tab still counts.
QStringView withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == u' ')
        --n;
    return QStringView(text).left(n);
}

} // namespace

// Gives -1, 0 or 1 for the field against the wanted value, or nullopt when either is NULL or the
// wanted value cannot be read as the field's type; evaluate() turns nullopt into Unknown.
std::optional<int> compareValues(const QVariant &field, const QVariant &wanted)
{
    if (field.isNull() || wanted.isNull())
        return std::nullopt;
    if (isNumeric(field)) {
        // When both sides are integral they compare as 64-bit integers, so large BIGINTs keep
        // their precision; otherwise they compare as doubles. For example, an INTEGER 3 against
        // the literal 2.5 takes the double path, and 3.0 > 2.5 gives 1.
        if (field.typeId() != QMetaType::Double && isNumeric(wanted) && wanted.typeId() != QMetaType::Double)
            return order(field.toLongLong(), wanted.toLongLong());
        const std::optional<double> w = numberOf(wanted);
        if (!w)
            return std::nullopt;
        return order(field.toDouble(), *w);
    }
    switch (field.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const QDateTime w = dateTimeOf(wanted);
        if (!w.isValid())
            return std::nullopt;
        // The field goes through dateTimeOf too, so a QDate field is compared at its start of day.
        return order(dateTimeOf(field), w);
    }
    case QMetaType::QTime: {
        // A text literal is parsed by parseTime; one that does not parse becomes an invalid QTime,
        // and the result is unknown.
        const QTime w = wanted.typeId() == QMetaType::QTime
            ? wanted.toTime()
            : base::pt::parseTime(wanted.toString()).optional().value_or(QTime());
        if (!w.isValid())
            return std::nullopt;
        return order(field.toTime(), w);
    }
    default:
        break;
    }
    // Every other type, texts included, compares as strings: case-sensitively and by character
    // code, not by locale.
    const QString a = field.toString();
    const QString b = wanted.toString();
    const int c = withoutTrailingBlanks(a).compare(withoutTrailingBlanks(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The parser holds references to the text and to fieldIndex, so it lives only within the
// FilterExpression constructor. at is the read position, and error messages show it 1-based.
struct FilterExpression::Parser
{
    FilterExpression &target;
    const QString &text;
    const std::function<int(const QString &)> &fieldIndex;
    qsizetype at = 0;

    [[noreturn]] void fail(const QString &what) const
    {
        throw base::Error(
            QStringLiteral("Filtro inválido \"%1\": %2 (posição %3).").arg(text, what).arg(at + 1));
    }

    void skipBlanks()
    {
        while (at < text.size() && text[at].isSpace())
            ++at;
    }

    bool atEnd()
    {
        skipBlanks();
        return at >= text.size();
    }

    // A word (letters, digits, _ and $) without consuming it.
    QString peekWord()
    {
        skipBlanks();
        qsizetype end = at;
        // Blanks are skipped, so at moves to the word's start, but the word itself is not
        // consumed. An empty result means the next character starts no word.
        while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == u'_' || text[end] == u'$'))
            ++end;
        return text.mid(at, end - at);
    }

    bool takeKeyword(QLatin1StringView keyword)
    {
        const QString word = peekWord();
        // The whole word must match, ignoring case, so a name such as ORDEM is not taken for "or".
        if (word.compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        at += word.size();
        return true;
    }

    // Children are always built before their parent, so every index in a node points to an earlier
    // node, and the returned root is the last node added.
    int add(Op op, int left = -1, int right = -1, int field = -1, QVariant literal = {})
    {
        target.m_nodes.push_back({op, left, right, field, std::move(literal)});
        return int(target.m_nodes.size()) - 1;
    }

    // Loops instead of recursing, so "a or b or c" groups to the left as "(a or b) or c"; parseAnd
    // does the same for "and".
    int parseOr()
    {
        int left = parseAnd();
        while (takeKeyword(QLatin1StringView("or")))
            left = add(Op::Or, left, parseAnd());
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (takeKeyword(QLatin1StringView("and")))
            left = add(Op::And, left, parseNot());
        return left;
    }

    int parseNot()
    {
        // "not" applies to a single comparison or a parenthesised group, and "not not A" nests two
        // Not nodes.
        if (takeKeyword(QLatin1StringView("not")))
            return add(Op::Not, parseNot());
        skipBlanks();
        if (at < text.size() && text[at] == u'(') {
            ++at;
            const int inner = parseOr();
            skipBlanks();
            if (at >= text.size() || text[at] != u')')
                fail(QStringLiteral("falta um \")\""));
            ++at;
            return inner;
        }
        return parseComparison();
    }

    QString parseFieldName()
    {
        skipBlanks();
        // A name in double quotes or brackets may hold any character except its closing mark, with
        // no escape: "[ORDER DATE]" gives ORDER DATE.
        if (at < text.size() && (text[at] == u'"' || text[at] == u'[')) {
            const QChar closing = text[at] == u'"' ? u'"' : u']';
            const qsizetype end = text.indexOf(closing, at + 1);
            if (end < 0)
                fail(QStringLiteral("nome de campo por terminar"));
            const QString name = text.mid(at + 1, end - at - 1);
            at = end + 1;
            return name;
        }
        const QString name = peekWord();
        if (name.isEmpty())
            fail(QStringLiteral("falta o nome de um campo"));
        at += name.size();
        return name;
    }

    Op parseOperator()
    {
        skipBlanks();
        // Two-character operators are listed first so that "<=" is not read as "<" followed by
        // "=".
        static const std::pair<QLatin1StringView, Op> operators[] = {
            {QLatin1StringView("<>"), Op::NotEqual},  {QLatin1StringView("!="), Op::NotEqual},
            {QLatin1StringView("<="), Op::LessEqual}, {QLatin1StringView(">="), Op::GreaterEqual},
            {QLatin1StringView("="), Op::Equal},      {QLatin1StringView("<"), Op::Less},
            {QLatin1StringView(">"), Op::Greater},
        };
        for (const auto &[symbol, op] : operators) {
            if (QStringView(text).mid(at).startsWith(symbol)) {
                at += symbol.size();
                return op;
            }
        }
        if (takeKeyword(QLatin1StringView("is"))) {
            const bool negated = takeKeyword(QLatin1StringView("not"));
            if (!takeKeyword(QLatin1StringView("null")))
                fail(QStringLiteral("falta \"null\" depois de \"is\""));
            return negated ? Op::IsNotNull : Op::IsNull;
        }
        fail(QStringLiteral("falta um operador de comparação"));
    }

    QVariant parseLiteral()
    {
        skipBlanks();
        // Inside a quoted text a doubled quote stands for one: 'it''s' gives it's.
        if (at < text.size() && text[at] == u'\'') {
            QString value;
            for (++at; at < text.size(); ++at) {
                if (text[at] == u'\'') {
                    if (at + 1 < text.size() && text[at + 1] == u'\'') {
                        value += u'\'';
                        ++at;
                        continue;
                    }
                    ++at;
                    return value;
                }
                value += text[at];
            }
            fail(QStringLiteral("texto por terminar"));
        }
        // An unquoted null gives a null QVariant, which parseComparison turns into an IS [NOT]
        // NULL test.
        if (takeKeyword(QLatin1StringView("null")))
            return QVariant();
        qsizetype end = at;
        if (end < text.size() && (text[end] == u'-' || text[end] == u'+'))
            ++end;
        while (end < text.size() && (text[end].isDigit() || text[end] == u'.'))
            ++end;
        bool ok = false;
        const double number = text.mid(at, end - at).toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("falta um valor"));
        const QString digits = text.mid(at, end - at);
        at = end;
        if (!digits.contains(u'.'))
            return QVariant(digits.toLongLong());
        return QVariant(number);
    }

    int parseComparison()
    {
        const QString name = parseFieldName();
        const int field = fieldIndex(name);
        // An unknown name fails at parse time, so no node holds a field index of -1.
        if (field < 0)
            fail(QStringLiteral("o campo %1 não existe").arg(name));
        const Op op = parseOperator();
        if (op == Op::IsNull || op == Op::IsNotNull)
            return add(op, -1, -1, field);
        QVariant literal = parseLiteral();
        // Here "= null" and "<> null" mean IS NULL and IS NOT NULL, not SQL's always-unknown
        // comparison.
        if (literal.isNull()) {
            if (op != Op::Equal && op != Op::NotEqual)
                fail(QStringLiteral("null só se compara com = ou <>"));
            return add(op == Op::Equal ? Op::IsNull : Op::IsNotNull, -1, -1, field);
        }
        return add(op, -1, -1, field, std::move(literal));
    }
};

FilterExpression::FilterExpression(const QString &text, const std::function<int(const QString &)> &fieldIndex)
{
    Parser parser {*this, text, fieldIndex};
    // A throw from the parser ends construction, so no partly parsed expression survives; text
    // left after a complete expression is refused.
    m_root = parser.parseOr();
    if (!parser.atEnd())
        parser.fail(QStringLiteral("texto a mais"));
}

bool FilterExpression::matches(const std::function<QVariant(int)> &valueOf) const
{
    // Only True passes, so a row whose test is unknown, such as one comparing a NULL, is left out
    // as a WHERE clause would leave it.
    return evaluate(m_root, valueOf) == Truth::True;
}

// SQL's three-valued logic: a comparison with NULL is unknown, and "not unknown" stays unknown.
FilterExpression::Truth FilterExpression::evaluate(int index,
                                                   const std::function<QVariant(int)> &valueOf) const
{
    const Node &node = m_nodes[index];
    switch (node.op) {
    case Op::And:
        // min and max give SQL's AND and OR only with Truth ordered False < Unknown < True:
        // Unknown and False gives False, and Unknown or True gives True. Both sides are always
        // evaluated.
        return std::min(evaluate(node.left, valueOf), evaluate(node.right, valueOf));
    case Op::Or:
        return std::max(evaluate(node.left, valueOf), evaluate(node.right, valueOf));
    case Op::Not: {
        const Truth inner = evaluate(node.left, valueOf);
        return inner == Truth::Unknown ? inner : (inner == Truth::True ? Truth::False : Truth::True);
    }
    case Op::IsNull:
        // IS NULL and IS NOT NULL tests are never unknown.
        return valueOf(node.field).isNull() ? Truth::True : Truth::False;
    case Op::IsNotNull:
        return valueOf(node.field).isNull() ? Truth::False : Truth::True;
    default:
        break;
    }
    // Every other node is one of the six comparisons; a nullopt from compareValues makes it
    // Unknown before the operator is looked at.
    const std::optional<int> c = compareValues(valueOf(node.field), node.literal);
    if (!c)
        return Truth::Unknown;
    bool result = false;
    switch (node.op) {
    case Op::Equal:
        result = *c == 0;
        break;
    case Op::NotEqual:
        result = *c != 0;
        break;
    case Op::Less:
        result = *c < 0;
        break;
    case Op::LessEqual:
        result = *c <= 0;
        break;
    case Op::Greater:
        result = *c > 0;
        break;
    case Op::GreaterEqual:
        result = *c >= 0;
        break;
    default:
        break;
    }
    return result ? Truth::True : Truth::False;
}

} // namespace db::detail
