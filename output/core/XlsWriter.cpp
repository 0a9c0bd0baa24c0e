/*
 * Writes the export as an XLS workbook: BIFF records in a compound file, the grid split into
 * sheets of at most 65536 rows, each under its own header row. XlsSink takes the lines as
 * groupHeader, rows and groupEnd calls, with finish last. Each line's cell records go to a
 * temporary sheets file, and each text goes into SharedStrings, whose CONTINUE records go to a
 * second temporary file. finish patches each sheet's last row into its DIMENSIONS record. It then
 * builds the globals, puts each sheet's stream position into its BOUNDSHEET record, and streams
 * the parts in order into the compound file's "Workbook" stream.
 */
#include "output/core/XlsWriter.h"

#include "output/core/CompoundFile.h"
#include "output/core/ExportRows.h"
#include "output/core/GridExport.h"
#include "output/core/Spreadsheet.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QtEndian>

#include <bit>
#include <cmath>

using namespace Qt::StringLiterals;

namespace output {

namespace {

// The one message for every write failure here. It is also handed to the output buffers and to
// writeCompoundFile, so their failures report the same text.
const QString XlsFailure = u"Erro ao escrever para ficheiro XLS"_s;

// Record types of the workbook stream.
enum Record : quint16 {
    BOF = 0x0809,
    EOF_ = 0x000A,
    CODEPAGE = 0x0042,
    DATEMODE = 0x0022,
    WINDOW1 = 0x003D,
    FONT = 0x0031,
    FORMAT = 0x041E,
    XF = 0x00E0,
    STYLE = 0x0293,
    BOUNDSHEET = 0x0085,
    SST = 0x00FC,
    CONTINUE = 0x003C,
    COLINFO = 0x007D,
    DIMENSIONS = 0x0200,
    WINDOW2 = 0x023E,
    NUMBER = 0x0203,
    RK = 0x027E,
    LABELSST = 0x00FD,
    BOOLERR = 0x0205,
    MULBLANK = 0x00BE,
};

// Largest data part of one record. SharedStrings::add splits the string table at this size into
// SST and CONTINUE records.
constexpr int MaxRecordData = 8224;
// The constructor throws when the exported columns exceed this, and column indexes are written as
// 16-bit values.
constexpr int MaxColumns = 256;
// Rows per sheet, header included. nextLine starts a new sheet once m_row reaches it, so row
// indexes 0..65535 always fit a quint16.
constexpr int MaxRows = 65536;
// Sizes the three runs of scaled XF records and the decimals formats; larger scales or decimals
// are clamped to it.
constexpr int MaxScale = spreadsheet::MaxDecimals;

// Little-endian fields appended to a byte array.
class Bytes
{
public:
    Bytes &u8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Bytes &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        // Low 32 bits first, then the high 32, so the double is stored little-endian as a whole.
        return u32(quint32(std::bit_cast<quint64>(v))).u32(quint32(std::bit_cast<quint64>(v) >> 32));
    }
    // A text of up to 255 characters (cch in one byte) or more (two bytes), 16-bit characters.
    Bytes &text(QStringView s, bool shortLength)
    {
        // The length counts UTF-16 code units, and the flag byte 1 says every character takes two
        // bytes.
        shortLength ? u8(quint8(s.size())) : u16(quint16(s.size()));
        u8(1);
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    const QByteArray &data() const { return m_data; }

private:
    QByteArray m_data;
};

// A record is its 16-bit type and 16-bit data size followed by the data. The size field only holds
// data of up to 0xFFFF bytes.
QByteArray record(quint16 type, const QByteArray &data)
{
    Bytes header;
    header.u16(type).u16(quint16(data.size()));
    return header.data() + data;
}

// The signed 30-bit range an RK integer holds: -536870912 fits, 536870912 does not.
bool fitsRk(qint64 v)
{
    return v >= -(qint64(1) << 29) && v < (qint64(1) << 29);
}

// The compact form of a number when it has one: a 30-bit integer, or a double whose low 34
// bits are zero.
bool rkOf(double value, quint32 &rk)
{
    // A whole number in range is stored shifted left two bits, with bit 1 marking an integer. For
    // example, 5 becomes (5 << 2) | 2 = 22.
    if (value == std::floor(value) && std::abs(value) < double(1 << 29)) {
        rk = (quint32(qint32(value)) << 2) | 2;
        return true;
    }
    // Otherwise only the double's high 32 bits are kept. That works only when the low 32 bits and
    // the two flag bits are zero. For example, 0.5 has the bits 0x3FE0000000000000, so its RK is
    // 0x3FE00000.
    const quint64 bits = std::bit_cast<quint64>(value);
    if ((bits & 0x3FFFFFFFFull) != 0)
        return false;
    rk = quint32(bits >> 32);
    return true;
}

// Cell formats after the 16 the format requires (15 style formats and the default cell one).
enum CellXf : quint16 {
    // These values are positions in the XF list that globalsHead writes, so the order of its
    // xfRecord calls must follow this enum.
    XfDefault = 15,
    XfHeader = 16,
    XfGroup,
    XfTotals,
    XfGroupTotals,
    XfDate,
    XfTime,
    XfTimestamp,
    // For example, a column with scale 2 uses XfScaled + 1.
    XfScaled, // + scale - 1, for scales 1..MaxScale
    XfTotalsScaled = XfScaled + MaxScale, // + decimals - 1, likewise
    XfGroupTotalsScaled = XfTotalsScaled + MaxScale,
};

enum FontIndex : quint16 { FontNormal = 0, FontBold = 5, FontItalic = 6 }; // index 4 does not exist

// Custom number formats are numbered from here: date 164, time 165, timestamp 166, and the format
// for scale s is 166 + s.
constexpr quint16 FirstCustomFormat = 164;
constexpr quint8 Silver = 22; // palette colours
constexpr quint8 LightBlue = 44;

// The shared string table, written as the cells refer to it: its first record (which holds
// the counts, known only at the end) is kept, the rest goes to a temporary file. Texts are
// looked up among those seen before up to a bound, so that a column of distinct texts does not
// grow memory: past it, a new text is added again instead of found.
class SharedStrings
{
public:
    explicit SharedStrings(QIODevice &spill)
        : m_spill(spill, XlsFailure)
    {
        // Room for the total and unique counts, which finish writes once all cells are done.
        m_current.resize(8); // the counts
    }

