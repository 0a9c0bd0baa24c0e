/*
 * Checks and evaluates a tree of filter conditions over a data source's rows, and describes the
 * tree in Portuguese words. filteredRows first rejects a filter that check() refuses, returning no
 * rows. It then has evaluateGroup walk the tree, giving each part only the rows still undecided.
 * evaluateCondition reads the condition's column for those rows and marks passes with a test
 * chosen by operator family. Number, date and time operands are turned into the numbers the cells
 * are read as, so comparisons run on integers or doubles; text operators on non-text columns test
 * the shown text instead.
 */
#include "grid/core/Filter.h"

#include "base/PtText.h"
#include "grid/core/CellFormat.h"
#include "grid/core/DistinctValues.h"
#include "grid/core/OrderedKey.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// These operators match patterns or parts of text rather than comparing values.
bool isTextOperator(FilterOperator op)
{
    return op == FilterOperator::Like || op == FilterOperator::NotLike || op == FilterOperator::Contains
        || op == FilterOperator::NotContains;
}

bool isPeriodOperator(FilterOperator op)
{
    // A range test on the enum: every operator declared from Yesterday to NextYear counts as a
    // period.
    return op >= FilterOperator::Yesterday && op <= FilterOperator::NextYear;
}

bool isListOperator(FilterOperator op)
{
    return op == FilterOperator::In || op == FilterOperator::NotIn;
}

bool isRangeOperator(FilterOperator op)
{
    return op == FilterOperator::Between || op == FilterOperator::NotBetween;
}

bool takesValue(FilterOperator op)
{
    // Blank, NotBlank and the periods need no operand, so check and describe skip value handling
    // for them.
    return op != FilterOperator::Blank && op != FilterOperator::NotBlank && !isPeriodOperator(op);
}

// The first and last day of the period around `today` that the operator names.
std::pair<QDate, QDate> periodDays(FilterOperator op, const QDate &today)
{
    // Qt numbers Monday 1 to Sunday 7, so this steps back to the Monday of today's week: a
    // Thursday (4) goes back 3 days.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QDate firstOfMonth(today.year(), today.month(), 1);
    const QDate firstOfYear(today.year(), 1, 1);
    const auto week = [&](int offset) {
        const QDate first = monday.addDays(7 * offset);
        return std::pair(first, first.addDays(6));
    };
    const auto month = [&](int offset) {
        const QDate first = firstOfMonth.addMonths(offset);
        // The last day is the day before the next month's first: for February 2024, 1 March minus
        // one day is 29 February.
        return std::pair(first, first.addMonths(1).addDays(-1));
    };
    const auto year = [&](int offset) {
        const QDate first = firstOfYear.addYears(offset);
        return std::pair(first, first.addYears(1).addDays(-1));
    };
    switch (op) {
    case FilterOperator::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case FilterOperator::Tomorrow:
        return {today.addDays(1), today.addDays(1)};
    case FilterOperator::LastWeek:
        return week(-1);
    case FilterOperator::LastMonth:
        return month(-1);
    case FilterOperator::LastYear:
        return year(-1);
    case FilterOperator::ThisWeek:
        return week(0);
    case FilterOperator::ThisMonth:
        return month(0);
    case FilterOperator::ThisYear:
        return year(0);
    case FilterOperator::NextWeek:
        return week(1);
    case FilterOperator::NextMonth:
        return month(1);
    case FilterOperator::NextYear:
        return year(1);
    default:
        // Today, like any other operator here, is the single current day.
        return {today, today};
    }
}

