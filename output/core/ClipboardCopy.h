#pragma once

#include "grid/core/GridData.h"

#include <QByteArray>

#include <atomic>
#include <functional>
#include <vector>

// What a copy from a grid puts on the clipboard, without widgets: the same lines in the two
// forms a spreadsheet takes, so that a paste gives numbers and dates, not texts.
//
// Text (UTF-8): the cells as the grid shows them (pt_PT: "1234,5", "31-12-2024"), a tab
// between cells and "\n" after each line; a value that holds a tab, a line break or a double
// quote is written between double quotes with inner quotes doubled, as spreadsheets read it.
// A NULL is an empty cell, a group's line its caption alone, a group's footer its totals as
// shown (nothing of a view without group totals, whose footers are empty lines).
//
// HTML (UTF-8): one table of the same lines with typed cells, read by LibreOffice Calc through
// the sdval/sdnum attributes and by Excel through x:num and mso-number-format: decimals,
// floating numbers, dates and times carry their locale-free value (a date as the
// spreadsheets' day number, a time as a fraction of a day) beside the text shown; whole
// numbers are written plain, which reads the same in every locale. A text that does not start
// with a letter is marked as a text, so that "00123" stays a text, and so is a number of more
// than 15 digits, which a spreadsheet would round, and a date before March 1900, which Excel
// would put a day off. A NULL is an empty cell; a group's line one cell across the table;
// totals are texts; line breaks inside a value stay inside its cell.
namespace output {

struct CopySelection
{
    struct Lines
    {
        int first; // lines of the view, [first, last)
        int last;
    };
    // In the view's order, apart from one another.
    std::vector<Lines> lines;
    // Indexes into the data's column set, in the order they are written.
    std::vector<int> columns;
    // The columns' captions as the first line.
    bool withHeaders = false;

    qint64 lineCount() const;
};

struct ClipboardCopy
{
    QByteArray text;
    QByteArray html;
};

// The selected lines of `data` in both forms. `progress` hears the number of lines written
// now and then; false, with `copy` incomplete, when *stop became true.
bool copySelection(const grid::GridData &data, const CopySelection &selection, ClipboardCopy &copy,
                   const std::function<void(qint64 lines)> &progress = {},
                   const std::atomic_bool *stop = nullptr);

} // namespace output
