#!/usr/bin/python3
"""Reads a workbook with openpyxl, a reader independent of the program, and prints every
sheet's cells as JSON: {"sheet name": [[cell, ...], ...]}. A date cell is printed as
yyyy-mm-dd, a formula cell as the value stored with it, an empty cell as null. openpyxl
leaves the format's escapes of characters (_xHHHH_) in a cell's text as they stand; its
own unescape turns them back into the characters, as a spreadsheet program shows them."""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils.escape import unescape


def cell_value(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, str):
        return unescape(value)
    return value


def main():
    book = openpyxl.load_workbook(sys.argv[1], data_only=True)
    sheets = {}
    for sheet in book.worksheets:
        sheets[sheet.title] = [[cell_value(c.value) for c in row] for row in sheet.iter_rows()]
        sheets[sheet.title + ":frozen"] = sheet.freeze_panes
    json.dump(sheets, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
