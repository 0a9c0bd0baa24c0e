#include "output/core/XlsxWriter.h"

#include "output/core/GridExport.h"
#include "output/core/Spreadsheet.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace output {

namespace {

const QString XlsxFailure = u"Erro ao escrever para ficheiro XLSX"_s;

constexpr lxw_row_t MaxRows = 1048576;
constexpr size_t MaxColumns = 16384;
constexpr int MaxOutlineLevel = 7;
constexpr lxw_color_t Silver = 0xC0C0C0;
constexpr lxw_color_t LightBlue = 0x33CCCC;

// The functions of SUBTOTAL, which a filter in the spreadsheet makes count only the rows it
// shows, and which leaves out the SUBTOTALs of the groups within its range.
int subtotalFunction(grid::SummaryKind kind)
{
    switch (kind) {
    case grid::SummaryKind::Sum:
        return 9;
    case grid::SummaryKind::Min:
        return 5;
    case grid::SummaryKind::Max:
        return 4;
    case grid::SummaryKind::Count:
        return 3;
    case grid::SummaryKind::Average:
        return 1;
    }
    return 9;
}

QString columnName(size_t col)
{
    QString name;
    for (size_t n = col + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + char16_t((n - 1) % 26)));
    return name;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The text a cell holds for `text`: the library writes a character XML cannot carry as the
// file's escape "_xHHHH_", but passes on a text that reads as such an escape, and ends a text
// at a NUL. Those are escaped here, a "_" that starts an escape as "_x005F_", so that a
// spreadsheet reads back exactly `text`.
QByteArray cellText(QStringView text)
{
    if (!text.contains(u'_') && !text.contains(u'\0'))
        return text.toUtf8();
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\0') {
            escaped += u"_x0000_"_s;
        } else if (c == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && isHexDigit(text[i + 2])
                   && isHexDigit(text[i + 3]) && isHexDigit(text[i + 4]) && isHexDigit(text[i + 5])
                   && text[i + 6] == u'_') {
            escaped += u"_x005F_"_s;
        } else {
            escaped += c;
        }
    }
    return escaped.toUtf8();
}

enum class Style { Plain, Header, Group, Totals, GroupTotals };

// A line of the workbook: the sheet and its row.
struct Place
{
    int sheet = 0;
    lxw_row_t row = 0;
};

class XlsxSink : public ExportSink
{
public:
    XlsxSink(const grid::GridData &data, QIODevice &out, const QString &spillBeside)
        : m_data(data)
        , m_columns(exportColumns(data))
        , m_target(out)
        , m_levels(data.tree().levelCount())
    {
        if (m_columns.size() > MaxColumns)
            throw ExportError(u"Dimensão da celula inválida"_s);
        const QFileInfo beside(spillBeside);
        m_file = std::make_unique<QTemporaryFile>(beside.absolutePath() + u"/."_s + beside.fileName()
                                                  + u".XXXXXX"_s);
        if (!m_file->open())
            throw ExportError(XlsxFailure);
        m_fileName = QFile::encodeName(m_file->fileName());
        m_spillFolder = QFile::encodeName(beside.absolutePath());
        lxw_workbook_options options {};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = m_spillFolder.data();
        m_workbook = workbook_new_opt(m_fileName.constData(), &options);
        if (!m_workbook)
            throw ExportError(XlsxFailure);
        for (const ExportColumn &column : m_columns) {
            m_cellFormats.push_back(format(Style::Plain, cellFormat(column.source)));
            m_groupFooterText.push_back(writesText(data.groupSummaries(), column));
        }
    }

    ~XlsxSink() override
    {
        // An export that ends early leaves nothing: the workbook's own files go with it. The
        // library lets go of a sheet's rows file only once it wrote the sheet.
        if (!m_workbook)
            return;
        for (lxw_worksheet *sheet : m_sheets) {
            if (sheet->optimize_tmpfile) {
                std::fclose(sheet->optimize_tmpfile);
                sheet->optimize_tmpfile = nullptr;
            }
        }
        lxw_workbook_free(m_workbook);
    }

    void groupHeader(int group) override
    {
        const grid::GroupNode &node = m_data.tree().groups()[size_t(group)];
        const bool hidden = !m_open.empty() && m_open.back().hidesLines;
        const lxw_row_t row = nextLine(node.level, hidden, !node.expanded);
        lxw_format *style = format(Style::Group, {});
        writeText(row, 0, m_data.groupText(group), style);
        for (size_t col = 1; col < m_columns.size(); ++col)
            check(worksheet_write_blank(m_sheet, row, lxw_col_t(col), style));
        m_open.push_back({hidden, hidden || !node.expanded, nextPlace()});
    }

