/*
 * Collects a column's distinct non-NULL values over a row list, either as sorted typed keys or as
 * collated texts. It then turns them back into shown text or into a QVariant for filter
 * conditions. The constructor picks collectKeys or collectTexts by column type. text() formats a
 * key the first time it is asked for and caches the result in the mutable m_texts, while value()
 * rebuilds the typed value from the same key. valueFromText and valueToText convert between what
 * the user types in a condition editor and those QVariant values.
 */
#include "grid/core/DistinctValues.h"

#include "base/PtText.h"
#include "grid/core/CellFormat.h"
#include "grid/core/OrderedKey.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace Qt::StringLiterals;

namespace grid {

namespace {

// Below this many units a scaled integer has at most 15 significant digits, which a double
// carries exactly through its shortest decimal form.
constexpr qint64 ExactInDouble = 1000000000000000;

// Calls visit(row) for the rows, or every row of the source, while it returns true.
template<typename Visit> void forEachRow(const DataSource &source, const std::vector<int> *rows, Visit visit)
{
    if (rows) {
        // The loop body is empty: visit runs in the condition, and a false return ends the walk.
        for (auto row = rows->cbegin(); row != rows->cend() && visit(*row); ++row) { }
        return;
    }
    for (int row = 0, count = source.rowCount(); row < count && visit(row); ++row) { }
}

template<typename T> void sortUnique(std::vector<T> &values)
{
    // Sorting and then unique leaves each key once, in ascending order.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

} // namespace

DistinctValues::DistinctValues(const DataSource &source, int field, const std::vector<int> *rows,
                               const QString &containing, int textLimit)
    : m_column(source.column(field))
{
    // Text blobs and binary blobs collect nothing, so count stays 0.
    if (m_column.type == ColumnType::Text)
        collectTexts(source, field, rows, containing, textLimit);
    else if (m_column.type != ColumnType::TextBlob && m_column.type != ColumnType::BinaryBlob)
        collectKeys(source, field, rows);
}

void DistinctValues::collectKeys(const DataSource &source, int field, const std::vector<int> *rows)
{
    const ColumnType type = m_column.type;
    if (type == ColumnType::Float) {
        forEachRow(source, rows, [&](int row) {
            if (!source.isNull(row, field))
                m_reals.push_back(source.real(row, field) + 0.0); // -0 joins 0
            return true;
        });
        sortUnique(m_reals);
        // Float columns leave m_keys empty; text() and value() read m_reals instead.
        m_count = int(m_reals.size());
        return;
    }
    forEachRow(source, rows, [&](int row) {
        if (source.isNull(row, field))
            return true;
        // The default case covers Integer and Boolean, both read through int64.
        switch (type) {
        case ColumnType::Date:
            m_keys.push_back(source.date(row, field).toJulianDay());
            break;
        case ColumnType::Time:
            m_keys.push_back(source.time(row, field).msecsSinceStartOfDay());
            break;
        case ColumnType::Timestamp:
            m_keys.push_back(timestampKey(source.date(row, field), source.time(row, field)));
            break;
        default:
            m_keys.push_back(source.int64(row, field));
        }
        return true;
    });
    sortUnique(m_keys);
    m_count = int(m_keys.size());
}

// Each distinct text is met in a hash and given its collation key once; the keys, not the
// texts, are compared while sorting. The rows are read a block at a time as a dictionary, so
// a text is looked up once per block it appears in rather than once per row.
void DistinctValues::collectTexts(const DataSource &source, int field, const std::vector<int> *rows,
                                  const QString &containing, int limit)
{
    // Reading 65536 rows per readColumn call keeps each ColumnValues no larger than one block.
    constexpr size_t BlockRows = 65536;
    QHash<QString, int> seen;
    std::vector<QString> texts;
    std::vector<int> block;
    std::vector<quint8> met;
    ColumnValues values;
    const size_t total = rows ? rows->size() : size_t(source.rowCount());
    for (size_t start = 0; start < total; start += BlockRows) {
        const size_t size = std::min(BlockRows, total - start);
        // Without a row list the block is the consecutive row numbers from `start`, e.g. the
        // second block is rows 65536 to 131071.
        if (!rows) {
            block.resize(size);
            std::iota(block.begin(), block.end(), int(start));
        }
        // Either a span into the caller's list or the generated block; the caller's rows are not
        // copied.
        source.readColumn(field, rows ? std::span<const int>(rows->data() + start, size) : block, values);
        // `met` is per block, because an id repeats once for each row holding that text; `seen`
        // spans all blocks.
        met.assign(values.texts.size(), 0);
        for (const int id : values.textIds) {
            // NULL cells have id -1.
            if (id < 0 || met[size_t(id)])
                continue;
            met[size_t(id)] = 1;
            QString &text = values.texts[size_t(id)];
            if (text.isEmpty() || seen.contains(text))
                continue;
            // The `containing` test comes before the limit, so a narrowing part can bring a long
            // list under it.
            if (!containing.isEmpty() && !text.contains(containing, Qt::CaseInsensitive))
                continue;
            seen.insert(text, 0);
            // The text is moved out of values.texts; `met` keeps its id from being used again in
            // this block, and the next readColumn refills values.
            texts.push_back(std::move(text));
            // The test is "> limit", so exactly `limit` texts are still listed. One more stops the
            // reading with m_count left 0 and m_texts empty.
            if (int(texts.size()) > limit) {
                m_truncated = true;
                return;
            }
        }
    }
    // The hash is no longer needed once `texts` holds every distinct value.
    seen.clear();

    const QCollator collator = textCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        // Texts the collator ranks equal fall back to plain QString order, so the ordering is
        // strict and gives the same result every time.
        return c != 0 ? c < 0 : texts[size_t(a)] < texts[size_t(b)];
    });
    m_texts.reserve(texts.size());
    // Moves each text into m_texts in collated order, leaving `texts` with moved-from strings.
    for (const int i : order)
        m_texts.push_back(std::move(texts[size_t(i)]));
    m_count = int(m_texts.size());
}

