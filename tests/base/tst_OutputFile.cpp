#include "base/OutputFile.h"

#include "support/Files.h"
#include "support/OutputTargets.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using base::OutputFile;
using base::OutputFileError;
using testsupport::TargetKind;

// The one way the program writes its files: which names it writes over, and that every write
// and the final replacement are checked.
class tst_OutputFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void targets_data() { testsupport::addTargetKindRows(); }

    // A regular file or a name not taken is written; a link is followed and stays; anything
    // else is refused with its kind in words and left exactly as it was.
    void targets()
    {
        QFETCH(TargetKind, kind);
        QTemporaryDir dir;
        const testsupport::OutputTarget target
            = testsupport::makeOutputTarget(dir, kind, u"alvo"_s, "earlier");
        if (!target.skip.isEmpty())
            QSKIP(qPrintable(target.skip));
        const QString before = target.state(dir);

        try {
            OutputFile file(target.name);
            QVERIFY2(target.writable, "a target that is not a file was accepted");
            file.write("written");
            file.commit();
        } catch (const OutputFileError &error) {
            QVERIFY2(!target.writable, qPrintable(error.message()));
            QCOMPARE(error.kind(), OutputFileError::Kind::NotAFile);
            QVERIFY2(error.reason().contains(target.refusal), qPrintable(error.reason()));
            QVERIFY2(error.message().contains(u'"' + target.name + u'"'), qPrintable(error.message()));
            QCOMPARE(error.isFolder(), kind == TargetKind::Folder || kind == TargetKind::LinkToFolder);
            QCOMPARE(target.state(dir), before);
            return;
        }
        QCOMPARE(testsupport::readFile(target.file), QByteArray("written"));
        if (!target.link.isEmpty())
            QVERIFY(QFileInfo(target.link).isSymLink());
        // No temporary file is left beside the file.
        QStringList names = QDir(QFileInfo(target.file).path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            QVERIFY2(!name.contains(u"file."_s) && !name.contains(u"alvo."_s), qPrintable(name));
    }

    // checkTarget tells the same before anything is opened, and where a link leads.
    void checkTarget()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"ficheiro"_s);
        QVERIFY(testsupport::writeFile(file, "x"));
        QVERIFY(QFile::link(file, dir.filePath(u"ligacao"_s)));
        QCOMPARE(OutputFile::checkTarget(file), file);
        QCOMPARE(OutputFile::checkTarget(dir.filePath(u"ligacao"_s)), file);
        QCOMPARE(OutputFile::checkTarget(dir.filePath(u"novo"_s)), dir.filePath(u"novo"_s));
        QCOMPARE(OutputFile::checkTarget(dir.filePath(u"falta/novo"_s)), dir.filePath(u"falta/novo"_s));
        QVERIFY_THROWS_EXCEPTION(OutputFileError, OutputFile::checkTarget(dir.path()));
        QVERIFY_THROWS_EXCEPTION(OutputFileError, OutputFile::checkTarget(u"/dev/null"_s));
    }

    // Links that lead round in a circle never reach a file.
    void linkLoop()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.filePath(u"b"_s), dir.filePath(u"a"_s)));
        QVERIFY(QFile::link(dir.filePath(u"a"_s), dir.filePath(u"b"_s)));
        try {
            OutputFile file(dir.filePath(u"a"_s));
            QFAIL("a loop of links was accepted");
        } catch (const OutputFileError &error) {
            QCOMPARE(error.kind(), OutputFileError::Kind::NotAFile);
        }
        QVERIFY(QFileInfo(dir.filePath(u"a"_s)).isSymLink());
    }

    // The file's permissions are those of the file replaced.
    void keepsPermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"privado"_s);
        QVERIFY(testsupport::writeFile(path, "old"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        OutputFile file(path);
        file.write("new");
        file.commit();
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        QCOMPARE(testsupport::readFile(path), QByteArray("new"));
    }

    // Not committed (cancelled, or gone with an exception): the earlier file stays, nothing else.
    void notCommitted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"f"_s);
        QVERIFY(testsupport::writeFile(path, "earlier"));
        {
            OutputFile file(path);
            file.write("half");
        }
        {
            OutputFile file(path);
            file.write("half");
            file.cancel();
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"f"_s});
        }
        QCOMPARE(testsupport::readFile(path), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"f"_s});
    }

    // A folder that is missing, or where nothing may be written: the file cannot be created.
    void cannotCreate()
    {
        QTemporaryDir dir;
        try {
            OutputFile file(dir.filePath(u"falta/f"_s));
            QFAIL("no error");
        } catch (const OutputFileError &error) {
            QCOMPARE(error.kind(), OutputFileError::Kind::CannotCreate);
            QVERIFY(error.message().contains(dir.filePath(u"falta/f"_s)));
        }
        QVERIFY_THROWS_EXCEPTION(OutputFileError, OutputFile {QString()});
    }

    void fullDisk_data()
    {
        QTest::addColumn<int>("size");
        // A write larger than the file's buffer fails as it is made; a smaller one only when
        // the buffer is flushed at the end.
        QTest::newRow("a large write") << 100000;
        QTest::newRow("a write that waits in the buffer") << 12000;
        QTest::newRow("many small writes") << -40000;
    }

    // On a full disk the failure is reported by commit() in the system's words, the earlier
    // file is left whole and no temporary file stays.
    void fullDisk()
    {
        QFETCH(int, size);
        testsupport::SmallDisk disk;
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));
        const QString path = disk.filePath(u"f"_s);
        const QByteArray earlier(3000, 'e');
        QVERIFY(testsupport::writeFile(path, earlier));
        QVERIFY(disk.leaveFree(8192));

        OutputFile file(path);
        if (size > 0) {
            file.write(QByteArray(size, 'n'));
        } else {
            for (int i = 0; i < -size / 10; ++i)
                file.write("0123456789");
        }
        try {
            file.commit();
            QFAIL("the full disk went unnoticed");
        } catch (const OutputFileError &error) {
            QCOMPARE(error.kind(), OutputFileError::Kind::CannotWrite);
            QVERIFY2(error.message().contains(u"No space left on device"_s), qPrintable(error.message()));
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
        QCOMPARE(testsupport::readFile(path), earlier);
        QCOMPARE(disk.entries(), QStringList {u"f"_s});
    }

    // After a write failed the device takes nothing more, so that a writer that does not look
    // at every write (the PDF engine) cannot put bytes after a gap.
    void failureSticks()
    {
        testsupport::SmallDisk disk;
        if (!disk.skip().isEmpty())
            QSKIP(qPrintable(disk.skip()));
        QVERIFY(disk.leaveFree(8192));
        OutputFile file(disk.filePath(u"f"_s));
        QCOMPARE(file.device().write(QByteArray(100000, 'n')), qint64(-1));
        QVERIFY(file.failed());
        QVERIFY(!file.failure().isEmpty());
        // Room made meanwhile changes nothing.
        QVERIFY(QFile::remove(disk.filePath(u".filler"_s)));
        QCOMPARE(file.device().write("more"), qint64(-1));
        QVERIFY_THROWS_EXCEPTION(OutputFileError, file.commit());
        QVERIFY(disk.entries().isEmpty());
    }

    // Standard output: written straight through; a full device or a closed pipe is reported.
    void standardOutput_data()
    {
        QTest::addColumn<QString>("into");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("a pipe") << u"pipe"_s << true;
        QTest::newRow("a full device") << u"/dev/full"_s << false;
        QTest::newRow("a closed pipe") << u"closed"_s << false;
    }

    void standardOutput()
    {
        QFETCH(QString, into);
        QFETCH(bool, succeeds);
        // The test runs itself to write its standard output (see main below).
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"VLQ2_OUTPUTFILE_CHILD"_s, u"1"_s);
        child.setProcessEnvironment(environment);
        if (into.startsWith(u'/'))
            child.setStandardOutputFile(into);
        if (into == u"closed"_s) {
            // Into a reader that ends without reading; the shell exits with the writer's status.
            child.start(u"bash"_s,
                        {u"-c"_s, u"\"$0\" | true; exit ${PIPESTATUS[0]}"_s,
                         QCoreApplication::applicationFilePath()});
        } else {
            child.start(QCoreApplication::applicationFilePath(), QStringList());
        }
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromUtf8(child.readAllStandardError());
        if (succeeds) {
            QCOMPARE(child.exitCode(), 0);
            const QByteArray written = child.readAllStandardOutput();
            QCOMPARE(written.size(), 1000000);
            QCOMPARE(written.count('x'), 1000000);
        } else {
            QCOMPARE(child.exitCode(), 11);
            QVERIFY2(errors.startsWith(u"Não foi possível escrever na saída padrão: "_s), qPrintable(errors));
        }
    }
};

// The child of standardOutput: a megabyte to standard output, exit status 11 with the
// message on standard error when it could not be written.
static int writeStandardOutput()
{
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::unique_ptr<OutputFile> out = OutputFile::standardOutput();
        for (int i = 0; i < 1000; ++i)
            out->write(QByteArray(1000, 'x'));
        out->commit();
        return 0;
    } catch (const OutputFileError &error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 11;
    }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("VLQ2_OUTPUTFILE_CHILD"))
        return writeStandardOutput();
    QCoreApplication application(argc, argv);
    tst_OutputFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_OutputFile.moc"