    void rows(const grid::DataSource &source, std::span<const int> sourceRows) override
    {
        m_block.read(source, m_columns, sourceRows);
        const bool hidden = !m_open.empty() && m_open.back().hidesLines;
        for (int i = 0; i < m_block.rowCount(); ++i) {
            const lxw_row_t row = nextLine(m_levels, hidden, false);
            for (size_t col = 0; col < m_columns.size(); ++col) {
                if (!m_block.isNull(col, i))
                    cell(row, col, i);
            }
        }
    }

    void groupEnd(int group, bool withTotals) override
    {
        const OpenGroup open = m_open.back();
        m_open.pop_back();
        if (!withTotals)
            return;
        const grid::GroupNode &node = m_data.tree().groups()[size_t(group)];
        const Place last = lastPlace();
        const lxw_row_t row = nextLine(node.level, open.hidden, false);
        totalsRow(row, Style::GroupTotals,
                  totalsOf(m_data.groupSummaries(), m_data.tree().summaries(group), *m_data.source()),
                  std::pair(open.first, last), node.childCount > 0);
    }

    void finish(const Totals &footer) override
    {
        if (!footer.summaries.items.empty()) {
            const bool any = m_sheet != nullptr;
            const Place last = lastPlace();
            const lxw_row_t row = nextLine(0, false, false);
            std::optional<std::pair<Place, Place>> range;
            if (any)
                range = std::pair(Place {0, 1}, last);
            totalsRow(row, Style::Totals, footer, range, m_levels > 0);
        }
        if (!m_sheet)
            startSheet();
        endSheet();
        const std::vector<OpenFile> rowFiles = rowFilesOf(m_sheets);
        const lxw_error closed = workbook_close(m_workbook);
        m_workbook = nullptr;
        closeLeftOpen(rowFiles);
        check(closed);
        copyToTarget();
    }

private:
    // A sheet's rows file, known again by what it is: a failed close leaves it open, deleted,
    // holding its disk space for as long as the program runs.
    struct OpenFile
    {
        int descriptor;
        dev_t device;
        ino_t inode;
    };

    static std::vector<OpenFile> rowFilesOf(const std::vector<lxw_worksheet *> &sheets)
    {
        std::vector<OpenFile> files;
        for (lxw_worksheet *sheet : sheets) {
            struct stat status
            {
            };
            if (sheet->optimize_tmpfile && ::fstat(fileno(sheet->optimize_tmpfile), &status) == 0)
                files.push_back({fileno(sheet->optimize_tmpfile), status.st_dev, status.st_ino});
        }
        return files;
    }

    static void closeLeftOpen(const std::vector<OpenFile> &files)
    {
        for (const OpenFile &file : files) {
            struct stat status
            {
            };
            if (::fstat(file.descriptor, &status) == 0 && status.st_dev == file.device
                && status.st_ino == file.inode)
                ::close(file.descriptor);
        }
    }

    struct OpenGroup
    {
        bool hidden; // its header and footer, inside a collapsed group
        bool hidesLines; // its lines below the header: it or a group around it is collapsed
        Place first; // its first line below the header
    };

    static QString cellFormat(const grid::SourceColumn &column)
    {
        switch (column.type) {
        case grid::ColumnType::Integer:
            return spreadsheet::decimalsFormat(column.scale);
        case grid::ColumnType::Date:
            return spreadsheet::DateFormat.toString();
        case grid::ColumnType::Time:
            return spreadsheet::TimeFormat.toString();
        case grid::ColumnType::Timestamp:
            return spreadsheet::TimestampFormat.toString();
        default:
            return {};
        }
    }

    // Whether the groups' totals put a text in this column (several totals, or one that is
    // not a number): a count over lines that hold such a text would count it.
    static bool writesText(const grid::Summaries &summaries, const ExportColumn &column)
    {
        int items = 0;
        bool number = false;
        for (const grid::SummaryItem &item : summaries.items) {
            if (item.field != column.column->field)
                continue;
            ++items;
            number = item.kind == grid::SummaryKind::Count || grid::isNumericColumn(column.source.type);
        }
        return items > 1 || (items == 1 && !number);
    }

    void check(lxw_error error) const
    {
        if (error == LXW_NO_ERROR)
            return;
        throw ExportError(XlsxFailure);
    }