QString DistinctValues::text(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    // For non-text columns m_texts starts empty and is sized to count on the first call; a null
    // QString marks a slot not yet formatted.
    if (m_texts.empty())
        m_texts.resize(size_t(m_count));
    QString &text = m_texts[size_t(index)];
    // A non-null slot is either a cached format or, for text columns, the collected text.
    if (!text.isNull())
        return text;
    // Float columns have no keys, so the key is 0 there and their text comes from m_reals.
    const qint64 key = m_keys.empty() ? 0 : m_keys[size_t(index)];
    switch (m_column.type) {
    case ColumnType::Integer:
        text = base::pt::formatScaled(key, m_column.scale);
        break;
    case ColumnType::Float:
        text = base::pt::formatFloat(m_reals[size_t(index)], m_column.precision);
        break;
    case ColumnType::Date:
        text = base::pt::formatDate(QDate::fromJulianDay(key));
        break;
    case ColumnType::Time:
        text = base::pt::formatTime(QTime::fromMSecsSinceStartOfDay(int(key)));
        break;
    // The key is split back into day and time: day 2460000 at 12:00 is 212544043200000, which
    // divides to 2460000 and leaves 43200000 ms.
    case ColumnType::Timestamp:
        text = base::pt::formatTimestamp(QDate::fromJulianDay(key / MillisecondsPerDay),
                                         QTime::fromMSecsSinceStartOfDay(int(key % MillisecondsPerDay)));
        break;
    case ColumnType::Boolean:
        text = base::pt::formatBoolean(key != 0);
        break;
    case ColumnType::Text:
    case ColumnType::TextBlob:
    // Text columns already hold their texts and blobs have no values, so these cases leave the
    // slot as it is.
    case ColumnType::BinaryBlob:
        break;
    }
    return text;
}

