#include "output/core/CompoundFile.h"

#include "output/core/ExportRows.h"
#include "output/core/GridExport.h"

#include <QIODevice>
#include <QtEndian>

#include <array>

namespace output {

namespace {

constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
constexpr quint32 MiniStreamCutoff = 4096;
constexpr int EntriesPerSector = SectorSize / 4;
constexpr int HeaderDifatEntries = 109;

constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

quint32 sectorsFor(quint64 bytes, quint64 unit)
{
    return quint32((bytes + unit - 1) / unit);
}

// A sector of 32-bit entries.
class Sector
{
public:
    explicit Sector(quint32 fill = 0) { m_bytes.fill(fill == 0 ? 0 : 0xFF); }
    void set(int index, quint32 value) { qToLittleEndian(value, m_bytes.data() + 4 * index); }
    void set16(int offset, quint16 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    void set32(int offset, quint32 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    void set64(int offset, quint64 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    char *data() { return reinterpret_cast<char *>(m_bytes.data()); }

private:
    std::array<uchar, SectorSize> m_bytes {};
};

struct Layout
{
    quint32 streamSectors = 0; // regular sectors holding the stream (or the mini stream)
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    quint32 miniFatSectors = 0;
    bool mini = false;

    quint32 firstFat() const { return streamSectors + miniFatSectors; }
    quint32 firstDifat() const { return firstFat() + fatSectors; }
    quint32 directory() const { return firstDifat() + difatSectors; }
    quint32 total() const { return directory() + 1; }
};

// The FAT must also map its own sectors and those of the DIFAT that lists it: grow both until
// they cover the whole file.
Layout layoutFor(quint64 streamSize)
{
    Layout layout;
    layout.mini = streamSize < MiniStreamCutoff;
    if (layout.mini) {
        const quint32 miniSectors = sectorsFor(streamSize, MiniSectorSize);
        layout.streamSectors = sectorsFor(quint64(miniSectors) * MiniSectorSize, SectorSize);
        layout.miniFatSectors = sectorsFor(miniSectors, EntriesPerSector);
    } else {
        layout.streamSectors = sectorsFor(streamSize, SectorSize);
    }
    for (;;) {
        const quint32 fat = sectorsFor(layout.total(), EntriesPerSector);
        const quint32 difat
            = fat > HeaderDifatEntries ? sectorsFor(fat - HeaderDifatEntries, EntriesPerSector - 1) : 0;
        if (fat == layout.fatSectors && difat == layout.difatSectors)
            return layout;
        layout.fatSectors = fat;
        layout.difatSectors = difat;
    }
}

// Sectors in a chain each point to the next; the last ends it.
quint32 chainEntry(quint32 index, quint32 first, quint32 count)
{
    return index + 1 == first + count ? EndOfChain : index + 1;
}

void writeDirectoryEntry(Sector &sector, int slot, const QString &name, quint8 type, quint32 child,
                         quint32 start, quint64 size)
{
    const int base = slot * 128;
    const QString shortName = name.left(31);
    for (qsizetype i = 0; i < shortName.size(); ++i)
        sector.set16(base + 2 * int(i), shortName[i].unicode());
    sector.set16(base + 64, quint16((shortName.size() + 1) * 2));
    sector.data()[base + 66] = char(type);
    sector.data()[base + 67] = 1; // black: a tree of one node
    sector.set32(base + 68, NoStream);
    sector.set32(base + 72, NoStream);
    sector.set32(base + 76, child);
    sector.set32(base + 116, start);
    sector.set64(base + 120, size);
}

} // namespace

void writeCompoundFile(QIODevice &out, const QString &streamName, const std::vector<QIODevice *> &parts,
                       const QString &failure)
{
    quint64 streamSize = 0;
    for (QIODevice *part : parts)
        streamSize += quint64(part->size());
    const Layout layout = layoutFor(streamSize);
    OutputBuffer buffer(out, failure);

    Sector header;
    static constexpr uchar Signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(Signature), std::end(Signature), header.data());
    header.set16(24, 0x003E); // minor version
    header.set16(26, 0x0003); // major version: 512-byte sectors
    header.set16(28, 0xFFFE); // little-endian
    header.set16(30, 9); // sector size 2^9
    header.set16(32, 6); // mini sector size 2^6
    header.set32(44, layout.fatSectors);
    header.set32(48, layout.directory());
    header.set32(56, MiniStreamCutoff);
    header.set32(60, layout.miniFatSectors ? layout.streamSectors : EndOfChain);
    header.set32(64, layout.miniFatSectors);
    header.set32(68, layout.difatSectors ? layout.firstDifat() : EndOfChain);
    header.set32(72, layout.difatSectors);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        header.set32(76 + 4 * i,
                     quint32(i) < layout.fatSectors ? layout.firstFat() + quint32(i) : FreeSector);
    buffer.append(header.data(), SectorSize);

    QByteArray chunk;
    for (QIODevice *part : parts) {
        while (!part->atEnd()) {
            chunk = part->read(1 << 20);
            if (chunk.isEmpty())
                throw ExportError(failure);
            buffer.append(chunk);
        }
    }
    const quint64 padded = quint64(layout.streamSectors) * SectorSize;
    if (padded > streamSize)
        buffer.append(QByteArray(qsizetype(padded - streamSize), '\0'));

    if (layout.mini) {
        const quint32 miniSectors = sectorsFor(streamSize, MiniSectorSize);
        for (quint32 first = 0; first < layout.miniFatSectors * EntriesPerSector; first += EntriesPerSector) {
            Sector miniFat(FreeSector);
            for (quint32 i = first; i < miniSectors && i < first + EntriesPerSector; ++i)
                miniFat.set(int(i - first), chainEntry(i, 0, miniSectors));
            buffer.append(miniFat.data(), SectorSize);
        }
    }

    const quint32 total = layout.total();
    for (quint32 first = 0; first < layout.fatSectors * EntriesPerSector; first += EntriesPerSector) {
        Sector fat(FreeSector);
        for (quint32 i = first; i < first + EntriesPerSector && i < total; ++i) {
            quint32 entry = EndOfChain;
            if (i < layout.streamSectors)
                entry = chainEntry(i, 0, layout.streamSectors);
            else if (i < layout.firstFat())
                entry = chainEntry(i, layout.streamSectors, layout.miniFatSectors);
            else if (i < layout.firstDifat())
                entry = FatSector;
            else if (i < layout.directory())
                entry = DifatSector;
            fat.set(int(i - first), entry);
        }
        buffer.append(fat.data(), SectorSize);
    }

    // FAT sectors beyond the header's 109 are listed in DIFAT sectors of 127 entries, each
    // ending with the location of the next.
    for (quint32 d = 0; d < layout.difatSectors; ++d) {
        Sector difat(FreeSector);
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            const quint32 fat = HeaderDifatEntries + d * (EntriesPerSector - 1) + quint32(i);
            if (fat < layout.fatSectors)
                difat.set(i, layout.firstFat() + fat);
        }
        difat.set(EntriesPerSector - 1,
                  d + 1 < layout.difatSectors ? layout.firstDifat() + d + 1 : EndOfChain);
        buffer.append(difat.data(), SectorSize);
    }

    Sector directory;
    for (int slot = 0; slot < 4; ++slot) {
        directory.set32(slot * 128 + 68, NoStream);
        directory.set32(slot * 128 + 72, NoStream);
        directory.set32(slot * 128 + 76, NoStream);
    }
    const quint64 miniStreamSize = quint64(sectorsFor(streamSize, MiniSectorSize)) * MiniSectorSize;
    writeDirectoryEntry(directory, 0, QStringLiteral("Root Entry"), 5, 1, layout.mini ? 0 : EndOfChain,
                        layout.mini ? miniStreamSize : 0);
    writeDirectoryEntry(directory, 1, streamName, 2, NoStream, layout.mini || streamSize ? 0 : EndOfChain,
                        streamSize);
    buffer.append(directory.data(), SectorSize);
    buffer.flush();
}

} // namespace output