// The operand as a decimal: a text as the user types it, a double by its shortest digits
// (so that 0,1 at scale 1 is exactly 1), so that nothing is rounded through a double.
std::optional<base::pt::Decimal> decimalOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // A bool becomes 1 or 0 at scale 0.
        return base::pt::Decimal {value.toBool() ? 1 : 0, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return base::pt::parseDecimal(base::pt::formatFloat(value.toDouble(), QLocale::FloatingPointShortest))
            .optional();
    case QMetaType::QString:
        return base::pt::parseDecimal(value.toString()).optional();
    default:
        // Other types are taken as whole numbers when QVariant can convert them to qlonglong;
        // otherwise there is no operand.
        if (!value.canConvert<qlonglong>())
            return std::nullopt;
        return base::pt::Decimal {value.toLongLong(), 0};
    }
}

// The operand's value times 10^scale; exact while it fits 64 bits.
std::optional<long double> scaledNumber(const QVariant &value, int scale)
{
    const std::optional<base::pt::Decimal> decimal = decimalOf(value);
    if (!decimal)
        return std::nullopt;
    if (const std::optional<qint64> units = decimal->unitsAt(scale))
        return (long double)*units;
    // When unitsAt gives nothing, the units are shifted by the scale difference in long double: 25
    // units at scale 1, taken at scale 0, give 2.5, which integerRange then rounds to a bound.
    return decimal->units * std::pow(10.0L, scale - decimal->scale);
}

// The operand in the terms of the column's cells: numbers, dates and times as the number
// each cell is read as (unscaled integers, julian days, milliseconds).
std::optional<long double> numericOperand(const QVariant &value, const SourceColumn &column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return scaledNumber(value, column.scale);
    case ColumnType::Float:
        // Cells are doubles: the operand must be the double nearest its decimals too.
        if (value.typeId() == QMetaType::QString)
            return base::pt::parseFloat(value.toString()).optional();
        // A non-text operand is also brought to a double, so that it equals the float cells
        // holding that same double.
        if (const auto number = scaledNumber(value, 0))
            return (long double)double(*number);
        return std::nullopt;
    case ColumnType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            // A boolean word reads as 1 or 0; any other text is read as a number.
            if (const auto truth = base::pt::parseBoolean(value.toString()))
                return *truth ? 1.0L : 0.0L;
        }
        return scaledNumber(value, 0);
    case ColumnType::Date: {
        QDate date = value.toDate();
        if (value.typeId() == QMetaType::QString)
            date = base::pt::parseDate(value.toString()).optional().value_or(QDate());
        return date.isValid() ? std::optional<long double>(date.toJulianDay()) : std::nullopt;
    }
    case ColumnType::Time: {
        QTime time = value.toTime();
        if (value.typeId() == QMetaType::QString)
            time = base::pt::parseTime(value.toString()).optional().value_or(QTime());
        return time.isValid() ? std::optional<long double>(time.msecsSinceStartOfDay()) : std::nullopt;
    }
    case ColumnType::Timestamp: {
        QDateTime stamp = value.toDateTime();
        // A plain date on a timestamp column stands for its midnight.
        if (value.typeId() == QMetaType::QDate)
            stamp = value.toDate().startOfDay();
        if (value.typeId() == QMetaType::QString)
            stamp = base::pt::parseTimestamp(value.toString()).optional().value_or(QDateTime());
        if (!stamp.isValid())
            return std::nullopt;
        return (long double)timestampKey(stamp.date(), stamp.time());
    }
    case ColumnType::Text:
    case ColumnType::TextBlob:
    case ColumnType::BinaryBlob:
        break;
    }
    // Text columns have no numeric operand; callers handle them apart.
    return std::nullopt;
}

