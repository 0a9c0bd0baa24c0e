// vlq2-admin: makes the stored forms the product's other tools write, writes the installed
// program's connection settings and tells which settings are in force. "vlq2-admin --help"
// tells how.

#include "admin/AdminCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QTextStream out(stdout);
    QTextStream errors(stderr);
    return admincli::runAdminCommand(app.arguments().mid(1), input, out, errors);
}
