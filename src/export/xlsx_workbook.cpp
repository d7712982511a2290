/*
 * Builds the parts of an .xlsx workbook and packs them into a zip held in memory. SheetXml writes
 * one worksheet's XML straight into a buffer that it grows ahead of each write, tracking the
 * written length in m_used. Callers open rows with beginRow, add cells left to right with text,
 * number or formula, close them with endRow, and end with finish, which returns the trimmed XML.
 * zipWorkbook then stores the small fixed parts, deflated by minizip, next to the sheets that were
 * already deflated, which go in raw. daySerial turns a yyyymmdd text into the day number that a
 * date cell stores.
 */
#include "export/xlsx_workbook.h"

#include "base/zip_memory.h"

#include <QDate>
#include <QDateTime>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

constexpr char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Whether the text at p (n bytes left) is "_xHHHH_", which a reader of the format takes
// for an escaped character: such a text keeps its underscore by escaping it.
bool startsEscapeLike(const char* p, qsizetype n)
{
    // The length test comes first, so p[6] is read only when seven bytes remain; "_x0041_"
    // matches, "_x41_" does not.
    if (n < 7 || p[0] != '_' || p[1] != 'x' || p[6] != '_')
        return false;
    for (int k = 2; k < 6; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(p[k])))
            return false;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends the escaped character code _xHHHH_ (for control characters, which XML cannot carry).
char* putCodeEscape(char* at, unsigned code)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // Only the low byte of code is written, as two hex digits: 0x1B gives "_x001B_". The caller
    // must have room for seven bytes.
    std::memcpy(at, "_x00", 4);
    at[4] = hex[(code >> 4) & 0xF];
    at[5] = hex[code & 0xF];
    at[6] = '_';
    return at + 7;
}

// The width the format stores for a column of so many characters of the default font
// (seven pixels a character and five of padding), as spreadsheet programs write it.
double storedWidth(double characters)
{
    // Worked example for 12 characters: 12*7+5 = 89 pixels, 89/7*256 = 3254.86, floored to 3254,
    // and 3254/256 = 12.7109375.
    const double pixels = std::floor(characters * 7 + 5);
    return std::floor(pixels / 7 * 256) / 256;
}

