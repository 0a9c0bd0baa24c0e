#include "grid/core/Layout.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace grid {

LayoutError::LayoutError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

namespace {

constexpr char Magic[] = "VLQ2GRID";
constexpr qsizetype MagicSize = 8;
constexpr quint16 FormatVersion = 1;
constexpr qsizetype HeaderSize = MagicSize + 2 + 4 + 2;
constexpr quint16 ColumnsTag = 1;
constexpr int MaxWidth = 100000;

[[noreturn]] void corrupt()
{
    throw LayoutError(QStringLiteral("A disposição guardada da grelha está danificada e não foi aplicada."));
}

class Writer
{
public:
    template<typename T> void put(T value)
    {
        char bytes[sizeof(T)];
        qToBigEndian(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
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
    QByteArrayView take(quint32 length)
    {
        if (remaining() < qsizetype(length))
            corrupt();
        const QByteArrayView part = m_bytes.sliced(m_pos, length);
        m_pos += length;
        return part;
    }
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
        record.put(quint8(column.sortOrder == Qt::DescendingOrder));
        record.put(qint32(column.sortIndex));
        record.put(quint32(column.alignment.toInt()));
        section.put(quint32(record.bytes().size()));
        section.putBytes(record.bytes());
    }
    return section.bytes();
}

std::vector<StoredColumn> readColumns(QByteArrayView bytes)
{
    Reader reader(bytes);
    const quint32 count = reader.get<quint32>();
    constexpr qsizetype SmallestRecord = 4 + 4 + 1 + 4 + 4 + 1 + 4 + 4;
    if (qsizetype(count) > reader.remaining() / SmallestRecord)
        corrupt();
    std::vector<StoredColumn> stored;
    stored.reserve(count);
    QHash<QString, int> names;
    for (quint32 i = 0; i < count; ++i) {
        Reader record(reader.take(reader.get<quint32>()));
        StoredColumn column;
        column.name = record.text();
        const quint8 visible = record.get<quint8>();
        column.width = record.get<qint32>();
        column.position = record.get<qint32>();
        const quint8 descending = record.get<quint8>();
        column.sortIndex = record.get<qint32>();
        column.alignment = Qt::Alignment::fromInt(int(record.get<quint32>()));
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
        const QByteArray piece = device.read(std::min<qint64>(length - quint32(bytes.size()), 65536));
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    return bytes;
}

void applyStored(ColumnSet &columns, const std::vector<StoredColumn> &stored)
{
    std::vector<std::optional<StoredColumn>> matched(size_t(columns.count()));
    for (const StoredColumn &s : stored) {
        const int index = columns.indexOf(s.name);
        if (index >= 0)
            matched[size_t(index)] = s;
    }
    std::vector<int> order = columns.visualOrder();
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
    columns.normaliseSortIndexes();
}

} // namespace

void saveLayout(const ColumnSet &columns, QIODevice &device)
{
    Writer body;
    const QByteArray section = columnsSection(columns);
    body.put(ColumnsTag);
    body.put(quint32(section.size()));
    body.putBytes(section);

    Writer out;
    out.putBytes(QByteArray(Magic, MagicSize));
    out.put(FormatVersion);
    out.put(quint32(body.bytes().size()));
    out.put(quint16(qChecksum(body.bytes())));
    out.putBytes(body.bytes());
    if (device.write(out.bytes()) != out.bytes().size())
        throw LayoutError(
            QStringLiteral("Não foi possível guardar a disposição da grelha: %1").arg(device.errorString()));
}

void restoreLayout(ColumnSet &columns, QIODevice &device)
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
    const QByteArray body = readUpTo(device, length);
    if (quint32(body.size()) != length || qChecksum(body) != checksum)
        corrupt();

    std::optional<std::vector<StoredColumn>> stored;
    Reader sections(body);
    while (!sections.atEnd()) {
        const quint16 tag = sections.get<quint16>();
        const QByteArrayView bytes = sections.take(sections.get<quint32>());
        if (tag == ColumnsTag) {
            if (stored)
                corrupt();
            stored = readColumns(bytes);
        }
    }
    if (stored)
        applyStored(columns, *stored);
}

} // namespace grid
