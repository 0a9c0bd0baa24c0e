#include "grid/core/Sorting.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace grid {

namespace {

// One sort key per row as a 64-bit integer ordered like the values, so that the comparison
// of two rows never converts or allocates; NULL sets a flag instead.
struct RowKeys
{
    std::vector<qint64> values;
    std::vector<quint8> nulls;
    bool descending = false;
};

// A double as an integer of the same order (IEEE 754 bits, negatives reversed).
qint64 orderedBits(double value)
{
    const auto bits = std::bit_cast<quint64>(value == 0 ? 0.0 : value); // -0 equals 0
    const quint64 ordered = (bits & (quint64(1) << 63)) ? ~bits : bits | (quint64(1) << 63);
    return qint64(ordered ^ (quint64(1) << 63));
}

// Texts become their rank among the distinct texts of the column in collation order: the
// collation's sort key is made once per distinct text, not once per comparison.
void rankTexts(const DataSource &source, int col, RowKeys &keys)
{
    const int rows = source.rowCount();
    QHash<QString, int> distinct;
    distinct.reserve(rows);
    std::vector<int> textOfRow(size_t(rows), -1);
    QStringList texts;
    for (int row = 0; row < rows; ++row) {
        if (keys.nulls[size_t(row)])
            continue;
        const QString text = source.text(row, col);
        auto it = distinct.constFind(text);
        if (it == distinct.constEnd()) {
            it = distinct.insert(text, int(texts.size()));
            texts.append(text);
        }
        textOfRow[size_t(row)] = it.value();
    }
    distinct.clear();

    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(size_t(texts.size()));
    for (const QString &text : std::as_const(texts))
        sortKeys.push_back(collator.sortKey(text));
    texts.clear();
    std::vector<int> order(sortKeys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sortKeys[size_t(a)].compare(sortKeys[size_t(b)]) < 0; });
    std::vector<qint64> rank(order.size());
    qint64 current = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && sortKeys[size_t(order[i - 1])].compare(sortKeys[size_t(order[i])]) != 0)
            ++current;
        rank[size_t(order[i])] = current;
    }
    for (int row = 0; row < rows; ++row) {
        if (textOfRow[size_t(row)] >= 0)
            keys.values[size_t(row)] = rank[size_t(textOfRow[size_t(row)])];
    }
}

RowKeys keysOf(const DataSource &source, const SortKey &key)
{
    const int rows = source.rowCount();
    const int col = key.field;
    RowKeys keys;
    keys.descending = key.order == Qt::DescendingOrder;
    keys.values.assign(size_t(rows), 0);
    keys.nulls.assign(size_t(rows), 0);
    for (int row = 0; row < rows; ++row)
        keys.nulls[size_t(row)] = source.isNull(row, col);

    const ColumnType type = source.column(col).type;
    if (type == ColumnType::Text || type == ColumnType::TextBlob) {
        rankTexts(source, col, keys);
        return keys;
    }
    for (int row = 0; row < rows; ++row) {
        if (keys.nulls[size_t(row)])
            continue;
        qint64 &value = keys.values[size_t(row)];
        switch (type) {
        case ColumnType::Integer:
        case ColumnType::Boolean:
            value = source.int64(row, col);
            break;
        case ColumnType::Float:
            value = orderedBits(source.real(row, col));
            break;
        case ColumnType::Date:
            value = source.date(row, col).toJulianDay();
            break;
        case ColumnType::Time:
            value = source.time(row, col).msecsSinceStartOfDay();
            break;
        case ColumnType::Timestamp:
            value = timestampKey(source.date(row, col), source.time(row, col));
            break;
        case ColumnType::Text:
        case ColumnType::TextBlob:
        case ColumnType::BinaryBlob:
            break;
        }
    }
    return keys;
}

} // namespace

std::vector<int> sortedRows(const DataSource &source, const std::vector<SortKey> &keys)
{
    std::vector<int> rows(size_t(source.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    if (keys.empty())
        return rows;

    std::vector<RowKeys> rowKeys;
    for (const SortKey &key : keys) {
        if (key.field >= 0 && key.field < source.columnCount())
            rowKeys.push_back(keysOf(source, key));
    }
    std::stable_sort(rows.begin(), rows.end(), [&rowKeys](int a, int b) {
        for (const RowKeys &k : rowKeys) {
            const bool nullA = k.nulls[size_t(a)];
            const bool nullB = k.nulls[size_t(b)];
            int order = 0;
            if (nullA || nullB)
                order = int(nullA) - int(nullB);
            else if (k.values[size_t(a)] != k.values[size_t(b)])
                order = k.values[size_t(a)] < k.values[size_t(b)] ? 1 : -1;
            if (order != 0)
                return k.descending ? order < 0 : order > 0;
        }
        return false;
    });
    return rows;
}

} // namespace grid