    // Returns the text's entry in the table. m_total counts every reference. m_unique counts
    // entries, which may include repeats once m_known is full.
    quint32 index(const QString &text)
    {
        ++m_total;
        const auto known = m_known.constFind(text);
        if (known != m_known.constEnd())
            return known.value();
        const quint32 index = m_unique++;
        // Past MaxKnown remembered texts, a text not yet remembered is not stored. If it comes
        // again it gets another entry.
        if (m_known.size() < MaxKnown)
            m_known.insert(text, index);
        add(text);
        return index;
    }

    void finish()
    {
        endRecord();
        m_spill.flush();
        // The counts sit after the 4-byte record header, at offsets 4 and 8 of the first record.
        // finish must run after the last index call and before firstRecord is read.
        qToLittleEndian(m_total, m_firstRecord.data() + 4);
        qToLittleEndian(m_unique, m_firstRecord.data() + 8);
    }
    const QByteArray &firstRecord() const { return m_firstRecord; }

private:
    static constexpr qsizetype MaxKnown = 200000;

    // A string's length and flags stay with its first character; its characters may run on
    // into a CONTINUE record, which then starts with the flags again.
    void add(QStringView text)
    {
        // A text takes two bytes per character only when one of its characters is above 0xFF.
        // Otherwise just the low bytes are written.
        const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
        const int charSize = wide ? 2 : 1;
        // If the 3-byte header and the first character do not fit, the record is closed first, so
        // a string's header is never separated from its first character.
        if (m_current.size() + 3 + (text.isEmpty() ? 0 : charSize) > MaxRecordData)
            endRecord();
        char header[3];
        qToLittleEndian(quint16(text.size()), header);
        header[2] = char(wide ? 1 : 0);
        m_current.append(header, 3);
        qsizetype done = 0;
        while (done < text.size()) {
            // Room is counted in whole characters. For example, with 2-byte characters and 1 byte
            // left, room is 0 and the record is closed.
            qsizetype room = (MaxRecordData - m_current.size()) / charSize;
            if (room == 0) {
                endRecord();
                // Each CONTINUE record that carries on a split string starts with that string's
                // flag byte.
                m_current.append(char(wide ? 1 : 0));
                room = (MaxRecordData - m_current.size()) / charSize;
            }
            const qsizetype take = std::min(room, text.size() - done);
            for (qsizetype i = done; i < done + take; ++i) {
                const char16_t c = text[i].unicode();
                m_current.append(char(c & 0xFF));
                if (wide)
                    m_current.append(char(c >> 8));
            }
            done += take;
        }
    }

