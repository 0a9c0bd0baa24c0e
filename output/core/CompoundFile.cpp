/*
 * Writes one named stream, gathered from several devices in order, as a compound file with
 * 512-byte sectors. layoutFor first works out how many sectors each region takes from the summed
 * sizes of the parts. The writers then append, in a fixed order, the header, the stream's sectors,
 * the mini FAT when the stream is under 4096 bytes, the FAT, the DIFAT and a single directory
 * sector. Every sector number stored is computed from that same Layout, so the calls in
 * writeCompoundFile must follow Layout's order of regions. All output goes through one
 * OutputBuffer.
 */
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
// Each FAT, mini FAT or DIFAT sector holds 128 four-byte sector numbers.
constexpr int EntriesPerSector = SectorSize / 4;
// The header itself lists at most 109 FAT sectors; any more need DIFAT sectors.
constexpr int HeaderDifatEntries = 109;

constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSector = 0xFFFFFFFF;
// Shares the all-ones value with FreeSector; in a directory entry it marks an absent sibling or
// child.
constexpr quint32 NoStream = 0xFFFFFFFF;

// Byte offsets of the header's fields.
namespace HeaderField {
constexpr int Signature = 0; // 8 bytes
constexpr int MinorVersion = 24;
constexpr int MajorVersion = 26; // 3: 512-byte sectors
constexpr int ByteOrder = 28;
constexpr int SectorShift = 30; // the sector size as a power of two
constexpr int MiniSectorShift = 32;
constexpr int FatSectorCount = 44;
constexpr int FirstDirectorySector = 48;
constexpr int MiniStreamCutoff = 56; // streams below this size live in the mini stream
constexpr int FirstMiniFatSector = 60;
constexpr int MiniFatSectorCount = 64;
constexpr int FirstDifatSector = 68;
constexpr int DifatSectorCount = 72;
constexpr int Difat = 76; // the first HeaderDifatEntries FAT sector numbers
} // namespace HeaderField

// A directory entry's fields, as byte offsets within its 128 bytes.
constexpr int DirectoryEntrySize = 128;
constexpr int DirectoryEntriesPerSector = SectorSize / DirectoryEntrySize;
namespace EntryField {
constexpr int Name = 0; // UTF-16, up to 31 characters and a terminating zero
constexpr int NameLength = 64; // in bytes, the terminating zero included
constexpr int ObjectType = 66;
constexpr int Colour = 67;
constexpr int LeftSibling = 68;
constexpr int RightSibling = 72;
constexpr int Child = 76;
constexpr int StartSector = 116;
constexpr int StreamSize = 120;
} // namespace EntryField

constexpr quint8 StreamObject = 2;
constexpr quint8 RootObject = 5;
constexpr char Black = 1;

// Whole units needed for a byte count, rounded up: 1000 bytes in 512-byte units give 2.
quint32 sectorsFor(quint64 bytes, quint64 unit)
{
    return quint32((bytes + unit - 1) / unit);
}