    // A cell of the default format is given none: the library finds a format like its
    // default again for every cell that names one.
    lxw_format *format(Style style, const QString &numberFormat)
    {
        if (style == Style::Plain && numberFormat.isEmpty())
            return nullptr;
        const QString key = QString::number(int(style)) + u'|' + numberFormat;
        if (lxw_format *known = m_formats.value(key))
            return known;
        lxw_format *made = workbook_add_format(m_workbook);
        if (!made)
            throw ExportError(XlsxFailure);
        if (!numberFormat.isEmpty())
            format_set_num_format(made, numberFormat.toUtf8().constData());
        if (style == Style::Header || style == Style::Group || style == Style::Totals) {
            format_set_bold(made);
            format_set_pattern(made, LXW_PATTERN_SOLID);
            format_set_bg_color(made, style == Style::Group ? LightBlue : Silver);
        } else if (style == Style::GroupTotals) {
            format_set_italic(made);
        }
        m_formats.insert(key, made);
        return made;
    }

    // The row of the next line, on a new sheet (under its own header row) when this one is full,
    // at the outline level of a group's level (data rows below the deepest group). The
    // spreadsheet has seven outline levels: deeper groups share the seventh.
    lxw_row_t nextLine(int level, bool hidden, bool collapsed)
    {
        if (!m_sheet || m_row == MaxRows)
            startSheet();
        const lxw_row_t row = m_row++;
        const int outline = std::min(level, MaxOutlineLevel);
        if (outline > 0 || hidden || collapsed) {
            lxw_row_col_options options {};
            options.hidden = hidden;
            options.level = uint8_t(outline);
            options.collapsed = collapsed;
            check(worksheet_set_row_opt(m_sheet, row, LXW_DEF_ROW_HEIGHT, nullptr, &options));
        }
        return row;
    }

    // Where the next line will be written.
    Place nextPlace() const
    {
        if (!m_sheet || m_row == MaxRows)
            return {sheetCount(), 1};
        return {sheetCount() - 1, m_row};
    }

    int sheetCount() const { return int(m_sheets.size()); }

    Place lastPlace() const { return {sheetCount() - 1, m_row - 1}; }

    void startSheet()
    {
        if (m_sheet)
            endSheet();
        const QByteArray name = spreadsheet::sheetName(sheetCount()).toUtf8();
        m_sheet = workbook_add_worksheet(m_workbook, name.constData());
        if (!m_sheet)
            throw ExportError(XlsxFailure);
        m_sheets.push_back(m_sheet);
        // The group's header holds its +/−, as the grid's does.
        worksheet_outline_settings(m_sheet, LXW_TRUE, LXW_FALSE, LXW_FALSE, LXW_FALSE);
        lxw_format *header = format(Style::Header, {});
        for (size_t col = 0; col < m_columns.size(); ++col) {
            const lxw_col_t column = lxw_col_t(col);
            check(worksheet_set_column_pixels(m_sheet, column, column,
                                              uint32_t(std::max(m_columns[col].column->width, 1)), nullptr));
            writeText(0, col, m_columns[col].column->caption, header);
        }
        m_row = 1;
    }

    void endSheet()
    {
        worksheet_freeze_panes(m_sheet, 1, 0);
        if (!m_columns.empty())
            check(worksheet_autofilter(m_sheet, 0, 0, m_row - 1, lxw_col_t(m_columns.size() - 1)));
    }

    void writeText(lxw_row_t row, size_t col, const QString &text, lxw_format *style)
    {
        if (text.size() > spreadsheet::MaxCellText)
            throw spreadsheet::cellTextTooLong(m_columns[col].column->caption, text.size(), sheetCount() - 1,
                                               int(row));
        check(worksheet_write_string(m_sheet, row, lxw_col_t(col), cellText(text).constData(), style));
    }

    void cell(lxw_row_t row, size_t col, int i)
    {
        const grid::ColumnValues &values = m_block.values(col);
        const grid::SourceColumn &column = m_columns[col].source;
        lxw_format *style = m_cellFormats[col];
        const qint64 integer = values.integers.empty() ? 0 : values.integers[size_t(i)];
        const lxw_col_t at = lxw_col_t(col);
        switch (column.type) {
        case grid::ColumnType::Integer:
            return check(worksheet_write_number(m_sheet, row, at,
                                                spreadsheet::scaledNumber(integer, column.scale), style));
        case grid::ColumnType::Float:
            // The file has no word for an infinity or a NaN: such a value is written as its text.
            if (!std::isfinite(values.reals[size_t(i)]))
                break;
            return check(worksheet_write_number(m_sheet, row, at, values.reals[size_t(i)], style));
        case grid::ColumnType::Date:
        case grid::ColumnType::Time:
        case grid::ColumnType::Timestamp:
            if (const std::optional<double> serial = spreadsheet::serialOf(column.type, integer))
                return check(worksheet_write_number(m_sheet, row, at, *serial, style));
            break;
        case grid::ColumnType::Boolean:
            return check(worksheet_write_boolean(m_sheet, row, at, integer != 0, nullptr));
        default:
            break;
        }
        writeText(row, col, m_block.text(col, i), nullptr);
    }

