#pragma once

#include "base/Error.h"
#include "grid/core/GridData.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

// Writing what a grid shows to a file, without widgets: the explorer's export actions and the
// headless export command both come here, so that the same view gives the same bytes.
//
// Every format holds the visible columns in the view's order and the rows that pass the filter
// in the view's order, with every group expanded (the view's own expansion is left alone).
//
// CSV: a header line of captions, then one line per data row (no group rows, no totals).
// Values as the grid shows them (pt_PT: "1234,5", "31-12-2024"), each between double quotes
// with inner double quotes doubled, separated by ";", lines ended by CR LF, Windows-1252.
//
// HTML: one self-contained UTF-8 page: a table with the captions as header, group rows
// (class "group level-N") spanning the table, data rows, group totals (class "group-totals")
// and the grid's totals (in tfoot, class "totals"); numbers right-aligned.
//
// XML (UTF-8), values as the grid shows them:
//   <export title="query name">
//     <columns>
//       <column name="gridResultsDBTableView1TOTAL" caption="TOTAL" field="TOTAL"
//               type="integer|decimal|float|date|time|timestamp|text|blob|boolean" [scale="2"]/>
//       ...
//     </columns>
//     <rows>
//       <group level="0" column="column name" value="Café Central" count="12"
//              caption="CLIENTE : Café Central (12)">
//         (nested groups of the next level, or rows)
//         <row><c>text of the first column</c><c null="true"/>...</row>
//         <totals><total column="column name" kind="sum|min|max|count|average">12,50</total></totals>
//       </group>
//       <row>...</row>                    (rows outside groups when the view is not grouped)
//     </rows>
//     <totals><total column="..." kind="...">...</total></totals>   (the grid's footer)
//   </export>
// A <row> has one <c> per column, in the order of <columns>. <totals> appear only where the
// view has totals.
//
// XLS: an Excel 97-2003 workbook (BIFF8 in a compound file) with typed cells: numbers,
// dates and times as numbers with date formats, booleans, text as shared strings; a bold
// header row on every sheet; group rows and totals rows; 65,535 lines per sheet below the
// header, the rest continued on further sheets ("Folha1", "Folha2"...).
//
// XLSX: an Excel workbook with the same typed cells (numbers with their column's decimals as
// their format, NULL as an empty cell); the header row bold and frozen, with an autofilter;
// the grid's column widths. Groups are the sheet's outline: a group's header and its totals at
// its level, its lines below it, a collapsed group's lines hidden under a collapsed header.
// Totals that are numbers are SUBTOTAL formulas over their lines, with the grid's values, so
// that a filter in the spreadsheet works them out again. 1,048,575 lines per sheet below the
// header, continued on further sheets named as the XLS ones.
namespace output {

enum class ExportFormat { Csv, Html, Xml, Xls, Xlsx };

// Why an export failed, in the words the user is shown.
class ExportError : public base::Error
{
public:
    using base::Error::Error;
};

struct ExportOptions
{
    QString title; // the query's name: the HTML page's title, the XML root's attribute
};

// Writes what `data` shows through a temporary file in the target's folder, renamed over
// fileName (replacing any regular file of that name; a symbolic link is followed and kept)
// when complete (base::OutputFile). `progress` hears the number of lines written now and then;
// false when *stop became true, in which case no file is left behind and an earlier file of
// that name is untouched. Throws ExportError: "Can't create the export output file" when the
// file cannot be created or written (a folder of that name among the reasons), "Erro ao
// escrever para ficheiro XLS" ("... XLSX") when an Excel file cannot be written, "Dimensão da
// celula inválida" for more columns than an Excel sheet holds, a Portuguese sentence naming
// the column and line of a text longer than an XLSX cell holds, and base::OutputFile's Portuguese
// refusal when the name is a device, a FIFO or a socket, which is left as it is.
bool exportGrid(const grid::GridData &data, ExportFormat format, const QString &fileName,
                const ExportOptions &options = {}, const std::function<void(int rows)> &progress = {},
                const std::atomic_bool *stop = nullptr);

// The same bytes written to an open device (standard output), which is not flushed; an Excel
// workbook's sheets wait in the system's folder for temporary files meanwhile. A failed write
// throws ExportError as above.
bool exportGrid(const grid::GridData &data, ExportFormat format, QIODevice &device,
                const ExportOptions &options = {}, const std::function<void(int rows)> &progress = {},
                const std::atomic_bool *stop = nullptr);

// Whether a view's rows can be written as they arrive: it neither sorts nor groups (hidden
// or moved columns, a filter and footer totals do not matter).
bool canStream(const grid::GridData &layout);

// The export of a view whose rows arrive a batch at a time and are let go once written, for a
// result too large to hold: the bytes exportGrid writes for the view holding every row. Each
// batch's rows that pass the view's filter are written as they come, the footer's totals
// gathered on the way and written at the end. `layout` is the view (canStream()), its
// columns, filter and totals; its source describes the batches' fields and its own rows are
// not read. Throws ExportError as exportGrid does, from any call.
class ExportStream
{
public:
    // A file of that name once finish() has written all; a stream destroyed before that
    // leaves none, and an earlier file of that name untouched.
    ExportStream(const grid::GridData &layout, ExportFormat format, const QString &fileName,
                 const ExportOptions &options = {});
    // An open device, which is not flushed.
    ExportStream(const grid::GridData &layout, ExportFormat format, QIODevice &device,
                 const ExportOptions &options = {});
    ~ExportStream();
    ExportStream(const ExportStream &) = delete;
    ExportStream &operator=(const ExportStream &) = delete;

    // The batch's rows, all of them in order; the batch has the layout source's fields.
    void write(const grid::DataSource &batch);
    // The rows written so far: those that passed the filter.
    qint64 rowsWritten() const;
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace output
