#pragma once

#include "grid/core/ColumnSet.h"

#include <QString>

#include <stdexcept>

class QIODevice;

namespace grid {

// A stored layout that cannot be read or written; message() is for the user.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The arrangement of a view's columns as bytes of our own format, to be kept with a query
// and applied again after the same columns were rebuilt:
//
//   "VLQ2GRID"  magic, 8 bytes
//   quint16     format version (1)
//   quint32     length of the sections that follow
//   quint16     CRC-16 (qChecksum) of those bytes
//   sections    each quint16 tag, quint32 length, then its bytes
//
// Integers are big-endian; texts are quint32 byte length + UTF-8. Version 1 writes the
// columns section (tag 1): quint32 count, then per column a quint32 record length and name,
// visible, width, position, sort order, sort index, alignment. Readers skip sections they do
// not know and bytes at the end of a column record they do not know, so grouping, filter and
// summaries (tags 2, 3, 4) can be added without making older bytes unreadable.
void saveLayout(const ColumnSet &columns, QIODevice &device);

// Applies a stored layout to the columns of the same names; columns it does not mention stay
// visible, unsorted, to the right of those it places. Reads exactly the layout's bytes. A
// corrupt, truncated or foreign stream throws LayoutError and changes nothing.
void restoreLayout(ColumnSet &columns, QIODevice &device);

} // namespace grid