QString checkCondition(const DataSource &source, const FilterCondition &condition)
{
    // Messages are shown to the user in Portuguese; the first failing condition decides the
    // message.
    if (condition.field < 0 || condition.field >= source.columnCount())
        return u"O filtro refere uma coluna que não existe."_s;
    const SourceColumn column = source.column(condition.field);
    if (isPeriodOperator(condition.op) && column.type != ColumnType::Date
        && column.type != ColumnType::Timestamp)
        return u"A coluna %1 não é de datas: só datas podem ser filtradas por ontem, hoje, semana, mês ou ano."_s
            .arg(column.name);
    // An operator that needs no operand passes once the column exists and, for periods, holds
    // dates.
    if (!takesValue(condition.op))
        return {};
    if (column.type == ColumnType::BinaryBlob)
        return u"A coluna %1 só pode ser filtrada por estar ou não em branco."_s.arg(column.name);
    const QString invalid = u"Valor inválido"_s + u": "_s + column.name;
    if (isListOperator(condition.op)) {
        if (condition.value.typeId() != QMetaType::QVariantList)
            return invalid;
        // List items on a text column are compared as texts, so any list is accepted.
        if (isTextColumn(column.type))
            return {};
        const QVariantList items = condition.value.toList();
        const bool allRead = std::all_of(items.begin(), items.end(), [&](const QVariant &item) {
            return bool(numericOperand(item, column));
        });
        return allRead ? QString() : invalid;
    }
    // Text operators on non-text columns compare the shown text, so their operand is not parsed.
    if (isTextColumn(column.type) || isTextOperator(condition.op))
        return {};
    if (!numericOperand(condition.value, column))
        return invalid;
    // Between and NotBetween need both ends readable; value2 is ignored by every other operator.
    if (isRangeOperator(condition.op) && !numericOperand(condition.value2, column))
        return invalid;
    return {};
}

QString checkGroup(const DataSource &source, const FilterGroup &group)
{
    // Depth-first: a group's own conditions come before its child groups, and the first message
    // wins.
    for (const FilterCondition &condition : group.conditions) {
        if (QString message = checkCondition(source, condition); !message.isEmpty())
            return message;
    }
    for (const FilterGroup &child : group.groups) {
        if (QString message = checkGroup(source, child); !message.isEmpty())
            return message;
    }
    return {};
}

// Empty means neither the group nor any descendant has a condition, so nested empty groups drop
// out of evaluation and descriptions.
bool groupIsEmpty(const FilterGroup &group)
{
    for (const FilterGroup &child : group.groups) {
        if (!groupIsEmpty(child))
            return false;
    }
    return group.conditions.empty();
}

