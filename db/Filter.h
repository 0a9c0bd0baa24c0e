#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace db::detail {

// Equality and order of a field's value and a wanted value the way SQL sees them: numbers
// by value, texts without their trailing blanks, dates parsed from texts. Empty when the two
// cannot be compared (or the field is NULL).
std::optional<int> compareValues(const QVariant &field, const QVariant &wanted);

// A filter over a dataset's rows: comparisons of a field with a literal (=, <>, !=, <, <=, >,
// >=, "is [not] null") joined by and/or/not, with parentheses. A literal is a number, a
// 'text' ('' for a quote) or null.
class FilterExpression
{
public:
    // Throws base::Error with a message for the user when the text is not a filter or names a
    // field that does not exist.
    FilterExpression(const QString &text, const std::function<int(const QString &)> &fieldIndex);

    bool matches(const std::function<QVariant(int field)> &valueOf) const;

private:
    enum class Op {
        And,
        Or,
        Not,
        Equal,
        NotEqual,
        Less,
        LessEqual,
        Greater,
        GreaterEqual,
        IsNull,
        IsNotNull
    };
    struct Node
    {
        Op op;
        int left = -1;
        int right = -1;
        int field = -1;
        QVariant literal;
    };
    struct Parser;

    enum class Truth { False, Unknown, True }; // ordered so that and = min, or = max
    Truth evaluate(int node, const std::function<QVariant(int)> &valueOf) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
};

} // namespace db::detail
