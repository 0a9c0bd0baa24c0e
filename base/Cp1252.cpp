#include "base/Cp1252.h"

#include <algorithm>
#include <array>

namespace cp1252 {
namespace {

// Characters of the bytes 0x80..0x9F. The five bytes the code page leaves undefined keep their
// own code (U+0081, U+008D, U+008F, U+0090, U+009D) so that every byte survives a round trip.
constexpr std::array<char16_t, 32> HighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

constexpr std::array<char16_t, 256> makeDecodeTable()
{
    std::array<char16_t, 256> table {};
    for (int byte = 0; byte < 256; ++byte)
        table[byte] = static_cast<char16_t>(byte);
    for (int i = 0; i < 32; ++i)
        table[0x80 + i] = HighControls[i];
    return table;
}

constexpr std::array<char16_t, 256> DecodeTable = makeDecodeTable();

struct Reverse
{
    char16_t character;
    char byte;
};

// The characters above U+00FF that have a byte, sorted by character for a binary search.
constexpr std::array<Reverse, 32> makeEncodeTable()
{
    std::array<Reverse, 32> table {};
    for (int i = 0; i < 32; ++i)
        table[i] = {HighControls[i], static_cast<char>(0x80 + i)};
    std::sort(table.begin(), table.end(),
              [](const Reverse &a, const Reverse &b) { return a.character < b.character; });
    return table;
}

constexpr std::array<Reverse, 32> EncodeTable = makeEncodeTable();

char encodeCharacter(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    const auto it = std::lower_bound(EncodeTable.begin(), EncodeTable.end(), c,
                                     [](const Reverse &r, char16_t value) { return r.character < value; });
    return it != EncodeTable.end() && it->character == c ? it->byte : '?';
}

} // namespace

QString decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(DecodeTable[static_cast<uchar>(byte)]);
    return text;
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one '?', not one per half of its pair.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        bytes.append(encodeCharacter(c.unicode()));
    }
    return bytes;
}

} // namespace cp1252