// "%" and "_" over case-folded texts; a "%" remembers where to resume when the rest fails.
bool likeMatches(QStringView text, QStringView pattern)
{
    // starP is the pattern index of the last '%' met, and starT the text index where that '%'
    // currently stops matching.
    qsizetype t = 0, p = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'_' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (starP >= 0) {
            // Backtracking: the last '%' takes one more character and the rest of the pattern is
            // retried. For "a%c" against "abbc", the '%' grows over "b", then "bb", until "c"
            // matches.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Trailing '%' signs match an empty rest, so "ab%" matches "ab".
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    // An empty pattern matches only an empty text.
    return p == pattern.size();
}

class TextTest
{
public:
    // Built once per condition and applied to each distinct text. For In and NotIn the list items
    // are case-folded into a set; Like uses the folded value.
    TextTest(const FilterCondition &condition)
        : m_op(condition.op)
        , m_value(condition.value.toString())
        , m_value2(condition.value2.toString())
        , m_folded(m_value.toCaseFolded())
    {
        // The case-insensitive pt_PT collator orders Less, Between and the like; Equal and Exactly
        // do not use it.
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        if (isListOperator(m_op)) {
            const QVariantList items = condition.value.toList();
            for (const QVariant &item : items)
                m_items.insert(item.toString().toCaseFolded());
        }
    }

    bool operator()(const QString &text) const
    {
        switch (m_op) {
        case FilterOperator::Equal:
            // Equal ignores letter case; Exactly compares the characters as they are.
            return text.compare(m_value, Qt::CaseInsensitive) == 0;
        case FilterOperator::Exactly:
            return text == m_value;
        case FilterOperator::NotEqual:
            return text.compare(m_value, Qt::CaseInsensitive) != 0;
        case FilterOperator::Less:
            return m_collator.compare(text, m_value) < 0;
        case FilterOperator::LessOrEqual:
            return m_collator.compare(text, m_value) <= 0;
        case FilterOperator::Greater:
            return m_collator.compare(text, m_value) > 0;
        case FilterOperator::GreaterOrEqual:
            return m_collator.compare(text, m_value) >= 0;
        case FilterOperator::Between:
            return m_collator.compare(text, m_value) >= 0 && m_collator.compare(text, m_value2) <= 0;
        case FilterOperator::NotBetween:
            return m_collator.compare(text, m_value) < 0 || m_collator.compare(text, m_value2) > 0;
        case FilterOperator::In:
            // Folding both sides makes list membership case-insensitive.
            return m_items.contains(text.toCaseFolded());
        case FilterOperator::NotIn:
            return !m_items.contains(text.toCaseFolded());
        case FilterOperator::Like:
            return likeMatches(text.toCaseFolded(), m_folded);
        case FilterOperator::NotLike:
            return !likeMatches(text.toCaseFolded(), m_folded);
        case FilterOperator::Contains:
            return text.contains(m_value, Qt::CaseInsensitive);
        case FilterOperator::NotContains:
            return !text.contains(m_value, Qt::CaseInsensitive);
        case FilterOperator::Blank:
            return text.isEmpty();
        case FilterOperator::NotBlank:
            return !text.isEmpty();
        default:
            return false;
        }
    }

private:
    FilterOperator m_op;
    QString m_value;
    QString m_value2;
    QString m_folded;
    QSet<QString> m_items;
    QCollator m_collator {QLocale(QLocale::Portuguese, QLocale::Portugal)};
};

// A comparison as the closed range of the cell values that satisfy it (negated: that fail
// it), so that a column is tested by a loop of two comparisons in its own type.
template<typename T> struct CellRange
{
    T low;
    T high;
    bool negated = false;
};

// Over integer cells the operand's fraction decides the bound: "> 2.5" is ">= 3".
CellRange<qint64> integerRange(FilterOperator op, long double a, long double b)
{
    // These are ±2^63 in long double; a value beyond them cannot be a qint64 cell.
    constexpr long double Lowest = -9223372036854775808.0L;
    constexpr long double Highest = 9223372036854775807.0L;
    long double low = Lowest, high = Highest;
    bool negated = false;
    switch (op) {
    case FilterOperator::NotEqual:
        negated = true;
        [[fallthrough]];
    case FilterOperator::Equal:
        // For a fraction, ceil and floor cross: 2.5 gives low 3 and high 2, an empty range, so no
        // integer cell equals it. A whole 2 gives 2..2.
        low = std::ceil(a);
        high = std::floor(a);
        break;
    case FilterOperator::Less:
        // Less than 2.5 is at most 2, and less than 3 is at most 2, so ceil(a) - 1 serves both.
        high = std::ceil(a) - 1;
        break;
    case FilterOperator::LessOrEqual:
        high = std::floor(a);
        break;
    case FilterOperator::Greater:
        // Greater than 2.5 is at least 3, and greater than 3 is at least 4, so floor(a) + 1 serves
        // both.
        low = std::floor(a) + 1;
        break;
    case FilterOperator::GreaterOrEqual:
        low = std::ceil(a);
        break;
    case FilterOperator::NotBetween:
        negated = true;
        [[fallthrough]];
    case FilterOperator::Between:
        low = std::ceil(a);
        high = std::floor(b);
        break;
    default:
        break;
    }
    // For an empty range under NotEqual or NotBetween, negated lets every non-NULL cell pass,
    // since no cell lies in 1..0.
    if (low > high || low > Highest || high < Lowest)
        return {1, 0, negated}; // no cell satisfies it
    // Bounds at or beyond the qint64 limits are clamped, so no out-of-range long double is
    // converted to qint64.
    return {low <= Lowest ? std::numeric_limits<qint64>::min() : qint64(low),
            high >= Highest ? std::numeric_limits<qint64>::max() : qint64(high), negated};
}

// Floating cells and their operand are both doubles: strict bounds are the next double.
CellRange<double> realRange(FilterOperator op, double a, double b)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    switch (op) {
    case FilterOperator::Equal:
        return {a, a};
    case FilterOperator::NotEqual:
        return {a, a, true};
    case FilterOperator::Less:
        // nextafter gives the largest double below a, which turns "< a" into a closed upper bound.
        return {-Infinity, std::nextafter(a, -Infinity)};
    case FilterOperator::LessOrEqual:
        return {-Infinity, a};
    case FilterOperator::Greater:
        return {std::nextafter(a, Infinity), Infinity};
    case FilterOperator::GreaterOrEqual:
        return {a, Infinity};
    case FilterOperator::Between:
        return {a, b};
    case FilterOperator::NotBetween:
        return {a, b, true};
    default:
        // Any other operator gives low 1 above high 0, a range that nothing falls into.
        return {1, 0};
    }
}

