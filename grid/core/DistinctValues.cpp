#include "grid/core/DistinctValues.h"

#include "grid/core/CellFormat.h"

#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QLocale>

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
        for (auto row = rows->cbegin(); row != rows->cend() && visit(*row); ++row) { }
        return;
    }
    for (int row = 0, count = source.rowCount(); row < count && visit(row); ++row) { }
}

template<typename T> void sortUnique(std::vector<T> &values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

QDate dateFromText(const QString &text)
{
    for (const auto format : {u"d-M-yyyy", u"d/M/yyyy"}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return {};
}

QTime timeFromText(const QString &text)
{
    for (const auto format : {u"H:m:s", u"H:m"}) {
        const QTime time = QTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

DistinctValues::DistinctValues(const DataSource &source, int field, const std::vector<int> *rows,
                               const QString &containing, int textLimit)
    : m_column(source.column(field))
{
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
        m_count = int(m_reals.size());
        return;
    }
    forEachRow(source, rows, [&](int row) {
        if (source.isNull(row, field))
            return true;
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
// texts, are compared while sorting.
void DistinctValues::collectTexts(const DataSource &source, int field, const std::vector<int> *rows,
                                  const QString &containing, int limit)
{
    QHash<QString, int> seen;
    std::vector<QString> texts;
    const auto visit = [&](int row) {
        if (source.isNull(row, field))
            return true;
        QString text = source.text(row, field);
        if (text.isEmpty() || seen.contains(text))
            return true;
        if (!containing.isEmpty() && !text.contains(containing, Qt::CaseInsensitive))
            return true;
        seen.insert(text, 0);
        texts.push_back(std::move(text));
        return int(texts.size()) <= limit;
    };
    forEachRow(source, rows, visit);
    if (int(texts.size()) > limit) {
        m_truncated = true;
        return;
    }
    seen.clear();

    const QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(collator.sortKey(text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return c != 0 ? c < 0 : texts[size_t(a)] < texts[size_t(b)];
    });
    m_texts.reserve(texts.size());
    for (const int i : order)
        m_texts.push_back(std::move(texts[size_t(i)]));
    m_count = int(m_texts.size());
}

QString DistinctValues::text(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    if (m_texts.empty())
        m_texts.resize(size_t(m_count));
    QString &text = m_texts[size_t(index)];
    if (!text.isNull())
        return text;
    const qint64 key = m_keys.empty() ? 0 : m_keys[size_t(index)];
    switch (m_column.type) {
    case ColumnType::Integer:
        text = formatScaled(key, m_column.scale);
        break;
    case ColumnType::Float:
        text = formatReal(m_reals[size_t(index)], m_column.precision);
        break;
    case ColumnType::Date:
        text = QDate::fromJulianDay(key).toString(u"dd-MM-yyyy");
        break;
    case ColumnType::Time:
        text = QTime::fromMSecsSinceStartOfDay(int(key)).toString(u"HH:mm:ss");
        break;
    case ColumnType::Timestamp:
        text = QDate::fromJulianDay(key / MillisecondsPerDay).toString(u"dd-MM-yyyy ")
            + QTime::fromMSecsSinceStartOfDay(int(key % MillisecondsPerDay)).toString(u"HH:mm:ss");
        break;
    case ColumnType::Boolean:
        text = key ? u"Sim"_s : u"Não"_s;
        break;
    case ColumnType::Text:
    case ColumnType::TextBlob:
    case ColumnType::BinaryBlob:
        break;
    }
    return text;
}

QVariant DistinctValues::value(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    if (isTextColumn(m_column.type))
        return m_texts[size_t(index)];
    if (m_column.type == ColumnType::Float)
        return m_reals[size_t(index)];
    const qint64 key = m_keys[size_t(index)];
    switch (m_column.type) {
    case ColumnType::Integer:
        if (m_column.scale <= 0)
            return qlonglong(key);
        if (key > -ExactInDouble && key < ExactInDouble)
            return double(key) / std::pow(10.0, m_column.scale);
        return text(index);
    case ColumnType::Date:
        return QDate::fromJulianDay(key);
    case ColumnType::Time:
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

std::vector<int> DistinctValues::find(const QString &part) const
{
    std::vector<int> found;
    for (int i = 0; i < m_count; ++i) {
        if (text(i).contains(part, Qt::CaseInsensitive))
            found.push_back(i);
    }
    return found;
}

QVariant valueFromText(const QString &typed, const SourceColumn &column)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::TextBlob:
        return typed;
    case ColumnType::Integer:
        if (column.scale <= 0) {
            const qlonglong number = text.toLongLong(&ok);
            if (ok)
                return number;
        }
        [[fallthrough]];
    case ColumnType::Float: {
        QString decimal = text;
        decimal.replace(u',', u'.');
        const double number = decimal.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return {};
        // Digits a double would round are kept as typed; the filter reads them exactly.
        const qsizetype digits
            = std::count_if(decimal.cbegin(), decimal.cend(), [](QChar c) { return c.isDigit(); });
        if (column.type == ColumnType::Integer && digits > 15 && !decimal.contains(u'e', Qt::CaseInsensitive))
            return decimal;
        return number;
    }
    case ColumnType::Boolean:
        if (text.compare(u"Sim"_s, Qt::CaseInsensitive) == 0 || text == u"1"_s)
            return true;
        if (text.compare(u"Não"_s, Qt::CaseInsensitive) == 0 || text == u"0"_s)
            return false;
        return {};
    case ColumnType::Date:
        if (const QDate date = dateFromText(text); date.isValid())
            return date;
        return {};
    case ColumnType::Time:
        if (const QTime time = timeFromText(text); time.isValid())
            return time;
        return {};
    case ColumnType::Timestamp: {
        const qsizetype space = text.indexOf(u' ');
        const QDate date = dateFromText(space < 0 ? text : text.left(space));
        const QTime time = space < 0 ? QTime(0, 0) : timeFromText(text.mid(space + 1).trimmed());
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
        return {};
    }
    case ColumnType::BinaryBlob:
        break;
    }
    return {};
}

QString valueToText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(u"dd-MM-yyyy");
    case QMetaType::QTime:
        return value.toTime().toString(u"HH:mm:ss");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(u"dd-MM-yyyy HH:mm:ss");
    case QMetaType::Double:
    case QMetaType::Float:
        return formatReal(value.toDouble(), 15);
    case QMetaType::Bool:
        return value.toBool() ? u"Sim"_s : u"Não"_s;
    default:
        return value.toString();
    }
}

} // namespace grid
