/*
 * Checks vlq2::IniFile against files compared byte for byte: lookups, integer parsing, in-place
 * edits and failed saves. Each test writes a temporary file and builds an IniFile on its path. It
 * then reads through value, readString or readInteger, or changes values with setValue or
 * setInteger and calls save before comparing the bytes on disk. Saves are also tried against
 * missing folders, blocked names, links, special files and a nearly full disk, where a failed save
 * must leave the earlier file as it was.
 */
#include "base/IniFile.h"
#include "support/Corpus.h"
#include "support/Files.h"
#include "support/OutputTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_IniFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("expected");

        // One store covers the lookup rules. Section and name match in any case, and blanks around
        // name and value are dropped. Lines without '=', with an empty name, or starting with ';'
        // are skipped. The first of two equal names wins, and a last line with no line break is
        // still read.
        const QByteArray store = "; settings\r\n"
                                 "[VLQ2]\r\n"
                                 "DatabasePath=server:/srv/vlq2/dados.fdb\r\n"
                                 "  LastUser  =   JOS\xc9 DA SILVA   \r\n"
                                 "stray text without equals\r\n"
                                 "=no name\r\n"
                                 ";LastFirma=9\r\n"
                                 "LastFirma=3\r\n"
                                 "lastfirma=4\r\n"
                                 "Empty=\r\n"
                                 "\r\n"
                                 "[VLQ2\\Preferences]\r\n"
                                 "ShowLastUser=0\r\n"
                                 "[ Spaced ]\r\n"
                                 "Last=no line break";

        QTest::newRow("exact names") << store << u"VLQ2"_s << u"DatabasePath"_s << true
                                     << u"server:/srv/vlq2/dados.fdb"_s;
        QTest::newRow("section in other case")
            << store << u"vlq2"_s << u"DatabasePath"_s << true << u"server:/srv/vlq2/dados.fdb"_s;
        QTest::newRow("name in other case")
            << store << u"VLQ2"_s << u"DATABASEPATH"_s << true << u"server:/srv/vlq2/dados.fdb"_s;
        QTest::newRow("blanks around name and value dropped, inner blanks kept")
            << store << u"VLQ2"_s << u"LastUser"_s << true << u"JOSÉ DA SILVA"_s;
        QTest::newRow("comment line is not a value, first of two wins")
            << store << u"VLQ2"_s << u"LastFirma"_s << true << u"3"_s;
        QTest::newRow("empty value is a value") << store << u"VLQ2"_s << u"Empty"_s << true << QString();
        QTest::newRow("section with a suffix")
            << store << u"VLQ2\\Preferences"_s << u"ShowLastUser"_s << true << u"0"_s;
        QTest::newRow("value of another section")
            << store << u"VLQ2"_s << u"ShowLastUser"_s << false << QString();
        QTest::newRow("missing value") << store << u"VLQ2"_s << u"LastLocal"_s << false << QString();
        QTest::newRow("missing section") << store << u"Other"_s << u"LastUser"_s << false << QString();
        QTest::newRow("blanks inside the brackets")
            << store << u"Spaced"_s << u"Last"_s << true << u"no line break"_s;
        // A name above the first section header belongs to no section, so it is not found under
        // VLQ2.
        QTest::newRow("value before any section")
            << QByteArray("LastUser=X\n[VLQ2]\n") << u"VLQ2"_s << u"LastUser"_s << false << QString();
        QTest::newRow("line breaks of one byte")
            << QByteArray("[VLQ2]\nLastUser=ANA\n") << u"VLQ2"_s << u"LastUser"_s << true << u"ANA"_s;
        // Bytes are read as Windows-1252, not UTF-8: C3 is Ã and 80 is €.
        QTest::newRow("Windows-1252 bytes") << QByteArray("[VLQ2]\r\nLastUser=JO\xc3O \x80\r\n") << u"VLQ2"_s
                                            << u"LastUser"_s << true << u"JOÃO €"_s;
        QTest::newRow("empty file") << QByteArray() << u"VLQ2"_s << u"LastUser"_s << false << QString();
    }
    void read()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vlq2.ini"_s);
        QVERIFY(testsupport::writeFile(path, content));
        testsupport::keepForFuzzing(u"settings"_s, content);
        const vlq2::IniFile ini(path);
        // value tells a missing name from an empty value; readString returns the default only when
        // the name is missing.
        const std::optional<QString> value = ini.value(section, name);
        QCOMPARE(value.has_value(), found);
        if (found)
            QCOMPARE(*value, expected);
        QCOMPARE(ini.readString(section, name, u"default"_s), found ? expected : u"default"_s);
    }

    void missingFileReadsNothing()
    {
        QTemporaryDir dir;
        const vlq2::IniFile ini(dir.filePath(u"none.ini"_s));
        QVERIFY(!ini.value(u"VLQ2"_s, u"LastUser"_s));
        QCOMPARE(ini.readInteger(u"VLQ2"_s, u"LastFirma"_s, 7), 7);
        // Reading a missing file does not create it.
        QVERIFY(!QFile::exists(dir.filePath(u"none.ini"_s)));
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QByteArray("42") << 42;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("plus sign") << QByteArray("+5") << 5;
        QTest::newRow("blanks around") << QByteArray("  12  ") << 12;
        // The whole trimmed text must be a 32-bit integer with an optional sign. Out-of-range
        // numbers, trailing letters, a comma and an empty value all give the default, -1 here.
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("smallest") << QByteArray("-2147483648") << -2147483647 - 1;
        QTest::newRow("too large") << QByteArray("2147483648") << -1;
        QTest::newRow("letters") << QByteArray("abc") << -1;
        QTest::newRow("number then letters") << QByteArray("12abc") << -1;
        QTest::newRow("decimal comma") << QByteArray("1,5") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void readInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.ini"_s);
        QVERIFY(testsupport::writeFile(path, "[frmMain]\r\nTop=" + text + "\r\n"));
        // Section and name are asked in a different case than written, so the match is
        // case-insensitive.
        QCOMPARE(vlq2::IniFile(path).readInteger(u"FRMMAIN"_s, u"top"_s, -1), expected);
    }

    void write_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        const QByteArray store = "; kept as it is\r\n"
                                 "[VLQ2]\r\n"
                                 "  lastuser =  OLD  \r\n"
                                 "stray text\r\n"
                                 "LastFirma=3\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "LastUser=OTHER\r\n";

        // The replaced line keeps its leading blanks, the name as spelled and the blanks after
        // '=', but drops the old value's trailing blanks.
        QTest::newRow("replace in place, name spelling and other lines kept")
            << true << store << u"vlq2"_s << u"LastUser"_s << u"NOVO NOME"_s
            << QByteArray("; kept as it is\r\n"
                          "[VLQ2]\r\n"
                          "  lastuser =  NOVO NOME\r\n"
                          "stray text\r\n"
                          "LastFirma=3\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "LastUser=OTHER\r\n");
        // A new name goes after the section's last non-blank line, so the blank line before
        // [Other] still separates the sections.
        QTest::newRow("append to its section, before the blank line")
            << true << store << u"VLQ2"_s << u"LastLocal"_s << u"2"_s
            << QByteArray("; kept as it is\r\n"
                          "[VLQ2]\r\n"
                          "  lastuser =  OLD  \r\n"
                          "stray text\r\n"
                          "LastFirma=3\r\n"
                          "LastLocal=2\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "LastUser=OTHER\r\n");
        QTest::newRow("append to the last section")
            << true << store << u"Other"_s << u"X"_s << u"1"_s << store + "X=1\r\n";
        QTest::newRow("new section at the end")
            << true << store << u"VLQ2\\Preferences"_s << u"ShowLastUser"_s << u"0"_s
            << store + "[VLQ2\\Preferences]\r\nShowLastUser=0\r\n";
        // New lines copy the file's line break. A file using LF gets LF, a final line without a
        // break gets CRLF like the lines before it, and a missing or empty file gets LF.
        QTest::newRow("line breaks of one byte kept") << true << QByteArray("[VLQ2]\nA=1\n") << u"VLQ2"_s
                                                      << u"B"_s << u"2"_s << QByteArray("[VLQ2]\nA=1\nB=2\n");
        QTest::newRow("last line without a line break")
            << true << QByteArray("[VLQ2]\r\nA=1") << u"VLQ2"_s << u"B"_s << u"2"_s
            << QByteArray("[VLQ2]\r\nA=1\r\nB=2\r\n");
        QTest::newRow("empty value") << true << QByteArray("[VLQ2]\nA=1\n") << u"VLQ2"_s << u"A"_s
                                     << QString() << QByteArray("[VLQ2]\nA=\n");
        QTest::newRow("Windows-1252 bytes")
            << true << QByteArray("[VLQ2]\r\nLastUser=X\r\n") << u"VLQ2"_s << u"LastUser"_s << u"JOÃO €"_s
            << QByteArray("[VLQ2]\r\nLastUser=JO\xc3O \x80\r\n");
        QTest::newRow("missing file is created") << false << QByteArray() << u"VLQ2"_s << u"LastFirma"_s
                                                 << u"12"_s << QByteArray("[VLQ2]\nLastFirma=12\n");
        QTest::newRow("empty file") << true << QByteArray() << u"VLQ2"_s << u"LastFirma"_s << u"12"_s
                                    << QByteArray("[VLQ2]\nLastFirma=12\n");
    }
    void write()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vlq2.ini"_s);
        if (exists)
            QVERIFY(testsupport::writeFile(path, before));
        vlq2::IniFile ini(path);
        QVERIFY(ini.setValue(section, name, value));
        QVERIFY(ini.save());
        QCOMPARE(testsupport::readFile(path), after);
        testsupport::keepForFuzzing(u"settings"_s, after);
        QCOMPARE(vlq2::IniFile(path).readString(section, name, u"missing"_s), value);
        // Only vlq2.ini remains in the folder, so the save leaves no other file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList {u"vlq2.ini"_s});
    }

    void writeMakesTheFolder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"config/VLQ2/vlq2.conf"_s);
        vlq2::IniFile ini(path);
        // The folders config/VLQ2 do not exist yet; save creates them.
        ini.setInteger(u"frmMain"_s, u"WindowsState"_s, 2);
        QVERIFY(ini.save());
        QCOMPARE(vlq2::IniFile(path).readInteger(u"frmMain"_s, u"WindowsState"_s, 0), 2);
    }

    void lineBreakInValueRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("line feed") << u"A\n[VLQ2]"_s;
        QTest::newRow("carriage return") << u"A\rB=1"_s;
    }
    void lineBreakInValueRefused()
    {
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vlq2.ini"_s);
        const QByteArray before = "[VLQ2]\r\nLastUser=ANA\r\n";
        QVERIFY(testsupport::writeFile(path, before));
        vlq2::IniFile ini(path);
        // A CR or LF would split the line and could start a new name or section. So setValue
        // refuses the value, and a later save leaves the file byte for byte as it was.
        QVERIFY(!ini.setValue(u"VLQ2"_s, u"LastUser"_s, value));
        QVERIFY(ini.save());
        QCOMPARE(testsupport::readFile(path), before);
    }

    void blockedSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("blocker"); // made before the save, in the way of the file
        QTest::addColumn<bool>("blockerIsFolder");
        QTest::addColumn<QString>("path");
        QTest::newRow("its folder is a plain file") << u"sub"_s << false << u"sub/vlq2.ini"_s;
        QTest::newRow("the file's name is taken by a folder") << u"vlq2.ini"_s << true << u"vlq2.ini"_s;
    }
    void blockedSaveChangesNothing()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsFolder);
        QFETCH(QString, path);
        QTemporaryDir dir;
        if (blockerIsFolder)
            QVERIFY(QDir(dir.path()).mkdir(blocker));
        else
            QVERIFY(testsupport::writeFile(dir.filePath(blocker), "kept"));
        vlq2::IniFile ini(dir.filePath(path));
        QVERIFY(ini.setValue(u"VLQ2"_s, u"LastUser"_s, u"RUI"_s));
        // A file in place of the folder, or a folder in place of the file, makes save fail. The
        // blocker is left untouched and nothing else appears beside it.
        QVERIFY(!ini.save());
        QCOMPARE(QFileInfo(dir.filePath(blocker)).isDir(), blockerIsFolder);
        if (!blockerIsFolder)
            QCOMPARE(testsupport::readFile(dir.filePath(blocker)), QByteArray("kept"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {blocker});
    }

    void targets_data() { testsupport::addTargetKindRows(); }

    // Settings and the window state: a regular file or a name not taken is written, a link is
    // followed and stays (settings kept elsewhere and linked); a folder, a device, a FIFO or a
    // socket is neither read nor written, and the save says it failed.
    void targets()
    {
        QFETCH(testsupport::TargetKind, kind);
        QTemporaryDir dir;
        const testsupport::OutputTarget target
            = testsupport::makeOutputTarget(dir, kind, u"vlq2.ini"_s, "[VLQ2]\r\nLastUser=ANA\r\n");
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        // A snapshot of the target taken before the save, compared again when the save must fail.
        const QString before = target.state(dir);
        vlq2::IniFile ini(target.name);
        QVERIFY(ini.setValue(u"VLQ2"_s, u"LastFirma"_s, u"2"_s));
        QCOMPARE(ini.save(), target.writable);
        if (!target.writable) {
            QCOMPARE(target.state(dir), before);
            return;
        }
        const vlq2::IniFile read(target.file);
        QCOMPARE(read.value(u"VLQ2"_s, u"LastFirma"_s), std::optional<QString>(u"2"_s));
        // Only for a regular file, or a link to one, must the earlier LastUser line survive the
        // save.
        if (kind == testsupport::TargetKind::RegularFile || kind == testsupport::TargetKind::LinkToFile)
            QCOMPARE(read.value(u"VLQ2"_s, u"LastUser"_s), std::optional<QString>(u"ANA"_s));
        // When the target is reached through a link, the link is still a symbolic link after the
        // save.
        if (!target.link.isEmpty())
            QVERIFY(QFileInfo(target.link).isSymLink());
    }

    // On a nearly full disk the save fails and the earlier settings stay whole.
    void fullDisk()
    {
        testsupport::SmallDisk disk;
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));
        const QString path = disk.filePath(u"vlq2.ini"_s);
        const QByteArray earlier = "[VLQ2]\r\nLastUser=ANA\r\n";
        QVERIFY(testsupport::writeFile(path, earlier));
        // With 4096 bytes free, a 10000-byte value cannot fit, so the save fails. The old content
        // must stay whole and no leftover file may remain.
        QVERIFY(disk.leaveFree(4096));
        vlq2::IniFile ini(path);
        QVERIFY(ini.setValue(u"VLQ2"_s, u"Notas"_s, QString(10000, u'n')));
        QVERIFY(!ini.save());
        QCOMPARE(testsupport::readFile(path), earlier);
        QCOMPARE(disk.entries(), QStringList {u"vlq2.ini"_s});
    }
};

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