// In and NotIn over numbers: the items as cell values, sorted for a binary search. Over integer
// cells an item with a fraction equals no cell.
template<typename T>
void markInList(const std::vector<T> &cells, const std::vector<quint8> &nulls, std::vector<T> items,
                bool negated, std::vector<char> &pass)
{
    // Sorting lets each cell be found with one binary search.
    std::sort(items.begin(), items.end());
    for (size_t i = 0; i < cells.size(); ++i)
        pass[i] = !nulls[i] && (std::binary_search(items.begin(), items.end(), cells[i]) != negated);
}

template<typename T>
void markInRange(const std::vector<T> &cells, const std::vector<quint8> &nulls, CellRange<T> range,
                 std::vector<char> &pass)
{
    for (size_t i = 0; i < cells.size(); ++i)
        pass[i] = !nulls[i] && ((cells[i] >= range.low && cells[i] <= range.high) != range.negated);
}

// The steps of evaluateCondition, one per family of operators: each marks in `pass` the rows
// whose cell satisfies the condition.

// Blank and NotBlank: NULL, or an empty text.
void markBlanks(const DataSource &source, const FilterCondition &condition, bool textColumn,
                const std::vector<int> &rows, std::vector<char> &pass)
{
    ColumnValues values;
    const bool wantBlank = condition.op == FilterOperator::Blank;
    // On non-text columns only the null flags decide blankness.
    readCells(source, condition.field, rows, values, !textColumn);
    for (size_t i = 0; i < rows.size(); ++i) {
        // On text columns every non-NULL cell has an id into `texts`.
        const bool blank
            = values.nulls[i] || (textColumn && values.texts[size_t(values.textIds[i])].isEmpty());
        pass[i] = blank == wantBlank;
    }
}

// Each distinct text is tested once.
void markTexts(const DataSource &source, const FilterCondition &condition, const std::vector<int> &rows,
               std::vector<char> &pass)
{
    ColumnValues values;
    readCells(source, condition.field, rows, values);
    const TextTest test(condition);
    std::vector<char> passes(values.texts.size());
    // Each distinct text is tested once, and the rows then copy the verdict through their id.
    for (size_t t = 0; t < values.texts.size(); ++t)
        passes[t] = test(values.texts[t]);
    for (size_t i = 0; i < rows.size(); ++i) {
        // NULL cells stay at 0, so they fail every operator here, NotEqual and NotContains
        // included.
        if (!values.nulls[i])
            pass[i] = passes[size_t(values.textIds[i])];
    }
}

// A text operator on a number or a date tests the cell as the grid shows it.
void markShownTexts(const DataSource &source, const FilterCondition &condition, const std::vector<int> &rows,
                    std::vector<char> &pass)
{
    const int col = condition.field;
    const TextTest test(condition);
    // formatCell still runs for each row; only the test result is cached by text.
    QHash<QString, bool> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        // NULL cells are skipped and stay failing.
        if (source.isNull(rows[i], col))
            continue;
        const QString text = formatCell(source, rows[i], col);
        auto it = seen.constFind(text);
        if (it == seen.constEnd())
            it = seen.insert(text, test(text));
        pass[i] = it.value();
    }
}

