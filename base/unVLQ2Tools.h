#pragma once

#include <QString>
#include <QStringList>

// The configuration store. A setting is addressed by a section suffix (empty, or
// "\\Preferences"), a value name and a type. When "vlq2.ini" exists beside the program it is
// the only store (section "VLQ2" + suffix); otherwise values are read from a per-user ini file
// over a machine-wide one (same sections and names) and written to the per-user file. Each
// call opens the store, does its one read or write and closes it again.

bool UseIniFile();
QString ReadConfigString(const QString &section, const QString &name, const QString &defaultValue);
int ReadConfigInteger(const QString &section, const QString &name, int defaultValue);
void WriteConfigString(const QString &section, const QString &name, const QString &value);
void WriteConfigInteger(const QString &section, const QString &name, int value);

namespace vlq2 {

// Where the store lives. The program sets these once from its own path; tests point them at a
// temporary folder.
struct ConfigLocations
{
    QString programDir; // folder of the program file; "vlq2.ini" is looked for here
    QString userFile; // per-user ini file, read first and written
    QString systemFile; // machine-wide ini file, read when the per-user file lacks a value
};

void setConfigLocations(const ConfigLocations &locations);
ConfigLocations configLocations();
// The locations an installed program uses: the folder of the running executable,
// ~/.config/VLQ2/vlq2.conf and /etc/vlq2/vlq2.conf.
ConfigLocations defaultConfigLocations();
// Full path of "vlq2.ini" beside the program, whether or not it exists.
QString iniFilePath();
// The files a read looks in, first to last: "vlq2.ini" alone when it exists, else the per-user
// file and the machine-wide one.
QStringList configReadFiles();
// The file a read of that value takes it from; empty when none of them has it.
QString configSource(const QString &section, const QString &name);

} // namespace vlq2