    void endRecord()
    {
        // Only the first record is kept in memory, so the counts can still be written into it.
        // Later records become CONTINUE records in the spill file.
        const QByteArray bytes = record(m_firstRecord.isEmpty() ? SST : CONTINUE, m_current);
        if (m_firstRecord.isEmpty())
            m_firstRecord = bytes;
        else
            m_spill.append(bytes);
        m_current.clear();
    }

    OutputBuffer m_spill;
    QByteArray m_current;
    QByteArray m_firstRecord;
    QHash<QString, quint32> m_known;
    quint32 m_total = 0;
    quint32 m_unique = 0;
};

QByteArray xfRecord(quint16 font, quint16 format, bool style, quint8 usedAttributes, quint8 fill)
{
    Bytes xf;
    xf.u16(font).u16(format);
    xf.u16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the Normal style
    xf.u8(0x20); // bottom-aligned, general horizontal alignment
    xf.u8(0).u8(0);
    xf.u8(usedAttributes);
    xf.u32(0); // no borders
    // With a fill, the pattern is solid and the fill's palette index is used. Without one, these
    // words carry only fixed values.
    xf.u32(fill ? 1u << 26 : 0); // solid pattern when filled
    xf.u16(quint16((fill ? fill : 0x40) | (0x41 << 7)));
    return record(XF, xf.data());
}

// Passed as usedAttributes. They mark which parts (format, font, fill) a cell XF sets itself.
constexpr quint8 UsesFormat = 0x04, UsesFont = 0x08, UsesFill = 0x40;

QByteArray fontRecord(bool bold, bool italic)
{
    Bytes font;
    // The height 200 is in twentieths of a point, so 10 pt. The weight is 700 when bold and 400
    // otherwise.
    font.u16(200).u16(italic ? 0x0002 : 0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0);
    font.u8(0).u8(0).u8(0).u8(0);
    font.text(u"Arial", true);
    return record(FONT, font.data());
}

QByteArray formatRecord(quint16 index, const QString &code)
{
    Bytes format;
    format.u16(index).text(code, false);
    return record(FORMAT, format.data());
}

// globalsHead calls this with 0x0005 for the globals and startSheet with 0x0010 for each sheet.
QByteArray bofRecord(quint16 kind)
{
    Bytes bof;
    bof.u16(0x0600).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006);
    return record(BOF, bof.data());
}

std::unique_ptr<QTemporaryFile> temporaryBeside(const QString &fileName)
{
    const QFileInfo info(fileName);
    // The file goes in the target's directory with a hidden name: "dir/report.xls" gives
    // "dir/.report.xls.XXXXXX". If it cannot be opened, an ExportError is thrown.
    auto file
        = std::make_unique<QTemporaryFile>(info.absolutePath() + u"/."_s + info.fileName() + u".XXXXXX"_s);
    if (!file->open())
        throw ExportError(XlsFailure);
    return file;
}

// Declared here because XlsSink::writeWorkbook calls it before its definition.
QByteArray globalsHead(int sheets, std::vector<qsizetype> &offsets);

// The sheets and the shared strings wait in temporary files while the lines go by; the
// workbook is made of them at the end.
class XlsSink : public ExportSink
{
public:
    // Member order matters: m_out and m_strings are built on the two temporary files, which are
    // declared before them.
    XlsSink(const grid::GridData &data, QIODevice &out, const QString &spillBeside)
        : m_data(data)
        , m_columns(exportColumns(data))
        , m_target(out)
        , m_sheetsFile(temporaryBeside(spillBeside))
        , m_stringsFile(temporaryBeside(spillBeside))
        , m_out(*m_sheetsFile, XlsFailure)
        , m_strings(*m_stringsFile)
    {
        // Column XF indexes are fixed once here, so cell() does not look up a column's type for
        // every cell.
        if (m_columns.size() > MaxColumns)
            throw ExportError(u"Dimensão da celula inválida"_s);
        for (const ExportColumn &column : m_columns)
            m_xfs.push_back(cellXf(column.source));
    }

