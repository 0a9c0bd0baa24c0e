#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

// Keeps what a test wrote as seeds for the fuzz targets (scripts/fuzz-query-files): when
// VLQ2_FUZZ_CORPUS names a folder, the bytes go into its sub-folder `kind`, named by their hash.
// Without it nothing is kept.
inline void keepForFuzzing(const QString &kind, const QByteArray &bytes)
{
    const QString corpus = qEnvironmentVariable("VLQ2_FUZZ_CORPUS");
    if (corpus.isEmpty())
        return;
    const QDir folder(QDir(corpus).filePath(kind));
    if (!folder.mkpath(QStringLiteral(".")))
        return;
    QFile file(folder.filePath(
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Every file of the folder whose name matches one of the patterns.
inline void keepFilesForFuzzing(const QString &kind, const QString &folder, const QStringList &patterns)
{
    if (qEnvironmentVariableIsEmpty("VLQ2_FUZZ_CORPUS"))
        return;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(patterns, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            keepForFuzzing(kind, file.readAll());
    }
}

} // namespace testsupport
