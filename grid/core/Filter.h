#pragma once

#include "grid/core/DataSource.h"

#include <QVariant>

#include <vector>

namespace grid {

enum class FilterOperator : quint8 {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Like, // "%" any series of characters, "_" any single character
    NotLike,
    Contains,
    NotContains,
    Blank, // NULL, or an empty text
    NotBlank,
    Between, // value <= cell <= value2
    NotBetween, // cell < value or cell > value2
    In, // value is a QVariantList; the cell equals one of its items
    NotIn,
    // The periods around today, on date and timestamp cells; weeks begin on Monday.
    Yesterday,
    Today,
    Tomorrow,
    LastWeek,
    LastMonth,
    LastYear,
    ThisWeek,
    ThisMonth,
    ThisYear,
    NextWeek,
    NextMonth,
    NextYear,
    // Equal with letter case counting, on texts: a value picked from a column's list of
    // values selects that very value. On numbers and dates it is Equal.
    Exactly,
};

enum class FilterJoin : quint8 { And, Or, NotAnd, NotOr };

// A condition on a field of the source. The value is a number, a date, a time, a date and
// time or a text; a text given for a number or a date is read in the pt_PT conventions
// ("12,50", "31-12-2024").
struct FilterCondition
{
    int field = -1;
    FilterOperator op = FilterOperator::Equal;
    QVariant value;
    QVariant value2;
};

struct FilterGroup
{
    FilterJoin join = FilterJoin::And;
    std::vector<FilterCondition> conditions;
    std::vector<FilterGroup> groups; // evaluated after the conditions; order does not matter
};

// A filter tree over the typed values of a source's rows. NULL never satisfies a comparison
// (not even "diferente de"); texts are compared ignoring letter case but for Exactly, accents
// significant ("Évora" is not "Evora"); an empty group lets every row pass.
class Filter
{
public:
    FilterGroup root;

    bool isEmpty() const;
    // Whether a condition anywhere in the tree has the operator: stored forms that earlier
    // readers cannot read declare a newer version.
    bool uses(FilterOperator op) const;
    // Empty when the filter can be applied to the source; otherwise a message for the user.
    QString check(const DataSource &source) const;
    // The filter in words for the filter bar; "<Sem filtro>" when empty. Texts stand between
    // single quotes, a quote inside doubled, so that no value reads as two or as words.
    QString describe(const DataSource &source) const;
};

// The rows, among `rows`, that pass the filter, in their order. A filter that check() refuses
// lets no row pass.
std::vector<int> filteredRows(const DataSource &source, const Filter &filter, const std::vector<int> &rows);

} // namespace grid
