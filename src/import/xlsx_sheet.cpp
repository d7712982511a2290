#include "import/xlsx_sheet.h"

#include "base/zip_memory.h"

#include <unzip.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct ZipCloser
{
    void operator()(unzFile zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<std::remove_pointer_t<unzFile>, ZipCloser>;

// Unpacks one part of the zip, handing each piece to `take`; false (with the error) when
// it is missing, too big or damaged. A part the zip declares too big is not unpacked.
bool streamPart(unzFile zip, const QString& name, QString& error, const std::function<void(const char*, int)>& take,
                const std::function<void(qint64 done, qint64 declared)>& progress = {})
{
    constexpr int kCaseSensitive = 1;
    if (unzLocateFile(zip, name.toUtf8().constData(), kCaseSensitive) != UNZ_OK)
        return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        error = u"工作簿中的 %1 已损坏"_s.arg(name);
        return false;
    }
    const QString tooBig =
        u"工作簿中的 %1 解开后太大（超过 %2 MB），不会是账单。"_s.arg(name).arg(kMaxXlsxPartBytes / (1024 * 1024));
    if (info.uncompressed_size > ZPOS64_T(kMaxXlsxPartBytes)) {
        error = tooBig;
        return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
        error = u"工作簿中的 %1 无法解开"_s.arg(name);
        return false;
    }
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
        const int n = unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0) {
            unzCloseCurrentFile(zip);
            error = u"工作簿中的 %1 已损坏"_s.arg(name);
            return false;
        }
        if (n == 0)
            break;
        total += n;
        if (total > kMaxXlsxPartBytes) {
            unzCloseCurrentFile(zip);
            error = tooBig;
            return false;
        }
        take(buffer, n);
        if (progress)
            progress(total, qint64(info.uncompressed_size));
    }
    // Closing after the last byte checks the part's CRC.
    if (unzCloseCurrentFile(zip) != UNZ_OK) {
        error = u"工作簿中的 %1 已损坏"_s.arg(name);
        return false;
    }
    return true;
}

// Reads one small part of the zip whole; nothing when it is missing, too big or damaged.
std::optional<QByteArray> readPart(unzFile zip, const QString& name, QString& error)
{
    QByteArray bytes;
    if (!streamPart(zip, name, error, [&](const char* data, int n) { bytes.append(data, n); }))
        return std::nullopt;
    return bytes;
}

// The text of an <si> or <is> element: every <t> inside it, rich-text runs included.
QString stringItem(QXmlStreamReader& xml)
{
    const QString end = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"t"_s)
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isStartElement() && xml.name() == u"rPh"_s)
            xml.skipCurrentElement(); // phonetic hints are not part of the text
        else if (xml.isEndElement() && xml.name() == end)
            break;
    }
    return text;
}

QStringList sharedStrings(const QByteArray& part)
{
    QStringList strings;
    QXmlStreamReader xml(part);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si"_s)
            strings.append(stringItem(xml));
    }
    return strings;
}

// The column of a cell reference such as "C12", from 0.
int columnOf(QStringView ref)
{
    int col = 0;
    bool any = false;
    for (QChar c : ref) {
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c.unicode() - u'A' + 1);
        any = true;
        if (col > 16384)
            return -1;
    }
    return any ? col - 1 : -1;
}

// The first sheet's part name, as the workbook and its relations name it.
QString firstSheetPart(unzFile zip, QString& error)
{
    const auto workbook = readPart(zip, u"xl/workbook.xml"_s, error);
    const auto rels = readPart(zip, u"xl/_rels/workbook.xml.rels"_s, error);
    if (!workbook || !rels)
        return u"xl/worksheets/sheet1.xml"_s;
    QString id;
    QXmlStreamReader wb(*workbook);
    while (!wb.atEnd() && id.isEmpty()) {
        wb.readNext();
        if (wb.isStartElement() && wb.name() == u"sheet"_s) {
            for (const QXmlStreamAttribute& a : wb.attributes()) {
                if (a.name() == u"id"_s)
                    id = a.value().toString();
            }
        }
    }
    QXmlStreamReader rel(*rels);
    while (!rel.atEnd()) {
        rel.readNext();
        if (rel.isStartElement() && rel.name() == u"Relationship"_s && rel.attributes().value(u"Id"_s) == id) {
            QString target = rel.attributes().value(u"Target"_s).toString();
            if (target.startsWith(u'/'))
                return target.mid(1);
            return u"xl/"_s + target;
        }
    }
    return u"xl/worksheets/sheet1.xml"_s;
}

} // namespace

