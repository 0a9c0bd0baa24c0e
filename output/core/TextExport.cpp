/*
 * Writes the three text formats, CSV, HTML and XML, as ExportSinks fed by walkLines or
 * ExportStream. Each sink writes its file's head in its constructor, its lines as groupHeader,
 * rows and groupEnd arrive, and the closing part and footer totals in finish(), which alone
 * flushes the buffer. Rows are read through a CellBlock a block at a time and formatted as the
 * grid shows them; HTML and XML text goes through appendEscaped and CSV through appendCsvValue.
 */
#include "output/core/TextExport.h"

#include "base/Cp1252.h"
#include "output/core/ExportRows.h"

#include <QIODevice>

using namespace Qt::StringLiterals;

namespace output {

// Text is copied in runs: plain characters build up and go out as one UTF-8 conversion when a
// character needing an entity, or the end, is reached. A run never splits a surrogate pair, since
// every character that ends one is outside the surrogate range.
void appendEscaped(OutputBuffer &out, QStringView text, Markup markup)
{
    const bool html = markup != Markup::Xml;
    const bool cellLines = markup == Markup::HtmlCell;
    qsizetype plain = 0;
    const auto flushPlain = [&](qsizetype end) {
        if (end > plain)
            out.append(text.mid(plain, end - plain).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char *entity = nullptr;
        switch (c) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'"':
            entity = "&quot;";
            break;
        case u'\r':
            // XML keeps a carriage return as a character reference, so attribute values keep it.
            // In HTML the CR of a CR LF pair is dropped and the LF does the work, so "a\r\nb" in a
            // cell writes "a<br/>b"; a lone CR counts as a line break.
            entity = !html                                    ? "&#13;"
                : i + 1 < text.size() && text[i + 1] == u'\n' ? ""
                : cellLines                                   ? "<br/>"
                                                              : "\n";
            break;
        case u'\n':
            entity = !html ? "&#10;" : cellLines ? "<br/>" : "\n";
            break;
        case u'\t':
            entity = html ? "\t" : "&#9;";
            break;
        default:
            // Other control characters and the two noncharacters cannot appear in XML, so each is
            // replaced by a fixed substitute byte sequence.
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                entity = "\xEF\xBF\xBD";
            break;
        }
        if (entity) {
            flushPlain(i);
            out.append(QByteArrayView(entity));
            // The run of plain text starts again after the replaced character.
            plain = i + 1;
        }
    }
    flushPlain(text.size());
}

namespace {

const QString WriteFailure = u"Can't create the export output file"_s;

// "value" with inner quotes doubled, in Windows-1252.
void appendCsvValue(OutputBuffer &out, QStringView text)
{
    out.append('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            out.append("\"\"", 2);
        } else if (c < 0x80) {
            // ASCII bytes are the same in Windows-1252 and go out one by one.
            out.append(char(c));
        } else {
            // Rare: the code page's table for whatever is not plain ASCII.
            qsizetype end = i + 1;
            // Gathers the whole run of non-ASCII characters to encode it in one call; a quote is
            // ASCII, so it always ends a run.
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            out.append(cp1252::encode(text.mid(i, end - i)));
            // One less than the run's end, since the loop's own increment moves past it.
            i = end - 1;
        }
    }
    out.append('"');
}

const char *typeName(const grid::SourceColumn &column)
{
    switch (column.type) {
    case grid::ColumnType::Integer:
        // A scaled integer is named "decimal", matching the scale attribute the XML header adds to
        // exactly these columns.
        return column.scale > 0 ? "decimal" : "integer";
    case grid::ColumnType::Float:
        return "float";
    case grid::ColumnType::Date:
        return "date";
    case grid::ColumnType::Time:
        return "time";
    case grid::ColumnType::Timestamp:
        return "timestamp";
    case grid::ColumnType::Text:
    case grid::ColumnType::TextBlob:
        return "text";
    case grid::ColumnType::BinaryBlob:
        return "blob";
    case grid::ColumnType::Boolean:
        return "boolean";
    }
    return "text";
}

class CsvSink : public ExportSink
{
public:
    CsvSink(const grid::GridData &data, QIODevice &device)
        : m_columns(exportColumns(data))
        , m_out(device, WriteFailure)
    {
        // With no columns no header line is written.
        if (m_columns.empty())
            return; // no result: an empty file
        for (size_t col = 0; col < m_columns.size(); ++col) {
            if (col > 0)
                m_out.append(';');
            appendCsvValue(m_out, m_columns[col].column->caption);
        }
        m_out.append("\r\n", 2);
    }