    void groupHeader(int group) override
    {
        const quint16 row = nextLine();
        label(row, 0, XfGroup, m_data.groupText(group));
        if (m_columns.size() > 1) {
            Bytes blanks;
            // MULBLANK holds the row, the first column (1), one XF per column and the last column.
            // With 4 columns that is row, 1, three XfGroup values, 3. This fills the group band
            // across the line.
            blanks.u16(row).u16(1);
            for (size_t col = 1; col < m_columns.size(); ++col)
                blanks.u16(XfGroup);
            blanks.u16(quint16(m_columns.size() - 1));
            m_out.append(record(MULBLANK, blanks.data()));
        }
    }

    void rows(const grid::DataSource &source, std::span<const int> sourceRows) override
    {
        m_block.read(source, m_columns, sourceRows);
        for (int i = 0; i < m_block.rowCount(); ++i) {
            const quint16 row = nextLine();
            for (size_t col = 0; col < m_columns.size(); ++col) {
                // Null cells get no record and stay empty.
                if (!m_block.isNull(col, i))
                    cell(row, quint16(col), i);
            }
        }
    }

    // Group totals use the italic XfGroupTotals formats.
    void groupEnd(int group, bool withTotals) override
    {
        if (withTotals)
            totalsRow(XfGroupTotals,
                      totalsOf(m_data.groupSummaries(), m_data.tree().summaries(group), *m_data.source()));
    }

    void finish(const Totals &footer) override
    {
        if (!footer.summaries.items.empty())
            totalsRow(XfTotals, footer);
        // When no line was written, a sheet is still started, so the workbook has at least one
        // sheet with its header.
        if (m_sheets.empty())
            startSheet();
        endSheet();
        // The buffered cells must reach the file before writeDimensions seeks in it. The string
        // table must be finished before writeWorkbook reads its first record and file size.
        m_out.flush();
        m_strings.finish();
        writeDimensions();
        writeWorkbook();
    }

private:
    // Where a sheet starts in the sheets' file, and where its DIMENSIONS record is.
    struct Sheet
    {
        // Position of the sheet's BOF in the sheets file, which writeWorkbook adds to the globals
        // size.
        qint64 offset;
        qint64 dimensions;
        int lines = 0; // the header's included
    };

    static quint16 cellXf(const grid::SourceColumn &column)
    {
        switch (column.type) {
        case grid::ColumnType::Integer:
            // For example, an integer column of scale 3 uses XfScaled + 2, and a scale above
            // MaxScale uses the last scaled format.
            return column.scale > 0 ? quint16(XfScaled + std::min(column.scale, MaxScale) - 1)
                                    : quint16(XfDefault);
        case grid::ColumnType::Date:
            return XfDate;
        case grid::ColumnType::Time:
            return XfTime;
        case grid::ColumnType::Timestamp:
            return XfTimestamp;
        default:
            return XfDefault;
        }
    }

    // The footer's (bold) or the groups' (italic) totals format with these decimals.
    static quint16 totalsXf(quint16 xf, int decimals)
    {
        // For example, XfTotals with 3 decimals gives XfTotalsScaled + 2. With 0 decimals the
        // plain totals format stays.
        if (decimals <= 0)
            return xf;
        return quint16((xf == XfTotals ? XfTotalsScaled : XfGroupTotalsScaled) + std::min(decimals, MaxScale)
                       - 1);
    }

    // The row of the next line, on a new sheet (under its own header row) when this one is full.
    quint16 nextLine()
    {
        // A full sheet has used rows 0..65535. The new sheet starts at m_row 1, below its header
        // row.
        if (m_sheets.empty() || m_row == MaxRows)
            startSheet();
        return quint16(m_row++);
    }

