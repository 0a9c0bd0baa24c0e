#include "grid/core/Sorting.h"

#include "grid/core/OrderedKey.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <type_traits>
#include <utility>

namespace grid {

namespace {

constexpr quint64 SignBit = quint64(1) << 63;

// A double as an unsigned integer of the same order (IEEE 754 bits, negatives reversed).
quint64 orderedBits(double value)
{
    const auto bits = std::bit_cast<quint64>(value == 0 ? 0.0 : value); // -0 equals 0
    return (bits & SignBit) ? ~bits : bits | SignBit;
}

// Stable LSD radix passes over items that carry a key and a position, then the positions
// in their new order into `order` and, when given, the keys into `sortedKeys`: at most 11
// bits a pass, digits as narrow as the passes allow (fewer buckets scatter faster), passes
// whose digit is the same everywhere skipped.
template<typename Item, typename KeyOf, typename PositionOf>
void radixPasses(std::vector<Item> &items, int bits, KeyOf keyOf, PositionOf positionOf, std::span<int> order,
                 std::vector<quint64> *sortedKeys)
{
    const size_t count = items.size();
    constexpr int WidestDigit = 11;
    const int passes = (bits + WidestDigit - 1) / WidestDigit;
    const int digitBits = (bits + passes - 1) / passes;
    const size_t buckets = size_t(1) << digitBits;
    const quint64 mask = buckets - 1;
    std::vector<quint32> histograms(size_t(passes) * buckets, 0);
    for (const Item &item : items) {
        const quint64 key = keyOf(item);
        for (int pass = 0; pass < passes; ++pass)
            ++histograms[size_t(pass) * buckets + ((key >> (pass * digitBits)) & mask)];
    }
    std::vector<Item> other(count);
    for (int pass = 0; pass < passes; ++pass) {
        const auto histogram = std::span<quint32>(histograms).subspan(size_t(pass) * buckets, buckets);
        if (std::find(histogram.begin(), histogram.end(), quint32(count)) != histogram.end())
            continue;
        quint32 start = 0;
        for (quint32 &bucket : histogram)
            start += std::exchange(bucket, start);
        const int shift = pass * digitBits;
        for (const Item &item : items)
            other[histogram[(keyOf(item) >> shift) & mask]++] = item;
        items.swap(other);
    }
    other = {};
    for (size_t i = 0; i < count; ++i)
        order[i] = positionOf(items[i]);
    if (!sortedKeys)
        return;
    // Items that are bare words become the keys where they lie, rather than beside a copy.
    if constexpr (std::is_same_v<Item, quint64>) {
        for (quint64 &item : items)
            item = keyOf(item);
        *sortedKeys = std::move(items);
    } else {
        sortedKeys->resize(count);
        for (size_t i = 0; i < count; ++i)
            (*sortedKeys)[i] = keyOf(items[i]);
    }
}

// Stable sort of the positions in `order` by their codes, of `bits` significant bits; when
// `sortedCodes` is given, the codes in the new order too.
void radixSort(std::span<int> order, const std::vector<quint64> &code, int bits,
               std::vector<quint64> *sortedCodes = nullptr)
{
    const size_t count = order.size();
    if (count < 512 || bits == 0) {
        if (bits > 0) {
            std::stable_sort(order.begin(), order.end(),
                             [&code](int a, int b) { return code[size_t(a)] < code[size_t(b)]; });
        }
        if (sortedCodes) {
            sortedCodes->resize(count);
            for (size_t i = 0; i < count; ++i)
                (*sortedCodes)[i] = code[size_t(order[i])];
        }
        return;
    }
    if (bits <= 32) {
        // Key and position packed in one word: half the bytes to move.
        std::vector<quint64> items(count);
        for (size_t i = 0; i < count; ++i)
            items[i] = code[size_t(order[i])] << 32 | quint32(order[i]);
        radixPasses(
            items, bits, [](quint64 item) { return item >> 32; },
            [](quint64 item) { return int(quint32(item)); }, order, sortedCodes);
        return;
    }
    struct Item
    {
        quint64 key;
        int position;
    };
    std::vector<Item> items(count);
    for (size_t i = 0; i < count; ++i)
        items[i] = {code[size_t(order[i])], order[i]};
    radixPasses(
        items, bits, [](const Item &item) { return item.key; },
        [](const Item &item) { return item.position; }, order, sortedCodes);
}

// The codes of several keys side by side in one 64-bit code, the first key highest.
std::vector<quint64> combinedCodes(std::span<const OrderedKey *const> keys, size_t count)
{
    std::vector<quint64> codes(count, 0);
    for (const OrderedKey *key : keys) {
        for (size_t i = 0; i < count; ++i)
            codes[i] = (key->bits >= 64 ? 0 : codes[i] << key->bits) | key->codes[i];
    }
    return codes;
}

} // namespace

QCollator textCollator()
{
    return QCollator(QLocale(QLocale::Portuguese, QLocale::Portugal));
}

std::vector<qint64> collationRanks(const std::vector<QString> &texts)
{
    // The collation's sort key is made once per distinct text, not once per comparison.
    const QCollator collator = textCollator();
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(texts.size());
    for (const QString &text : texts)
        sortKeys.push_back(collator.sortKey(text));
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
    return rank;
}

namespace {

// Puts the cell read at index k back at the position it was asked for, positionOf[k].
template<typename T> void scatter(std::vector<T> &cells, const std::vector<int> &positionOf)
{
    if (cells.empty())
        return;
    std::vector<T> given(cells.size());
    for (size_t k = 0; k < cells.size(); ++k)
        given[size_t(positionOf[k])] = std::move(cells[k]);
    cells = std::move(given);
}

// The cells of `rows`, in their order, out of cells read for every row from 0 on.
template<typename T> void gather(std::vector<T> &cells, std::span<const int> rows)
{
    if (cells.empty())
        return;
    std::vector<T> picked(rows.size());
    for (size_t position = 0; position < rows.size(); ++position)
        picked[position] = cells[size_t(rows[position])];
    cells = std::move(picked);
}

} // namespace

void readCells(const DataSource &source, int field, std::span<const int> rows, ColumnValues &values,
               bool nullsOnly)
{
    const auto read = [&](std::span<const int> ascending) {
        if (nullsOnly)
            source.readNulls(field, ascending, values.nulls);
        else
            source.readColumn(field, ascending, values);
    };
    if (std::is_sorted(rows.begin(), rows.end())) {
        read(rows);
        return;
    }
    const int end = *std::max_element(rows.begin(), rows.end()) + 1;
    // Rows that cover most of the source (a sorted or grouped result) are read by reading
    // every row front to back and picking theirs: independent loads, where putting the rows
    // in order first scatters writes across memory several times over. Text blobs are read
    // only for the rows given, each read being a trip to the database.
    if (rows.size() >= size_t(end) / 2 && source.column(field).type != ColumnType::TextBlob) {
        std::vector<int> every(static_cast<size_t>(end));
        std::iota(every.begin(), every.end(), 0);
        read(every);
        every = {};
        gather(values.nulls, rows);
        gather(values.integers, rows);
        gather(values.reals, rows);
        gather(values.textIds, rows);
        return;
    }
    // A counting sort by row number, stable, so that a row given twice is read twice.
    std::vector<int> next(size_t(end) + 1, 0);
    for (int row : rows)
        ++next[size_t(row) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<int> ascending(rows.size());
    std::vector<int> positionOf(rows.size());
    for (size_t position = 0; position < rows.size(); ++position) {
        const int k = next[size_t(rows[position])]++;
        ascending[size_t(k)] = rows[position];
        positionOf[size_t(k)] = int(position);
    }
    next = {};
    read(ascending);
    scatter(values.nulls, positionOf);
    scatter(values.integers, positionOf);
    scatter(values.reals, positionOf);
    scatter(values.textIds, positionOf);
}

OrderedKey orderedKey(const DataSource &source, const SortKey &key, std::span<const int> rows)
{
    const size_t count = rows.size();
    const ColumnType type = source.column(key.field).type;
    ColumnValues values;
    std::vector<quint64> ordered(count, 0);
    readCells(source, key.field, rows, values, type == ColumnType::BinaryBlob);
    if (isTextColumn(type)) {
        const std::vector<qint64> rank = collationRanks(values.texts);
        for (size_t i = 0; i < count; ++i)
            ordered[i] = values.nulls[i] ? 0 : quint64(rank[size_t(values.textIds[i])]);
    } else if (type == ColumnType::Float) {
        for (size_t i = 0; i < count; ++i)
            ordered[i] = orderedBits(values.reals[i]);
    } else if (type != ColumnType::BinaryBlob) {
        for (size_t i = 0; i < count; ++i)
            ordered[i] = quint64(values.integers[i]) ^ SignBit;
    }

    // Codes count from the least value, so that a narrow range takes few bits.
    quint64 least = std::numeric_limits<quint64>::max(), greatest = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!values.nulls[i]) {
            least = std::min(least, ordered[i]);
            greatest = std::max(greatest, ordered[i]);
        }
    }
    OrderedKey result;
    result.descending = key.order == Qt::DescendingOrder;
    const bool anyValue = least <= greatest;
    const quint64 range = anyValue ? greatest - least : 0;
    const bool nullsApart = range == std::numeric_limits<quint64>::max();
    const quint64 top = nullsApart ? range : range + 1;
    for (size_t i = 0; i < count; ++i) {
        quint64 &code = ordered[i];
        code = values.nulls[i] ? 0 : code - least + (nullsApart ? 0 : 1);
        if (result.descending)
            code = top - code;
    }
    result.codes = std::move(ordered);
    result.bits = std::bit_width(top);
    if (nullsApart)
        result.nulls = std::move(values.nulls);
    return result;
}

