/*
 * Tests library::writeQueryFile and library::readQueryFile against a layout rebuilt here
 * independently. A 128-byte header holds a title-length byte, 100 title bytes, 3 reserved bytes,
 * little-endian 64-bit SQL and layout sizes, a 32-bit version and 4 reserved bytes; the SQL
 * section and then the layout section follow it. Rows cover round trips in each line-break style,
 * the 100-byte title cut, exact offsets of a small file, files written elsewhere, damaged or newer
 * files, and failed writes that must leave the folder as it was. Files live in one temporary
 * folder kept for the whole run and handed to keepFilesForFuzzing at the end.
 */
#include "library/QueryFile.h"

#include "support/Corpus.h"
#include "support/OutputTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <unistd.h>

using namespace Qt::StringLiterals;
using library::LineBreak;
using library::QueryFileContents;
using library::QueryFileError;

// The enums must be registered as metatypes to serve as QTest columns that QFETCH reads.
Q_DECLARE_METATYPE(library::LineBreak)
Q_DECLARE_METATYPE(library::QueryFileError::Kind)

namespace {

// Writes the value into eight zero bytes, lowest byte first: 8 becomes 08 00 00 00 00 00 00 00,
// the SqlSize that the worked example expects.
QByteArray littleEndian64(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray littleEndian32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A header laid out field by field, independently of the code under test.
QByteArray header(quint8 titleLength, const QByteArray &title, qint64 sqlSize, qint64 layoutSize,
                  qint32 version = 1)
{
    QByteArray bytes;
    // The length byte is written as given, apart from the title bytes, so rows can declare lengths
    // such as 101 or 255 that the 100 title bytes cannot hold.
    bytes += char(titleLength);
    // The title is padded with zero bytes to the 100 bytes of its field.
    bytes += title.leftJustified(100, '\0');
    // Three reserved bytes bring the offset to 104, where SqlSize starts.
    bytes += QByteArray(3, '\0');
    bytes += littleEndian64(sqlSize);
    bytes += littleEndian64(layoutSize);
    bytes += littleEndian32(version);
    // Four reserved bytes end the header at 128, where the SQL section starts.
    bytes += QByteArray(4, '\0');
    return bytes;
}

// The byte values 0 to 255 in order, so a round trip shows the layout is kept byte for byte, zero
// and high bytes included.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

} // namespace

class tst_QueryFile : public QObject
{
    Q_OBJECT

private:
    // Shared by every test. Rows of one test reuse a file name, so each write replaces the file of
    // the previous row.
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Stops the whole run with qFatal when the bytes cannot be laid down, since no later check
    // would mean anything. Returns the full path.
    QString writeBytes(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // An unreadable file gives an empty array, so the comparison that follows fails instead of the
    // helper throwing.
    static QByteArray readBytes(const QString &fileName)
    {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Every file left in the folder is passed on under "query-files".
    void cleanupTestCase() { testsupport::keepFilesForFuzzing(u"query-files"_s, m_dir.path(), {u"*"_s}); }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::addColumn<QByteArray>("layout");
        // sqlSection holds the bytes expected on disk from offset 128, with each \n of the SQL
        // turned into the row's line break.
        QTest::addColumn<QByteArray>("sqlSection");

        QTest::newRow("accents, CR LF")
            << u"Vendas por mês — Região Norte"_s
            << u"SELECT NOME\nFROM ENT_0001\nWHERE NOME = 'Conceição €'"_s << LineBreak::CrLf << everyByte()
            << QByteArray("SELECT NOME\r\nFROM ENT_0001\r\nWHERE NOME = 'Concei\xe7\xe3o \x80'");
        QTest::newRow("LF") << u"Clientes"_s << u"SELECT *\nFROM ENT_0001"_s << LineBreak::Lf
                            << QByteArray("layout") << QByteArray("SELECT *\nFROM ENT_0001");
        QTest::newRow("CR") << u"Clientes"_s << u"SELECT *\nFROM ENT_0001"_s << LineBreak::Cr
                            << QByteArray("layout") << QByteArray("SELECT *\rFROM ENT_0001");
        // A trailing \n is written as a trailing CR LF and read back as \n, so the empty last line
        // survives.
        QTest::newRow("text ending in a line break keeps its empty last line")
            << u"Artigos"_s << u"SELECT 1\n"_s << LineBreak::CrLf << QByteArray("x")
            << QByteArray("SELECT 1\r\n");
        // Two empty lines give two CR bytes and nothing else.
        QTest::newRow("empty lines only")
            << u"Vazio"_s << u"\n\n"_s << LineBreak::Cr << QByteArray("x") << QByteArray("\r\r");
        QTest::newRow("empty layout")
            << u"Sem grelha"_s << u"SELECT 1"_s << LineBreak::CrLf << QByteArray() << QByteArray("SELECT 1");
        QTest::newRow("empty SQL") << u"Sem SQL"_s << QString() << LineBreak::CrLf << QByteArray("layout")
                                   << QByteArray();
        QTest::newRow("empty title") << QString() << u"SELECT 1"_s << LineBreak::CrLf << QByteArray("layout")
                                     << QByteArray("SELECT 1");
        // 50 ç and 50 a make 100 characters that must come back uncut, so each ç takes one byte in
        // the file where UTF-8 would take two.
        QTest::newRow("title of exactly 100 bytes")
            << u"ç"_s.repeated(50) + u"a"_s.repeated(50) << u"SELECT 1"_s << LineBreak::CrLf
            << QByteArray("l") << QByteArray("SELECT 1");
    }
    void roundTrip()
    {
        QFETCH(QString, title);
        QFETCH(QString, sql);
        QFETCH(LineBreak, lineBreak);
        QFETCH(QByteArray, layout);
        QFETCH(QByteArray, sqlSection);

        const QueryFileContents written {title, sql, lineBreak, layout};
        const QString fileName = path(u"Consulta.vlq"_s);
        library::writeQueryFile(fileName, written);

        const QByteArray bytes = readBytes(fileName);
        // There is no padding between the sections: for the "LF" row, 128 + 22 SQL bytes + 6
        // layout bytes = 156.
        QCOMPARE(bytes.size(), 128 + sqlSection.size() + layout.size());
        QCOMPARE(bytes.mid(128, sqlSection.size()), sqlSection);
        // Comparing the whole QueryFileContents checks the title, SQL, line break and layout
        // together.
        QCOMPARE(library::readQueryFile(fileName), written);
    }

    void titleCutTo100Bytes_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("101 bytes") << u"a"_s.repeated(101);
        QTest::newRow("130 accented bytes") << u"ã"_s.repeated(130);
    }
    void titleCutTo100Bytes()
    {
        QFETCH(QString, title);
        const QString fileName = path(u"Longo.vlq"_s);
        library::writeQueryFile(fileName, {title, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("l")});

        // The length byte is 100 whatever the title's length. In the "130 accented bytes" row each
        // ã counts as one byte.
        QCOMPARE(readBytes(fileName).at(0), char(100));
        // The title read back is the first 100 characters; for the second row that is 100 ã.
        QCOMPARE(library::readQueryFile(fileName).title, title.left(100));
    }

