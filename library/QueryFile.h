#pragma once

#include "base/Error.h"
#include <QByteArray>
#include <QString>

// Query files (".vlq"): a query's title, SQL text and result-grid layout in a file of its own.
//
//   offset  size  field
//        0     1  title length L, 0 to 100
//        1   100  title: L bytes of Windows-1252 text, then zeros
//      101     3  reserved, 0
//      104     8  SqlSize, signed
//      112     8  LayoutSize, signed
//      120     4  Version, signed; written as 1
//      124     4  reserved, 0
//      128        SqlSize bytes of SQL (Windows-1252, no terminator), then LayoutSize layout bytes
//
// Numbers are little-endian. Bytes after the layout section are ignored.
namespace library {

// The line break between the lines of the SQL section.
enum class LineBreak { CrLf, Lf, Cr };

struct QueryFileContents
{
    QString title;
    // The editor's lines joined by '\n'; a text ending in '\n' has an empty last line.
    QString sql;
    LineBreak lineBreak = LineBreak::CrLf;
    // The grid's layout bytes, kept unchanged; empty for none.
    QByteArray layout;

    bool operator==(const QueryFileContents &) const = default;
};

// The break a text keeps when written again: LF or CR when it uses only that one, otherwise
// (mixed breaks, CR LF, or a single line) CR LF.
LineBreak lineBreakOf(QStringView text);
// The text with every line break in it (CR LF, LF or CR) made this one.
QString withLineBreaks(QStringView text, LineBreak lineBreak);

// A query file that cannot be read or written. message() is for the user and names the file.
class QueryFileError : public base::Error
{
public:
    enum class Kind {
        NewerVersion, // written by a later version of the program
        Damaged, // a header that cannot be true, or a file that ends before what it declares
        CannotRead,
        CannotWrite,
    };

    QueryFileError(Kind kind, const QString &fileName, const QString &message);

    Kind kind() const { return m_kind; }
    QString fileName() const { return m_fileName; }

private:
    Kind m_kind;
    QString m_fileName;
};

// Reads the whole query; throws QueryFileError and returns nothing when the file cannot be read,
// is damaged or is of a newer version. Versions 1, 0 and below are read.
QueryFileContents readQueryFile(const QString &fileName);

// Writes the query through a temporary file in the same folder that replaces fileName only when
// complete, so a failed write leaves any earlier file as it was. Only a regular file is replaced
// (a symbolic link is followed and kept); a folder, device, FIFO or socket is refused
// (CannotWrite) and left as it is. The title is cut to 100 bytes.
void writeQueryFile(const QString &fileName, const QueryFileContents &contents);

} // namespace library
