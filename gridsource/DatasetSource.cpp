/*
 * Presents a database result set as a grid data source, reading cells and whole columns straight
 * from the dataset's stored rows. Each open or close of the dataset calls describe(), which
 * rebuilds the column list by mapping each field kind to a grid column type. Every cell read first
 * checks that list. Text cells are decoded from Windows-1252 bytes on each read, while text blobs
 * are decoded once and kept in a cache that is bounded by character count. Column reads hand text
 * as dictionary numbers, renumbered so that only the texts in use are decoded.
 */
#include "gridsource/DatasetSource.h"

#include "base/Cp1252.h"
#include "db/Dataset.h"

namespace {

// The blob cache's total cost, counted in decoded characters rather than in entries.
constexpr qsizetype BlobCacheCharacters = 4 * 1024 * 1024;

} // namespace

DatasetSource::DatasetSource(db::Dataset *dataset)
    : m_rows(dataset)
    , m_context(std::make_unique<QObject>())
    , m_blobTexts(BlobCacheCharacters)
{
    describe();
    if (dataset) {
        // The connections hang on m_context, so they end when the source is destroyed, and a
        // dataset signal never reaches a source that is gone.
        QObject::connect(dataset, &db::Dataset::afterOpen, m_context.get(), [this] { describe(); });
        QObject::connect(dataset, &db::Dataset::afterClose, m_context.get(), [this] { describe(); });
    }
}

DatasetSource::~DatasetSource() = default;

// Described once per open, since the grid asks for a column's kind with every cell it shows.
void DatasetSource::describe()
{
    // The blob cache is keyed by row and column, which mean other cells after a reopen, so it is
    // emptied with the columns.
    m_columns.clear();
    m_blobTexts.clear();
    for (const db::FieldInfo &field : m_rows.fields()) {
        grid::SourceColumn column;
        column.name = field.name;
        // The index asked for is the current field's own, because exactly one column is pushed per
        // field at the end of each pass.
        switch (m_rows.fieldKind(int(m_columns.size()))) {
        case db::FieldKind::Integer:
            column.type = grid::ColumnType::Integer;
            break;
        case db::FieldKind::Scaled:
            column.type = grid::ColumnType::Integer;
            // The sign flips, so a field scale of -2 gives a column scale of 2.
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
            // An unsupported field is still shown, as plain text read from its stored bytes.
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
    return m_rows.rowCount();
}

int DatasetSource::columnCount() const
{
    return int(m_columns.size());
}

grid::SourceColumn DatasetSource::column(int col) const
{
    // A column outside the list reads as a default column instead of indexing out of range.
    return col >= 0 && col < columnCount() ? m_columns[size_t(col)] : grid::SourceColumn();
}

bool DatasetSource::isNull(int row, int col) const
{
    return m_rows.isNullAt(row, col);
}

qint64 DatasetSource::int64(int row, int col) const
{
    return m_rows.int64At(row, col);
}

double DatasetSource::real(int row, int col) const
{
    return m_rows.doubleAt(row, col);
}

QString DatasetSource::text(int row, int col) const
{
    if (col < 0 || col >= columnCount())
        return {};
    switch (m_columns[size_t(col)].type) {
    case grid::ColumnType::Text:
        // Plain text is decoded again on every call; only blobs are worth caching, because reading
        // one asks the server.
        return cp1252::decode(m_rows.textBytesAt(row, col));
    case grid::ColumnType::TextBlob: {
        // Row in the high 32 bits, column in the low: row 5, column 2 gives 5 << 32 | 2, so no two
        // cells share a key.
        const quint64 key = quint64(quint32(row)) << 32 | quint32(col);
        if (const QString *cached = m_blobTexts.object(key))
            return *cached;
        const QString text = cp1252::decode(m_rows.blobAt(row, col));
        // QCache owns the new string; a cost of at least 1 makes an empty text count too. A text
        // longer than the whole budget is not kept, yet the local copy is still returned.
        m_blobTexts.insert(key, new QString(text), std::max<qsizetype>(text.size(), 1));
        return text;
    }
    default:
        // Numbers, dates and the like are shown as the base class formats them.
        return displayText(row, col);
    }
}

QDate DatasetSource::date(int row, int col) const
{
    return m_rows.dateAt(row, col);
}

QTime DatasetSource::time(int row, int col) const
{
    return m_rows.timeAt(row, col);
}

void DatasetSource::readNulls(int col, std::span<const int> rows, std::vector<quint8> &nulls) const
{
    m_rows.nullsAt(col, rows, nulls);
}

void DatasetSource::readColumn(int col, std::span<const int> rows, grid::ColumnValues &values) const
{
    const grid::ColumnType type = column(col).type;
    // Out-of-range columns and text blobs take the base class's cell-by-cell path, and so text
    // blobs go through text() and its cache.
    if (col < 0 || col >= columnCount() || type == grid::ColumnType::TextBlob)
        return DataSource::readColumn(col, rows, values);
    // The vectors that the chosen reader does not fill are emptied, so no earlier column's values
    // linger in them.
    values.integers.clear();
    values.reals.clear();
    values.textIds.clear();
    values.texts.clear();
    switch (type) {
    case grid::ColumnType::BinaryBlob:
        // A binary blob gets only its null flags, since no total beyond Count is allowed on it.
        return readNulls(col, rows, values.nulls);
    case grid::ColumnType::Text:
        return readTexts(col, rows, values);
    case grid::ColumnType::Float:
        return m_rows.doublesAt(col, rows, values.reals, values.nulls);
    case grid::ColumnType::Date:
        // Dates come as julian days, and times and timestamps as milliseconds, the integer terms
        // the totals work in.
        return m_rows.julianDaysAt(col, rows, values.integers, values.nulls);
    case grid::ColumnType::Time:
    case grid::ColumnType::Timestamp:
        return m_rows.millisecondsAt(col, rows, values.integers, values.nulls);
    default:
        // Integer, scaled and boolean columns all arrive as 64-bit integers.
        return m_rows.int64sAt(col, rows, values.integers, values.nulls);
    }
}

// The dataset's own dictionary numbers the texts: distinct bytes are distinct texts, since
// Windows-1252 decodes every byte to a character of its own. The numbers are given again in
// the order the rows first use them, so that only the texts in use are decoded, once each, and
// the dictionary comes out as reading cell by cell builds it.
void DatasetSource::readTexts(int col, std::span<const int> rows, grid::ColumnValues &values) const
{
    m_rows.textCodesAt(col, rows, values.textIds, values.nulls);
    // One slot per dictionary code; -1 means that code has not been given a new number yet.
    std::vector<int> idOf(size_t(m_rows.textCount(col)), -1);
    for (int &id : values.textIds) {
        // A negative code has no text, and it is left as it is.
        if (id < 0)
            continue;
        int &given = idOf[size_t(id)];
        if (given < 0) {
            given = int(values.texts.size());
            values.texts.push_back(cp1252::decode(m_rows.textOfCode(col, id)));
        }
        // Codes 7, 3, 7 become 0, 1, 0, and texts holds the decoded texts of 7 and then 3.
        id = given;
    }
}