QVariant DistinctValues::value(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    // Text columns return the collected text with its case intact.
    if (isTextColumn(m_column.type))
        return m_texts[size_t(index)];
    if (m_column.type == ColumnType::Float)
        return m_reals[size_t(index)];
    const qint64 key = m_keys[size_t(index)];
    switch (m_column.type) {
    case ColumnType::Integer:
        // Unscaled integers come back exactly, as qlonglong.
        if (m_column.scale <= 0)
            return qlonglong(key);
        // Units 12345 at scale 2 give 123.45. From 15 digits on, the shown text with its comma is
        // returned instead, so no digits are rounded away by a double.
        if (key > -ExactInDouble && key < ExactInDouble)
            return double(key) / std::pow(10.0, m_column.scale);
        return text(index);
    case ColumnType::Date:
        return QDate::fromJulianDay(key);
    case ColumnType::Time:
        // A time key is below one day in milliseconds, so it fits an int.
        return QTime::fromMSecsSinceStartOfDay(int(key));
    case ColumnType::Timestamp:
        return QDateTime(QDate::fromJulianDay(key / MillisecondsPerDay),
                         QTime::fromMSecsSinceStartOfDay(int(key % MillisecondsPerDay)));
    case ColumnType::Boolean:
        return key != 0;
    default:
        return {};
    }
}

// Works through text(), so a search formats and caches every non-text value.
std::vector<int> DistinctValues::find(const QString &part) const
{
    std::vector<int> found;
    for (int i = 0; i < m_count; ++i) {
        if (text(i).contains(part, Qt::CaseInsensitive))
            found.push_back(i);
    }
    return found;
}

base::pt::Parsed<QVariant> valueFromText(const QString &typed, const SourceColumn &column)
{
    using base::pt::Parsed;
    // Wraps any Parsed<T> into a Parsed<QVariant>, passing a refusal's message on unchanged.
    const auto variant = [](const auto &parsed) -> Parsed<QVariant> {
        if (!parsed)
            return Parsed<QVariant>::refused(parsed.message());
        return QVariant(*parsed);
    };
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::TextBlob:
        // Blank or whitespace-only input falls to the final refusal; any other text is kept
        // untrimmed.
        if (typed.trimmed().isEmpty())
            break;
        return QVariant(typed);
    case ColumnType::Integer: {
        const Parsed<base::pt::Decimal> decimal = base::pt::parseDecimal(typed);
        if (!decimal)
            return Parsed<QVariant>::refused(decimal.message());
        // A whole number on an unscaled column stays qlonglong, e.g. "42"; a typed fraction such
        // as "2,5" goes on to the double path.
        if (decimal->scale == 0 && column.scale <= 0)
            return QVariant(qlonglong(decimal->units));
        // Digits a double would round are kept as text; the filter reads them exactly.
        if (decimal->units <= -ExactInDouble || decimal->units >= ExactInDouble)
            return QVariant(base::pt::formatScaled(decimal->units, decimal->scale));
        // Parsed again as a double, e.g. "12,5" gives 12.5.
        return variant(base::pt::parseFloat(typed));
    }
    case ColumnType::Float:
        return variant(base::pt::parseFloat(typed));
    case ColumnType::Boolean:
        return variant(base::pt::parseBoolean(typed));
    case ColumnType::Date:
        return variant(base::pt::parseDate(typed));
    case ColumnType::Time:
        return variant(base::pt::parseTime(typed));
    case ColumnType::Timestamp:
        return variant(base::pt::parseTimestamp(typed));
    case ColumnType::BinaryBlob:
        // Binary blobs take no typed value.
        return Parsed<QVariant>::refused(u"Valor inválido"_s);
    }
    // Reached by blank texts through the break above.
    return Parsed<QVariant>::refused(base::pt::NoValue.toString());
}

QString valueToText(const QVariant &value)
{
    // The inverse of valueFromText for the types it produces. Doubles get 15 significant digits,
    // and qlonglong and QString values fall to toString().
    switch (value.typeId()) {
    case QMetaType::QDate:
        return base::pt::formatDate(value.toDate());
    case QMetaType::QTime:
        return base::pt::formatTime(value.toTime());
    case QMetaType::QDateTime:
        return base::pt::formatTimestamp(value.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return base::pt::formatFloat(value.toDouble(), 15);
    case QMetaType::Bool:
        return base::pt::formatBoolean(value.toBool());
    default:
        return value.toString();
    }
}

} // namespace grid
