#!/usr/bin/python3
"""Prints what a spreadsheet reader (openpyxl) finds in an Excel workbook (XLSX), as JSON: for
each sheet its name, frozen cell, autofilter, outline settings, column widths and rows, each
row its outline level, whether it is hidden or collapsed, and its cells, each cell
[type, value, number format, formula or null, bold]. Types: text, number, date, boolean, empty;
dates and times as ISO texts; a formula's value is the one cached in the file. Texts are read
as a spreadsheet reads them, with the file's _xHHHH_ escapes undone. With --summary, only the
row count, the first three rows and the last of each sheet, read in one pass. The file is
given to the reader open, whatever its name's extension."""
import datetime
import json
import re
import sys

import openpyxl

ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def cell_of(cell, cached):
    value = cached.value if cached is not None else cell.value
    formula = cell.value if cell.data_type == "f" else None
    if value is None:
        kind = "empty"
    elif isinstance(value, bool):
        kind = "boolean"
    elif isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        kind, value = "date", value.isoformat()
    elif isinstance(value, (int, float)):
        kind = "number"
    else:
        kind, value = "text", ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), str(value))
    return [kind, value, cell.number_format, formula]


def full(path):
    formulas = openpyxl.load_workbook(open(path, "rb"))
    values = openpyxl.load_workbook(open(path, "rb"), data_only=True)
    sheets = []
    for sheet in formulas.worksheets:
        cached = values[sheet.title]
        rows = []
        for r in range(1, sheet.max_row + 1):
            dims = sheet.row_dimensions[r]
            cells = [cell_of(sheet.cell(r, c), cached.cell(r, c)) + [bool(sheet.cell(r, c).font.b)]
                     for c in range(1, sheet.max_column + 1)]
            rows.append({"level": dims.outline_level or 0, "hidden": bool(dims.hidden),
                         "collapsed": bool(dims.collapsed), "cells": cells})
        widths = [sheet.column_dimensions[openpyxl.utils.get_column_letter(c)].width
                  for c in range(1, sheet.max_column + 1)]
        sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                       "summaryBelow": sheet.sheet_properties.outlinePr.summaryBelow
                       if sheet.sheet_properties.outlinePr is not None else None,
                       "widths": widths, "rows": rows})
    return sheets


def summary(path):
    book = openpyxl.load_workbook(open(path, "rb"), read_only=True)
    sheets = []
    for sheet in book.worksheets:
        first, last, count = [], None, 0
        for row in sheet.iter_rows():
            count += 1
            cells = [cell_of(c, None) for c in row]
            if count <= 3:
                first.append(cells)
            last = cells
        sheets.append({"name": sheet.title, "nrows": count, "first": first, "last": last})
    return sheets


json.dump(summary(sys.argv[1]) if "--summary" in sys.argv else full(sys.argv[1]), sys.stdout,
          ensure_ascii=False)
