#!/usr/bin/python3
"""Prints what a spreadsheet reader finds in an Excel 97-2003 workbook, as JSON: for each
sheet its name and its cells, each cell [type, value, number format]. Types are xlrd's names
(text, number, date, boolean, empty); dates are given as ISO texts."""
import json
import sys

import xlrd

TYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_BLANK: "empty",
         xlrd.XL_CELL_ERROR: "error"}

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheets = []
for sheet in book.sheets():
    rows = []
    for r in range(sheet.nrows):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                value = bool(value)
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            cells.append([TYPES[cell.ctype], value, fmt])
        rows.append(cells)
    sheets.append({"name": sheet.name, "rows": rows} if "--full" in sys.argv or sheet.nrows < 100
                  else {"name": sheet.name, "nrows": sheet.nrows, "first": rows[:3], "last": rows[-1]})
json.dump(sheets, sys.stdout, ensure_ascii=False)
