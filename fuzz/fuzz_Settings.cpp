// Any bytes as the program's ini file, read as the program reads its settings: every value
// comes back as text or as the default, and a value written keeps the file's other lines as
// they were.

#include "base/IniFile.h"
#include "base/unVLQ2Tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

// The section suffixes and names the program reads, and spellings that differ only in case.
const char *const Suffixes[] = {"", "\\Preferences", "\\PREFERENCES"};
const char *const Names[] = {"LastUser", "LASTFIRMA", "Top", "Server", "ShowLastUser", ""};

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where the system has such a folder, since every save is synced to its disk.
    static const QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                          ? QStringLiteral("/dev/shm/vlq2-fuzz-XXXXXX")
                                          : QDir::temp().filePath(QStringLiteral("vlq2-fuzz-XXXXXX")));
    vlq2::setConfigLocations({folder.path(), QString(), QString()});
    const QString path = vlq2::iniFilePath();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    write(path, bytes);

    for (const char *suffix : Suffixes) {
        for (const char *name : Names) {
            ReadConfigString(QString::fromLatin1(suffix), QString::fromLatin1(name), QString());
            ReadConfigInteger(QString::fromLatin1(suffix), QString::fromLatin1(name), -1);
        }
    }

    // Saved unchanged, the file is the same bytes.
    vlq2::IniFile ini(path);
    if (!ini.save() || readAll(path) != bytes)
        __builtin_trap();

    // A value written is read back, and the other values read as before.
    const QString section = QStringLiteral("VLQ2");
    const QString name = QStringLiteral("LastUser");
    const std::optional<QString> other = ini.value(QStringLiteral("frmMain"), QStringLiteral("Top"));
    if (!ini.setValue(section, name, QStringLiteral("NOVO €")) || !ini.save())
        __builtin_trap();
    const vlq2::IniFile back(path);
    if (back.value(section, name) != QStringLiteral("NOVO €")
        || back.value(QStringLiteral("frmMain"), QStringLiteral("Top")) != other)
        __builtin_trap();
    return 0;
}