// A sector of 32-bit entries.
class Sector
{
public:
    // Any nonzero fill gives all-ones bytes, so a sector starts either all zero or with every
    // entry FreeSector.
    explicit Sector(quint32 fill = 0) { m_bytes.fill(fill == 0 ? 0 : 0xFF); }
    // Writes the index-th four-byte entry, little-endian; index must stay below 128.
    void set(int index, quint32 value) { qToLittleEndian(value, m_bytes.data() + 4 * index); }
    void set16(int offset, quint16 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    void set32(int offset, quint32 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    void set64(int offset, quint64 value) { qToLittleEndian(value, m_bytes.data() + offset); }
    char *data() { return reinterpret_cast<char *>(m_bytes.data()); }

private:
    std::array<uchar, SectorSize> m_bytes {};
};

// The file's sectors after the header, numbered from 0: stream (or mini stream) sectors, mini FAT,
// FAT, DIFAT, then the one directory sector, each region starting where the previous ends.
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
    // Below the cutoff the stream is cut into 64-byte mini sectors packed into regular sectors:
    // 1000 bytes make 16 mini sectors, 2 regular sectors and 1 mini FAT sector.
    layout.mini = streamSize < MiniStreamCutoff;
    if (layout.mini) {
        const quint32 miniSectors = sectorsFor(streamSize, MiniSectorSize);
        layout.streamSectors = sectorsFor(quint64(miniSectors) * MiniSectorSize, SectorSize);
        layout.miniFatSectors = sectorsFor(miniSectors, EntriesPerSector);
    } else {
        layout.streamSectors = sectorsFor(streamSize, SectorSize);
    }
    // Each pass recounts the FAT and DIFAT for a file that includes the sectors already counted,
    // until a pass changes nothing; for the 1000-byte stream, 4 sectors need 1 FAT sector, and the
    // 5 sectors that makes still need 1.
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
    // Chains here are contiguous, so each entry points to the following sector: for first 2 and
    // count 3 the entries are 3, 4 and EndOfChain.
    return index + 1 == first + count ? EndOfChain : index + 1;
}

void writeDirectoryEntry(Sector &sector, int slot, const QString &name, quint8 type, quint32 child,
                         quint32 start, quint64 size)
{
    const int base = slot * DirectoryEntrySize;
    // At most 31 UTF-16 units, so the terminating zero, left from the zero-filled sector, fits in
    // the 64 bytes; "Root Entry" gives a length of 22.
    const QString shortName = name.left(31);
    for (qsizetype i = 0; i < shortName.size(); ++i)
        sector.set16(base + EntryField::Name + 2 * int(i), shortName[i].unicode());
    sector.set16(base + EntryField::NameLength, quint16((shortName.size() + 1) * 2));
    sector.data()[base + EntryField::ObjectType] = char(type);
    sector.data()[base + EntryField::Colour] = Black; // a tree of one node
    sector.set32(base + EntryField::LeftSibling, NoStream);
    sector.set32(base + EntryField::RightSibling, NoStream);
    sector.set32(base + EntryField::Child, child);
    sector.set32(base + EntryField::StartSector, start);
    sector.set64(base + EntryField::StreamSize, size);
}

void writeHeader(OutputBuffer &buffer, const Layout &layout)
{
    Sector header;
    static constexpr uchar Signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(Signature), std::end(Signature), header.data() + HeaderField::Signature);
    header.set16(HeaderField::MinorVersion, 0x003E);
    header.set16(HeaderField::MajorVersion, 0x0003);
    header.set16(HeaderField::ByteOrder, 0xFFFE); // little-endian
    header.set16(HeaderField::SectorShift, 9);
    header.set16(HeaderField::MiniSectorShift, 6);
    header.set32(HeaderField::FatSectorCount, layout.fatSectors);
    header.set32(HeaderField::FirstDirectorySector, layout.directory());
    header.set32(HeaderField::MiniStreamCutoff, MiniStreamCutoff);
    // The mini FAT directly follows the stream sectors; without one the field holds EndOfChain.
    header.set32(HeaderField::FirstMiniFatSector, layout.miniFatSectors ? layout.streamSectors : EndOfChain);
    header.set32(HeaderField::MiniFatSectorCount, layout.miniFatSectors);
    header.set32(HeaderField::FirstDifatSector, layout.difatSectors ? layout.firstDifat() : EndOfChain);
    header.set32(HeaderField::DifatSectorCount, layout.difatSectors);
    // Header DIFAT slots beyond the FAT sectors stay FreeSector; FAT sectors past 109 are listed
    // by writeDifat.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        header.set32(HeaderField::Difat + 4 * i,
                     quint32(i) < layout.fatSectors ? layout.firstFat() + quint32(i) : FreeSector);
    buffer.append(header.data(), SectorSize);
}

// The parts one after another, padded to whole sectors.
void writeStream(OutputBuffer &buffer, const Layout &layout, const std::vector<QIODevice *> &parts,
                 quint64 streamSize, const QString &failure)
{
    QByteArray chunk;
    for (QIODevice *part : parts) {
        // Reads in 1 MiB pieces; a read that yields nothing before the part's end throws with the
        // caller's failure text.
        while (!part->atEnd()) {
            chunk = part->read(1 << 20);
            if (chunk.isEmpty())
                throw ExportError(failure);
            buffer.append(chunk);
        }
    }
    // Pads with zeros up to the end of the last stream sector; in mini mode this also fills the
    // mini stream out to whole 512-byte sectors.
    const quint64 padded = quint64(layout.streamSectors) * SectorSize;
    if (padded > streamSize)
        buffer.append(QByteArray(qsizetype(padded - streamSize), '\0'));
}

