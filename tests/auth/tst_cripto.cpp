/*
 * Checks cripto's settings and password helpers against values worked out independently: HMAC-MD5
 * against the published vectors, the variant Base64 and the password hash against texts computed
 * apart, and the stored-value cipher against ReferenceCipher, which rebuilds the cipher from pi.
 * Cipher tests call encodeBytes and decodeBytes with an explicit key. The configuration tests
 * write a temporary settings file through useConfigKeyLine, so configKey and DecodeConfigValue
 * read the key from that file. init installs a reporter that records decode failures into
 * m_reported, and cleanup removes the reporter and clears the settings locations, so each test
 * starts from an empty record.
 */
#include "auth/cripto.h"
#include "base/Cp1252.h"
#include "base/unVLQ2Tools.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The configKey and decodeConfigValue rows write these same 32 digits as a ConfigKey line, so
// calls that pass this key directly must agree with calls that read it from the settings file.
const QByteArray ShippedKey = QByteArray::fromHex("7D1E5A93C04B2F68E1A7953C0D8B46F2");

// Hexadecimal digit `position` (0 = first) of the fraction of pi, by the Bailey-Borwein-Plouffe
// digit extraction, so that the cipher's initial P-array is checked against pi itself.
int piHexDigit(int position)
{
    // Fractional part of the sum over k of 16^(position-k)/(8k+j); the terms with k below position
    // are reduced exactly through modular powers, and the rest form a short floating-point tail.
    const auto series = [position](int j) {
        double sum = 0;
        for (int k = 0; k < position; ++k) {
            const quint64 modulus = 8 * k + j;
            quint64 power = 1;
            // Computes 16^(position-k) mod (8k+j) by repeated multiplication; the largest position
            // used is 143, so the modulus stays below 1150 and the product stays far inside 64
            // bits.
            for (int e = 0; e < position - k; ++e)
                power = power * 16 % modulus;
            sum += static_cast<double>(power) / static_cast<double>(modulus);
            // Dropping the whole part after each term keeps the sum below 2, so the double spends
            // its precision on the fraction.
            sum -= std::floor(sum);
        }
        // Each tail term is a sixteenth of the one before it, so twenty terms take the error far
        // below a double's precision.
        for (int k = position; k < position + 20; ++k)
            sum += std::pow(16.0, position - k) / (8 * k + j);
        return sum - std::floor(sum);
    };
    // The digit-extraction formula 4S1 - 2S4 - S5 - S6, taken modulo 1, since the subtractions can
    // go negative. For position 0 only the tail runs, the value is pi's fraction 0.243F..., and
    // the digit is 2.
    double fraction = 4 * series(1) - 2 * series(4) - series(5) - series(6);
    fraction -= std::floor(fraction);
    return static_cast<int>(fraction * 16);
}

// The stored settings' cipher exactly as its procedure reads: the Blowfish structure with the
// round function fed the halves as they stood on entry, full key schedule, S-boxes included.
// The S-boxes start from any content the caller gives, to show that they never matter.
class ReferenceCipher
{
public:
    // Follows the Blowfish set-up: P from pi, S-boxes filled from the seed, the key XORed into P,
    // then P and every S-box entry replaced by a chain of encipherments.
    ReferenceCipher(const QByteArray &key, quint32 sBoxSeed)
    {
        for (int i = 0; i < 18; ++i) {
            quint32 word = 0;
            for (int d = 0; d < 8; ++d)
                word = word << 4 | static_cast<quint32>(piHexDigit(8 * i + d));
            m_p[i] = word;
        }
        // A linear congruential sequence started from the seed fills all 1024 S-box words, so each
        // seed gives different contents.
        quint32 state = sBoxSeed;
        for (auto &box : m_s) {
            for (quint32 &word : box) {
                state = state * 1664525u + 1013904223u;
                word = state;
            }
        }
        // Key bytes are read big-endian, four per word; k runs on across words and wraps to the
        // start of the key, so with a 16-byte key every fourth word gets the same 32 bits.
        int k = 0;
        for (quint32 &word : m_p) {
            quint32 data = 0;
            for (int b = 0; b < 4; ++b) {
                data = data << 8 | static_cast<uchar>(key[k]);
                k = (k + 1) % key.size();
            }
            word ^= data;
        }
        // Starting from a zero block, each output feeds the next encipherment: 9 to replace the P
        // pairs, then 512 for the S-box pairs.
        quint32 l = 0;
        quint32 r = 0;
        for (int i = 0; i < 18; i += 2) {
            encipher(l, r);
            m_p[i] = l;
            m_p[i + 1] = r;
        }
        for (auto &box : m_s) {
            for (int j = 0; j < 256; j += 2) {
                encipher(l, r);
                box[j] = l;
                box[j + 1] = r;
            }
        }
    }

