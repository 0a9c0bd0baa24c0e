#pragma once

#include "export/CommandError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace exportcli {

// Png and Svg are the query's chart, not its rows.
enum class OutputFormat { Csv, Html, Xml, Xls, Xlsx, Pdf, Png, Svg };

// Where the query comes from: a query file, a query saved in the database or the SQL itself.
enum class QuerySource { File, Saved, Sql };

// What the command line asks for. The three database values stay empty when not given; they
// are then completed from the configuration, as the explorer completes them.
struct ExportArguments
{
    bool help = false;

    QString dbPath;
    QString dbUser;
    QString dbPassword;
    bool ignoreDbVersion = false;

    QString user;
    std::optional<QString> password;
    std::optional<QString> passwordFile; // "-" reads standard input

    std::optional<int> firma;
    std::optional<int> local;

    QuerySource source = QuerySource::Sql;
    QString query; // the file name, the saved query's ID or description, or the SQL text

    QList<std::pair<QString, QString>> params; // name and value, in the order given

    OutputFormat format = OutputFormat::Csv;
    QString out; // the file to write, or "-" for standard output

    // The PDF report's scale, as the print preview's options set it: a percentage of the
    // grid's own size (no wider than a page), or a number of pages across and down to fit.
    // Neither: one page, the print's default.
    std::optional<int> scalePercent;
    std::optional<std::pair<int, int>> fitPages;
};

// Reads the arguments after the program name. Throws CommandError (BadArguments) with a
// message naming what is wrong.
ExportArguments parseArguments(const QStringList &arguments);

// The --help text.
QString usageText();

} // namespace exportcli