// Today, this week, ...: the days of the period, or every moment of them.
void markPeriod(const FilterCondition &condition, const SourceColumn &column, const ColumnValues &values,
                std::vector<char> &pass)
{
    // Uses the current date at evaluation time, so the same filter passes different rows on
    // different days.
    const auto [first, last] = periodDays(condition.op, QDate::currentDate());
    CellRange<qint64> range {first.toJulianDay(), last.toJulianDay()};
    if (column.type == ColumnType::Timestamp)
        range = {timestampKey(first, QTime(0, 0)), timestampKey(last.addDays(1), QTime(0, 0)) - 1};
    markInRange(values.integers, values.nulls, range, pass);
}

// In and NotIn over numbers and dates.
void markListed(const FilterCondition &condition, const SourceColumn &column, const ColumnValues &values,
                std::vector<char> &pass)
{
    const bool negated = condition.op == FilterOperator::NotIn;
    const QVariantList items = condition.value.toList();
    if (column.type == ColumnType::Float) {
        std::vector<double> numbers;
        for (const QVariant &item : items)
            numbers.push_back(double(numericOperand(item, column).value_or(0)));
        markInList(values.reals, values.nulls, std::move(numbers), negated, pass);
        return;
    }
    std::vector<qint64> numbers;
    for (const QVariant &item : items) {
        // Equal's range is empty for an item with a fraction, so such an item is dropped. A 2.5 on
        // an integer column matches no cell under In, while NotIn lets 2 and 3 pass.
        const CellRange<qint64> equal
            = integerRange(FilterOperator::Equal, numericOperand(item, column).value_or(0), 0);
        if (equal.low == equal.high)
            numbers.push_back(equal.low);
    }
    markInList(values.integers, values.nulls, std::move(numbers), negated, pass);
}

// Comparisons and ranges over numbers and dates.
void markCompared(const FilterCondition &condition, const SourceColumn &column, const ColumnValues &values,
                  std::vector<char> &pass)
{
    // Operands stay long double until a range is made from them.
    const long double a = numericOperand(condition.value, column).value_or(0);
    const long double b
        = isRangeOperator(condition.op) ? numericOperand(condition.value2, column).value_or(0) : 0;
    // Only Float compares doubles; every other type compares the integer keys, dates and times
    // included.
    if (column.type == ColumnType::Float)
        markInRange(values.reals, values.nulls, realRange(condition.op, double(a), double(b)), pass);
    else
        markInRange(values.integers, values.nulls, integerRange(condition.op, a, b), pass);
}

// One condition over all the rows, a column at a time: numbers never become texts.
std::vector<char> evaluateCondition(const DataSource &source, const FilterCondition &condition,
                                    const std::vector<int> &rows)
{
    std::vector<char> pass(rows.size(), 0);
    const SourceColumn column = source.column(condition.field);
    const bool textColumn = isTextColumn(column.type);
    // Exactly differs from Equal only in letter case, which means nothing outside text columns.
    if (condition.op == FilterOperator::Exactly && !textColumn) {
        FilterCondition equal = condition;
        equal.op = FilterOperator::Equal;
        return evaluateCondition(source, equal, rows);
    }
    // Blank tests come first so that they apply to every column type, blobs included.
    if (condition.op == FilterOperator::Blank || condition.op == FilterOperator::NotBlank) {
        markBlanks(source, condition, textColumn, rows, pass);
    } else if (textColumn) {
        markTexts(source, condition, rows, pass);
    } else if (isTextOperator(condition.op)) {
        markShownTexts(source, condition, rows, pass);
    } else {
        ColumnValues values;
        readCells(source, condition.field, rows, values);
        if (isPeriodOperator(condition.op))
            markPeriod(condition, column, values, pass);
        else if (isListOperator(condition.op))
            markListed(condition, column, values, pass);
        else
            markCompared(condition, column, values, pass);
    }
    return pass;
}

