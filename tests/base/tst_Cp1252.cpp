/*
 * Checks the cp1252 codec in both directions. Each of the 256 bytes decodes to exactly one
 * character and encodes back to itself. The named bytes match Python's cp1252 table, with its five
 * undefined bytes kept as the code point of the same value. A character that has no byte encodes
 * as a single '?'.
 */
#include "base/Cp1252.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Cp1252 : public QObject
{
    Q_OBJECT

private slots:
    void everyByteRoundTrips()
    {
        // 256 bytes give 256 characters and encode back unchanged, so the mapping is one-to-one,
        // undefined bytes included.
        QByteArray bytes;
        for (int b = 0; b < 256; ++b)
            bytes.append(static_cast<char>(b));
        const QString text = cp1252::decode(bytes);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1252::encode(text), bytes);
    }

    // Characters as Python's cp1252 codec gives them; its five undefined bytes keep their code.
    void character_data()
    {
        QTest::addColumn<char>("byte");
        QTest::addColumn<QString>("character");
        QTest::newRow("euro sign") << char(0x80) << u"€"_s;
        // Bytes 81, 8D, 8F, 90 and 9D have no character in the code page, so each decodes to U+00
        // followed by the same two digits.
        QTest::newRow("byte 81 undefined, kept as U+0081") << char(0x81) << QString(QChar(char16_t(0x81)));
        QTest::newRow("low single quote") << char(0x82) << u"‚"_s;
        QTest::newRow("byte 83") << char(0x83) << u"ƒ"_s;
        QTest::newRow("low double quote") << char(0x84) << u"„"_s;
        QTest::newRow("ellipsis") << char(0x85) << u"…"_s;
        QTest::newRow("byte 86") << char(0x86) << u"†"_s;
        QTest::newRow("byte 87") << char(0x87) << u"‡"_s;
        QTest::newRow("byte 88") << char(0x88) << u"ˆ"_s;
        QTest::newRow("byte 89") << char(0x89) << u"‰"_s;
        QTest::newRow("byte 8A") << char(0x8a) << u"Š"_s;
        QTest::newRow("byte 8B") << char(0x8b) << u"‹"_s;
        QTest::newRow("byte 8C") << char(0x8c) << u"Œ"_s;
        QTest::newRow("byte 8D undefined, kept as U+008D") << char(0x8d) << QString(QChar(char16_t(0x8d)));
        QTest::newRow("byte 8E") << char(0x8e) << u"Ž"_s;
        QTest::newRow("byte 8F undefined, kept as U+008F") << char(0x8f) << QString(QChar(char16_t(0x8f)));
        QTest::newRow("byte 90 undefined, kept as U+0090") << char(0x90) << QString(QChar(char16_t(0x90)));
        QTest::newRow("byte 91") << char(0x91) << u"‘"_s;
        QTest::newRow("byte 92") << char(0x92) << u"’"_s;
        QTest::newRow("byte 93") << char(0x93) << u"“"_s;
        QTest::newRow("byte 94") << char(0x94) << u"”"_s;
        QTest::newRow("byte 95") << char(0x95) << u"•"_s;
        QTest::newRow("byte 96") << char(0x96) << u"–"_s;
        QTest::newRow("byte 97") << char(0x97) << u"—"_s;
        QTest::newRow("byte 98") << char(0x98) << u"˜"_s;
        QTest::newRow("trade mark") << char(0x99) << u"™"_s;
        QTest::newRow("byte 9A") << char(0x9a) << u"š"_s;
        QTest::newRow("byte 9B") << char(0x9b) << u"›"_s;
        QTest::newRow("byte 9C") << char(0x9c) << u"œ"_s;
        QTest::newRow("byte 9D undefined, kept as U+009D") << char(0x9d) << QString(QChar(char16_t(0x9d)));
        QTest::newRow("byte 9E") << char(0x9e) << u"ž"_s;
        QTest::newRow("Y with diaeresis") << char(0x9f) << u"Ÿ"_s;
        QTest::newRow("nul") << char(0x0) << QString(QChar(u'\0'));
        QTest::newRow("A") << char(0x41) << u"A"_s;
        QTest::newRow("delete") << char(0x7f) << QString(QChar(char16_t(0x7f)));
        QTest::newRow("no-break space") << char(0xa0) << QString(QChar(char16_t(0xa0)));
        QTest::newRow("C cedilla") << char(0xc7) << u"Ç"_s;
        QTest::newRow("a tilde") << char(0xe3) << u"ã"_s;
        QTest::newRow("c cedilla") << char(0xe7) << u"ç"_s;
        QTest::newRow("y with diaeresis") << char(0xff) << u"ÿ"_s;
    }
    void character()
    {
        QFETCH(char, byte);
        QFETCH(QString, character);
        // Each row is checked both ways, so the character must also encode back to that single
        // byte.
        QCOMPARE(cp1252::decode(QByteArrayView(&byte, 1)), character);
        QCOMPARE(cp1252::encode(character), QByteArray(1, byte));
    }

    void unencodable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // U+0080 has no byte, because byte 80 decodes to the euro sign instead; the same holds for
        // the other C1 controls whose bytes carry code-page characters.
        QTest::newRow("C1 control with a code-page character")
            << QString(QChar(char16_t(0x80))) << QByteArray("?");
        QTest::newRow("letter beyond the code page") << u"Ā"_s << QByteArray("?");
        QTest::newRow("CJK in a word") << u"a中b"_s << QByteArray("a?b");
        // A character outside the basic plane is two UTF-16 units but yields one '?', and a lone
        // surrogate also yields one.
        QTest::newRow("character outside the basic plane is one ?") << u"x😀y"_s << QByteArray("x?y");
        QTest::newRow("lone surrogate") << QString(QChar(char16_t(0xd800))) + u"z"_s << QByteArray("?z");
        // A real '?' encodes to the same byte, so the output alone cannot tell it from a
        // replacement.
        QTest::newRow("question mark itself") << u"?"_s << QByteArray("?");
    }
    void unencodable()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(cp1252::encode(text), bytes);
    }

    void portugueseText()
    {
        const QString text = u"Impossível executar o procedimento de decriptação dos dados."_s;
        const QByteArray bytes = cp1252::encode(text);
        // Every character here, accents included, is one byte, so the byte and character counts
        // match; í, ç and ã become ED, E7 and E3.
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(bytes, QByteArray("Imposs\xedvel executar o procedimento de decripta\xe7\xe3o dos dados."));
        QCOMPARE(cp1252::decode(bytes), text);
    }
};

QTEST_GUILESS_MAIN(tst_Cp1252)
#include "tst_Cp1252.moc"
