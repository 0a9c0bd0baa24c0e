#include "auth/cripto.h"

#include "base/Cp1252.h"
#include "base/unVLQ2Tools.h"

#include <QMessageAuthenticationCode>

#include <array>

using namespace Qt::StringLiterals;

namespace cripto {

const char DigestAlphabet[66] = "Qm4Xz9LpR2wKc7TnB5vHy0JdF8sGk3NtA6rMx1PbE$hWj@CuZoDqVeIfSgUlOiYa#";

namespace {

DecodeFailureReporter &decodeFailureReporter()
{
    static DecodeFailureReporter reporter;
    return reporter;
}

void reportDecodeFailure()
{
    if (const auto &reporter = decodeFailureReporter())
        reporter(u"Impossível executar o procedimento de decriptação dos dados."_s, u"Falha ao decriptar"_s);
}

constexpr int KeyLength = 16;
constexpr int BlockLength = 8;

// The published Blowfish initial P-array: the first 144 hexadecimal digits of the fraction of pi.
constexpr std::array<quint32, 18> InitialP = {
    0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822, 0x299F31D0,
    0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C,
    0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B,
};

// The stored settings use the Blowfish structure with the round function always fed the halves
// as they stood on entry to the block. Applied eight times to each half with the same input, the
// round function cancels out, so enciphering and deciphering both come down to XORing the left
// half with the even P words and the right half with the odd ones: the S-boxes never reach the
// output and only the P-array is kept.
struct BlockMasks
{
    quint32 left = 0;
    quint32 right = 0;
};

BlockMasks masksOf(const std::array<quint32, 18> &p)
{
    BlockMasks masks;
    for (std::size_t i = 0; i < p.size(); i += 2) {
        masks.left ^= p[i];
        masks.right ^= p[i + 1];
    }
    return masks;
}

BlockMasks keyMasks(const QByteArray &key)
{
    if (key.size() != KeyLength)
        throw std::invalid_argument("the key of the obscured settings has 16 bytes");
    std::array<quint32, 18> p = InitialP;
    int k = 0;
    for (quint32 &word : p) {
        quint32 data = 0;
        for (int b = 0; b < 4; ++b) {
            data = data << 8 | static_cast<uchar>(key[k]);
            k = (k + 1) % KeyLength;
        }
        word ^= data;
    }
    // Each step enciphers the output of the one before with the P-array as it stands so far.
    BlockMasks block;
    for (std::size_t i = 0; i < p.size(); i += 2) {
        const BlockMasks current = masksOf(p);
        block.left ^= current.left;
        block.right ^= current.right;
        p[i] = block.left;
        p[i + 1] = block.right;
    }
    return masksOf(p);
}

void applyMasks(char *block, const BlockMasks &masks)
{
    // Both halves are little-endian: byte 0 is the least significant byte of the left half.
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<char>(static_cast<uchar>(block[i]) ^ ((masks.left >> (8 * i)) & 0xFF));
        block[4 + i]
            = static_cast<char>(static_cast<uchar>(block[4 + i]) ^ ((masks.right >> (8 * i)) & 0xFF));
    }
}

constexpr std::array<qint8, 256> makeBase64Table()
{
    std::array<qint8, 256> table {};
    table.fill(-1);
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        table[static_cast<uchar>(alphabet[i])] = static_cast<qint8>(i);
    return table;
}

constexpr std::array<qint8, 256> Base64Values = makeBase64Table();

// Standard Base64 and nothing else: no white space, groups of four, "=" only in the third and
// fourth places of the last group.
QByteArray decodeStandardBase64(const QByteArray &text)
{
    if (text.size() % 4 != 0)
        throw InvalidBase64();
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (qsizetype group = 0; group < text.size(); group += 4) {
        const bool lastGroup = group + 4 == text.size();
        quint32 bits = 0;
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[group + i];
            int value = 0;
            if (c == '=') {
                if (!lastGroup || i < 2)
                    throw InvalidBase64();
                ++padding;
            } else {
                value = Base64Values[static_cast<uchar>(c)];
                if (value < 0 || padding > 0)
                    throw InvalidBase64();
            }
            bits = bits << 6 | static_cast<quint32>(value);
        }
        bytes.append(static_cast<char>(bits >> 16));
        if (padding < 2)
            bytes.append(static_cast<char>(bits >> 8));
        if (padding < 1)
            bytes.append(static_cast<char>(bits));
    }
    return bytes;
}

} // namespace