    // Each round uses f of the entry halves l0 and r0, never the running ones. So f(l0) is XORed
    // into r eight times and f(r0) into l eight times, and these cancel: the result is l XOR
    // P0,P2,...,P16 and r XOR P1,P3,...,P17. The key schedule runs through this function too,
    // which is why the S-box seed never reaches the stored form.
    void encipher(quint32 &l, quint32 &r) const
    {
        const quint32 l0 = l;
        const quint32 r0 = r;
        l ^= m_p[0];
        for (int i = 1; i <= 15; i += 2) {
            r ^= m_p[i] ^ f(l0);
            l ^= m_p[i + 1] ^ f(r0);
        }
        r ^= m_p[17];
    }

    // Walks P in reverse; the f terms cancel in pairs as in encipher, so the same P entries are
    // XORed back and encipher is undone exactly.
    void decipher(quint32 &l, quint32 &r) const
    {
        const quint32 l0 = l;
        const quint32 r0 = r;
        r ^= m_p[17];
        for (int i = 16; i >= 2; i -= 2) {
            l ^= m_p[i] ^ f(r0);
            r ^= m_p[i - 1] ^ f(l0);
        }
        l ^= m_p[0];
    }

    // Enciphers 8-byte blocks in place; halves are little-endian.
    QByteArray encipherBlocks(QByteArray bytes) const
    {
        // Enciphers each whole block on its own, with no chaining; a tail shorter than 8 bytes is
        // returned unchanged.
        for (qsizetype block = 0; block + 8 <= bytes.size(); block += 8) {
            quint32 l = qFromLittleEndian<quint32>(bytes.constData() + block);
            quint32 r = qFromLittleEndian<quint32>(bytes.constData() + block + 4);
            encipher(l, r);
            qToLittleEndian(l, bytes.data() + block);
            qToLittleEndian(r, bytes.data() + block + 4);
        }
        return bytes;
    }

    // The stored form of a plain text: whole blocks, then the rest with its count in byte 7.
    QByteArray storedForm(const QByteArray &plain, int countByte = -1) const
    {
        QByteArray framed = plain;
        // For "masterkey" (9 bytes) rest is 1, so six zero bytes and a count byte of 1 make 16
        // bytes, which is 24 Base64 symbols. With 8 bytes, rest is 0, which adds a full block of
        // seven zeros and a 0. countByte lets a test write a count the decoder must reject.
        const int rest = plain.size() % 8;
        framed.append(QByteArray(7 - rest, '\0'));
        framed.append(static_cast<char>(countByte < 0 ? rest : countByte));
        return encipherBlocks(framed).toBase64();
    }

private:
    // The Blowfish round function: the four bytes of x, high to low, index the four S-boxes, and
    // the results are combined by add, XOR, add, modulo 2^32.
    quint32 f(quint32 x) const
    {
        return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
    }

    std::array<quint32, 18> m_p {};
    std::array<std::array<quint32, 256>, 4> m_s {};
};