std::vector<int> stableOrder(const std::vector<OrderedKey> &keys, size_t count,
                             std::vector<quint64> *sortedCodes)
{
    if (sortedCodes)
        sortedCodes->clear();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // From the last key to the first, as many keys at a time as fit in 64 bits: each pass
    // is stable, so earlier keys decide and later ones break their ties.
    size_t end = keys.size();
    while (end > 0) {
        std::vector<const OrderedKey *> chunk;
        int bits = 0;
        size_t begin = end;
        while (begin > 0 && (chunk.empty() || bits + keys[begin - 1].bits <= 64)
               && keys[begin - 1].nulls.empty()) {
            --begin;
            bits += keys[begin].bits;
            chunk.insert(chunk.begin(), &keys[begin]);
        }
        if (chunk.empty()) {
            // Values across all 64 bits: NULLs first (last when descending), then the rest.
            const OrderedKey &key = keys[--end];
            const auto split = std::stable_partition(order.begin(), order.end(), [&](int position) {
                return bool(key.nulls[size_t(position)]) != key.descending;
            });
            if (key.descending)
                radixSort(std::span<int>(order.begin(), split), key.codes, 64);
            else
                radixSort(std::span<int>(split, order.end()), key.codes, 64);
            continue;
        }
        // The last pass is the first keys': when it holds them all, its codes are wanted.
        std::vector<quint64> *wanted = begin == 0 && end == keys.size() ? sortedCodes : nullptr;
        if (chunk.size() == 1)
            radixSort(order, chunk.front()->codes, bits, wanted);
        else
            radixSort(order, combinedCodes(chunk, count), bits, wanted);
        end = begin;
    }
    return order;
}

std::vector<int> sortedRows(const DataSource &source, const std::vector<SortKey> &keys, std::vector<int> rows)
{
    std::vector<OrderedKey> ordered;
    for (const SortKey &key : keys) {
        if (key.field >= 0 && key.field < source.columnCount())
            ordered.push_back(orderedKey(source, key, rows));
    }
    if (ordered.empty())
        return rows;
    const std::vector<int> order = stableOrder(ordered, rows.size());
    std::vector<int> sorted(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows[size_t(order[i])];
    return sorted;
}

std::vector<int> sortedRows(const DataSource &source, const std::vector<SortKey> &keys)
{
    std::vector<int> rows(size_t(source.rowCount()));
    std::iota(rows.begin(), rows.end(), 0);
    return sortedRows(source, keys, std::move(rows));
}

} // namespace grid
