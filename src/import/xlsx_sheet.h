#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <span>

// No part of a bill's workbook comes near this when unpacked: a part the zip declares
// larger is refused unread, and unpacking stops at this size whatever was declared.
inline constexpr qint64 kMaxXlsxPartBytes = 256LL * 1024 * 1024;

// Takes one row of the sheet: its cells (a missing cell is empty; cells missing at the
// end are left out) and its row number (1 = first). The views are good only during the
// call: whatever is kept of them is copied.
using SheetRowFn = std::function<void(std::span<const QStringView> cells, int rowNumber)>;
// How far the reading is, in thousandths.
using ReadProgressFn = std::function<void(int permille)>;

// Reads the first sheet of an .xlsx workbook (a zip of XML parts) from its bytes, a row at
// a time as the sheet unpacks, so the unpacked sheet is never held whole: shared strings,
// inline strings and numbers become the cells' texts. Formulas give their cached value.
// Returns why the workbook cannot be read; rows already handed on are then to be dropped.
std::optional<QString> readXlsxRows(const QByteArray& bytes, const SheetRowFn& onRow,
                                    const ReadProgressFn& progress = {});

// The cells of one sheet, collected whole (for small workbooks).
struct SheetRead
{
    QList<QStringList> rows; // the sheet's rows in order; every row as wide as the widest
    QList<int> rowNumbers;   // each row's number in the sheet (1 = first)
    std::optional<QString> error;
};
SheetRead readXlsxFirstSheet(const QByteArray& bytes);