// Writes the portable settings file with the given ConfigKey line and points the store at it.
void useConfigKeyLine(const QTemporaryDir &dir, const QByteArray &line)
{
    QFile ini(dir.filePath(u"vlq2.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The given line lands in the [VLQ2\Preferences] section, with CRLF breaks. An empty line
    // argument leaves that section with no ConfigKey.
    ini.write("[VLQ2]\r\nLastUser=ADMIN\r\n[VLQ2\\Preferences]\r\n" + line + "\r\n");
    ini.close();
    vlq2::setConfigLocations({dir.path(), dir.filePath(u"user.conf"_s), dir.filePath(u"system.conf"_s)});
}

// The last text and caption passed to the decode-failure reporter, and how many reports arrived
// since init.
struct Reported
{
    QString text;
    QString caption;
    int count = 0;
};

} // namespace

class tst_cripto : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_reported = {};
        cripto::setDecodeFailureReporter([this](const QString &text, const QString &caption) {
            m_reported.text = text;
            m_reported.caption = caption;
            ++m_reported.count;
        });
    }
    // An empty reporter and empty locations undo init and useConfigKeyLine, so no later test reads
    // from a deleted temporary folder.
    void cleanup()
    {
        cripto::setDecodeFailureReporter({});
        vlq2::setConfigLocations({});
    }

    void hmacMd5_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("digestHex");
        // RFC 2202, section 2.
        QTest::newRow("rfc2202-1") << QByteArray(16, '\x0b') << QByteArray("Hi There")
                                   << QByteArray("9294727a3638bb1c13f48ef8158bfc9d");
        QTest::newRow("rfc2202-2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                   << QByteArray("750c783e6ab0b503eaa86e310a5db738");
        QTest::newRow("rfc2202-3") << QByteArray(16, '\xaa') << QByteArray(50, '\xdd')
                                   << QByteArray("56be34521d144c88dbb8c733f0e8b3f6");
        QTest::newRow("rfc2202-4") << QByteArray::fromHex(
            "0102030405060708090a0b0c0d0e0f10111213141516171819")
                                   << QByteArray(50, '\xcd')
                                   << QByteArray("697eaf0aca3a3aea3a75164746ffaa79");
        QTest::newRow("rfc2202-5") << QByteArray(16, '\x0c') << QByteArray("Test With Truncation")
                                   << QByteArray("56461ef2342edc00f9bab995690efd4c");
        QTest::newRow("rfc2202-6 key longer than a block")
            << QByteArray(80, '\xaa') << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
            << QByteArray("6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd");
        QTest::newRow("rfc2202-7 key and message longer than a block")
            << QByteArray(80, '\xaa')
            << QByteArray("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data")
            << QByteArray("6f630fad67cda0ee1fb1f562db3aa53e");
        // 64 bytes is MD5's block size, the longest key used without first being hashed.
        QTest::newRow("key of exactly 64 bytes")
            << QByteArray(64, 'a') << QByteArray("ADMIN") << QByteArray("95b285fd62bc7fe407b5492356123143");
    }
    void hmacMd5()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, digestHex);
        QCOMPARE(cripto::hmacMd5(key, message).toHex(), digestHex);
    }

    void hmacMd5KeyReduction_data()
    {
        QTest::addColumn<int>("keyLength");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("63 bytes, used as it is") << 63 << false;
        QTest::newRow("64 bytes, used as it is") << 64 << false;
        QTest::newRow("65 bytes, reduced to its digest") << 65 << true;
        QTest::newRow("200 bytes, reduced to its digest") << 200 << true;
    }
    // A key longer than 64 bytes is replaced by its 16-byte MD5 digest, so its HMAC equals the
    // HMAC under that digest. Keys of 63 or 64 bytes are used as given, so their HMAC differs.
    void hmacMd5KeyReduction()
    {
        QFETCH(int, keyLength);
        QFETCH(bool, reduced);
        QByteArray key(keyLength, '\0');
        for (int i = 0; i < keyLength; ++i)
            key[i] = static_cast<char>(i * 7 + 1);
        const QByteArray digestKey = QCryptographicHash::hash(key, QCryptographicHash::Md5);
        QCOMPARE(cripto::hmacMd5(key, "VLQ2") == cripto::hmacMd5(digestKey, "VLQ2"), reduced);
    }

    // n bytes give ceil(4n/3) symbols with no padding: 1 byte gives 2, 2 give 3, 3 give 4, and 4
    // give 6.
    void encodeVariantBase64_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("one byte 0, two symbols") << QByteArray(1, '\0') << u"QQ"_s;
        QTest::newRow("one byte FF") << QByteArray(1, '\xff') << u"aZ"_s;
        QTest::newRow("two bytes, three symbols") << QByteArray(2, '\xff') << u"aaO"_s;
        QTest::newRow("three bytes, four symbols") << QByteArray("abc") << u"FJ2M"_s;
        QTest::newRow("four bytes, six symbols") << QByteArray("abcd") << u"FJ2M8Q"_s;
    }
    void encodeVariantBase64()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(cripto::encodeVariantBase64(bytes), expected);
    }

    // Expected texts computed apart with python3: hmac.new(password.encode("cp1252"),
    // user.encode("cp1252"), "md5"), standard Base64 without padding, alphabet mapped.
    void hashPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("admin") << u"ADMIN"_s << u"segredo"_s << u"EIYarI1bqN$xRqEX4oJXhZ"_s;
        QTest::newRow("arguments swapped") << u"segredo"_s << u"ADMIN"_s << u"7lvST2kBpMM03QT85IB65Z"_s;
        QTest::newRow("same password, other user")
            << u"MARIA"_s << u"segredo"_s << u"EGdxU7HYGu1tXZFC5TDHIA"_s;
        QTest::newRow("accents and euro as Windows-1252")
            << u"JOSÉ"_s << u"pão€123"_s << u"WTxq$ljm1LcPH1RN8Qe1eB"_s;
        QTest::newRow("both empty") << QString() << QString() << u"3TGfwFhkK5s27tJcQmC@rQ"_s;
        // These rows sit either side of the 64-byte HMAC key limit, so the 65- and 100-byte
        // passwords are hashed before use.
        QTest::newRow("64-byte password") << u"ADMIN"_s << QString(64, u'a') << u"1Gw9aJwOtYBp@yxM06RoBZ"_s;
        QTest::newRow("65-byte password") << u"ADMIN"_s << QString(65, u'a') << u"puTux2lIBqONDJwel3nDoU"_s;
        QTest::newRow("100-byte password") << u"ADMIN"_s << QString(100, u'b') << u"N@aun5hVK9FQmyMLEiVBzQ"_s;
    }
    void hashPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const QString hash = HashPassword(user, password);
        QCOMPARE(hash, expected);
        // The 16-byte digest is 128 bits, and ceil(128/6) is 22 symbols, each of which must come
        // from the 64-symbol DigestAlphabet.
        QCOMPARE(hash.size(), 22);
        const QString symbols = QString::fromLatin1(cripto::DigestAlphabet, 64);
        for (const QChar c : hash)
            QVERIFY2(symbols.contains(c), qPrintable(hash));
    }

    void cipher_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("base64Length");
        // The Base64 length follows the framing: 0 to 7 bytes make one block (12 symbols), 8 to 15
        // make two (24 symbols), and 16 to 23 make three (32 symbols).
        QTest::newRow("0 bytes, one block of count 0") << QString() << 12;
        QTest::newRow("1 byte") << u"C"_s << 12;
        QTest::newRow("7 bytes, a full last block") << u"SYSDBA1"_s << 12;
        QTest::newRow("8 bytes, a last block of count 0") << u"masterke"_s << 24;
        QTest::newRow("9 bytes") << u"masterkey"_s << 24;
        QTest::newRow("15 bytes") << u"localhost:/var/"_s << 24;
        QTest::newRow("16 bytes, 24 of cipher, 32 symbols") << u"/srv/vlq2/a.fdb."_s << 32;
        QTest::newRow("17 bytes") << u"/srv/vlq2/ab.fdb."_s << 32;
        // In Windows-1252 these 16 characters are 16 bytes, so this row falls in the 32-symbol
        // case.
        QTest::newRow("accents, one byte each") << u"Facturação €.fdb"_s << 32;
    }
    void cipher()
    {
        QFETCH(QString, plain);
        QFETCH(int, base64Length);
        const QByteArray plainBytes = cp1252::encode(plain);
        const QByteArray stored = cripto::encodeBytes(plainBytes, ShippedKey);
        QCOMPARE(stored.size(), base64Length);
        QCOMPARE(cripto::decodeBytes(stored, ShippedKey), plainBytes);
        // The procedure with two unrelated S-box contents writes the same stored form and reads it.
        for (const quint32 seed : {0u, 0x5EED1234u}) {
            // Seed 0 and an unrelated seed must both reproduce encodeBytes' output exactly.
            const ReferenceCipher reference(ShippedKey, seed);
            QCOMPARE(reference.storedForm(plainBytes), stored);
            QByteArray cipherBytes = QByteArray::fromBase64(stored);
            // Deciphers block by block through the reference rather than through decodeBytes, so
            // the reference is checked in both directions.
            for (qsizetype block = 0; block < cipherBytes.size(); block += 8) {
                quint32 l = qFromLittleEndian<quint32>(cipherBytes.constData() + block);
                quint32 r = qFromLittleEndian<quint32>(cipherBytes.constData() + block + 4);
                reference.decipher(l, r);
                qToLittleEndian(l, cipherBytes.data() + block);
                qToLittleEndian(r, cipherBytes.data() + block + 4);
            }
            // Only the plain-text prefix is compared; the padding and count byte after it are not
            // checked here.
            QCOMPARE(cipherBytes.first(plainBytes.size()), plainBytes);
        }
    }

    void cipherWithOtherKey()
    {
        const QByteArray otherKey = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
        const QByteArray plain = "masterkey";
        // Agreement under a second key, with an arbitrary seed, shows that encodeBytes uses the
        // key it is given.
        QCOMPARE(ReferenceCipher(otherKey, 7).storedForm(plain), cripto::encodeBytes(plain, otherKey));
        QVERIFY(cripto::encodeBytes(plain, otherKey) != cripto::encodeBytes(plain, ShippedKey));
    }

    void equalBlocksGiveEqualCipherBlocks()
    {
        // 19 bytes make two whole blocks plus 3 bytes framed with 5 zeros and a count of 3, which
        // is 24 cipher bytes.
        const QByteArray cipher
            = QByteArray::fromBase64(cripto::encodeBytes("ABCDEFGHABCDEFGHxyz", ShippedKey));
        QCOMPARE(cipher.size(), 24);
        // Both ABCDEFGH blocks are enciphered alone under the same key, so their cipher blocks are
        // equal, and that cipher block differs from the plain text.
        QCOMPARE(cipher.sliced(0, 8), cipher.sliced(8, 8));
        QVERIFY(cipher.sliced(0, 8) != QByteArray("ABCDEFGH"));
    }

    void bytesAfterLastBlockIgnored_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("1 extra byte") << 1;
        QTest::newRow("4 extra bytes") << 4;
        QTest::newRow("7 extra bytes") << 7;
    }
    void bytesAfterLastBlockIgnored()
    {
        QFETCH(int, extra);
        // The 16 cipher bytes get 1 to 7 extra bytes, never a whole block. Only whole blocks are
        // read, so the count byte still comes from the last real block.
        const QByteArray cipher = QByteArray::fromBase64(cripto::encodeBytes("masterkey", ShippedKey));
        const QByteArray longer = cipher + QByteArray(extra, '\x5a');
        QCOMPARE(cripto::decodeBytes(longer.toBase64(), ShippedKey), QByteArray("masterkey"));
    }

    void decodeFailures_data()
    {
        QTest::addColumn<QByteArray>("base64");
        QTest::addColumn<bool>("formatError"); // else an invalid Base64 character
        const QByteArray valid = cripto::encodeBytes("masterkey", ShippedKey);
        // Format errors: Base64 that decodes to fewer than 8 bytes or to nothing, or a last block
        // whose count byte is above 7.
        QTest::newRow("four symbols, 3 bytes: shorter than a block") << QByteArray("AAAA") << true;
        QTest::newRow("7 bytes") << QByteArray(7, 'x').toBase64() << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("count byte above 7") << ReferenceCipher(ShippedKey, 0).storedForm("abc", 9) << true;
        QTest::newRow("count byte 255") << ReferenceCipher(ShippedKey, 0).storedForm("abc", 255) << true;
        // Base64 errors: whitespace anywhere, a length that is not a multiple of 4, misplaced or
        // missing padding, URL-safe symbols and non-ASCII bytes are rejected rather than skipped.
        QTest::newRow("space") << valid.first(8) + ' ' + valid.sliced(8) << false;
        QTest::newRow("line break") << valid.first(8) + '\n' + valid.sliced(8) << false;
        QTest::newRow("carriage return at the end") << valid + "\r" << false;
        QTest::newRow("length not a multiple of 4") << valid.chopped(2) << false;
        QTest::newRow("padding missing") << QByteArray("AAAAAAAAAA") << false;
        QTest::newRow("= in the middle") << QByteArray("AAAA=AAAAAAA") << false;
        QTest::newRow("= in the second place") << QByteArray("AAAAAAAAA===") << false;
        QTest::newRow("= then a symbol") << QByteArray("AAAAAAAAAA=A") << false;
        QTest::newRow("URL-safe alphabet") << QByteArray("AAAA-_AAAAAA") << false;
        QTest::newRow("non-ASCII byte") << QByteArray("AAAA\xe7\x41\x41\x41") << false;
    }
    void decodeFailures()
    {
        QFETCH(QByteArray, base64);
        QFETCH(bool, formatError);
        if (formatError)
            QVERIFY_THROWS_EXCEPTION(cripto::CipherFormatError, cripto::decodeBytes(base64, ShippedKey));
        else
            QVERIFY_THROWS_EXCEPTION(cripto::InvalidBase64, cripto::decodeBytes(base64, ShippedKey));
    }

    void errorTexts()
    {
        QCOMPARE(QByteArray(cripto::InvalidBase64().what()), QByteArray("Invalid Base64 Character"));
        QCOMPARE(QByteArray(cripto::CipherFormatError().what()), QByteArray("Invalid file format"));
    }

    void configKey_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("key");
        // The name matches in any case, blanks around = are dropped, and lower-case hex is
        // accepted. A missing line, or anything other than exactly 32 hex digits with no blank
        // inside, gives an empty key.
        QTest::newRow("shipped key") << QByteArray("ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46F2")
                                     << ShippedKey;
        QTest::newRow("lower case, name in other case")
            << QByteArray("configkey = 7d1e5a93c04b2f68e1a7953c0d8b46f2") << ShippedKey;
        QTest::newRow("missing") << QByteArray("Other=1") << QByteArray();
        QTest::newRow("31 digits") << QByteArray("ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46F") << QByteArray();
        QTest::newRow("33 digits") << QByteArray("ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46F20")
                                   << QByteArray();
        QTest::newRow("not hex") << QByteArray("ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46FG") << QByteArray();
        QTest::newRow("blank inside")
            << QByteArray("ConfigKey=7D1E5A93C04B2F68 E1A7953C0D8B46F2") << QByteArray();
    }
    void configKey()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, key);
        QTemporaryDir dir;
        useConfigKeyLine(dir, line);
        QCOMPARE(cripto::configKey(), key);
    }

    void decodeConfigValue_data()
    {
        QTest::addColumn<QByteArray>("keyLine");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("reported");
        const QByteArray shipped = "ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46F2";
        const QString path = u"C:\\Dados\\Facturação.fdb"_s;
        // A real stored value: the path as Windows-1252 bytes, enciphered under the shipped key,
        // with the Base64 read as Latin-1 text.
        const QString stored = QString::fromLatin1(cripto::encodeBytes(cp1252::encode(path), ShippedKey));
        QTest::newRow("stored path") << shipped << stored << path << false;
        // An empty value decodes to an empty string with no report, even with no ConfigKey line at
        // all.
        QTest::newRow("empty value, not even a key needed")
            << QByteArray() << QString() << QString() << false;
        // These failures return an empty string and report once: a value shorter than a block, a
        // missing key, and a key of only four digits.
        QTest::newRow("shorter than a block") << shipped << u"AAAA"_s << QString() << true;
        QTest::newRow("no key") << QByteArray() << stored << QString() << true;
        QTest::newRow("malformed key") << QByteArray("ConfigKey=7D1E") << stored << QString() << true;
    }
    void decodeConfigValue()
    {
        QFETCH(QByteArray, keyLine);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(bool, reported);
        QTemporaryDir dir;
        useConfigKeyLine(dir, keyLine);
        QCOMPARE(DecodeConfigValue(value), expected);
        // One report per failed decode, carrying the fixed Portuguese text and caption.
        QCOMPARE(m_reported.count, reported ? 1 : 0);
        if (reported) {
            QCOMPARE(m_reported.text, u"Impossível executar o procedimento de decriptação dos dados."_s);
            QCOMPARE(m_reported.caption, u"Falha ao decriptar"_s);
        }
    }

    void decodeConfigValueInvalidBase64Passes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("space") << u"AAAA AAAAAAA"_s;
        QTest::newRow("line break") << u"AAAAAAAA\nAAAA"_s;
        QTest::newRow("accented letter") << u"AAAAAAAAAAAç"_s;
    }
    void decodeConfigValueInvalidBase64Passes()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        useConfigKeyLine(dir, "ConfigKey=7D1E5A93C04B2F68E1A7953C0D8B46F2");
        // Unlike the format and key failures, an invalid Base64 character leaves DecodeConfigValue
        // as an InvalidBase64 exception, and nothing is reported.
        QVERIFY_THROWS_EXCEPTION(cripto::InvalidBase64, DecodeConfigValue(value));
        QCOMPARE(m_reported.count, 0);
    }

private:
    Reported m_reported;
};

QTEST_GUILESS_MAIN(tst_cripto)
#include "tst_cripto.moc"
