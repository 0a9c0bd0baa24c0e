#pragma once

#include <QStringList>

class QTextStream;

namespace exportcli {

// vlq2-export, on an existing QApplication (the offscreen platform does): logs in to the
// product's database as the explorer does, runs one query with its parameters, arranges the
// result as the query's stored grid layout says and writes it in one format. The arguments
// are those after the program name. --help goes to `out`; each failure is one Portuguese
// message on `errors`. Returns the exit status (ExitCode).
int runExportCommand(const QStringList &arguments, QTextStream &out, QTextStream &errors);

} // namespace exportcli
