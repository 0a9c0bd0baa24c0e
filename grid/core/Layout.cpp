/*
 * Saves a grid's arrangement (columns, grouping, filter, summaries, options and chart) as one
 * framed binary record of tagged sections, and restores it. saveLayout builds each section with a
 * Writer, and writeFramed puts the magic, version, body length and checksum in front of the body.
 * restoreLayout first reads everything into a StoredLayout through Readers that check every
 * length, throwing LayoutError on any damage. Only then does it map the stored column names onto
 * the current ColumnSet and replace the layout in a single assignment. Columns are referred to by
 * name, not index, so saved items whose column no longer exists are dropped.
 */
#include "grid/core/Layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace grid {

namespace {

// Magic holds eight characters plus the terminating NUL; MagicSize leaves the NUL out, so exactly
// eight bytes are written and compared.
constexpr char Magic[] = "VLQ2GRID";
constexpr qsizetype MagicSize = 8;
// Version 3 is version 2 with the operator Exactly or a chart section; a layout without them
// is still written as version 2, which earlier readers know.
constexpr quint16 FormatVersion = 3;
constexpr quint16 FormatVersionWithoutExactly = 2;
// Magic, quint16 version, quint32 body length and quint16 checksum: 16 bytes, read by readStored
// in that same order.
constexpr qsizetype HeaderSize = MagicSize + 2 + 4 + 2;
// Each section in the body is a quint16 tag, a quint32 length, then that many bytes; readStored
// skips any tag it does not know.
constexpr quint16 ColumnsTag = 1;
constexpr quint16 GroupingTag = 2;
constexpr quint16 FilterTag = 3;
constexpr quint16 SummariesTag = 4;
constexpr quint16 OptionsTag = 5;
constexpr quint16 ChartTag = 6;
// The widest stored column width readColumns accepts; anything wider counts as damage.
constexpr int MaxWidth = 100000;

// Every read failure ends here, and the throw keeps a half-read layout from being applied, because
// restoreLayout changes nothing until readStored has returned.
[[noreturn]] void corrupt()
{
    throw LayoutError(QStringLiteral("A disposição guardada da grelha está danificada e não foi aplicada."));
}

// Appends big-endian numbers and length-prefixed UTF-8 text to a growing byte array, in the form
// Reader takes them back.
class Writer
{
public:
    // Converting to big-endian makes the stored bytes the same whatever the host's byte order.
    template<typename T> void put(T value)
    {
        char bytes[sizeof(T)];
        qToBigEndian(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
    // The prefix counts UTF-8 bytes, not QString characters: "ção" is 3 characters but 5 bytes.
    void putText(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        put(quint32(utf8.size()));
        m_bytes.append(utf8);
    }
    void putBytes(const QByteArray &bytes) { m_bytes.append(bytes); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads within a byte range; every length is checked against the bytes that remain before
// anything is taken, so a damaged length can neither overrun nor make us allocate.
class Reader
{
public:
    // Holds only a view, so the bytes it reads must outlive the Reader; reading starts at offset
    // 0.
    explicit Reader(QByteArrayView bytes)
        : m_bytes(bytes)
    { }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return remaining() == 0; }
    template<typename T> T get()
    {
        if (remaining() < qsizetype(sizeof(T)))
            corrupt();
        const T value = qFromBigEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return value;
    }
    // The returned view points into the same bytes without copying, and it is used to give each
    // section or record its own bounded Reader.
    QByteArrayView take(quint32 length)
    {
        if (remaining() < qsizetype(length))
            corrupt();
        const QByteArrayView part = m_bytes.sliced(m_pos, length);
        m_pos += length;
        return part;
    }
    // Invalid UTF-8 is treated as damage rather than replaced with substitute characters.
    QString text()
    {
        const QByteArrayView utf8 = take(get<quint32>());
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString result = decoder(utf8);
        if (decoder.hasError())
            corrupt();
        return result;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// One column's saved state; on restore it is matched to a current column by name.
struct StoredColumn
{
    QString name;
    bool visible;
    int width;
    int position;
    Qt::SortOrder sortOrder;
    int sortIndex;
    Qt::Alignment alignment;
};

// A count, then each column as a record with its own length prefix, so readColumns can read each
// record through a Reader limited to it.
QByteArray columnsSection(const ColumnSet &columns)
{
    Writer section;
    section.put(quint32(columns.count()));
    for (const Column &column : columns.columns()) {
        Writer record;
        record.putText(column.name);
        record.put(quint8(column.visible));
        record.put(qint32(column.width));
        record.put(qint32(column.position));
        // The sort order is stored as a flag: 1 for descending, 0 for ascending.
        record.put(quint8(column.sortOrder == Qt::DescendingOrder));
        record.put(qint32(column.sortIndex));
        record.put(quint32(column.alignment.toInt()));
        section.put(quint32(record.bytes().size()));
        section.putBytes(record.bytes());
    }
    return section.bytes();
}

// Reads and validates the columns section; any bad field, duplicate name or leftover byte rejects
// the whole section.
std::vector<StoredColumn> readColumns(QByteArrayView bytes)
{
    Reader reader(bytes);
    const quint32 count = reader.get<quint32>();
    // An empty name still costs the record's length prefix and the text's length prefix, so every
    // record takes at least 26 bytes; with 100 bytes left, at most 3 columns fit, and a larger
    // count is refused before reserve.
    constexpr qsizetype SmallestRecord = 4 + 4 + 1 + 4 + 4 + 1 + 4 + 4;
    if (qsizetype(count) > reader.remaining() / SmallestRecord)
        corrupt();
    std::vector<StoredColumn> stored;
    stored.reserve(count);
    QHash<QString, int> names;
    for (quint32 i = 0; i < count; ++i) {
        // Bytes a record holds after the fields read here are left unread and do not count as
        // damage.
        Reader record(reader.take(reader.get<quint32>()));
        StoredColumn column;
        column.name = record.text();
        const quint8 visible = record.get<quint8>();
        column.width = record.get<qint32>();
        column.position = record.get<qint32>();
        const quint8 descending = record.get<quint8>();
        column.sortIndex = record.get<qint32>();
        column.alignment = Qt::Alignment::fromInt(int(record.get<quint32>()));
        // Names are compared upper-cased, so "Name" and "NAME" are duplicates; sortIndex -1 means
        // unsorted, and any other value must be below the column count.
        if (column.name.isEmpty() || names.contains(column.name.toUpper()) || visible > 1 || descending > 1
            || column.width < 0 || column.width > MaxWidth || column.position < 0 || column.sortIndex < -1
            || column.sortIndex >= qint32(count)) {
            corrupt();
        }
        names.insert(column.name.toUpper(), int(i));
        column.visible = visible;
        column.sortOrder = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        stored.push_back(column);
    }
    // Bytes left after the last counted record make the section damaged.
    if (!reader.atEnd())
        corrupt();
    return stored;
}

// Reads up to `length` bytes in pieces, so that a damaged length field costs only the bytes
// that are really there.
QByteArray readUpTo(QIODevice &device, quint32 length)
{
    QByteArray bytes;
    while (quint32(bytes.size()) < length) {
        // At most 64 KiB per read; an empty piece, at end of data or on error, ends the loop, and
        // the caller notices the shortfall by comparing sizes.
        const QByteArray piece = device.read(std::min<qint64>(length - quint32(bytes.size()), 65536));
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    return bytes;
}

// Applies saved column state by name; current columns without a saved record become visible and
// unsorted, keep their width and alignment, and are moved after all the matched columns.
void applyStored(ColumnSet &columns, const std::vector<StoredColumn> &stored)
{
    std::vector<std::optional<StoredColumn>> matched(size_t(columns.count()));
    for (const StoredColumn &s : stored) {
        const int index = columns.indexOf(s.name);
        if (index >= 0)
            matched[size_t(index)] = s;
    }
    std::vector<int> order = columns.visualOrder();
    // The stable sort orders matched columns by their stored position and keeps unmatched ones
    // after them in their present order: with the order A, B, C, B saved at 0, A saved at 5 and C
    // unsaved, the result is B, A, C.
    std::stable_sort(order.begin(), order.end(), [&matched](int a, int b) {
        const auto &ma = matched[size_t(a)];
        const auto &mb = matched[size_t(b)];
        if (ma && mb)
            return ma->position < mb->position;
        return ma && !mb;
    });
    for (int index = 0; index < columns.count(); ++index) {
        Column &column = columns[index];
        const auto &m = matched[size_t(index)];
        column.visible = m ? m->visible : true;
        column.sortIndex = m ? m->sortIndex : -1;
        column.sortOrder = m ? m->sortOrder : Qt::AscendingOrder;
        if (m) {
            column.width = m->width;
            column.alignment = m->alignment;
        }
    }
    columns.setVisualOrder(order);
    // The copied sort indexes can have gaps where saved sorted columns no longer exist, so
    // normaliseSortIndexes runs only after every column has been set.
    columns.normaliseSortIndexes();
}

// Filter values keep their type in the bytes: a layout must not depend on how Qt happens to
// stream a QVariant.
// List holds the values of "pertence à série"; its items are never lists.
enum class ValueType : quint8 { Null, Integer, Real, Text, Date, Time, DateTime, Boolean, List };

// Written in place of a Julian day when the date is invalid.
constexpr qint64 NoDate = std::numeric_limits<qint64>::min();
// The writer and the reader share this nesting limit, which also bounds the recursion of
// readFilterGroup.
constexpr int MaxFilterDepth = 32;
// The tallest row height readOptions accepts.
constexpr int MaxRowHeight = 10000;

// A filter condition naming its column instead of holding a source field.
struct StoredCondition
{
    QString column;
    FilterOperator op;
    QVariant value;
    QVariant value2;
};

struct StoredGroup
{
    FilterJoin join = FilterJoin::And;
    std::vector<StoredCondition> conditions;
    std::vector<StoredGroup> groups;
};

struct StoredSummary
{
    QString column;
    SummaryKind kind;
};

// What the bytes hold, read completely before anything is applied.
struct StoredLayout
{
    // Each optional is set only when its section appears; for a missing section, restoreLayout
    // keeps the default from a fresh GridLayout.
    std::optional<std::vector<StoredColumn>> columns;
    std::optional<QStringList> grouping;
    std::optional<StoredGroup> filter;
    std::optional<std::pair<std::vector<StoredSummary>, std::vector<StoredSummary>>> summaries;
    // These defaults apply when the record has no options section.
    bool filterActive = true;
    int rowHeight = 0;
    bool groupByBoxVisible = false;
    bool hasOptions = false;
    std::optional<std::pair<ChartSettings, QString>> chart; // with the summary's column name
    // Set when a chart section was present but could not be read; restoreLayout then reports it.
    bool chartUnreadable = false;
};

// Stores the Julian day as a qint64, or NoDate for an invalid date.
void putDate(Writer &out, const QDate &date)
{
    out.put(qint64(date.isValid() ? date.toJulianDay() : NoDate));
}

// Stores milliseconds since midnight, or -1 for an invalid time.
void putTime(Writer &out, const QTime &time)
{
    out.put(qint32(time.isValid() ? time.msecsSinceStartOfDay() : -1));
}

// Writes a type byte, then the payload; every integer type is written as a qint64, so it reads
// back as qlonglong, and any type not listed is written as text through toString.
void putValue(Writer &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out.put(quint8(ValueType::Null));
        return;
    case QMetaType::Bool:
        out.put(quint8(ValueType::Boolean));
        out.put(quint8(value.toBool()));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out.put(quint8(ValueType::Integer));
        out.put(qint64(value.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out.put(quint8(ValueType::Real));
        out.put(value.toDouble());
        return;
    case QMetaType::QDate:
        out.put(quint8(ValueType::Date));
        putDate(out, value.toDate());
        return;
    case QMetaType::QTime:
        out.put(quint8(ValueType::Time));
        putTime(out, value.toTime());
        return;
    // Only the date part and the time part are written, each in its own form.
    case QMetaType::QDateTime: {
        const QDateTime stamp = value.toDateTime();
        out.put(quint8(ValueType::DateTime));
        putDate(out, stamp.date());
        putTime(out, stamp.time());
        return;
    }
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        out.put(quint8(ValueType::List));
        out.put(quint32(items.size()));
        for (const QVariant &item : items)
            putValue(out, item.typeId() == QMetaType::QVariantList ? QVariant() : item);
        return;
    }
    default:
        out.put(quint8(ValueType::Text));
        out.putText(value.toString());
        return;
    }
}

// A Julian day that QDate cannot represent counts as damage.
QDate readDate(Reader &in)
{
    const qint64 day = in.get<qint64>();
    if (day == NoDate)
        return {};
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid())
        corrupt();
    return date;
}

// -1 stands for a null time; any other value must lie within one day.
QTime readTime(Reader &in)
{
    const qint32 msecs = in.get<qint32>();
    if (msecs == -1)
        return {};
    if (msecs < 0 || msecs >= MillisecondsPerDay)
        corrupt();
    return QTime::fromMSecsSinceStartOfDay(msecs);
}

// A list's count, refused when the bytes left could not hold that many of its smallest item.
quint32 readCount(Reader &in, qsizetype smallestItem)
{
    const quint32 count = in.get<quint32>();
    if (qsizetype(count) > in.remaining() / smallestItem)
        corrupt();
    return count;
}

// inList is true only for a list's items, so a list found at that level counts as damage.
QVariant readValue(Reader &in, bool inList = false)
{
    switch (ValueType(in.get<quint8>())) {
    case ValueType::Null:
        return {};
    case ValueType::Integer:
        return qlonglong(in.get<qint64>());
    case ValueType::Real:
        return in.get<double>();
    case ValueType::Text:
        return in.text();
    case ValueType::Date:
        return readDate(in);
    case ValueType::Time:
        return readTime(in);
    case ValueType::DateTime: {
        const QDate date = readDate(in);
        const QTime time = readTime(in);
        // Null parts read back as null and are passed to QDateTime as they are.
        return QDateTime(date, time);
    }
    case ValueType::Boolean: {
        const quint8 flag = in.get<quint8>();
        if (flag > 1)
            corrupt();
        return bool(flag);
    }
    case ValueType::List: {
        if (inList)
            corrupt();
        // The smallest item is a single Null type byte.
        const quint32 count = readCount(in, 1);
        QVariantList items;
        items.reserve(count);
        for (quint32 i = 0; i < count; ++i)
            items.append(readValue(in, true));
        return items;
    }
    }
    // A type byte outside the enum matches no case and ends here.
    corrupt();
}

// The name of the column that shows a source field; empty when none does.
QString nameOfField(const ColumnSet &columns, int field)
{
    for (const Column &column : columns.columns()) {
        if (column.field == field)
            return column.name;
    }
    return {};
}

// Grouping indexes are saved as column names; indexes outside the column set are left out.
QByteArray groupingSection(const GridLayout &layout)
{
    QStringList names;
    for (const int index : layout.grouping) {
        if (index >= 0 && index < layout.columns.count())
            names.append(layout.columns.at(index).name);
    }
    Writer out;
    out.put(quint32(names.size()));
    for (const QString &name : std::as_const(names))
        out.putText(name);
    return out.bytes();
}

// Each name takes at least its 4-byte length prefix, which bounds the count.
QStringList readGrouping(QByteArrayView bytes)
{
    Reader in(bytes);
    const quint32 count = readCount(in, 4);
    QStringList names;
    for (quint32 i = 0; i < count; ++i)
        names.append(in.text());
    if (!in.atEnd())
        corrupt();
    return names;
}

// Conditions on a field that no column shows are left out, and the count written is of the kept
// ones; depth starts at 0, so the root plus 32 nested levels can be saved.
void putFilterGroup(Writer &out, const FilterGroup &group, const ColumnSet &columns, int depth = 0)
{
    // Readers refuse deeper trees as damage, so none is written.
    if (depth > MaxFilterDepth)
        throw LayoutError(
            QStringLiteral("O filtro tem grupos dentro de grupos a mais para ser guardado (no máximo %1).")
                .arg(MaxFilterDepth));
    out.put(quint8(group.join));
    std::vector<std::pair<QString, const FilterCondition *>> named;
    for (const FilterCondition &condition : group.conditions) {
        if (QString name = nameOfField(columns, condition.field); !name.isEmpty())
            named.emplace_back(name, &condition);
    }
    out.put(quint32(named.size()));
    for (const auto &[name, condition] : named) {
        out.putText(name);
        out.put(quint8(condition->op));
        putValue(out, condition->value);
        putValue(out, condition->value2);
    }
    out.put(quint32(group.groups.size()));
    for (const FilterGroup &child : group.groups)
        putFilterGroup(out, child, columns, depth + 1);
}

// Reads one group and, recursively, its children; the depth check limits nesting even when the
// bytes are long enough to hold deeper levels.
StoredGroup readFilterGroup(Reader &in, int depth)
{
    if (depth > MaxFilterDepth)
        corrupt();
    StoredGroup group;
    const quint8 join = in.get<quint8>();
    // Join values above NotOr, the last one accepted, are refused.
    if (join > quint8(FilterJoin::NotOr))
        corrupt();
    group.join = FilterJoin(join);
    // An empty name's prefix, the operator byte, and two one-byte Null values make 7 bytes.
    constexpr qsizetype SmallestCondition = 4 + 1 + 1 + 1;
    const quint32 conditions = readCount(in, SmallestCondition);
    group.conditions.reserve(conditions);
    for (quint32 i = 0; i < conditions; ++i) {
        StoredCondition condition;
        condition.column = in.text();
        const quint8 op = in.get<quint8>();
        if (op > quint8(FilterOperator::Exactly))
            corrupt();
        condition.op = FilterOperator(op);
        condition.value = readValue(in);
        condition.value2 = readValue(in);
        group.conditions.push_back(std::move(condition));
    }
    // A join byte and two empty counts make 9 bytes.
    constexpr qsizetype SmallestGroup = 1 + 4 + 4;
    const quint32 groups = readCount(in, SmallestGroup);
    group.groups.reserve(groups);
    for (quint32 i = 0; i < groups; ++i)
        group.groups.push_back(readFilterGroup(in, depth + 1));
    return group;
}

// The section must hold exactly one root group and nothing after it.
StoredGroup readFilter(QByteArrayView bytes)
{
    Reader in(bytes);
    StoredGroup root = readFilterGroup(in, 0);
    if (!in.atEnd())
        corrupt();
    return root;
}

// As with filters, items whose field no column shows are not written.
void putSummaries(Writer &out, const Summaries &summaries, const ColumnSet &columns)
{
    std::vector<std::pair<QString, SummaryKind>> named;
    for (const SummaryItem &item : summaries.items) {
        if (QString name = nameOfField(columns, item.field); !name.isEmpty())
            named.emplace_back(name, item.kind);
    }
    out.put(quint32(named.size()));
    for (const auto &[name, kind] : named) {
        out.putText(name);
        out.put(quint8(kind));
    }
}

// An empty name's 4-byte prefix plus the kind byte make the smallest item; kinds above Average are
// refused.
std::vector<StoredSummary> readSummaryList(Reader &in)
{
    const quint32 count = readCount(in, 4 + 1);
    std::vector<StoredSummary> items;
    items.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        StoredSummary item;
        item.column = in.text();
        const quint8 kind = in.get<quint8>();
        if (kind > quint8(SummaryKind::Average))
            corrupt();
        item.kind = SummaryKind(kind);
        items.push_back(std::move(item));
    }
    return items;
}

// A fixed 6 bytes: filter flag, row height, group-by box flag.
QByteArray optionsSection(const GridLayout &layout)
{
    Writer out;
    out.put(quint8(layout.filterActive));
    out.put(qint32(layout.rowHeight));
    out.put(quint8(layout.groupByBoxVisible));
    return out.bytes();
}

// The section must be exactly those 6 bytes, with both flags 0 or 1 and the height within bounds.
void readOptions(QByteArrayView bytes, StoredLayout &stored)
{
    Reader in(bytes);
    const quint8 filterActive = in.get<quint8>();
    const qint32 rowHeight = in.get<qint32>();
    const quint8 groupByBox = in.get<quint8>();
    if (filterActive > 1 || groupByBox > 1 || rowHeight < 0 || rowHeight > MaxRowHeight || !in.atEnd())
        corrupt();
    stored.filterActive = filterActive;
    stored.rowHeight = rowHeight;
    stored.groupByBoxVisible = groupByBox;
    stored.hasOptions = true;
}

// Conditions whose column name no longer resolves are dropped, while the group structure, even a
// group left empty, is kept.
FilterGroup filterFor(const StoredGroup &stored, const ColumnSet &columns)
{
    FilterGroup group;
    group.join = stored.join;
    for (const StoredCondition &condition : stored.conditions) {
        const int index = columns.indexOf(condition.column);
        if (index >= 0)
            group.conditions.push_back(
                {columns.at(index).field, condition.op, condition.value, condition.value2});
    }
    for (const StoredGroup &child : stored.groups)
        group.groups.push_back(filterFor(child, columns));
    return group;
}

// Each item is checked again with summaryAllowed against the current column's type, so a kind that
// type does not allow is dropped.
Summaries summariesFor(const std::vector<StoredSummary> &stored, const ColumnSet &columns)
{
    Summaries summaries;
    for (const StoredSummary &item : stored) {
        const int index = columns.indexOf(item.column);
        if (index < 0)
            continue;
        const Column &column = columns.at(index);
        if (summaryAllowed(SourceColumn {column.name, column.type}, item.kind))
            summaries.items.push_back({column.field, item.kind});
    }
    return summaries;
}

// Unknown names, repeated columns and blob columns are skipped, matching GroupTree::build's
// refusal to group by a blob.
std::vector<int> groupingFor(const QStringList &names, const ColumnSet &columns)
{
    std::vector<int> grouping;
    for (const QString &name : names) {
        const int index = columns.indexOf(name);
        if (index < 0 || std::find(grouping.begin(), grouping.end(), index) != grouping.end())
            continue;
        const ColumnType type = columns.at(index).type;
        if (type != ColumnType::BinaryBlob && type != ColumnType::TextBlob)
            grouping.push_back(index);
    }
    return grouping;
}

// The name is empty when the summary has no field or no column shows that field.
QByteArray chartSection(const ChartSettings &chart, const ColumnSet &columns)
{
    Writer out;
    out.put(quint8(chart.visible));
    out.put(quint8(chart.kind));
    out.putText(chart.summary.field < 0 ? QString() : nameOfField(columns, chart.summary.field));
    out.put(quint8(chart.summary.kind));
    return out.bytes();
}

void readChart(QByteArrayView bytes, StoredLayout &stored)
{
    Reader in(bytes);
    ChartSettings chart;
    const quint8 visible = in.get<quint8>();
    const quint8 kind = in.get<quint8>();
    const QString column = in.text();
    const quint8 summaryKind = in.get<quint8>();
    if (visible > 1 || kind > quint8(ChartKind::Pie) || summaryKind > quint8(SummaryKind::Average)
        || !in.atEnd())
        corrupt();
    chart.visible = visible;
    chart.kind = ChartKind(kind);
    chart.summary.kind = SummaryKind(summaryKind);
    stored.chart.emplace(chart, column);
}

// If the name does not resolve, or the kind is not allowed for that column, the field becomes -1
// and the kind falls back to Count: a saved Average on a column that is gone comes back as Count
// with no field.
ChartSettings chartFor(const std::pair<ChartSettings, QString> &stored, const ColumnSet &columns)
{
    ChartSettings chart = stored.first;
    chart.summary.field = -1;
    const int index = stored.second.isEmpty() ? -1 : columns.indexOf(stored.second);
    if (index >= 0) {
        const Column &column = columns.at(index);
        if (summaryAllowed(SourceColumn {column.name, column.type}, chart.summary.kind))
            chart.summary.field = column.field;
    }
    if (chart.summary.field < 0)
        chart.summary.kind = SummaryKind::Count;
    return chart;
}

void putSection(Writer &body, quint16 tag, const QByteArray &bytes)
{
    body.put(tag);
    body.put(quint32(bytes.size()));
    body.putBytes(bytes);
}

// The checksum covers only the body; the whole record goes out in a single write, and a short
// write throws.
void writeFramed(const Writer &body, quint16 version, QIODevice &device)
{
    Writer out;
    out.putBytes(QByteArray(Magic, MagicSize));
    out.put(version);
    out.put(quint32(body.bytes().size()));
    out.put(quint16(qChecksum(body.bytes())));
    out.putBytes(body.bytes());
    if (device.write(out.bytes()) != out.bytes().size())
        throw LayoutError(
            QStringLiteral("Não foi possível guardar a disposição da grelha: %1").arg(device.errorString()));
}

// A header shorter than the magic or with other leading bytes is "not a layout"; a header cut
// short after the magic makes headerReader report damage; version 0 and versions above
// FormatVersion are refused with their number.
StoredLayout readStored(QIODevice &device)
{
    const QByteArray header = device.read(HeaderSize);
    if (header.size() < MagicSize || !header.startsWith(QByteArrayView(Magic, MagicSize)))
        throw LayoutError(QStringLiteral("Os dados indicados não são uma disposição da grelha."));
    Reader headerReader(QByteArrayView(header).sliced(MagicSize));
    const quint16 version = headerReader.get<quint16>();
    if (version < 1 || version > FormatVersion) {
        throw LayoutError(QStringLiteral("A disposição da grelha foi guardada numa versão do programa que "
                                         "esta não sabe ler (formato %1).")
                              .arg(version));
    }
    const quint32 length = headerReader.get<quint32>();
    const quint16 checksum = headerReader.get<quint16>();
    // A damaged length field cannot force a huge allocation, because readUpTo keeps only the bytes
    // actually read.
    const QByteArray body = readUpTo(device, length);
    if (quint32(body.size()) != length || qChecksum(body) != checksum)
        corrupt();

    StoredLayout stored;
    // Each known section may appear only once; a repeat counts as damage.
    const auto once = [](bool seen) {
        if (seen)
            corrupt();
    };
    Reader sections(body);
    while (!sections.atEnd()) {
        const quint16 tag = sections.get<quint16>();
        // take checks the section's length against the body that remains.
        const QByteArrayView bytes = sections.take(sections.get<quint32>());
        switch (tag) {
        case ColumnsTag:
            once(stored.columns.has_value());
            stored.columns = readColumns(bytes);
            break;
        case GroupingTag:
            once(stored.grouping.has_value());
            stored.grouping = readGrouping(bytes);
            break;
        case FilterTag:
            once(stored.filter.has_value());
            stored.filter = readFilter(bytes);
            break;
        case SummariesTag: {
            once(stored.summaries.has_value());
            Reader in(bytes);
            auto footer = readSummaryList(in);
            auto groups = readSummaryList(in);
            if (!in.atEnd())
                corrupt();
            stored.summaries.emplace(std::move(footer), std::move(groups));
            break;
        }
        case OptionsTag:
            once(stored.hasOptions);
            readOptions(bytes, stored);
            break;
        case ChartTag:
            // A failed chart section also counts as seen, so a second chart section after it is
            // still damage.
            once(stored.chart.has_value() || stored.chartUnreadable);
            // The chart is an extra: the grid's arrangement is applied without it.
            try {
                readChart(bytes, stored);
            } catch (const LayoutError &) {
                stored.chartUnreadable = true;
            }
            break;
        default:
            break; // a later version's
        }
    }
    return stored;
}

} // namespace

// Sections are written in a fixed order, though readStored accepts any order; the chart section is
// written only when the chart differs from a default ChartSettings, and version 3 is used only for
// a chart or the Exactly operator.
void saveLayout(const GridLayout &layout, QIODevice &device)
{
    Writer body;
    putSection(body, ColumnsTag, columnsSection(layout.columns));
    putSection(body, GroupingTag, groupingSection(layout));
    Writer filter;
    // A filter tree too deep throws here, before writeFramed, the only call that writes to the
    // device.
    putFilterGroup(filter, layout.filter.root, layout.columns);
    putSection(body, FilterTag, filter.bytes());
    Writer summaries;
    putSummaries(summaries, layout.footerSummaries, layout.columns);
    putSummaries(summaries, layout.groupSummaries, layout.columns);
    putSection(body, SummariesTag, summaries.bytes());
    putSection(body, OptionsTag, optionsSection(layout));
    const bool charted = layout.chart != ChartSettings();
    if (charted)
        putSection(body, ChartTag, chartSection(layout.chart, layout.columns));
    writeFramed(body,
                charted || layout.filter.uses(FilterOperator::Exactly) ? FormatVersion
                                                                       : FormatVersionWithoutExactly,
                device);
}

// Writes only the columns section, always as version 2.
void saveLayout(const ColumnSet &columns, QIODevice &device)
{
    Writer body;
    putSection(body, ColumnsTag, columnsSection(columns));
    writeFramed(body, FormatVersionWithoutExactly, device);
}

// Builds a fresh GridLayout from the current columns and assigns it only at the end, so a throw
// from readStored leaves layout unchanged; the returned text is empty unless the chart could not
// be read.
QString restoreLayout(GridLayout &layout, QIODevice &device)
{
    const StoredLayout stored = readStored(device);
    GridLayout result;
    result.columns = layout.columns;
    if (stored.columns)
        applyStored(result.columns, *stored.columns);
    if (stored.grouping)
        result.grouping = groupingFor(*stored.grouping, result.columns);
    if (stored.filter)
        result.filter.root = filterFor(*stored.filter, result.columns);
    if (stored.summaries) {
        result.footerSummaries = summariesFor(stored.summaries->first, result.columns);
        result.groupSummaries = summariesFor(stored.summaries->second, result.columns);
    }
    // Copied even without an options section, in which case StoredLayout's defaults apply: filter
    // active, row height 0, group-by box hidden.
    result.filterActive = stored.filterActive;
    result.rowHeight = stored.rowHeight;
    result.groupByBoxVisible = stored.groupByBoxVisible;
    if (stored.chart)
        result.chart = chartFor(*stored.chart, result.columns);
    layout = std::move(result);
    if (stored.chartUnreadable)
        return QStringLiteral("As definições do gráfico guardadas com a disposição da grelha não puderam ser "
                              "lidas: a grelha é aplicada sem o gráfico.");
    return {};
}

// Every section is read and checked, but only columns are applied, and only after the whole record
// has been read without damage.
void restoreLayout(ColumnSet &columns, QIODevice &device)
{
    const StoredLayout stored = readStored(device);
    if (stored.columns)
        applyStored(columns, *stored.columns);
}

} // namespace grid