    // A title of 6 characters, one SQL line of 8 characters and a layout of 5 bytes.
    void workedExample_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("title length") << 0 << QByteArray("\x06");
        QTest::newRow("title") << 1 << QByteArray("Vendas");
        // 94 zero bytes after the 6-byte title plus the 3 reserved bytes: 7 + 97 = 104.
        QTest::newRow("rest of the title and reserved bytes") << 7 << QByteArray(97, '\0');
        QTest::newRow("SqlSize") << 104 << QByteArray::fromHex("0800000000000000");
        QTest::newRow("LayoutSize") << 112 << QByteArray::fromHex("0500000000000000");
        QTest::newRow("Version") << 120 << QByteArray::fromHex("01000000");
        QTest::newRow("reserved") << 124 << QByteArray(4, '\0');
        // A single SQL line is written with no line break after it, so the section is 8 bytes.
        QTest::newRow("SQL line, no line break") << 128 << QByteArray("SELECT 1");
        // The layout starts at 128 + 8 = 136 and the file ends with it.
        QTest::newRow("layout, to the end of the file") << 136 << QByteArray("\x01\x02\x03\x04\x05");
    }
    void workedExample()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        const QString fileName = path(u"Vendas.vlq"_s);
        library::writeQueryFile(
            fileName, {u"Vendas"_s, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("\x01\x02\x03\x04\x05")});

