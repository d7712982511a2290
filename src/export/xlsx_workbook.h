#pragma once

#include "base/zip_memory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// The one workbook shape the export makes, written as its XML parts and zipped with
// minizip into memory: a bold header row frozen at the top, text cells as inline strings
// marked as text, dates shown as yyyy-mm-dd, whole numbers, and one totals row with a
// SUM formula and its value.

namespace xlsx {

// A spreadsheet cell holds at most this many characters.
inline constexpr qsizetype kMaxCellChars = 32767;

// The cell styles of the workbook's styles part.
enum class Style { Plain = 0, Header = 1, Date = 2, Text = 3 };

// The spreadsheet's day number of a yyyymmdd field, when it is eight digits of a valid
// day from 1900 on; a sheet cannot show earlier days as dates.
std::optional<int> daySerial(QByteArrayView yyyymmdd);

// Builds one sheet's XML row by row, into one buffer that grows as needed.
class SheetXml
{
public:
    // Column widths in characters, from the first column on.
    explicit SheetXml(const std::vector<double>& columnWidths, qsizetype expectedBytes = 0);

    void beginRow();
    void endRow();
    // A text cell from UTF-8 text. Returns false, writing nothing, when the text has more
    // characters than a cell holds.
    bool text(QByteArrayView utf8, Style style);
    void number(qint64 value, Style style = Style::Plain);
    // A number cell with a formula and the value it gives, so a viewer that does not
    // calculate shows the value too.
    void formula(QByteArrayView formula, qint64 value, Style style);

    // The rows written so far.
    int rows() const { return m_row; }
    // Closes the sheet and returns its XML; the builder is empty afterwards.
    QByteArray finish();

private:
    void reserve(qsizetype n);
    void put(QByteArrayView bytes);
    void putCellStart(Style style, const char* type);

    QByteArray m_xml;
    qsizetype m_used = 0;
    int m_row = 0;
    int m_column = 0;
};

struct Sheet
{
    QString name;
    QByteArray xml;
};

// The workbook's zip with its fixed parts and the sheets, in order, as bytes; the reason
// in Chinese when it cannot be made.
struct WorkbookBytes
{
    QByteArray bytes;
    std::optional<QString> error;
};
WorkbookBytes zipWorkbook(const std::vector<QString>& sheetNames, const std::vector<DeflatedPart>& sheets);

} // namespace xlsx