QByteArray contentTypes(size_t sheets)
{
    QByteArray xml = kXmlHead;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // Sheet parts are numbered from 1, the same names zipWorkbook gives them.
    for (size_t k = 1; k <= sheets; ++k) {
        xml += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(k) +
               ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    xml += "</Types>";
    return xml;
}

QByteArray packageRelations()
{
    QByteArray xml = kXmlHead;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelNs + "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs +
           "/officeDocument\" Target=\"xl/workbook.xml\"/>" + "</Relationships>";
    return xml;
}

// Escapes the five characters XML reserves, for an attribute value.
QByteArray attribute(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray workbook(const std::vector<QString>& names)
{
    QByteArray xml = kXmlHead;
    xml += QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
           "\"><bookViews><workbookView/></bookViews><sheets>";
    for (size_t k = 0; k < names.size(); ++k) {
        // sheetId and r:id are both k+1, so sheet k+1 points at relation rIdk+1, the one
        // workbookRelations gives worksheets/sheetk+1.xml.
        const QByteArray id = QByteArray::number(k + 1);
        xml += "<sheet name=\"" + attribute(names[k]) + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
    }
    // fullCalcOnLoad makes a calculating reader recompute the totals formula on opening instead of
    // trusting the stored value.
    xml += "</sheets><calcPr fullCalcOnLoad=\"1\"/></workbook>";
    return xml;
}

QByteArray workbookRelations(size_t sheets)
{
    QByteArray xml = kXmlHead;
    xml += QByteArray("<Relationships xmlns=\"") + kPackageRelNs + "\">";
    for (size_t k = 1; k <= sheets; ++k) {
        xml += "<Relationship Id=\"rId" + QByteArray::number(k) + "\" Type=\"" + kRelNs +
               "/worksheet\" Target=\"worksheets/sheet" + QByteArray::number(k) + ".xml\"/>";
    }
    // The styles relation takes the id after the last sheet's, so it never repeats a sheet's id.
    xml += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + kRelNs +
           "/styles\" Target=\"styles.xml\"/></Relationships>";
    return xml;
}

// The styles in the order of Style: plain, bold header, date, text (the built-in "@").
QByteArray styles()
{
    QByteArray xml = kXmlHead;
    // putCellStart writes a style as '0' + int(style), so the four cellXfs entries must stay in
    // the order of Style. 164 is the first id free for custom number formats, and 49 is the
    // built-in text format. The two fills are the pair the format reserves.
    xml += QByteArray("<styleSheet xmlns=\"") + kMainNs + "\">" +
           "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
           "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return xml;
}

} // namespace

std::optional<int> daySerial(QByteArrayView bytes)
{
    // Only exactly eight ASCII digits are taken; "2024-1-5" or a text with spaces stays a text
    // cell.
    if (bytes.size() != 8)
        return std::nullopt;
    int digits[8];
    for (int k = 0; k < 8; ++k) {
        if (bytes[k] < '0' || bytes[k] > '9')
            return std::nullopt;
        digits[k] = bytes[k] - '0';
    }
    const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    const int month = digits[4] * 10 + digits[5];
    const int day = digits[6] * 10 + digits[7];
    // isValid rejects dates such as 20230230, and years before 1900 have no serial in this scheme.
    if (!QDate::isValid(year, month, day) || year < 1900)
        return std::nullopt;
    // Day 1 is 1900-01-01; the format counts a 29 February 1900 that never was, so days
    // from 1 March 1900 on are one further.
    const auto days = int(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
    // 1900-01-01 lies 2 days after 1899-12-30 and gives 1, 1900-02-28 gives 59, and 1900-03-01 is
    // 61 days away and stays 61, leaving 60 for the nonexistent 29 February.
    return days < 61 ? days - 1 : days;
}

SheetXml::SheetXml(const std::vector<double>& columnWidths, qsizetype expectedBytes)
{
    // The buffer's size is its room, and m_used is the part already written; finish cuts the
    // buffer back to m_used.
    m_xml.resize(std::max<qsizetype>(expectedBytes, 4096));
    put(kXmlHead);
    put("<worksheet xmlns=\"");
    put(kMainNs);
    put("\" xmlns:r=\"");
    put(kRelNs);
    // The header row stays on the screen when the rows scroll.
    put("\"><sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
        "activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
        "<sheetFormatPr defaultRowHeight=\"15\"/><cols>");
    for (size_t k = 0; k < columnWidths.size(); ++k) {
        // One col element for each column, with min and max equal, numbered from 1.
        const QByteArray column = QByteArray::number(k + 1);
        put("<col min=\"" + column + "\" max=\"" + column + "\" width=\"" +
            QByteArray::number(storedWidth(columnWidths[k]), 'g', 12) + "\" customWidth=\"1\"/>");
    }
    put("</cols><sheetData>");
}

void SheetXml::reserve(qsizetype n)
{
    if (m_xml.size() - m_used >= n)
        return;
    // Growth at least doubles the buffer, so many small writes cost few reallocations.
    m_xml.resize(std::max(m_xml.size() * 2, m_used + n));
}

void SheetXml::put(QByteArrayView bytes)
{
    reserve(bytes.size());
    std::memcpy(m_xml.data() + m_used, bytes.data(), size_t(bytes.size()));
    m_used += bytes.size();
}

void SheetXml::beginRow()
{
    // Rows are numbered from 1, and the column count restarts, so the row's first cell is A.
    ++m_row;
    m_column = 0;
    // 32 bytes hold "<row r=\"", at most ten digits and the closing quote and bracket.
    reserve(32);
    char* at = m_xml.data() + m_used;
    std::memcpy(at, "<row r=\"", 8);
    at = std::to_chars(at + 8, at + 20, m_row).ptr;
    *at++ = '"';
    *at++ = '>';
    m_used = at - m_xml.constData();
}

void SheetXml::endRow()
{
    put("</row>");
}

// Writes <c r="B12" s="1" t="type">; needs 48 bytes of room.
void SheetXml::putCellStart(Style style, const char* type)
{
    // Nothing is reserved here; text, number and formula reserve enough room before calling it.
    char* at = m_xml.data() + m_used;
    std::memcpy(at, "<c r=\"", 6);
    at += 6;
    // The export's sheets have few columns: one letter each.
    *at++ = char('A' + m_column++);
    at = std::to_chars(at, at + 11, m_row).ptr;
    *at++ = '"';
    if (style != Style::Plain) {
        std::memcpy(at, " s=\"", 4);
        // A style is written as a single digit, so Style values must stay below 10.
        at[4] = char('0' + int(style));
        at[5] = '"';
        at += 6;
    }
    if (type) {
        // A type such as "inlineStr" fits easily within the 48 bytes the caller reserved.
        const size_t n = std::strlen(type);
        std::memcpy(at, " t=\"", 4);
        std::memcpy(at + 4, type, n);
        at += 4 + n;
        *at++ = '"';
    }
    *at++ = '>';
    m_used = at - m_xml.constData();
}

bool SheetXml::text(QByteArrayView utf8, Style style)
{
    // Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so "日期", six bytes,
    // counts as 2. A too long text returns false before anything of the cell is written.
    qsizetype characters = 0;
    for (char c : utf8)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > kMaxCellChars)
        return false;
    // Each byte takes at most seven bytes escaped (a control character as _x00HH_).
    reserve(7 * utf8.size() + 96);
    putCellStart(style, "inlineStr");
    // Leading or trailing whitespace is marked to be preserved, since readers may otherwise trim
    // it.
    const bool preserve = !utf8.isEmpty() && (isSpace(utf8.front()) || isSpace(utf8.back()));
    char* at = m_xml.data() + m_used;
    if (preserve) {
        constexpr char open[] = "<is><t xml:space=\"preserve\">";
        std::memcpy(at, open, sizeof open - 1);
        at += sizeof open - 1;
    } else {
        std::memcpy(at, "<is><t>", 7);
        at += 7;
    }
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        const char c = *p;
        switch (c) {
        case '&':
            std::memcpy(at, "&amp;", 5);
            at += 5;
            break;
        case '<':
            std::memcpy(at, "&lt;", 4);
            at += 4;
            break;
        case '>':
            std::memcpy(at, "&gt;", 4);
            at += 4;
            break;
        case '_':
            // "_x0041_" becomes "_x005F_x0041_": a reader turns the first escape back into the
            // underscore and shows the text as typed.
            if (startsEscapeLike(p, end - p)) {
                std::memcpy(at, "_x005F_", 7);
                at += 7;
            } else {
                *at++ = c;
            }
            break;
        case '\r':
            // A character reference: a CR written as it is would be read as a line feed.
            std::memcpy(at, "&#13;", 5);
            at += 5;
            break;
        default:
            // XML cannot carry the other control characters at all: the format's own
            // escape names them.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                at = putCodeEscape(at, static_cast<unsigned char>(c));
            else
                *at++ = c;
        }
        ++p;
    }
    std::memcpy(at, "</t></is></c>", 13);
    at += 13;
    m_used = at - m_xml.constData();
    return true;
}