    void startSheet()
    {
        if (!m_sheets.empty())
            endSheet();
        // The BOF offset is taken before anything of the sheet is written.
        Sheet sheet {m_out.written(), 0};
        m_out.append(bofRecord(0x0010));
        for (size_t col = 0; col < m_columns.size(); ++col) {
            // Column widths in 1/256 of a character; a character is about seven pixels.
            const int width = std::clamp(m_columns[col].column->width * 256 / 7, 256, 0xFF00);
            Bytes info;
            info.u16(quint16(col)).u16(quint16(col)).u16(quint16(width)).u16(XfDefault).u16(0).u16(0);
            m_out.append(record(COLINFO, info.data()));
        }
        // The sheet's line count is written once the sheet is complete (writeDimensions()).
        sheet.dimensions = m_out.written();
        m_sheets.push_back(sheet);
        Bytes dimensions;
        // First row 0 and a last row (one past) of 0 for now. The column range ends one past the
        // last column.
        dimensions.u32(0).u32(0).u16(0).u16(quint16(m_columns.size())).u16(0);
        m_out.append(record(DIMENSIONS, dimensions.data()));
        for (size_t col = 0; col < m_columns.size(); ++col)
            label(0, quint16(col), XfHeader, m_columns[col].column->caption);
        m_row = 1;
    }

    void endSheet()
    {
        // m_row is one past the last written row, so lines counts the header row too.
        m_sheets.back().lines = m_row;
        const bool first = m_sheets.size() == 1;
        Bytes window;
        // Only the first sheet's options differ, by the bits 0x0600.
        window.u16(first ? 0x06B6 : 0x00B6).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0);
        m_out.append(record(WINDOW2, window.data()));
        m_out.append(record(EOF_, {}));
    }

    // Every cell record starts with these 10 bytes: the record header, then row, column and XF.
    // The value follows.
    void cellHeader(char *to, quint16 type, quint16 size, quint16 row, quint16 col, quint16 xf)
    {
        qToLittleEndian(type, to);
        qToLittleEndian(size, to + 2);
        qToLittleEndian(row, to + 4);
        qToLittleEndian(col, to + 6);
        qToLittleEndian(xf, to + 8);
    }

    // RK is 4 header bytes plus 10 data bytes, 4 bytes shorter than NUMBER.
    void rk(quint16 row, quint16 col, quint16 xf, quint32 value)
    {
        char bytes[14];
        cellHeader(bytes, RK, 10, row, col, xf);
        qToLittleEndian(value, bytes + 10);
        m_out.append(bytes, 14);
    }

    void number(quint16 row, quint16 col, quint16 xf, double value)
    {
        quint32 compact = 0;
        // RK is used whenever the value has that form, and NUMBER otherwise.
        if (rkOf(value, compact))
            return rk(row, col, xf, compact);
        char bytes[18];
        cellHeader(bytes, NUMBER, 14, row, col, xf);
        qToLittleEndian(std::bit_cast<quint64>(value), bytes + 10);
        m_out.append(bytes, 18);
    }

    void label(quint16 row, quint16 col, quint16 xf, const QString &text)
    {
        char bytes[14];
        cellHeader(bytes, LABELSST, 10, row, col, xf);
        // Longer texts stop the export with an error naming the column, the current sheet index
        // and the row.
        if (text.size() > spreadsheet::MaxCellText)
            throw spreadsheet::cellTextTooLong(m_columns[col].column->caption, text.size(),
                                               int(m_sheets.size()) - 1, row);
        qToLittleEndian(m_strings.index(text), bytes + 10);
        m_out.append(bytes, 14);
    }

