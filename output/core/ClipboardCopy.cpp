#include "output/core/ClipboardCopy.h"

#include "output/core/ExportRows.h"
#include "output/core/TextExport.h"

#include <QBuffer>

#include <cmath>
#include <optional>
#include <set>

using namespace Qt::StringLiterals;

namespace output {

qint64 CopySelection::lineCount() const
{
    qint64 count = 0;
    for (const Lines &range : lines)
        count += range.last - range.first;
    return count;
}

namespace {

const QString WriteFailure = u"Não foi possível preparar a cópia."_s;

// The Julian day of 30-12-1899, the spreadsheets' day 0.
constexpr qint64 DayZero = 2415019;
// Excel counts a 29-02-1900 that never was: an earlier date would paste a day off, so it goes
// as the text shown.
constexpr qint64 FirstTypedDay = 61;

// A text a spreadsheet could take for a number or a date ("00123", "1/2", "-5") is marked as
// a text; one that starts with a letter goes without the mark, which would make the table
// several times larger.
constexpr char TextMark[] = " class=\"t\" sdnum=\"1033;0;@\"";

bool needsTextMark(QStringView text)
{
    return !text.isEmpty() && !text.front().isLetter();
}

// The style sheet Excel reads the number formats from; LibreOffice reads each cell's sdnum.
constexpr char Head[] = R"(<html xmlns:x="urn:schemas-microsoft-com:office:excel">
<head>
<meta charset="utf-8"/>
<style>
.t { mso-number-format:"\@"; }
.d { mso-number-format:"dd\-mm\-yyyy"; }
.h { mso-number-format:"hh\:mm\:ss"; }
.s { mso-number-format:"dd\-mm\-yyyy\ hh\:mm\:ss"; }
br { mso-data-placement:same-cell; }
th, tr.g td { font-weight:bold; }
)";

// Whole numbers go as the text shown, which every spreadsheet reads as the number in any locale.
enum class CellKind { Text, Whole, Number, Date, Time, Timestamp };

// Spreadsheets keep 15 significant digits: a number with more goes as a text, whole.
constexpr qint64 ExactLimit = 1000000000000000;

struct CopyColumn
{
    CellKind kind = CellKind::Text;
    QByteArray open; // the cell's tag up to its value, for typed cells
};

// sdnum is "the language sdval is written in;the language of the format;the format": the
// value always with a point (1033, en-US), numbers in the paste's own locale (0), dates and
// times in pt-PT codes (2070: "AAAA" is the year), shown as the grid shows them whatever the
// spreadsheet's locale.
CopyColumn copyColumn(const grid::SourceColumn &source)
{
    switch (source.type) {
    case grid::ColumnType::Integer: {
        if (source.scale <= 0)
            return {CellKind::Whole, {}};
        const QByteArray decimals(source.scale, '0');
        return {CellKind::Number,
                "<td class=\"n" + QByteArray::number(source.scale) + "\" sdnum=\"1033;0;0." + decimals
                    + "\""};
    }
    case grid::ColumnType::Float:
        return {CellKind::Number, "<td sdnum=\"1033;0;General\""};
    case grid::ColumnType::Date:
        return {CellKind::Date, "<td class=\"d\" sdnum=\"1033;2070;DD-MM-AAAA\""};
    case grid::ColumnType::Time:
        return {CellKind::Time, "<td class=\"h\" sdnum=\"1033;2070;HH:MM:SS\""};
    case grid::ColumnType::Timestamp:
        return {CellKind::Timestamp, "<td class=\"s\" sdnum=\"1033;2070;DD-MM-AAAA HH:MM:SS\""};
    case grid::ColumnType::Text:
    case grid::ColumnType::TextBlob:
    case grid::ColumnType::BinaryBlob:
    case grid::ColumnType::Boolean:
        break;
    }
    return {};
}

QByteArray shortest(double value)
{
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

class CopyWriter
{
public:
    CopyWriter(const grid::GridData &data, const CopySelection &selection, ClipboardCopy &copy)
        : m_data(data)
        , m_textDevice(&copy.text)
        , m_htmlDevice(&copy.html)
    {
        const grid::ColumnSet &set = data.columns();
        const int fieldCount = data.source() ? data.source()->columnCount() : 0;
        for (int index : selection.columns) {
            if (index < 0 || index >= set.count())
                continue;
            const grid::Column &column = set.at(index);
            if (column.field >= 0 && column.field < fieldCount) {
                m_columns.push_back({&column, data.source()->column(column.field)});
                m_kinds.push_back(copyColumn(m_columns.back().source));
            }
        }
        copy.text.clear();
        copy.html.clear();
        m_textDevice.open(QIODevice::WriteOnly);
        m_htmlDevice.open(QIODevice::WriteOnly);
        m_text.emplace(m_textDevice, WriteFailure);
        m_html.emplace(m_htmlDevice, WriteFailure);

        m_html->append(QByteArrayView(Head));
        std::set<int> scales;
        for (const ExportColumn &column : m_columns) {
            if (column.source.type == grid::ColumnType::Integer && column.source.scale > 0)
                scales.insert(column.source.scale);
        }
        for (int scale : scales)
            m_html->append(".n" + QByteArray::number(scale) + " { mso-number-format:\"0\\."
                           + QByteArray(scale, '0') + "\"; }\n");
        m_html->append("</style>\n</head>\n<body>\n<table>\n");
        if (selection.withHeaders && !m_columns.empty()) {
            m_html->append("<tr>");
            for (size_t col = 0; col < m_columns.size(); ++col) {
                if (col > 0)
                    m_text->append('\t');
                appendTextValue(m_columns[col].column->caption);
                textCell("<th", m_columns[col].column->caption, "</th>");
            }
            m_text->append('\n');
            m_html->append("</tr>\n");
        }
    }

    void finish()
    {
        m_html->append("</table>\n</body>\n</html>\n");
        m_text->flush();
        m_html->flush();
    }

    bool empty() const { return m_columns.empty(); }

    void groupLine(int group)
    {
        const QString caption = m_data.groupText(group);
        appendTextValue(caption);
        m_text->append('\n');
        m_html->append("<tr class=\"g\">");
        textCell("<td colspan=\"" + QByteArray::number(qsizetype(m_columns.size())) + "\"", caption);
        m_html->append("</tr>\n");
    }

    // A group's totals as its footer shows them, several on a column side by side.
    void footerLine(int group)
    {
        const Totals totals
            = totalsOf(m_data.groupSummaries(), m_data.tree().summaries(group), *m_data.source());
        const auto byColumn = columnTotals(m_columns, totals);
        m_html->append("<tr>");
        for (size_t col = 0; col < m_columns.size(); ++col) {
            QStringList texts;
            for (const ColumnTotal &total : byColumn[col])
                texts << total.text;
            const QString text = texts.join(u"   ");
            if (col > 0)
                m_text->append('\t');
            appendTextValue(text);
            textCell("<td", text);
        }
        m_text->append('\n');
        m_html->append("</tr>\n");
    }

    void rows(std::span<const int> sourceRows)
    {
        m_block.read(*m_data.source(), m_columns, sourceRows);
        for (int i = 0; i < m_block.rowCount(); ++i) {
            m_html->append("<tr>");
            for (size_t col = 0; col < m_columns.size(); ++col) {
                if (col > 0)
                    m_text->append('\t');
                if (m_block.isNull(col, i)) {
                    m_html->append("<td></td>");
                    continue;
                }
                const QString text = m_block.text(col, i);
                appendTextValue(text);
                const QByteArray value = typedValue(col, i, text);
                if (m_kinds[col].kind == CellKind::Whole && !value.isEmpty()) {
                    m_html->append("<td>");
                    m_html->append(value);
                    m_html->append("</td>");
                    continue;
                }
                if (value.isEmpty()) {
                    textCell("<td", text);
                    continue;
                }
                m_html->append(m_kinds[col].open);
                m_html->append(" sdval=\"");
                m_html->append(value);
                m_html->append("\" x:num=\"");
                m_html->append(value);
                m_html->append("\">");
                appendEscaped(*m_html, text, Markup::HtmlCell);
                m_html->append("</td>");
            }
            m_text->append('\n');
            m_html->append("</tr>\n");
        }
    }

private:
    // `open` is the cell's tag without its end.
    void textCell(QByteArrayView open, QStringView text, QByteArrayView close = "</td>")
    {
        m_html->append(open);
        if (needsTextMark(text))
            m_html->append(QByteArrayView(TextMark));
        m_html->append('>');
        appendEscaped(*m_html, text, Markup::HtmlCell);
        m_html->append(close);
    }

    // The value a spreadsheet keeps for a typed cell, without locale; empty for a text.
    QByteArray typedValue(size_t col, int i, const QString &shown) const
    {
        const grid::ColumnValues &values = m_block.values(col);
        if (m_kinds[col].kind == CellKind::Text)
            return {};
        if (m_columns[col].source.type == grid::ColumnType::Float) {
            const double real = values.reals[size_t(i)];
            return std::isfinite(real) ? shortest(real) : QByteArray();
        }
        const qint64 integer = values.integers[size_t(i)];
        switch (m_kinds[col].kind) {
        case CellKind::Text:
            return {};
        case CellKind::Whole:
        case CellKind::Number:
            if (integer >= ExactLimit || integer <= -ExactLimit)
                return {};
            // The text shown is the exact value, with a comma.
            return shown.toLatin1().replace(',', '.');
        case CellKind::Date:
            return integer - DayZero >= FirstTypedDay ? QByteArray::number(integer - DayZero) : QByteArray();
        case CellKind::Time:
            return shortest(double(integer) / grid::MillisecondsPerDay);
        case CellKind::Timestamp: {
            const qint64 day = integer / grid::MillisecondsPerDay - DayZero;
            if (day < FirstTypedDay)
                return {};
            return shortest(double(day)
                            + double(integer % grid::MillisecondsPerDay) / grid::MillisecondsPerDay);
        }
        }
        return {};
    }

    // As spreadsheets read a tab-separated line: quoted only when the value needs it.
    void appendTextValue(QStringView text)
    {
        bool quote = false;
        for (QChar c : text) {
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            m_text->append(text.toUtf8());
            return;
        }
        m_text->append('"');
        m_text->append(text.toString().replace(u'"', u"\"\""_s).toUtf8());
        m_text->append('"');
    }

    const grid::GridData &m_data;
    std::vector<ExportColumn> m_columns;
    std::vector<CopyColumn> m_kinds;
    QBuffer m_textDevice;
    QBuffer m_htmlDevice;
    std::optional<OutputBuffer> m_text;
    std::optional<OutputBuffer> m_html;
    CellBlock m_block;
};

} // namespace

bool copySelection(const grid::GridData &data, const CopySelection &selection, ClipboardCopy &copy,
                   const std::function<void(qint64 lines)> &progress, const std::atomic_bool *stop)
{
    CopyWriter writer(data, selection, copy);
    if (writer.empty()) {
        writer.finish();
        return true;
    }
    std::vector<int> rows;
    rows.reserve(ExportBlockRows);
    qint64 written = 0;
    const auto flushRows = [&] {
        if (rows.empty())
            return;
        writer.rows(rows);
        written += qint64(rows.size());
        rows.clear();
        if (progress)
            progress(written);
    };
    for (const CopySelection::Lines &range : selection.lines) {
        const int last = std::min(range.last, data.lineCount());
        for (int line = std::max(range.first, 0); line < last; ++line) {
            if (stop && rows.empty() && stop->load(std::memory_order_relaxed))
                return false;
            const grid::Line &shown = data.line(line);
            if (shown.kind == grid::LineKind::Row) {
                rows.push_back(data.sourceRow(line));
                if (rows.size() == size_t(ExportBlockRows))
                    flushRows();
                continue;
            }
            flushRows();
            if (shown.kind == grid::LineKind::Group)
                writer.groupLine(shown.index);
            else if (!data.groupSummaries().items.empty())
                writer.footerLine(shown.index);
            ++written;
        }
    }
    flushRows();
    if (stop && stop->load(std::memory_order_relaxed))
        return false;
    writer.finish();
    return true;
}

} // namespace output