    // CSV has no group lines and no totals, so these hooks write nothing and finish() ignores the
    // footer.
    void groupHeader(int) override { }
    void groupEnd(int, bool) override { }
    void rows(const grid::DataSource &source, std::span<const int> sourceRows) override
    {
        m_block.read(source, m_columns, sourceRows);
        for (int i = 0; i < m_block.rowCount(); ++i) {
            for (size_t col = 0; col < m_columns.size(); ++col) {
                if (col > 0)
                    m_out.append(';');
                appendCsvValue(m_out, m_block.text(col, i));
            }
            m_out.append("\r\n", 2);
        }
    }
    void finish(const Totals &) override { m_out.flush(); }

private:
    std::vector<ExportColumn> m_columns;
    OutputBuffer m_out;
    CellBlock m_block;
};

// Group rows carry their level's indent and the totals their own colours, from one style sheet
// in the page's head: the page needs nothing else.
constexpr char HtmlStyle[] = R"(<style>
body { font-family: Tahoma, "DejaVu Sans", sans-serif; font-size: 10pt; }
table { border-collapse: collapse; }
th, td { border: 1px solid #c0c0c0; padding: 2px 6px; vertical-align: top; white-space: pre-wrap; }
th { background: #d4d0c8; text-align: left; }
td.n { text-align: right; }
tr.group td { background: #e8e8e8; font-weight: bold; }
tr.group-totals td { background: #f4f4f4; font-style: italic; }
tfoot tr.totals td { background: #d4d0c8; font-weight: bold; }
)";

class HtmlSink : public ExportSink
{
public:
    HtmlSink(const grid::GridData &data, QIODevice &device, const ExportOptions &options)
        : m_data(data)
        , m_columns(exportColumns(data))
        , m_out(device, WriteFailure)
    {
        m_out.append("<!DOCTYPE html>\n<html lang=\"pt\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>");
        appendEscaped(m_out, options.title, Markup::Html);
        m_out.append("</title>\n");
        m_out.append(QByteArrayView(HtmlStyle));
        for (int level = 0; level < data.tree().levelCount(); ++level)
            m_out.append(u"tr.level-%1 td { padding-left: %2em; }\n"_s.arg(level).arg(level + 0.5).toUtf8());
        m_out.append("</style>\n</head>\n<body>\n<table>\n<thead>\n<tr>");
        for (const ExportColumn &column : m_columns) {
            m_out.append("<th>");
            appendEscaped(m_out, column.column->caption, Markup::Html);
            m_out.append("</th>");
        }
        m_out.append("</tr>\n</thead>\n<tbody>\n");
    }

    void groupHeader(int group) override
    {
        const int level = m_data.tree().groups()[size_t(group)].level;
        // The group's cell spans every column, and at least one when none is exported.
        m_out.append(u"<tr class=\"group level-%1\"><td colspan=\"%2\">"_s.arg(level)
                         .arg(std::max<size_t>(1, m_columns.size()))
                         .toUtf8());
        appendEscaped(m_out, m_data.groupText(group), Markup::Html);
        m_out.append("</td></tr>\n");
    }

    void rows(const grid::DataSource &source, std::span<const int> sourceRows) override
    {
        m_block.read(source, m_columns, sourceRows);
        for (int i = 0; i < m_block.rowCount(); ++i) {
            m_out.append("<tr>");
            for (size_t col = 0; col < m_columns.size(); ++col) {
                // Numeric columns carry the class the style sheet right-aligns.
                m_out.append(isNumber(col) ? QByteArrayView("<td class=\"n\">") : QByteArrayView("<td>"));
                appendEscaped(m_out, m_block.text(col, i), Markup::Html);
                m_out.append("</td>");
            }
            m_out.append("</tr>\n");
        }
    }

    void groupEnd(int group, bool withTotals) override
    {
        // A group's totals come from the tree's values for that group, formatted with the group
        // summary items.
        if (withTotals)
            totalsRow("group-totals",
                      totalsOf(m_data.groupSummaries(), m_data.tree().summaries(group), *m_data.source()));
    }

    void finish(const Totals &footer) override
    {
        m_out.append("</tbody>\n");
        // The table foot is written only when the grid's footer has summary items.
        if (!footer.summaries.items.empty()) {
            m_out.append("<tfoot>\n");
            totalsRow("totals", footer);
            m_out.append("</tfoot>\n");
        }
        m_out.append("</table>\n</body>\n</html>\n");
        m_out.flush();
    }

private:
    bool isNumber(size_t col) const { return grid::isNumericColumn(m_columns[col].source.type); }

    void totalsRow(const char *kind, const Totals &line)
    {
        m_out.append("<tr class=\"");
        m_out.append(QByteArrayView(kind));
        m_out.append("\">");
        const auto totals = columnTotals(m_columns, line);
        for (size_t col = 0; col < m_columns.size(); ++col) {
            m_out.append(isNumber(col) ? QByteArrayView("<td class=\"n\">") : QByteArrayView("<td>"));
            QStringList texts;
            // A column with several totals shows them in one cell separated by three spaces; a
            // column without any gets an empty cell.
            for (const ColumnTotal &total : totals[col])
                texts << total.text;
            appendEscaped(m_out, texts.join(u"   "), Markup::Html);
            m_out.append("</td>");
        }
        m_out.append("</tr>\n");
    }

    const grid::GridData &m_data;
    std::vector<ExportColumn> m_columns;
    OutputBuffer m_out;
    CellBlock m_block;
};

class XmlSink : public ExportSink
{
public:
    XmlSink(const grid::GridData &data, QIODevice &device, const ExportOptions &options)
        : m_data(data)
        , m_columns(exportColumns(data))
        , m_out(device, WriteFailure)
    {
        m_out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<export title=\"");
        appendEscaped(m_out, options.title);
        m_out.append("\">\n <columns>\n");
        for (const ExportColumn &column : m_columns) {
            m_out.append("  <column name=\"");
            appendEscaped(m_out, column.column->name);
            m_out.append("\" caption=\"");
            appendEscaped(m_out, column.column->caption);
            m_out.append("\" field=\"");
            appendEscaped(m_out, column.source.name);
            m_out.append("\" type=\"");
            m_out.append(QByteArrayView(typeName(column.source)));
            // Only a scaled integer carries a scale, the same case typeName calls "decimal".
            if (column.source.type == grid::ColumnType::Integer && column.source.scale > 0)
                m_out.append(("\" scale=\"" + std::to_string(column.source.scale)).c_str());
            m_out.append("\"/>\n");
        }
        m_out.append(" </columns>\n <rows>\n");
    }

    void groupHeader(int group) override
    {
        const grid::GroupNode &node = m_data.tree().groups()[size_t(group)];
        // The column a level groups on is found through the grouping list at that level; the value
        // attribute is that column's text on the group's key row.
        const grid::Column &column = m_data.columns().at(m_data.grouping()[size_t(node.level)]);
        indent(node.level);
        m_out.append(("<group level=\"" + std::to_string(node.level) + "\" column=\"").c_str());
        appendEscaped(m_out, column.name);
        m_out.append("\" value=\"");
        appendEscaped(m_out, m_data.source()->displayText(node.keyRow, column.field));
        m_out.append(("\" count=\"" + std::to_string(node.rowCount()) + "\" caption=\"").c_str());
        appendEscaped(m_out, m_data.groupText(group));
        m_out.append("\">\n");
    }

    void rows(const grid::DataSource &source, std::span<const int> sourceRows) override
    {
        m_block.read(source, m_columns, sourceRows);
        for (int i = 0; i < m_block.rowCount(); ++i) {
            // Rows are indented by the number of levels, one step deeper than the deepest group
            // element.
            indent(m_data.tree().levelCount());
            m_out.append("<row>");
            for (size_t col = 0; col < m_columns.size(); ++col) {
                // A null cell is marked with an attribute, so it stays distinct from an empty
                // text, which writes an empty element.
                if (m_block.isNull(col, i)) {
                    m_out.append("<c null=\"true\"/>");
                    continue;
                }
                m_out.append("<c>");
                appendEscaped(m_out, m_block.text(col, i));
                m_out.append("</c>");
            }
            m_out.append("</row>\n");
        }
    }

    void groupEnd(int group, bool withTotals) override
    {
        const int level = m_data.tree().groups()[size_t(group)].level;
        // A group's totals sit one level in, inside its element and before its closing tag.
        if (withTotals)
            totals(level + 1,
                   totalsOf(m_data.groupSummaries(), m_data.tree().summaries(group), *m_data.source()));
        indent(level);
        m_out.append("</group>\n");
    }

    void finish(const Totals &footer) override
    {
        m_out.append(" </rows>\n");
        // Level -1 puts the footer's totals one space in, directly under the root element.
        if (!footer.summaries.items.empty())
            totals(-1, footer);
        m_out.append("</export>\n");
        m_out.flush();
    }

private:
    void indent(int level)
    {
        // Writes level + 2 spaces: level -1 gives one, level 0 two.
        for (int i = -2; i < level; ++i)
            m_out.append(' ');
    }

    void totals(int level, const Totals &line)
    {
        indent(level);
        m_out.append("<totals>");
        const auto totals = columnTotals(m_columns, line);
        // Totals go out column by column in export order, several for one column one after
        // another, all on a single line.
        for (size_t col = 0; col < m_columns.size(); ++col) {
            for (const ColumnTotal &total : totals[col]) {
                m_out.append("<total column=\"");
                appendEscaped(m_out, m_columns[col].column->name);
                m_out.append("\" kind=\"");
                m_out.append(QByteArrayView(summaryKindName(total.item->kind)));
                m_out.append("\">");
                appendEscaped(m_out, total.text);
                m_out.append("</total>");
            }
        }
        m_out.append("</totals>\n");
    }

    const grid::GridData &m_data;
    std::vector<ExportColumn> m_columns;
    OutputBuffer m_out;
    CellBlock m_block;
};

} // namespace

std::unique_ptr<ExportSink> csvSink(const grid::GridData &layout, QIODevice &device)
{
    return std::make_unique<CsvSink>(layout, device);
}

std::unique_ptr<ExportSink> htmlSink(const grid::GridData &layout, QIODevice &device,
                                     const ExportOptions &options)
{
    return std::make_unique<HtmlSink>(layout, device, options);
}

std::unique_ptr<ExportSink> xmlSink(const grid::GridData &layout, QIODevice &device,
                                    const ExportOptions &options)
{
    return std::make_unique<XmlSink>(layout, device, options);
}

} // namespace output
