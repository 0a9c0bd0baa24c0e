// Any bytes as a query file: the reader returns the query or throws QueryFileError, and never
// reads, reserves or trusts more than the file holds.

#include "library/QueryFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader takes a file name, so each input goes through a real file; in memory where the
    // system has such a folder, since every write-back is synced to its disk.
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/vlq2-fuzz-XXXXXX")
                                          : QDir::temp().filePath(QStringLiteral("vlq2-fuzz-XXXXXX")));
    static const QString fileName = QDir(folder.path()).filePath(QStringLiteral("input.vlq"));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(fileName));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        const library::QueryFileContents contents = library::readQueryFile(fileName);
        if (contents.layout.size() > qsizetype(size) || contents.title.size() > 100)
            __builtin_trap();
        // What was read is written and read back the same.
        library::writeQueryFile(fileName, contents);
        if (!(library::readQueryFile(fileName) == contents))
            __builtin_trap();
    } catch (const library::QueryFileError &) { }
    return 0;
}
