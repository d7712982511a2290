#pragma once

#include "reports/period_report.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// Spreadsheet export of ledger records: an .xlsx workbook with one sheet a side, or a
// CSV file. Export only reads the store; the file goes where the person chose, written
// through the one file replacer, so nothing half-written is ever left there.

enum class ExportFormat { Xlsx, Csv };

// The format a chosen file name asks for: .csv (any case) is CSV, anything else .xlsx.
ExportFormat exportFormatOf(const QString& path);

// The path an export writes to: the chosen path when it ends in .xlsx or .csv, else
// with .xlsx added, so an export can never replace a ledger or another file of the program.
QString exportPathFor(const QString& chosen);

// The name the save dialog suggests: 收支明细-yyyymmdd.xlsx.
QString defaultExportName(const QDate& today);

// Whether a spreadsheet would take a cell starting like this text as a formula: it
// starts with =, +, -, @, a tab or a CR.
bool looksLikeFormula(QStringView text);

// Called now and then while a file is built: records done, records in all. An xlsx
// export builds its two sheets on two threads, and either may call it.
using ExportProgress = std::function<void(qint64 done, qint64 total)>;

// The CSV text: UTF-8 with a byte-order mark, CR LF line ends, RFC 4180 quoting, the
// columns 日期,收支,金额,类别,说明; the income records, then the expense records, each
// in table order. A text cell that looks like a formula gets a leading apostrophe.
QByteArray csvExportBytes(const LedgerStore& store, const RecordPositions& positions,
                          const ExportProgress& progress = {});

// The .xlsx workbook as bytes: sheets 收入 and 支出, columns 日期 (a date cell shown as
// yyyy-mm-dd, or the text as it is where it is no valid yyyymmdd date), 金额 (a number),
// 类别, 说明 (always text cells, never formulas; a literal "_xHHHH_" is escaped so that
// it shows as typed), and a totals row with a SUM formula. The workbook is built in memory. Returns the reason when it
// cannot be built.
struct ExportBytes
{
    QByteArray bytes;
    std::optional<QString> error;
};
ExportBytes xlsxExportBytes(const LedgerStore& store, const RecordPositions& positions,
                            const ExportProgress& progress = {});

// Removes the hidden save files (".NAME.tallumo-save-XXXXXX", NAME ending in .xlsx or
// .csv) that an export killed while writing left in the folder. Returns their paths.
QStringList removeExportLeftovers(const QString& folder);

// Writes the records at the positions to the file in the format its name asks for,
// replacing it atomically, after removing what a killed export left in its folder.
// Returns the reason of a failure in Chinese.
std::optional<QString> exportRecords(const QString& path, const LedgerStore& store, const RecordPositions& positions,
                                     const ExportProgress& progress = {});