void setDecodeFailureReporter(DecodeFailureReporter reporter)
{
    decodeFailureReporter() = std::move(reporter);
}

QByteArray hmacMd5(const QByteArray &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Md5);
}

QString encodeVariantBase64(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    const qsizetype length = n / 3 * 4 + (n % 3 != 0 ? n % 3 + 1 : 0);
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < n; i += 3) {
        const uint b0 = static_cast<uchar>(bytes[i]);
        const uint b1 = i + 1 < n ? static_cast<uchar>(bytes[i + 1]) : 0;
        const uint b2 = i + 2 < n ? static_cast<uchar>(bytes[i + 2]) : 0;
        const uint values[4] = {b0 >> 2, (b0 & 3) << 4 | b1 >> 4, (b1 & 15) << 2 | b2 >> 6, b2 & 63};
        // The slots of a short last group fall beyond the length: the padding symbol never shows.
        for (const uint value : values) {
            if (text.size() < length)
                text.append(QLatin1Char(DigestAlphabet[value]));
        }
    }
    return text;
}

QByteArray parseKey(const QString &hex)
{
    if (hex.size() != KeyLength * 2)
        return {};
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return {};
    }
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray configKey()
{
    return parseKey(ReadConfigString(u"\\Preferences"_s, u"ConfigKey"_s, QString()));
}

QByteArray decodeBytes(const QByteArray &base64, const QByteArray &key)
{
    QByteArray cipher = decodeStandardBase64(base64);
    if (cipher.size() < BlockLength)
        throw CipherFormatError();
    const BlockMasks masks = keyMasks(key);
    // Bytes after the last whole block are not part of the value.
    const qsizetype end = cipher.size() / BlockLength * BlockLength;
    for (qsizetype block = 0; block < end; block += BlockLength)
        applyMasks(cipher.data() + block, masks);
    // The last block carries the number of its bytes that belong to the plain text; the writer
    // never stores more than 7, so a larger count means the value is not one of ours.
    const int count = static_cast<uchar>(cipher[end - 1]);
    if (count >= BlockLength)
        throw CipherFormatError();
    return cipher.first(end - BlockLength + count);
}

QByteArray encodeBytes(const QByteArray &plain, const QByteArray &key)
{
    const BlockMasks masks = keyMasks(key);
    const qsizetype wholeBlocks = plain.size() / BlockLength;
    QByteArray cipher((wholeBlocks + 1) * BlockLength, '\0');
    std::copy(plain.begin(), plain.end(), cipher.begin());
    cipher[cipher.size() - 1] = static_cast<char>(plain.size() % BlockLength);
    for (qsizetype block = 0; block < cipher.size(); block += BlockLength)
        applyMasks(cipher.data() + block, masks);
    return cipher.toBase64();
}

QString trimmedCredential(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString upperUserName(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper) {
        const QChar capital = c.toUpper();
        if (cp1252::encode(QStringView(&capital, 1)) != "?")
            c = capital;
    }
    return upper;
}

} // namespace cripto

QString HashPassword(const QString &userName, const QString &password)
{
    // The user name is hashed under the password, not the reverse.
    return cripto::encodeVariantBase64(cripto::hmacMd5(cp1252::encode(password), cp1252::encode(userName)));
}

QString DecodeConfigValue(const QString &value)
{
    if (value.isEmpty())
        return {};
    const QByteArray key = cripto::configKey();
    if (key.isEmpty()) {
        cripto::reportDecodeFailure();
        return {};
    }
    try {
        return cp1252::decode(cripto::decodeBytes(cp1252::encode(value), key));
    } catch (const cripto::CipherFormatError &) {
        cripto::reportDecodeFailure();
        return {};
    }
}
