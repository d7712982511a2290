#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The cells of one sheet of an .xlsx workbook, as text.
struct SheetRead
{
    QList<QStringList> rows; // the sheet's rows in order; a missing cell is empty
    QList<int> rowNumbers;   // each row's number in the sheet (1 = first)
    std::optional<QString> error;
};

// Reads the first sheet of an .xlsx workbook (a zip of XML parts) from its bytes:
// shared strings, inline strings and numbers become the cells' texts. Formulas give
// their cached value. A part that unpacks to more than a sane size is refused.
SheetRead readXlsxFirstSheet(const QByteArray& bytes);
