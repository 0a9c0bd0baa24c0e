#pragma once

#include <QStringList>

class QIODevice;
class QTextStream;

namespace admincli {

// "configure": the three connection settings, encoded under a new key, and the key itself,
// written to the machine-wide or the per-user settings file.
int configure(const QStringList &arguments, QIODevice &input, QTextStream &out, QTextStream &err);

// "show-config": each setting the explorer reads, its value and the file it comes from. The
// password is only said to be set or not.
int showConfig(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace admincli