// A stream below the cutoff lives in mini sectors, chained by the mini FAT.
void writeMiniFat(OutputBuffer &buffer, const Layout &layout, quint64 streamSize)
{
    const quint32 miniSectors = sectorsFor(streamSize, MiniSectorSize);
    // One pass per mini FAT sector; entries past the last mini sector stay FreeSector.
    for (quint32 first = 0; first < layout.miniFatSectors * EntriesPerSector; first += EntriesPerSector) {
        Sector miniFat(FreeSector);
        for (quint32 i = first; i < miniSectors && i < first + EntriesPerSector; ++i)
            miniFat.set(int(i - first), chainEntry(i, 0, miniSectors));
        buffer.append(miniFat.data(), SectorSize);
    }
}

// The FAT maps every sector of the file, in the order Layout gives them.
void writeFat(OutputBuffer &buffer, const Layout &layout)
{
    const quint32 total = layout.total();
    for (quint32 first = 0; first < layout.fatSectors * EntriesPerSector; first += EntriesPerSector) {
        Sector fat(FreeSector);
        // Entries past the file's last sector stay FreeSector; the directory sector matches no
        // branch and keeps EndOfChain, a chain of one.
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
}

// FAT sectors beyond the header's 109 are listed in DIFAT sectors of 127 entries, each
// ending with the location of the next.
void writeDifat(OutputBuffer &buffer, const Layout &layout)
{
    for (quint32 d = 0; d < layout.difatSectors; ++d) {
        Sector difat(FreeSector);
        for (int i = 0; i < EntriesPerSector - 1; ++i) {
            // DIFAT sector d lists FAT sectors from 109 + 127·d on: with 154 FAT sectors the first
            // DIFAT sector holds 45 of them and leaves the rest FreeSector.
            const quint32 fat = HeaderDifatEntries + d * (EntriesPerSector - 1) + quint32(i);
            if (fat < layout.fatSectors)
                difat.set(i, layout.firstFat() + fat);
        }
        // DIFAT sectors are contiguous, so the next one is simply the following sector.
        difat.set(EntriesPerSector - 1,
                  d + 1 < layout.difatSectors ? layout.firstDifat() + d + 1 : EndOfChain);
        buffer.append(difat.data(), SectorSize);
    }
}

// The root entry (owning the mini stream, if any) and the one stream; the other slots unused.
void writeDirectory(OutputBuffer &buffer, const Layout &layout, const QString &streamName, quint64 streamSize)
{
    Sector directory;
    // Slots 2 and 3 stay unused, with a zero type and no siblings or child.
    for (int slot = 0; slot < DirectoryEntriesPerSector; ++slot) {
        const int base = slot * DirectoryEntrySize;
        directory.set32(base + EntryField::LeftSibling, NoStream);
        directory.set32(base + EntryField::RightSibling, NoStream);
        directory.set32(base + EntryField::Child, NoStream);
    }
    // The root entry owns the mini stream, sized in whole 64-byte mini sectors and starting at
    // sector 0; outside mini mode it has no stream.
    const quint64 miniStreamSize = quint64(sectorsFor(streamSize, MiniSectorSize)) * MiniSectorSize;
    writeDirectoryEntry(directory, 0, QStringLiteral("Root Entry"), RootObject, 1,
                        layout.mini ? 0 : EndOfChain, layout.mini ? miniStreamSize : 0);
    // The stream starts at mini sector 0 or regular sector 0, both of which hold the first part's
    // first bytes.
    writeDirectoryEntry(directory, 1, streamName, StreamObject, NoStream,
                        layout.mini || streamSize ? 0 : EndOfChain, streamSize);
    buffer.append(directory.data(), SectorSize);
}

} // namespace

void writeCompoundFile(QIODevice &out, const QString &streamName, const std::vector<QIODevice *> &parts,
                       const QString &failure)
{
    // Summed before anything is written, because the header and the FAT depend on the total size.
    quint64 streamSize = 0;
    for (QIODevice *part : parts)
        streamSize += quint64(part->size());
    const Layout layout = layoutFor(streamSize);
    OutputBuffer buffer(out, failure);
    // The header is not a numbered sector; the writes that follow fill sectors 0 to total() - 1 in
    // Layout's order.
    writeHeader(buffer, layout);
    writeStream(buffer, layout, parts, streamSize, failure);
    if (layout.mini)
        writeMiniFat(buffer, layout, streamSize);
    writeFat(buffer, layout);
    writeDifat(buffer, layout);
    writeDirectory(buffer, layout, streamName, streamSize);
    buffer.flush();
}

} // namespace output