        const QByteArray bytes = readBytes(fileName);
        // 141 bytes: the header, 8 SQL bytes and 5 layout bytes.
        QCOMPARE(bytes.size(), 128 + 8 + 5);
        QCOMPARE(bytes.mid(offset, expected.size()), expected);
    }

    void replacesAnExistingFileWhole()
    {
        const QString fileName = path(u"Substituir.vlq"_s);
        // A 4096-byte file sits where the query goes. The write must shrink it to 137 bytes, not
        // overwrite its start and leave the rest in place.
        writeBytes(u"Substituir.vlq"_s, QByteArray(4096, 'x'));
        const QueryFileContents query {u"Curta"_s, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("l")};
        library::writeQueryFile(fileName, query);

        QCOMPARE(readBytes(fileName).size(), 128 + 8 + 1);
        QCOMPARE(library::readQueryFile(fileName), query);
    }

    // Files made elsewhere: versions 0 and below are read, line breaks are taken as they come,
    // and what follows the layout section is ignored.
    void readsFilesFromElsewhere_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<LineBreak>("lineBreak");
        QTest::addColumn<QByteArray>("layout");

        // SqlSize 3 takes "a\nb" and LayoutSize 1 takes "L"; the lone LF is reported as
        // LineBreak::Lf.
        QTest::newRow("version 0") << header(2, "T0", 3, 1, 0) + "a\nbL" << u"T0"_s << u"a\nb"_s
                                   << LineBreak::Lf << QByteArray("L");
        // A lone CR is returned as \n and reported as LineBreak::Cr.
        QTest::newRow("negative version")
            << header(2, "T1", 3, 0, -1) + "a\rb" << u"T1"_s << u"a\nb"_s << LineBreak::Cr << QByteArray();
        // In both mixed rows every break comes back as \n, and the style is reported as CrLf.
        QTest::newRow("mixed line breaks are written back as CR LF")
            << header(1, "M", 8, 0) + "a\nb\r\nc\rd" << u"M"_s << u"a\nb\nc\nd"_s << LineBreak::CrLf
            << QByteArray();
        QTest::newRow("LF and CR LF together") << header(1, "M", 6, 0) + "a\nb\r\nc" << u"M"_s << u"a\nb\nc"_s
                                               << LineBreak::CrLf << QByteArray();
        // Sizes 1 and 2 take "s" and "LL"; the trailing bytes are neither read nor refused.
        QTest::newRow("bytes after the layout section are ignored")
            << header(1, "X", 1, 2, 1) + "sLLtrailing" << u"X"_s << u"s"_s << LineBreak::CrLf
            << QByteArray("LL");
        QTest::newRow("Windows-1252 title and SQL")
            << header(3, "M\xeas", 5, 0) + "\x80 \xe7\xe3o" << u"Mês"_s << u"€ ção"_s << LineBreak::CrLf
            << QByteArray();
        // With no line break at all, the style reported is CrLf.
        QTest::newRow("nothing but the header")
            << header(0, "", 0, 0) << QString() << QString() << LineBreak::CrLf << QByteArray();
    }
    void readsFilesFromElsewhere()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, title);
        QFETCH(QString, sql);
        QFETCH(LineBreak, lineBreak);
        QFETCH(QByteArray, layout);

        const QueryFileContents read = library::readQueryFile(writeBytes(u"Outro.vlq"_s, bytes));
        QCOMPARE(read.title, title);
        QCOMPARE(read.sql, sql);
        QCOMPARE(read.lineBreak, lineBreak);
        QCOMPARE(read.layout, layout);
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QueryFileError::Kind>("kind");
        const auto damaged = QueryFileError::Kind::Damaged;
        // 8 SQL bytes followed by 6 layout bytes, 14 bytes after the header in all.
        const QByteArray sections = "SELECT 1LAYOUT";

        QTest::newRow("empty file") << QByteArray() << damaged;
        // One byte short of the 128-byte header.
        QTest::newRow("header cut at 127 bytes") << header(1, "T", 0, 0).left(127) << damaged;
        QTest::newRow("negative SqlSize") << header(1, "T", -1, 6) + sections << damaged;
        QTest::newRow("negative LayoutSize") << header(1, "T", 8, -6) + sections << damaged;
        // 15 is one more than the 14 bytes that follow the header.
        QTest::newRow("SqlSize past the end") << header(1, "T", 15, 0) + sections << damaged;
        QTest::newRow("LayoutSize past the end") << header(1, "T", 0, 15) + sections << damaged;
        // 8 and 7 each fit in 14 bytes, but 8 + 7 = 15 does not.
        QTest::newRow("each size fits, not both") << header(1, "T", 8, 7) + sections << damaged;
        QTest::newRow("SqlSize of 2^63 - 1")
            << header(1, "T", std::numeric_limits<qint64>::max(), 0) + sections << damaged;
        // Each size alone is past the end, and their sum overflows a qint64; the file must still
        // be refused as damaged.
        QTest::newRow("both sizes near 2^63") << header(1, "T", std::numeric_limits<qint64>::max() - 2,
                                                        std::numeric_limits<qint64>::max() - 2)
                + sections << damaged;
        // A length over 100 is refused even though 100 title bytes follow it.
        QTest::newRow("title length 101") << header(101, QByteArray(100, 'a'), 8, 6) + sections << damaged;
        QTest::newRow("title length 255") << header(255, QByteArray(100, 'a'), 8, 6) + sections << damaged;
        QTest::newRow("version 2") << header(1, "T", 8, 6, 2) + sections
                                   << QueryFileError::Kind::NewerVersion;
        // A bare header with two negative sizes still gives NewerVersion, so the version is looked
        // at before the sizes.
        QTest::newRow("version 2 is named before damaged sizes")
            << header(1, "T", -1, -1, 2) << QueryFileError::Kind::NewerVersion;
    }
    void refusesDamagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QueryFileError::Kind, kind);
        // A marker in the name must reach the message as it stands.
        const QString fileName = writeBytes(u"Danificado %1.vlq"_s, bytes);

        try {
            library::readQueryFile(fileName);
            QFAIL("a damaged file was read");
        } catch (const QueryFileError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.fileName(), fileName);
            // Only the NewerVersion message has fixed text. The other kinds must quote the file
            // name in native separators.
            if (kind == QueryFileError::Kind::NewerVersion) {
                QCOMPARE(error.message(),
                         u"A versão do ficheiro que está a tentar ler é mais recente que a "
                         u"aplicação. Para mais informações contacte o apoio técnico."_s);
                QCOMPARE(error.caption(), u"Versão do ficheiro incompatível"_s);
            } else {
                QVERIFY2(error.message().contains(u'"' + QDir::toNativeSeparators(fileName) + u'"'),
                         qPrintable(error.message()));
            }
        }
    }

    void unopenableFileNamesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("file that does not exist") << u"Não existe.vlq"_s;
        QTest::newRow("a folder") << u"Pasta.vlq"_s;
    }
    void unopenableFileNamesTheFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // The folder is made in every row; in the first row it simply sits beside the missing
        // name.
        QVERIFY(QDir(dir.path()).mkdir(u"Pasta.vlq"_s));
        const QString fileName = dir.filePath(name);
        try {
            library::readQueryFile(fileName);
            QFAIL("the file was read");
        } catch (const QueryFileError &error) {
            QCOMPARE(error.kind(), QueryFileError::Kind::CannotRead);
            // The message must quote the name in native separators and carry on with ": " after
            // it.
            QVERIFY2(error.message().contains(u'"' + QDir::toNativeSeparators(fileName) + u"\": "_s),
                     qPrintable(error.message()));
        }
    }

    // Whatever stops the write, the folder holds afterwards exactly what it held before.
    void writeFailuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("folder that does not exist") << u"falta/Consulta.vlq"_s << false;
        QTest::newRow("name of an existing folder") << u"pasta"_s << false;
        // ficheiro.txt, made below, is a regular file, so the target's parent is not a folder.
        QTest::newRow("folder that is a file") << u"ficheiro.txt/Consulta.vlq"_s << false;
        QTest::newRow("existing query in a read-only folder") << u"só leitura/Consulta.vlq"_s << true;
    }
    void writeFailuresLeaveNothingBehind()
    {
        QFETCH(QString, target);
        QFETCH(bool, readOnlyFolder);
        // The super-user ignores the folder's permissions, so that row could not fail.
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("the super-user writes into read-only folders");

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"pasta"_s));
        QVERIFY(QDir(dir.path()).mkdir(u"só leitura"_s));
        const QByteArray earlier = "an earlier query";
        // ficheiro.txt is the file that stands where a folder should be, and só
        // leitura/Consulta.vlq is the earlier query that must survive.
        for (const QString &name : {u"ficheiro.txt"_s, u"só leitura/Consulta.vlq"_s}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        // Owner read and search only, with no write, so no file can be made, renamed or removed in
        // that folder.
        QVERIFY(QFile::setPermissions(dir.filePath(u"só leitura"_s), QFile::ReadOwner | QFile::ExeOwner));
        // Lists the root, pasta and só leitura, so any file the failed write leaves in any of them
        // changes the listing.
        const auto listing = [&dir] {
            QStringList names;
            for (const QString &folder : {u"."_s, u"pasta"_s, u"só leitura"_s})
                names += QDir(dir.filePath(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            return names;
        };
        const QStringList before = listing();

        const QString fileName = dir.filePath(target);
        try {
            library::writeQueryFile(fileName,
                                    {u"Consulta"_s, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("l")});
            QFAIL("the write did not fail");
        } catch (const QueryFileError &error) {
            QCOMPARE(error.kind(), QueryFileError::Kind::CannotWrite);
            QVERIFY2(error.message().startsWith(u"Não foi possível guardar a consulta no ficheiro \""_s
                                                + QDir::toNativeSeparators(fileName) + u"\": "_s),
                     qPrintable(error.message()));
        }
        // Write permission is given back so the folder and its file can be removed when dir goes
        // out of scope.
        QFile::setPermissions(dir.filePath(u"só leitura"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(listing(), before);
        // The earlier query must be intact, byte for byte.
        QCOMPARE(readBytes(dir.filePath(u"só leitura/Consulta.vlq"_s)), earlier);
    }

    void fullDiskLeavesTheEarlierQuery_data()
    {
        QTest::addColumn<int>("layoutSize");
        // 65536 layout bytes against the 8192 passed to leaveFree.
        QTest::newRow("a query larger than the room") << 65536;
        // Small enough to wait in a buffer until the end: the write that fails is the last.
        QTest::newRow("a query a little larger than the room") << 9000;
    }

    // A full disk stops a write short without an error of its own; the earlier query must stay.
    // Needs a small file system of its own, which only the super-user can mount.
    void fullDiskLeavesTheEarlierQuery()
    {
        QFETCH(int, layoutSize);
        testsupport::SmallDisk disk;
        // Skips with the reason the disk gives when it cannot be set up.
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));

        const QString fileName = disk.filePath(u"Consulta.vlq"_s);
        const QueryFileContents earlier {u"Antiga"_s, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("l")};
        // The earlier query is written while there is still room for it.
        library::writeQueryFile(fileName, earlier);
        QVERIFY(disk.leaveFree(8192));
        try {
            library::writeQueryFile(fileName,
                                    {u"Nova"_s, u"SELECT 2"_s, LineBreak::CrLf, QByteArray(layoutSize, 'l')});
            QFAIL("the write did not fail");
        } catch (const QueryFileError &error) {
            QCOMPARE(error.kind(), QueryFileError::Kind::CannotWrite);
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(fileName)),
                     qPrintable(error.message()));
            // The system's error text must reach the message together with the file name.
            QVERIFY2(error.message().contains(u"No space left on device"_s), qPrintable(error.message()));
        }
        QCOMPARE(library::readQueryFile(fileName), earlier);
        // No other file, such as a partly written copy, may remain beside the query.
        QCOMPARE(disk.entries(), QStringList {u"Consulta.vlq"_s});
    }

    // The rows come from testsupport::addTargetKindRows.
    void targets_data() { testsupport::addTargetKindRows(); }

    // Only a regular file or a name not taken is written, a link is followed and stays; a
    // folder, a device, a FIFO or a socket is refused, named, and left as it was.
    void targets()
    {
        QFETCH(testsupport::TargetKind, kind);
        QTemporaryDir dir;
        const testsupport::OutputTarget target
            = testsupport::makeOutputTarget(dir, kind, u"Consulta.vlq"_s, "an earlier query");
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        // The target's state is taken before the write, so a refusal can be shown to change
        // nothing.
        const QString before = target.state(dir);
        const QueryFileContents query {u"Consulta"_s, u"SELECT 1"_s, LineBreak::CrLf, QByteArray("l")};
        try {
            library::writeQueryFile(target.name, query);
            // Reached only when the write returned; a target kind that must be refused fails here.
            QVERIFY2(target.writable, "a target that is not a file was accepted");
        } catch (const QueryFileError &error) {
            QVERIFY2(!target.writable, qPrintable(error.message()));
            QCOMPARE(error.kind(), QueryFileError::Kind::CannotWrite);
            QVERIFY2(error.message().startsWith(u"Não foi possível guardar a consulta no ficheiro \""_s
                                                + target.name + u"\": "_s),
                     qPrintable(error.message()));
            // The message must hold the refusal text recorded for this target kind.
            QVERIFY2(error.message().contains(target.refusal), qPrintable(error.message()));
            QCOMPARE(target.state(dir), before);
            // A refused target has nothing to read back.
            return;
        }
        // The query is read back through target.file. Where a link was made, it must still be a
        // symbolic link afterward and not have been replaced by a regular file.
        QCOMPARE(library::readQueryFile(target.file), query);
        if (!target.link.isEmpty())
            QVERIFY(QFileInfo(target.link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(tst_QueryFile)
#include "tst_QueryFile.moc"
