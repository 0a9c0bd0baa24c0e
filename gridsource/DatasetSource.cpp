#include "gridsource/DatasetSource.h"

#include "base/Cp1252.h"
#include "db/Dataset.h"

#include <string_view>
#include <unordered_map>

namespace {

constexpr qsizetype BlobCacheCharacters = 4 * 1024 * 1024;

} // namespace

DatasetSource::DatasetSource(db::Dataset *dataset)
    : m_dataset(dataset)
    , m_context(std::make_unique<QObject>())
    , m_blobTexts(BlobCacheCharacters)
{
    describe();
    if (dataset) {
        QObject::connect(dataset, &db::Dataset::afterOpen, m_context.get(), [this] { describe(); });
        QObject::connect(dataset, &db::Dataset::afterClose, m_context.get(), [this] { describe(); });
    }
}

DatasetSource::~DatasetSource() = default;

// Described once per open, since the grid asks for a column's kind with every cell it shows.
void DatasetSource::describe()
{
    m_columns.clear();
    m_blobTexts.clear();
    if (!m_dataset)
        return;
    for (const db::FieldInfo &field : m_dataset->fields()) {
        grid::SourceColumn column;
        column.name = field.name;
        switch (m_dataset->fieldKind(int(m_columns.size()))) {
        case db::FieldKind::Integer:
            column.type = grid::ColumnType::Integer;
            break;
        case db::FieldKind::Scaled:
            column.type = grid::ColumnType::Integer;
            column.scale = -field.scale;
            break;
        case db::FieldKind::Float:
            column.type = grid::ColumnType::Float;
            // A FLOAT holds about 7 significant digits; more would show its binary noise.
            column.precision = field.sqlType == db::SqlFloat ? 7 : 15;
            break;
        case db::FieldKind::Boolean:
            column.type = grid::ColumnType::Boolean;
            break;
        case db::FieldKind::Date:
            column.type = grid::ColumnType::Date;
            break;
        case db::FieldKind::Time:
            column.type = grid::ColumnType::Time;
            break;
        case db::FieldKind::Timestamp:
            column.type = grid::ColumnType::Timestamp;
            break;
        case db::FieldKind::Text:
        case db::FieldKind::Unsupported:
            column.type = grid::ColumnType::Text;
            break;
        case db::FieldKind::TextBlob:
            column.type = grid::ColumnType::TextBlob;
            break;
        case db::FieldKind::BinaryBlob:
            column.type = grid::ColumnType::BinaryBlob;
            break;
        }
        m_columns.push_back(column);
    }
}

int DatasetSource::rowCount() const
{
    return m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
}

int DatasetSource::columnCount() const
{
    return int(m_columns.size());
}

grid::SourceColumn DatasetSource::column(int col) const
{
    return col >= 0 && col < columnCount() ? m_columns[size_t(col)] : grid::SourceColumn();
}

bool DatasetSource::isNull(int row, int col) const
{
    return !m_dataset || m_dataset->isNullAt(row, col);
}

qint64 DatasetSource::int64(int row, int col) const
{
    return m_dataset ? m_dataset->int64At(row, col) : 0;
}

double DatasetSource::real(int row, int col) const
{
    return m_dataset ? m_dataset->doubleAt(row, col) : 0;
}

QString DatasetSource::text(int row, int col) const
{
    if (!m_dataset || col < 0 || col >= columnCount())
        return {};
    switch (m_columns[size_t(col)].type) {
    case grid::ColumnType::Text:
        return cp1252::decode(m_dataset->textBytesAt(row, col));
    case grid::ColumnType::TextBlob: {
        const quint64 key = quint64(quint32(row)) << 32 | quint32(col);
        if (const QString *cached = m_blobTexts.object(key))
            return *cached;
        const QString text = cp1252::decode(m_dataset->blobAt(row, col));
        m_blobTexts.insert(key, new QString(text), std::max<qsizetype>(text.size(), 1));
        return text;
    }
    default:
        return displayText(row, col);
    }
}

QDate DatasetSource::date(int row, int col) const
{
    return m_dataset ? m_dataset->dateAt(row, col) : QDate();
}

QTime DatasetSource::time(int row, int col) const
{
    return m_dataset ? m_dataset->timeAt(row, col) : QTime();
}

void DatasetSource::readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const
{
    if (m_dataset)
        m_dataset->nullsAt(col, rows, nulls);
    else
        nulls.assign(rows.size(), 1);
}

void DatasetSource::readColumn(int col, std::span<const int> rows, grid::ColumnValues &values) const
{
    const grid::ColumnType type = column(col).type;
    if (!m_dataset || col < 0 || col >= columnCount() || type == grid::ColumnType::TextBlob)
        return DataSource::readColumn(col, rows, values);
    values.integers.clear();
    values.reals.clear();
    values.textIds.clear();
    values.texts.clear();
    switch (type) {
    case grid::ColumnType::BinaryBlob:
        return readNulls(col, rows, values.nulls);
    case grid::ColumnType::Text:
        return readTexts(col, rows, values);
    case grid::ColumnType::Float:
        return m_dataset->doublesAt(col, rows, values.reals, values.nulls);
    case grid::ColumnType::Date:
        return m_dataset->julianDaysAt(col, rows, values.integers, values.nulls);
    case grid::ColumnType::Time:
    case grid::ColumnType::Timestamp:
        return m_dataset->millisecondsAt(col, rows, values.integers, values.nulls);
    default:
        return m_dataset->int64sAt(col, rows, values.integers, values.nulls);
    }
}

void DatasetSource::readTexts(int col, std::span<const int> rows, grid::ColumnValues &values) const
{
    std::vector<QByteArrayView> bytes;
    m_dataset->textBytesAt(col, rows, bytes, values.nulls);
    values.textIds.assign(rows.size(), -1);
    // Windows-1252 decodes every byte to a character of its own, so distinct bytes are distinct
    // texts and the dictionary comes out as reading cell by cell builds it. (QHash is several
    // times slower here on short codes such as "CON004", whose hashes crowd together.)
    std::unordered_map<std::string_view, int> distinct;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (values.nulls[i])
            continue;
        const auto [it, added] = distinct.try_emplace(
            std::string_view(bytes[i].data(), size_t(bytes[i].size())), int(values.texts.size()));
        if (added)
            values.texts.push_back(cp1252::decode(bytes[i]));
        values.textIds[i] = it->second;
    }
}
