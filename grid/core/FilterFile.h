#pragma once

#include "base/Error.h"
#include "grid/core/Filter.h"

#include <QStringList>

class QIODevice;

namespace grid {

// A filter file that cannot be read or written; message() is for the user and names the file.
class FilterFileError : public base::Error
{
public:
    using base::Error::Error;
};

// Filter files (".flt") keep a filter tree by column name, so that a filter saved over one
// result applies to any result with columns of those names. The file is UTF-8 JSON:
//
//   {"format": "vlq2-filter", "version": 2 when a condition is "exactly", else 1, "root": GROUP}
//   GROUP      {"join": "and" | "or" | "not and" | "not or",
//               "conditions": [CONDITION...], "groups": [GROUP...]}
//   CONDITION  {"column": name, "occurrence": n (only when several columns share the name: the
//               n-th of them, from 0), "operator": one of "equal", "not equal", "less",
//               "less or equal", "greater", "greater or equal", "like", "not like",
//               "contains", "not contains", "blank", "not blank", "between", "not between",
//               "in", "not in", the periods ("yesterday" ... "next year"), "exactly" (equal,
//               letter case counting: a value picked from a column's list),
//               "value": VALUE, "value2": VALUE (each only when the condition has it)}
//   VALUE      {"type": "integer" | "real" | "text" | "date" | "time" | "timestamp" | "boolean",
//               "data": the value as text: "-12", "12.5", "2024-12-31", "23:59:59.000",
//               "2024-12-31T23:59:59.000", "true"}
//
// Readers refuse a newer version and ignore keys they do not know.

// Writes the filter, naming the columns of `source` its conditions refer to.
void writeFilter(const Filter &filter, const DataSource &source, QIODevice &device);
// Writes the file whole or leaves the earlier one (base::OutputFile: only a regular file is
// replaced, a symbolic link is followed and kept); throws FilterFileError.
void saveFilterFile(const Filter &filter, const DataSource &source, const QString &path);

struct OpenedFilter
{
    Filter filter;
    QStringList notes; // one per condition dropped because the source has no such column
};

// Reads a filter for the columns of `source`. Throws FilterFileError (`fileName` named in
// the message) when the bytes are not a filter file.
OpenedFilter readFilter(QIODevice &device, const DataSource &source, const QString &fileName);
OpenedFilter openFilterFile(const QString &path, const DataSource &source);

} // namespace grid