void SheetXml::number(qint64 value, Style style)
{
    // 96 bytes hold the cell start, the tags and the at most 20 characters of any qint64.
    reserve(96);
    putCellStart(style, nullptr);
    char* at = m_xml.data() + m_used;
    std::memcpy(at, "<v>", 3);
    at = std::to_chars(at + 3, at + 23, value).ptr;
    std::memcpy(at, "</v></c>", 8);
    // m_used moves past the closing tags as well as the digits.
    m_used = at + 8 - m_xml.constData();
}

void SheetXml::formula(QByteArrayView formula, qint64 value, Style style)
{
    // The formula is copied without XML escaping, so callers must pass text that needs none, such
    // as "SUM(B2:B9)".
    reserve(formula.size() + 96);
    putCellStart(style, nullptr);
    put("<f>");
    put(formula);
    put("</f><v>");
    put(QByteArray::number(value));
    put("</v></c>");
}

QByteArray SheetXml::finish()
{
    put("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
        "footer=\"0.3\"/></worksheet>");
    // Trims the buffer to what was written before handing it over.
    m_xml.resize(m_used);
    m_used = 0;
    m_row = 0;
    return std::move(m_xml);
}

WorkbookBytes zipWorkbook(const std::vector<QString>& sheetNames, const std::vector<DeflatedPart>& sheets)
{
    // Room for the whole zip at once: the sheets' bytes and a little for the rest.
    qsizetype expected = 64 * 1024;
    for (const DeflatedPart& sheet : sheets)
        expected += sheet.deflated.size() + 256;
    ZipMemoryFile file(expected);
    // minizip writes through the I/O functions that the memory file supplies, so no file on disk
    // is opened.
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, file.functions());
    const WorkbookBytes failed{{}, u"表格文件无法生成（内存不足）。"_s};
    if (!zip)
        return failed;

    // One timestamp is used for every part of the archive.
    zip_fileinfo info = zipInfoNow();

    bool ok = true;
    // A small part, deflated by minizip itself.
    auto addPart = [&](const char* name, const QByteArray& bytes) {
        // Once a step fails, ok stays false and later parts are skipped without any further
        // minizip call.
        ok = ok &&
             zipOpenNewFileInZip2_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_BEST_SPEED, 0,
                                     0) == ZIP_OK &&
             zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    };
    addPart("[Content_Types].xml", contentTypes(sheets.size()));
    addPart("_rels/.rels", packageRelations());
    addPart("xl/workbook.xml", workbook(sheetNames));
    addPart("xl/_rels/workbook.xml.rels", workbookRelations(sheets.size()));
    addPart("xl/styles.xml", styles());
    for (size_t k = 0; k < sheets.size() && ok; ++k) {
        const DeflatedPart& sheet = sheets[k];
        const QByteArray name = "xl/worksheets/sheet" + QByteArray::number(k + 1) + ".xml";
        // The sheet was deflated already: its bytes go in raw, with its size and CRC.
        const int zip64 = sheet.size >= 0xFFFFFFFFu ? 1 : 0;
        // The raw flag (1) makes minizip store the written bytes as they are;
        // zipCloseFileInZipRaw64 then records the uncompressed size and CRC that deflatePart
        // computed.
        ok = zipOpenNewFileInZip2_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_SPEED, 1, zip64) == ZIP_OK;
        // zipWriteInFileInZip takes an unsigned length, so the data goes in pieces of at most 1
        // GiB.
        constexpr qsizetype kPiece = qsizetype(1) << 30;
        for (qsizetype at = 0; ok && at < sheet.deflated.size(); at += kPiece) {
            const auto n = unsigned(std::min(kPiece, sheet.deflated.size() - at));
            ok = zipWriteInFileInZip(zip, sheet.deflated.constData() + at, n) == ZIP_OK;
        }
        ok = ok && zipCloseFileInZipRaw64(zip, sheet.size, sheet.crc) == ZIP_OK;
    }
    // zipClose runs even after a failure, so the handle is always released; file.failed() catches
    // a write that the memory file could not take.
    ok = zipClose(zip, nullptr) == ZIP_OK && ok && !file.failed();
    if (!ok)
        return failed;
    return {file.takeWritten(), std::nullopt};
}

} // namespace xlsx
