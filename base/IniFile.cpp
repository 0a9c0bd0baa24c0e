/*
 * Reads a Windows-style ini file once into a list of lines, each keeping its own text and line
 * break, so that writing it back changes only the lines a setter touched. findSection finds the
 * first matching "[...]" line, and findValue scans from there up to the next section line for the
 * first matching entry. The read and set methods all go through these two. setValue edits or
 * inserts lines in memory only; nothing reaches the disk until save() joins the lines and writes
 * them through base::OutputFile.
 */
#include "base/IniFile.h"

#include "base/Cp1252.h"
#include "base/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vlq2 {
namespace {

// Only space and tab count as blanks, so a stray "\r" inside a line stays part of its text.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The name of the section a "[Section]" line opens, if the line is one.
std::optional<QString> sectionName(QByteArrayView line)
{
    const QByteArrayView text = trimBlanks(line);
    const qsizetype close = text.indexOf(']');
    if (!text.startsWith('[') || close < 0)
        return std::nullopt;
    // Text after the first "]" is ignored, so "[ Main ] ; note" names the section "Main".
    return cp1252::decode(trimBlanks(text.sliced(1, close - 1)));
}

struct Entry
{
    QString name;
    QByteArrayView value;
};

// A line is an entry when it holds "=" and, once blanks are cut, does not start with ";". The name
// is everything before the first "=", so " a = b=c " gives name "a" and value "b=c". The value is
// a view into the line's bytes.
std::optional<Entry> entryOf(QByteArrayView line)
{
    const QByteArrayView text = trimBlanks(line);
    const qsizetype equals = text.indexOf('=');
    if (equals < 0 || text.startsWith(';'))
        return std::nullopt;
    return Entry {cp1252::decode(trimBlanks(text.first(equals))), trimBlanks(text.sliced(equals + 1))};
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

int integerOrDefault(const QString &text, int defaultValue)
{
    bool ok = false;
    // Base 10 only: "0x10" or "12abc" give the default rather than a partial number.
    const int number = text.toInt(&ok, 10);
    return ok ? number : defaultValue;
}

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    // Through links: one that leads to no file yet is a file not yet made.
    const QFileInfo info(path);
    if (!info.exists())
        return;
    // A FIFO or a device named as the settings would block or never end: not read, and so
    // never written either.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    // Splits at each "\n", and a "\r" just before it goes into the line break: "a=1\r\n" keeps
    // text "a=1" and break "\r\n". A final "\n" ends the loop without adding an empty line, and
    // bytes after the last "\n" form a line with an empty break.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool hasBreak = end >= 0;
        if (!hasBreak)
            end = bytes.size();
        qsizetype textEnd = end;
        if (hasBreak && textEnd > start && bytes[textEnd - 1] == '\r')
            --textEnd;
        m_lines.append({bytes.sliced(start, textEnd - start),
                        hasBreak ? bytes.sliced(textEnd, end + 1 - textEnd) : QByteArray()});
        start = end + 1;
    }
}

qsizetype IniFile::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines[i].text);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniFile::findValue(qsizetype sectionLine, const QString &name) const
{
    // Stops at the next section line, so a name that appears only in a later section is not found.
    for (qsizetype i = sectionLine + 1; i < m_lines.size() && !sectionName(m_lines[i].text); ++i) {
        const std::optional<Entry> entry = entryOf(m_lines[i].text);
        if (entry && sameName(entry->name, name))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &name) const
{
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0)
        return std::nullopt;
    const qsizetype valueLine = findValue(sectionLine, name);
    if (valueLine < 0)
        return std::nullopt;
    return cp1252::decode(entryOf(m_lines[valueLine].text)->value);
}

QString IniFile::readString(const QString &section, const QString &name, const QString &defaultValue) const
{
    return value(section, name).value_or(defaultValue);
}

int IniFile::readInteger(const QString &section, const QString &name, int defaultValue) const
{
    const std::optional<QString> text = value(section, name);
    return text ? integerOrDefault(*text, defaultValue) : defaultValue;
}

// New lines copy the break of the first line that has one, so a CRLF file stays CRLF. A file with
// no break at all (empty, or one unterminated line) gets "\n".
QByteArray IniFile::newLineBreak() const
{
    for (const Line &line : m_lines) {
        if (!line.lineBreak.isEmpty())
            return line.lineBreak;
    }
    return QByteArrayLiteral("\n");
}

void IniFile::insertLine(qsizetype index, const QByteArray &text)
{
    const QByteArray lineBreak = newLineBreak();
    // A last line without a line break gets one before anything follows it.
    if (index > 0 && m_lines[index - 1].lineBreak.isEmpty())
        m_lines[index - 1].lineBreak = lineBreak;
    m_lines.insert(index, {text, lineBreak});
}

bool IniFile::setValue(const QString &section, const QString &name, const QString &value)
{
    // Checked before anything changes, so a refused value leaves every line as it was.
    if (value.contains(u'\n') || value.contains(u'\r'))
        return false;
    const QByteArray valueBytes = cp1252::encode(value);
    const qsizetype sectionLine = findSection(section);
    if (sectionLine < 0) {
        // For example, on an empty file setValue("A", "x", "1") appends the lines "[A]" and "x=1",
        // each with the new line break.
        insertLine(m_lines.size(), '[' + cp1252::encode(section) + ']');
        insertLine(m_lines.size(), cp1252::encode(name) + '=' + valueBytes);
        return true;
    }
    const qsizetype valueLine = findValue(sectionLine, name);
    if (valueLine >= 0) {
        QByteArray &text = m_lines[valueLine].text;
        // The name keeps its spelling and the blanks around it and "=" as the file has them.
        qsizetype valueStart = text.indexOf('=') + 1;
        while (valueStart < text.size() && isBlank(text[valueStart]))
            ++valueStart;
        text = text.first(valueStart) + valueBytes;
        return true;
    }
    // After the section's last non-blank line, so that the blank lines that part it from the
    // next section stay where they are.
    qsizetype insertAt = sectionLine + 1;
    for (qsizetype i = sectionLine + 1; i < m_lines.size() && !sectionName(m_lines[i].text); ++i) {
        if (!trimBlanks(m_lines[i].text).isEmpty())
            insertAt = i + 1;
    }
    insertLine(insertAt, cp1252::encode(name) + '=' + valueBytes);
    return true;
}

void IniFile::setInteger(const QString &section, const QString &name, int value)
{
    setValue(section, name, QString::number(value));
}

bool IniFile::save() const
{
    // An empty path has nowhere to write. mkpath makes the whole folder chain before OutputFile
    // opens its temporary file there.
    if (m_unreadable || m_path.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return false;
    QByteArray bytes;
    for (const Line &line : m_lines)
        bytes += line.text + line.lineBreak;
    try {
        base::OutputFile file(m_path);
        file.write(bytes);
        file.commit();
        return true;
    } catch (const base::OutputFileError &) {
        return false;
    }
}

} // namespace vlq2