std::optional<QString> readXlsxRows(const QByteArray& bytes, const SheetRowFn& onRow, const ReadProgressFn& progress)
{
    // The workbook's bytes are read where they lie.
    ZipMemoryFile file(bytes);
    const Zip zip(unzOpen2_64("", file.functions()));
    if (!zip)
        return u"这个 XLSX 文件无法打开，可能已损坏。"_s;
    QString error;
    const QString sheetName = firstSheetPart(zip.get(), error);
    if (!error.isEmpty())
        return error;
    // The shared strings are read whole: a bill's are a small part of its sheet.
    QStringList strings;
    if (const auto shared = readPart(zip.get(), u"xl/sharedStrings.xml"_s, error))
        strings = sharedStrings(*shared);
    else if (!error.isEmpty())
        return error;

    QXmlStreamReader xml;
    QStringList row;
    int rowNumber = 0;
    // Where the scan stands inside a cell: its column, type and value so far, and whether
    // the text read now is part of the value (in <v>, or in <t> of an inline string but
    // not in a phonetic hint).
    bool inCell = false;
    bool collecting = false;
    bool phonetic = false;
    int col = -1;
    // A shared string's cell holds the string's number: its digits are counted as they
    // come, so the value is the shared string itself, not a copy.
    enum class CellType { Other, Shared, Boolean } type = CellType::Other;
    qint64 sharedIndex = 0;
    bool indexValid = false;
    QString value;
    auto endCell = [&] {
        QString cell;
        if (type == CellType::Shared)
            cell = indexValid && sharedIndex < strings.size() ? strings.at(sharedIndex) : QString();
        else if (type == CellType::Boolean)
            cell = value == u"1"_s ? u"TRUE"_s : u"FALSE"_s;
        else
            cell = std::move(value);
        value = QString();
        if (col < 0)
            col = int(row.size());
        while (row.size() < col)
            row.append(QString());
        if (row.size() == col)
            row.append(std::move(cell));
        else
            row[col] = std::move(cell);
        inCell = false;
    };
    qsizetype width = 16;
    std::vector<QStringView> views;
    auto handOn = [&] {
        views.assign(row.cbegin(), row.cend());
        onRow(views, rowNumber);
    };
    auto drain = [&] {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.name();
                if (name == u"row"_s) {
                    if (rowNumber > 0) {
                        width = std::max(width, row.size());
                        handOn();
                    }
                    row = QStringList();
                    row.reserve(width);
                    const int r = xml.attributes().value(u"r"_s).toInt();
                    rowNumber = r > 0 ? r : rowNumber + 1;
                } else if (name == u"c"_s) {
                    const QXmlStreamAttributes attrs = xml.attributes();
                    const QStringView t = attrs.value(u"t"_s);
                    type = t == u"s"_s ? CellType::Shared : t == u"b"_s ? CellType::Boolean : CellType::Other;
                    col = columnOf(attrs.value(u"r"_s));
                    value.clear();
                    sharedIndex = 0;
                    indexValid = false;
                    inCell = true;
                } else if (inCell && (name == u"v"_s || name == u"t"_s)) {
                    collecting = true;
                } else if (name == u"rPh"_s) {
                    phonetic = true;
                }
            } else if (token == QXmlStreamReader::Characters) {
                if (collecting && !phonetic) {
                    if (type != CellType::Shared) {
                        value += xml.text();
                    } else {
                        for (QChar c : xml.text()) {
                            if (c.isSpace())
                                continue;
                            if (c < u'0' || c > u'9' || sharedIndex > (qint64(1) << 40)) {
                                indexValid = false;
                                sharedIndex = qint64(1) << 50; // no such string
                                break;
                            }
                            sharedIndex = sharedIndex * 10 + (c.unicode() - u'0');
                            indexValid = true;
                        }
                    }
                }
            } else if (token == QXmlStreamReader::EndElement) {
                const QStringView name = xml.name();
                if (name == u"c"_s && inCell)
                    endCell();
                else if (name == u"v"_s || name == u"t"_s)
                    collecting = false;
                else if (name == u"rPh"_s)
                    phonetic = false;
            }
        }
    };
    const bool found = streamPart(
        zip.get(), sheetName, error,
        [&](const char* data, int n) {
            xml.addData(QByteArray::fromRawData(data, n));
            drain();
        },
        [&](qint64 done, qint64 declared) {
            if (progress && declared > 0)
                progress(int(std::min<qint64>(999, done * 1000 / declared)));
        });
    if (!found)
        return error.isEmpty() ? u"这个 XLSX 文件里没有工作表。"_s : error;
    if (rowNumber > 0)
        handOn();
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return u"这个 XLSX 文件的工作表已损坏：%1"_s.arg(xml.errorString());
    if (!xml.atEnd() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return u"这个 XLSX 文件的工作表已损坏：工作表不完整"_s;
    return std::nullopt;
}

SheetRead readXlsxFirstSheet(const QByteArray& bytes)
{
    SheetRead out;
    out.error = readXlsxRows(bytes, [&](std::span<const QStringView> cells, int number) {
        QStringList row;
        row.reserve(qsizetype(cells.size()));
        for (QStringView c : cells)
            row.append(c.toString());
        out.rows.append(std::move(row));
        out.rowNumbers.append(number);
    });
    // A workbook leaves empty cells out, also at the end of a row: every row gets the
    // width of the widest, so an empty cell reads as empty rather than as missing.
    qsizetype width = 0;
    for (const QStringList& r : std::as_const(out.rows))
        width = std::max(width, r.size());
    for (QStringList& r : out.rows) {
        while (r.size() < width)
            r.append(QString());
    }
    return out;
}
