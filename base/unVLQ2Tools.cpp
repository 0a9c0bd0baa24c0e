/*
 * Implements the configuration store over ini files, with the locations held in one process-wide
 * static. Reads try the files configReadFiles lists and take the value from the first one that has
 * it. Writes go to "vlq2.ini" when it exists, else to the per-user file. Before setConfigLocations
 * is called, every path is empty, so reads return their defaults and writes are skipped.
 */
#include "base/unVLQ2Tools.h"

#include "base/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

using namespace Qt::StringLiterals;

namespace vlq2 {
namespace {

ConfigLocations &locations()
{
    // setConfigLocations replaces this instance wholesale; every other function reads it on each
    // call.
    static ConfigLocations current;
    return current;
}

QString sectionOf(const QString &suffix)
{
    // An empty suffix gives "VLQ2"; "\\Preferences" gives "VLQ2\\Preferences".
    return u"VLQ2"_s + suffix;
}

struct Found
{
    QString value;
    QString file;
};

std::optional<Found> readValue(const QString &suffix, const QString &name)
{
    // The first file holding the value wins, so the per-user file shadows the machine-wide one.
    for (const QString &file : configReadFiles()) {
        if (std::optional<QString> value = IniFile(file).value(sectionOf(suffix), name))
            return Found {*value, file};
    }
    return std::nullopt;
}

// Like the registry write it stands for, a write that cannot be done is skipped silently.
void writeValue(const QString &suffix, const QString &name, const QString &value)
{
    // Writes never reach the machine-wide file; with no "vlq2.ini" and no per-user file set,
    // nothing is written.
    const QString file = UseIniFile() ? iniFilePath() : locations().userFile;
    if (file.isEmpty())
        return;
    IniFile ini(file);
    if (ini.setValue(sectionOf(suffix), name, value))
        ini.save();
}

} // namespace

void setConfigLocations(const ConfigLocations &newLocations)
{
    locations() = newLocations;
}

ConfigLocations configLocations()
{
    return locations();
}

ConfigLocations defaultConfigLocations()
{
    return {QCoreApplication::applicationDirPath(),
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/VLQ2/vlq2.conf"_s,
            u"/etc/vlq2/vlq2.conf"_s};
}

QString iniFilePath()
{
    // Without a program folder there is no portable install: never a "vlq2.ini" of the
    // current folder.
    if (locations().programDir.isEmpty())
        return {};
    return QDir(locations().programDir).filePath(u"vlq2.ini"_s);
}

QStringList configReadFiles()
{
    // When "vlq2.ini" exists it is the only file read, even for values it lacks.
    if (UseIniFile())
        return {iniFilePath()};
    QStringList files;
    for (const QString &file : {locations().userFile, locations().systemFile}) {
        if (!file.isEmpty())
            files.append(file);
    }
    return files;
}

QString configSource(const QString &section, const QString &name)
{
    const std::optional<Found> found = readValue(section, name);
    return found ? found->file : QString();
}

} // namespace vlq2

bool UseIniFile()
{
    const QString path = vlq2::iniFilePath();
    // Only a regular file counts: a folder named "vlq2.ini" leaves the per-user and machine-wide
    // files in use.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QString ReadConfigString(const QString &section, const QString &name, const QString &defaultValue)
{
    const std::optional<vlq2::Found> found = vlq2::readValue(section, name);
    return found ? found->value : defaultValue;
}

int ReadConfigInteger(const QString &section, const QString &name, int defaultValue)
{
    const std::optional<vlq2::Found> found = vlq2::readValue(section, name);
    // A value that is present goes through integerOrDefault with the same default.
    return found ? vlq2::integerOrDefault(found->value, defaultValue) : defaultValue;
}

void WriteConfigString(const QString &section, const QString &name, const QString &value)
{
    vlq2::writeValue(section, name, value);
}

void WriteConfigInteger(const QString &section, const QString &name, int value)
{
    vlq2::writeValue(section, name, QString::number(value));
}