std::vector<char> evaluateGroup(const DataSource &source, const FilterGroup &group,
                                const std::vector<int> &rows)
{
    // An empty group passes every row.
    if (groupIsEmpty(group))
        return std::vector<char>(rows.size(), 1);
    const bool any = group.join == FilterJoin::Or || group.join == FilterJoin::NotOr;
    const bool negate = group.join == FilterJoin::NotAnd || group.join == FilterJoin::NotOr;
    // Under E rows start passing, and under OU they start failing.
    std::vector<char> pass(rows.size(), !any);
    // Each part is tested only on the rows it can still change: those passing so far when
    // joined by E, those failing so far when joined by OU.
    std::vector<int> open(rows.size());
    std::iota(open.begin(), open.end(), 0);
    const auto join = [&](const auto &evaluate) {
        if (open.empty())
            return;
        std::vector<int> subset;
        if (open.size() < rows.size()) {
            subset.reserve(open.size());
            for (const int position : open)
                subset.push_back(rows[size_t(position)]);
        }
        // `open` holds positions into `rows`, `subset` holds their row numbers, and part[k]
        // belongs to open[k]. The full list is passed as it is while no row is settled.
        const std::vector<char> part = evaluate(open.size() < rows.size() ? subset : rows);
        size_t kept = 0;
        for (size_t k = 0; k < open.size(); ++k) {
            pass[size_t(open[k])] = part[k];
            // A row stays open while its result is still the join's starting value: passing under
            // E, failing under OU. Under E, rows that fail the first condition are never read for
            // the second.
            if (bool(part[k]) != any)
                open[kept++] = open[k];
        }
        open.resize(kept);
    };
    for (const FilterCondition &condition : group.conditions)
        join([&](const std::vector<int> &some) { return evaluateCondition(source, condition, some); });
    for (const FilterGroup &child : group.groups) {
        if (!groupIsEmpty(child))
            join([&](const std::vector<int> &some) { return evaluateGroup(source, child, some); });
    }
    // Negation comes after the join, so NEGAÇÃO over E passes the rows that fail at least one
    // part.
    if (negate) {
        for (char &p : pass)
            p = !p;
    }
    return pass;
}

// Exactly shares Equal's words, and Like shares those of Contains.
QString operatorWords(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Equal:
    case FilterOperator::Exactly:
        return u"é igual a"_s;
    case FilterOperator::NotEqual:
        return u"é diferente de"_s;
    case FilterOperator::Less:
        return u"é menor que"_s;
    case FilterOperator::LessOrEqual:
        return u"é menor ou igual a"_s;
    case FilterOperator::Greater:
        return u"é maior que"_s;
    case FilterOperator::GreaterOrEqual:
        return u"é maior ou igual a"_s;
    case FilterOperator::Like:
    case FilterOperator::Contains:
        return u"contém"_s;
    case FilterOperator::NotLike:
    case FilterOperator::NotContains:
        return u"não contém"_s;
    case FilterOperator::Blank:
        return u"está em branco"_s;
    case FilterOperator::NotBlank:
        return u"não está em branco"_s;
    case FilterOperator::Between:
        return u"situa-se entre"_s;
    case FilterOperator::NotBetween:
        return u"não se situa entre"_s;
    case FilterOperator::In:
        return u"pertence à série"_s;
    case FilterOperator::NotIn:
        return u"não pertence à série"_s;
    case FilterOperator::Yesterday:
        return u"é ontem"_s;
    case FilterOperator::Today:
        return u"é hoje"_s;
    case FilterOperator::Tomorrow:
        return u"é amanhã"_s;
    case FilterOperator::LastWeek:
        return u"é da semana passada"_s;
    case FilterOperator::LastMonth:
        return u"é do mês passado"_s;
    case FilterOperator::LastYear:
        return u"é do ano passado"_s;
    case FilterOperator::ThisWeek:
        return u"é desta semana"_s;
    case FilterOperator::ThisMonth:
        return u"é deste mês"_s;
    case FilterOperator::ThisYear:
        return u"é deste ano"_s;
    case FilterOperator::NextWeek:
        return u"é da próxima semana"_s;
    case FilterOperator::NextMonth:
        return u"é do próximo mês"_s;
    case FilterOperator::NextYear:
        return u"é do próximo ano"_s;
    }
    return {};
}