    // "Folha1!C5:C9" for the lines from `first` to `last` of a column, a part per sheet; the
    // sheet is named only when it is not the formula's own.
    QString rangeOf(size_t col, Place first, Place last) const
    {
        QStringList parts;
        const QString column = columnName(col);
        for (int sheet = first.sheet; sheet <= last.sheet; ++sheet) {
            const lxw_row_t from = sheet == first.sheet ? first.row : 1;
            const lxw_row_t to = sheet == last.sheet ? last.row : MaxRows - 1;
            const QString prefix
                = sheet == sheetCount() - 1 ? QString() : spreadsheet::sheetName(sheet) + u'!';
            parts << u"%1%2%3:%2%4"_s.arg(prefix, column, QString::number(from + 1), QString::number(to + 1));
        }
        return parts.join(u',');
    }

    // A total that is a number is a SUBTOTAL of the lines above (`range`), holding the value the
    // grid worked out, so that a filter in the spreadsheet works it out again for the rows it
    // shows. A count over lines that hold texts of their own (the group headers' in the first
    // column, the groups' texts of totals) would count those too: it is written as its number.
    void totalsRow(lxw_row_t row, Style style, const Totals &line,
                   const std::optional<std::pair<Place, Place>> &range, bool overGroups)
    {
        const auto totals = columnTotals(m_columns, line);
        for (size_t col = 0; col < m_columns.size(); ++col) {
            const std::vector<ColumnTotal> &items = totals[col];
            if (items.empty())
                continue;
            const lxw_col_t at = lxw_col_t(col);
            if (const auto total = spreadsheet::totalNumber(items, m_columns[col].source)) {
                lxw_format *numberStyle = format(style, spreadsheet::decimalsFormat(total->decimals));
                const grid::SummaryKind kind = items.front().item->kind;
                const bool countsTexts
                    = kind == grid::SummaryKind::Count && overGroups && (col == 0 || m_groupFooterText[col]);
                if (!range || countsTexts) {
                    check(worksheet_write_number(m_sheet, row, at, total->value, numberStyle));
                    continue;
                }
                const QString formula = u"=SUBTOTAL(%1,%2)"_s.arg(QString::number(subtotalFunction(kind)),
                                                                  rangeOf(col, range->first, range->second));
                check(worksheet_write_formula_num(m_sheet, row, at, formula.toUtf8().constData(), numberStyle,
                                                  total->value));
                continue;
            }
            QStringList texts;
            for (const ColumnTotal &total : items)
                texts << total.text;
            writeText(row, col, texts.join(u"   "), format(style, {}));
        }
    }

    void copyToTarget()
    {
        QFile written(QFile::decodeName(m_fileName));
        if (!written.open(QIODevice::ReadOnly))
            throw ExportError(XlsxFailure);
        QByteArray chunk;
        while (!(chunk = written.read(1 << 20)).isEmpty()) {
            if (m_target.write(chunk) != chunk.size())
                throw ExportError(XlsxFailure);
        }
        if (written.error() != QFileDevice::NoError)
            throw ExportError(XlsxFailure);
    }

    const grid::GridData &m_data;
    std::vector<ExportColumn> m_columns;
    QIODevice &m_target;
    const int m_levels;
    std::unique_ptr<QTemporaryFile> m_file;
    QByteArray m_fileName;
    QByteArray m_spillFolder;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::vector<lxw_worksheet *> m_sheets;
    lxw_row_t m_row = 0;
    QHash<QString, lxw_format *> m_formats;
    std::vector<lxw_format *> m_cellFormats;
    std::vector<bool> m_groupFooterText;
    std::vector<OpenGroup> m_open;
    CellBlock m_block;
};

} // namespace

std::unique_ptr<ExportSink> xlsxSink(const grid::GridData &layout, QIODevice &out, const QString &spillBeside)
{
    return std::make_unique<XlsxSink>(layout, out, spillBeside);
}

} // namespace output
