#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QXmlStreamReader>

// The table of the clipboard's HTML as a spreadsheet reads it, one list per line: a typed cell
// as "#" and its value, a cell marked as text as "'" and its text, any other its text. A cell
// whose two values differ, or with attributes of another kind, says so.
inline QList<QStringList> htmlCells(const QByteArray &html)
{
    using namespace Qt::StringLiterals;
    QList<QStringList> lines;
    QXmlStreamReader xml(html);
    QString cell;
    bool typed = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == u"tr") {
                lines.append(QStringList());
            } else if (name == u"td" || name == u"th") {
                const QString value = attributes.value(u"sdval"_s).toString();
                typed = !value.isEmpty();
                const bool marked
                    = attributes.value(u"sdnum"_s) == u"1033;0;@" && attributes.value(u"class"_s) == u"t";
                if (typed && value != attributes.value(u"urn:schemas-microsoft-com:office:excel"_s, u"num"_s))
                    cell = u"values differ: "_s + value;
                else if (typed)
                    cell = u"#"_s + value;
                else if (marked)
                    cell = u"'"_s;
                else if (attributes.size() > (attributes.hasAttribute(u"colspan"_s) ? 1 : 0))
                    cell = u"unknown cell"_s;
                else
                    cell.clear();
            } else if (name == u"br") {
                cell += u'\n';
            }
        } else if (xml.isCharacters() && !typed) {
            cell += xml.text();
        } else if (xml.isEndElement() && (xml.name() == u"td" || xml.name() == u"th")) {
            lines.last().append(cell);
        }
    }
    if (xml.hasError())
        lines.append({u"not well formed: "_s + xml.errorString()});
    return lines;
}