    void cell(quint16 row, quint16 col, int i)
    {
        const grid::ColumnValues &values = m_block.values(col);
        const grid::SourceColumn &column = m_columns[col].source;
        const quint16 xf = m_xfs[col];
        // Columns without integer values read as 0 here. Only the integer-based kinds use this
        // value.
        const qint64 integer = values.integers.empty() ? 0 : values.integers[size_t(i)];
        switch (column.type) {
        // With scale 1 or 2 the value is written in hundredths with the RK bit 0 set. For example,
        // scale 1 and 125 are written as 1250, which reads back as 12.50. Values out of range
        // become a NUMBER from scaledNumber.
        case grid::ColumnType::Integer:
            if (column.scale <= 0 && fitsRk(integer))
                return rk(row, col, xf, (quint32(qint32(integer)) << 2) | 2);
            // Hundredths as an integer, divided by 100 by the reader.
            if (column.scale > 0 && column.scale <= 2 && fitsRk(integer * (column.scale == 1 ? 10 : 1)))
                return rk(row, col, xf, (quint32(qint32(integer * (column.scale == 1 ? 10 : 1))) << 2) | 3);
            return number(row, col, xf, spreadsheet::scaledNumber(integer, column.scale));
        case grid::ColumnType::Float:
            return number(row, col, xf, values.reals[size_t(i)]);
        case grid::ColumnType::Date:
        case grid::ColumnType::Time:
        case grid::ColumnType::Timestamp:
            // When serialOf gives no serial, the cell falls through to its text.
            if (const std::optional<double> serial = spreadsheet::serialOf(column.type, integer))
                return number(row, col, xf, *serial);
            break;
        case grid::ColumnType::Boolean: {
            char bytes[12];
            cellHeader(bytes, BOOLERR, 8, row, col, xf);
            // The second byte 0 marks a boolean, not an error code.
            bytes[10] = integer ? 1 : 0;
            bytes[11] = 0;
            m_out.append(bytes, 12);
            return;
        }
        default:
            break;
        }
        // Text cells use the default format, not the column's XF.
        label(row, col, XfDefault, m_block.text(col, i));
    }

    // A column's one numeric total is a number; several, or totals of other kinds, their text.
    void totalsRow(quint16 xf, const Totals &line)
    {
        const quint16 row = nextLine();
        // Columns with no totals get no cell. A single numeric total gets a scaled format for its
        // decimals.
        const auto totals = columnTotals(m_columns, line);
        for (size_t col = 0; col < m_columns.size(); ++col) {
            const std::vector<ColumnTotal> &items = totals[col];
            if (items.empty())
                continue;
            if (const auto total = spreadsheet::totalNumber(items, m_columns[col].source)) {
                number(row, quint16(col), totalsXf(xf, total->decimals), total->value);
                continue;
            }
            QStringList texts;
            for (const ColumnTotal &total : items)
                texts << total.text;
            // Several totals, or totals that are not numbers, share one cell as texts separated by
            // three spaces.
            label(row, quint16(col), xf, texts.join(u"   "));
        }
    }

    // The last row of each sheet, in the DIMENSIONS record written at its start.
    void writeDimensions()
    {
        for (const Sheet &sheet : m_sheets) {
            char lines[4];
            qToLittleEndian(quint32(sheet.lines), lines);
            // The last row (one past) lies after the 4-byte record header and the 4-byte first
            // row. For example, a header row and 10 lines give 11.
            if (!m_sheetsFile->seek(sheet.dimensions + 4 + 4) || m_sheetsFile->write(lines, 4) != 4)
                throw ExportError(XlsFailure);
        }
    }

    void writeWorkbook()
    {
        std::vector<qsizetype> offsetPlaces;
        QByteArray head = globalsHead(int(m_sheets.size()), offsetPlaces);
        QByteArray first = m_strings.firstRecord();
        QByteArray tail = record(EOF_, {});
        // Sheets come right after the globals: the head, the first SST record, the spilled
        // CONTINUE records and the EOF. So a sheet's stream position is this size plus its offset
        // in the sheets file.
        const qint64 globalsSize = head.size() + first.size() + m_stringsFile->size() + tail.size();
        for (size_t sheet = 0; sheet < m_sheets.size(); ++sheet)
            qToLittleEndian(quint32(globalsSize + m_sheets[sheet].offset), head.data() + offsetPlaces[sheet]);

        QBuffer headPart(&head);
        QBuffer firstPart(&first);
        QBuffer tailPart(&tail);
        headPart.open(QIODevice::ReadOnly);
        firstPart.open(QIODevice::ReadOnly);
        tailPart.open(QIODevice::ReadOnly);
        // Both files were left at their end after writing, so they are rewound before being read.
        if (!m_sheetsFile->seek(0) || !m_stringsFile->seek(0))
            throw ExportError(XlsFailure);
        // The parts are read in this order, which must match the sizes summed for globalsSize.
        writeCompoundFile(m_target, u"Workbook"_s,
                          {&headPart, &firstPart, m_stringsFile.get(), &tailPart, m_sheetsFile.get()},
                          XlsFailure);
    }