QString valueWords(const QVariant &value, ColumnType type)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return valueToText(value);
    default:
        break;
    }
    if (isTextColumn(type) || value.typeId() == QMetaType::QString)
        return u'\'' + value.toString().replace(u'\'', u"''"_s) + u'\'';
    return value.toString();
}

QString describeGroup(const DataSource &source, const FilterGroup &group)
{
    QStringList parts;
    for (const FilterCondition &c : group.conditions) {
        const bool known = c.field >= 0 && c.field < source.columnCount();
        // A condition on a missing field is described under the name "?" rather than failing.
        const SourceColumn column = known ? source.column(c.field) : SourceColumn {u"?"_s};
        QString words = column.name + u' ' + operatorWords(c.op);
        if (isListOperator(c.op)) {
            QStringList items;
            for (const QVariant &item : c.value.toList())
                items.append(valueWords(item, column.type));
            words += u" ("_s + items.join(u"; "_s) + u')';
        } else if (takesValue(c.op)) {
            words += u' ' + valueWords(c.value, column.type);
        }
        if (isRangeOperator(c.op))
            words += u" e "_s + valueWords(c.value2, column.type);
        parts.append(words);
    }
    for (const FilterGroup &child : group.groups) {
        if (!groupIsEmpty(child))
            parts.append(describeGroup(source, child));
    }
    const bool any = group.join == FilterJoin::Or || group.join == FilterJoin::NotOr;
    QString text = parts.join(any ? u" OU "_s : u" E "_s);
    // Only two or more parts are parenthesised; a negated single part gets its own parentheses
    // below.
    if (parts.size() > 1)
        text = u'(' + text + u')';
    if (group.join == FilterJoin::NotAnd || group.join == FilterJoin::NotOr)
        text = u"NEGAÇÃO "_s + (parts.size() > 1 ? text : u'(' + text + u')');
    return text;
}

} // namespace

bool Filter::isEmpty() const
{
    return groupIsEmpty(root);
}

bool Filter::uses(FilterOperator op) const
{
    // The lambda passes itself along so that it can recurse through the child groups.
    const auto inGroup = [op](const FilterGroup &group, const auto &self) -> bool {
        return std::any_of(group.conditions.begin(), group.conditions.end(),
                           [op](const FilterCondition &c) { return c.op == op; })
            || std::any_of(group.groups.begin(), group.groups.end(),
                           [&](const FilterGroup &child) { return self(child, self); });
    };
    return inGroup(root, inGroup);
}

QString Filter::check(const DataSource &source) const
{
    return checkGroup(source, root);
}

QString Filter::describe(const DataSource &source) const
{
    return isEmpty() ? u"<Sem filtro>"_s : describeGroup(source, root);
}

std::vector<int> filteredRows(const DataSource &source, const Filter &filter, const std::vector<int> &rows)
{
    if (filter.isEmpty())
        return rows;
    // A filter that check() refuses passes no rows at all, rather than a partial result.
    if (!filter.check(source).isEmpty())
        return {};
    const std::vector<char> pass = evaluateGroup(source, filter.root, rows);
    std::vector<int> result;
    result.reserve(rows.size());
    // `pass` is indexed like `rows`, so the result keeps the input order.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (pass[i])
            result.push_back(rows[i]);
    }
    return result;
}

} // namespace grid
