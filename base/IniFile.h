#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vlq2 {

// A setting's text as a decimal 32-bit integer; the default when it is anything else.
int integerOrDefault(const QString &text, int defaultValue);

// A Windows-style ini file: "[Section]" lines open a section, "name=value" lines hold values.
// Section and value names are matched without regard to case; blanks around the name, around
// "=" and at the ends of the value are dropped, blanks inside the value are kept. Lines that are
// neither (comments, stray text) are ignored on reading and kept as they are on writing. The
// bytes are Windows-1252.
//
// The file is read once, when the object is made; a change is written by save().
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    // The first value of that name in the first section of that name.
    std::optional<QString> value(const QString &section, const QString &name) const;
    QString readString(const QString &section, const QString &name, const QString &defaultValue) const;
    // A value that is not a decimal 32-bit integer gives the default.
    int readInteger(const QString &section, const QString &name, int defaultValue) const;

    // Replaces the value where it stands, or adds it at the end of its section, adding the
    // section at the end of the file when there is none. A value holding a line break would
    // change the file's other lines, so it is refused (false).
    bool setValue(const QString &section, const QString &name, const QString &value);
    void setInteger(const QString &section, const QString &name, int value);

    // Writes the file through a temporary file in the same folder (made as needed), so that a
    // failed write leaves the old file whole (base::OutputFile: a symbolic link is followed, a
    // folder, device, FIFO or socket is left alone). False when it could not be written, or when
    // the file existed but could not be read (writing would lose its other lines).
    bool save() const;

private:
    struct Line
    {
        QByteArray text; // without its line break
        QByteArray lineBreak; // "\r\n", "\n" or empty for a last line without one
    };

    qsizetype findSection(const QString &section) const; // index of its "[...]" line, or -1
    // Index of the value's line within the section starting after sectionLine, or -1.
    qsizetype findValue(qsizetype sectionLine, const QString &name) const;
    void insertLine(qsizetype index, const QByteArray &text);
    QByteArray newLineBreak() const;

    QString m_path;
    QList<Line> m_lines;
    bool m_unreadable = false;
};

} // namespace vlq2