    const grid::GridData &m_data;
    std::vector<ExportColumn> m_columns;
    std::vector<quint16> m_xfs;
    QIODevice &m_target;
    std::unique_ptr<QTemporaryFile> m_sheetsFile;
    std::unique_ptr<QTemporaryFile> m_stringsFile;
    OutputBuffer m_out;
    SharedStrings m_strings;
    CellBlock m_block;
    std::vector<Sheet> m_sheets;
    int m_row = 0;
};

// The workbook's globals up to the shared strings; `offsets` receives where each sheet's
// position is to be written.
QByteArray globalsHead(int sheets, std::vector<qsizetype> &offsets)
{
    // The globals begin with the BOF kind 0x0005. Sheets use 0x0010.
    QByteArray head = bofRecord(0x0005);
    head += record(CODEPAGE, Bytes().u16(1200).data()); // texts are UTF-16
    head += record(
        WINDOW1,
        Bytes().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(600).data());
    // Date mode 0 is the 1900 date system.
    head += record(DATEMODE, Bytes().u16(0).data());
    // Four plain fonts take indexes 0 to 3. Index 4 is skipped, so bold lands at 5 and italic at
    // 6, as FontIndex expects.
    for (int i = 0; i < 4; ++i)
        head += fontRecord(false, false);
    head += fontRecord(true, false);
    head += fontRecord(false, true);
    head += formatRecord(FirstCustomFormat, spreadsheet::DateFormat.toString());
    head += formatRecord(FirstCustomFormat + 1, spreadsheet::TimeFormat.toString());
    head += formatRecord(FirstCustomFormat + 2, spreadsheet::TimestampFormat.toString());
    for (int scale = 1; scale <= MaxScale; ++scale)
        head += formatRecord(quint16(FirstCustomFormat + 2 + scale), spreadsheet::decimalsFormat(scale));
    // XF 0 to 14 are the style records the format requires, so XfDefault is at 15.
    for (int i = 0; i < 15; ++i)
        head += xfRecord(FontNormal, 0, true, 0, 0);
    head += xfRecord(FontNormal, 0, false, 0, 0); // XfDefault
    head += xfRecord(FontBold, 0, false, UsesFont | UsesFill, Silver); // XfHeader
    head += xfRecord(FontBold, 0, false, UsesFont | UsesFill, LightBlue); // XfGroup
    head += xfRecord(FontBold, 0, false, UsesFont | UsesFill, Silver); // XfTotals
    head += xfRecord(FontItalic, 0, false, UsesFont, 0); // XfGroupTotals
    // The date, time and timestamp XFs use formats 164, 165 and 166, and the scaled ones use 166 +
    // scale.
    for (int format = 0; format < 3; ++format) // XfDate, XfTime, XfTimestamp
        head += xfRecord(FontNormal, quint16(FirstCustomFormat + format), false, UsesFormat, 0);
    for (int scale = 1; scale <= MaxScale; ++scale)
        head += xfRecord(FontNormal, quint16(FirstCustomFormat + 2 + scale), false, UsesFormat, 0);
    for (int scale = 1; scale <= MaxScale; ++scale) // XfTotalsScaled
        head += xfRecord(FontBold, quint16(FirstCustomFormat + 2 + scale), false,
                         UsesFormat | UsesFont | UsesFill, Silver);
    for (int scale = 1; scale <= MaxScale; ++scale) // XfGroupTotalsScaled
        head += xfRecord(FontItalic, quint16(FirstCustomFormat + 2 + scale), false, UsesFormat | UsesFont, 0);
    head += record(STYLE, Bytes().u16(0x8000).u8(0).u8(0xFF).data()); // Normal
    for (int sheet = 0; sheet < sheets; ++sheet) {
        // The sheet's position is the first field after the record header. It stays 0 until
        // writeWorkbook writes it at this offset.
        offsets.push_back(head.size() + 4);
        Bytes boundSheet;
        boundSheet.u32(0).u8(0).u8(0).text(spreadsheet::sheetName(sheet), true);
        head += record(BOUNDSHEET, boundSheet.data());
    }
    return head;
}

} // namespace

// The two temporary files are created next to spillBeside, which should name the target file.
std::unique_ptr<ExportSink> xlsSink(const grid::GridData &layout, QIODevice &out, const QString &spillBeside)
{
    return std::make_unique<XlsSink>(layout, out, spillBeside);
}

} // namespace output
