#include "reports/record_export.h"

#include "base/file_replace.h"
#include "base/gbk.h"
#include "reports/fast_deflate.h"
#include "reports/xlsx_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How often, in records, the progress is told.
constexpr qint64 kProgressStep = 4096;

QString sideName(Side side)
{
    return side == Side::Income ? u"收入"_s : u"支出"_s;
}

// The date of a yyyymmdd field, when it is eight digits of a day a spreadsheet can hold.
std::optional<lxw_datetime> exportDate(QByteArrayView bytes)
{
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
    // Spreadsheet dates begin in 1900.
    if (!QDate::isValid(year, month, day) || year < 1900)
        return std::nullopt;
    return lxw_datetime{year, month, day, 0, 0, 0.0};
}

// The UTF-8 texts of a table's fields, exactly as gbk::decode reads them. A ledger has
// few categories, used again and again: a category's text is kept once decoded, in a
// slot chosen by its bytes, so it is decoded again only when another category took
// that slot meanwhile.
class FieldTexts
{
public:
    explicit FieldTexts(const RecordTable& table) : m_table(table), m_categories(kCategorySlots) {}

    // The text of record i's field; valid until the next call. It ends in a NUL byte.
    const QByteArray& text(int i, RecordField field)
    {
        const QByteArrayView bytes = m_table.lineBytes(i, field);
        if (field != RecordField::Category) {
            m_scratch.resize(0); // keeps its room
            gbk::appendUtf8(bytes, m_scratch);
            return m_scratch;
        }
        Slot& slot = m_categories[slotOf(bytes)];
        if (!slot.used || slot.bytes != bytes) {
            slot.used = true;
            // The table outlives this object and is not changed meanwhile.
            slot.bytes = bytes;
            slot.text.resize(0);
            gbk::appendUtf8(bytes, slot.text);
        }
        return slot.text;
    }

private:
    static constexpr size_t kCategorySlots = 1024;

    struct Slot
    {
        bool used = false;
        QByteArrayView bytes;
        QByteArray text;
    };

    // FNV-1a over the bytes.
    static size_t slotOf(QByteArrayView bytes)
    {
        std::uint32_t hash = 2166136261u;
        for (char c : bytes)
            hash = (hash ^ std::uint8_t(c)) * 16777619u;
        return hash % kCategorySlots;
    }

    const RecordTable& m_table;
    std::vector<Slot> m_categories;
    QByteArray m_scratch;
};

// --- CSV ---

// Whether a spreadsheet takes a cell starting with this character for a formula.
bool startsFormula(char16_t first)
{
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

// looksLikeFormula for a UTF-8 text: those characters are ASCII, which UTF-8 keeps as
// they are and never uses inside another character.
bool utf8LooksLikeFormula(QByteArrayView text)
{
    return !text.isEmpty() && startsFormula(char16_t(static_cast<unsigned char>(text.front())));
}

// The CSV text, written through a pointer into one buffer that grows only when a
// record would not fit.
class CsvWriter
{
public:
    explicit CsvWriter(qsizetype expected)
    {
        m_bytes.resize(expected);
        m_at = m_bytes.data();
    }

    // Makes room for n more bytes.
    void reserve(qsizetype n)
    {
        const qsizetype used = m_at - m_bytes.constData();
        if (m_bytes.size() - used >= n)
            return;
        m_bytes.resize(std::max(m_bytes.size() * 2, used + n));
        m_at = m_bytes.data() + used;
    }

    void put(char c) { *m_at++ = c; }
    void put(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        std::memcpy(m_at, bytes.data(), size_t(bytes.size()));
        m_at += bytes.size();
    }

    // A text field: quoted when it holds a comma, a quote or a line break, with an
    // apostrophe before a text that looks like a formula. Needs 2 * size + 3 bytes of room.
    void putField(QByteArrayView text)
    {
        const bool apostrophe = utf8LooksLikeFormula(text);
        bool quote = false;
        for (char c : text) {
            if (c == ',' || c == '"' || c == '\r' || c == '\n') {
                quote = true;
                break;
            }
        }
        if (!quote) {
            if (apostrophe)
                put('\'');
            put(text);
            return;
        }
        put('"');
        if (apostrophe)
            put('\'');
        for (char c : text) {
            if (c == '"')
                put('"');
            put(c);
        }
        put('"');
    }

    // Needs 11 bytes of room.
    void putNumber(std::int32_t value) { m_at = std::to_chars(m_at, m_at + 11, value).ptr; }

    QByteArray finish()
    {
        m_bytes.resize(m_at - m_bytes.constData());
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    char* m_at = nullptr;
};

// --- xlsx ---

// Closes the workbook however the building ends, so its memory is always freed.
class Workbook
{
public:
    Workbook(const QByteArray& path, const QByteArray& tempDir)
    {
        lxw_workbook_options options{};
        // Rows go to disk as they are written: little memory for a large ledger.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char*>(tempDir.constData());
        m_book = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_book; }
    // Writes the file and frees the workbook.
    lxw_error close()
    {
        const lxw_error result = workbook_close(m_book);
        m_book = nullptr;
        return result;
    }

private:
    lxw_workbook* m_book = nullptr;
};

QString xlsxErrorText(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return u"内存不足。"_s;
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return u"无法写入临时文件（临时文件夹可能已满）。"_s;
    default:
        break;
    }
    return u"表格文件无法生成（%1）。"_s.arg(QString::fromUtf8(lxw_strerror(error)));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A cell's text as the workbook holds it. A spreadsheet reads "_xHHHH_" in a cell as
// the character U+HHHH, so a text that holds those seven characters itself has its "_"
// written as "_x005F_": the cell shows the text as it is. Returns the text, or the
// escaped copy in `escaped`; both end in a NUL byte.
const char* xlsxCellText(const QByteArray& text, QByteArray& escaped)
{
    if (!text.contains("_x"))
        return text.constData();
    escaped.resize(0);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == '_' && i + 6 < n && text[i + 1] == 'x' && isHexDigit(text[i + 2]) && isHexDigit(text[i + 3]) &&
            isHexDigit(text[i + 4]) && isHexDigit(text[i + 5]) && text[i + 6] == '_')
            escaped.append("_x005F_");
        else
            escaped.append(text[i]);
    }
    return escaped.constData();
}

struct SheetFormats
{
    lxw_format* header;
    lxw_format* date;
    lxw_format* text;
};

// Writes one side's sheet. Returns the reason when a cell cannot be written.
std::optional<QString> writeSheet(lxw_workbook* book, const SheetFormats& formats, const RecordTable& table, Side side,
                                  const std::vector<int>& positions, qint64& done, qint64 total,
                                  const ExportProgress& progress)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, sideName(side).toUtf8().constData());
    if (!sheet)
        return u"表格文件无法生成。"_s;
    worksheet_set_column(sheet, 0, 0, 12, nullptr);
    worksheet_set_column(sheet, 1, 1, 14, nullptr);
    worksheet_set_column(sheet, 2, 2, 16, nullptr);
    worksheet_set_column(sheet, 3, 3, 40, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);

    const char* headers[] = {"日期", "金额", "类别", "说明"};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 0, c, headers[c], formats.header);

    qint64 sum = 0;
    lxw_row_t row = 1;
    FieldTexts texts(table);
    QByteArray escaped;
    for (int i : positions) {
        auto cellFailed = [&](lxw_error error, const char16_t* column) -> std::optional<QString> {
            if (error == LXW_NO_ERROR)
                return std::nullopt;
            if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
                return u"第 %1 条%2记录的%3超过表格单元格能容纳的 32767 个字符；请改用 CSV 格式导出。"_s.arg(i + 1).arg(
                    sideName(side), QString::fromUtf16(column));
            return xlsxErrorText(error);
        };
        lxw_error result;
        if (std::optional<lxw_datetime> when = exportDate(table.lineBytes(i, RecordField::Date))) {
            result = worksheet_write_datetime(sheet, row, 0, &*when, formats.date);
        } else {
            // The text as it is, as a string cell: a string cell is never a formula.
            result = worksheet_write_string(sheet, row, 0, xlsxCellText(texts.text(i, RecordField::Date), escaped),
                                            formats.text);
        }
        if (auto reason = cellFailed(result, u"日期"))
            return reason;
        const std::int32_t amount = table.amount(i);
        sum += amount;
        if (auto reason = cellFailed(worksheet_write_number(sheet, row, 1, double(amount), nullptr), u"金额"))
            return reason;
        if (auto reason = cellFailed(worksheet_write_string(sheet, row, 2,
                                                            xlsxCellText(texts.text(i, RecordField::Category), escaped),
                                                            formats.text),
                                     u"类别"))
            return reason;
        if (auto reason = cellFailed(
                worksheet_write_string(sheet, row, 3, xlsxCellText(texts.text(i, RecordField::Description), escaped),
                                       formats.text),
                u"说明"))
            return reason;
        ++row;
        if (progress && ++done % kProgressStep == 0)
            progress(done, total);
    }

    worksheet_write_string(sheet, row, 0, "合计", formats.header);
    // The totals row adds the amounts above it; the sum is stored with the formula, so a
    // viewer that does not calculate shows it too. Sums of 64 bits stay exact as a double
    // up to 2^53 yuan, far beyond 100001 amounts of 32 bits.
    const QByteArray formula = row > 1 ? "=SUM(B2:B" + QByteArray::number(row) + ')' : QByteArray("=0");
    const lxw_error result =
        worksheet_write_formula_num(sheet, row, 1, formula.constData(), formats.header, double(sum));
    if (result != LXW_NO_ERROR)
        return xlsxErrorText(result);
    return std::nullopt;
}

} // namespace

ExportFormat exportFormatOf(const QString& path)
{
    return path.endsWith(u".csv"_s, Qt::CaseInsensitive) ? ExportFormat::Csv : ExportFormat::Xlsx;
}

QString exportPathFor(const QString& chosen)
{
    if (chosen.endsWith(u".csv"_s, Qt::CaseInsensitive) || chosen.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        return chosen;
    return chosen + u".xlsx"_s;
}

QString defaultExportName(const QDate& today)
{
    return u"收支明细-"_s + today.toString(u"yyyyMMdd"_s) + u".xlsx"_s;
}

bool looksLikeFormula(QStringView text)
{
    return !text.isEmpty() && startsFormula(text.front().unicode());
}

QByteArray csvExportBytes(const LedgerStore& store, const RecordPositions& positions, const ExportProgress& progress)
{
    // The file's size, near enough: the records' GBK bytes, a half more for Chinese
    // characters (two bytes in GBK, three in UTF-8), and each record's side, commas and
    // line end.
    qsizetype expected = 64;
    for (Side side : {Side::Income, Side::Expense}) {
        const RecordTable& table = store.table(side);
        for (int i : positions.of(side)) {
            for (RecordField field : {RecordField::Date, RecordField::Category, RecordField::Description})
                expected += table.lineBytes(i, field).size() * 3 / 2;
            expected += 32;
        }
    }
    CsvWriter out(expected);
    const QByteArrayView header("\xEF\xBB\xBF"
                                "日期,收支,金额,类别,说明\r\n");
    out.reserve(header.size());
    out.put(header);
    const qint64 total = qint64(positions.size());
    qint64 done = 0;
    for (Side side : {Side::Income, Side::Expense}) {
        const RecordTable& table = store.table(side);
        FieldTexts texts(table);
        const QByteArray name = sideName(side).toUtf8();
        for (int i : positions.of(side)) {
            const QByteArray& date = texts.text(i, RecordField::Date);
            out.reserve(2 * date.size() + 3 + name.size() + 11 + 3);
            out.putField(date);
            out.put(',');
            out.put(name);
            out.put(',');
            out.putNumber(table.amount(i));
            out.put(',');
            const QByteArray& category = texts.text(i, RecordField::Category);
            out.reserve(2 * category.size() + 4);
            out.putField(category);
            out.put(',');
            const QByteArray& description = texts.text(i, RecordField::Description);
            out.reserve(2 * description.size() + 5);
            out.putField(description);
            out.put('\r');
            out.put('\n');
            if (progress && ++done % kProgressStep == 0)
                progress(done, total);
        }
    }
    return out.finish();
}

ExportBytes xlsxExportBytes(const LedgerStore& store, const RecordPositions& positions, const ExportProgress& progress,
                            const QString& besideFile)
{
    // libxlsxwriter writes the workbook to a file path. Beside the file it is for, the
    // workbook is a hidden save file that the next export into that folder removes
    // should the program be killed meanwhile; otherwise a private folder keeps it from
    // anyone else and is removed with everything in it when done. The writer's own work
    // files are deleted as soon as it opens them, so a kill leaves none of them.
    std::optional<QTemporaryDir> temp;
    QString path;
    if (besideFile.isEmpty()) {
        temp.emplace();
        if (!temp->isValid())
            return {{}, u"无法建立临时文件夹：%1"_s.arg(temp->errorString())};
        path = temp->filePath(u"export.xlsx"_s);
    } else {
        const SaveTemp saveTemp = createSaveTemp(besideFile);
        if (saveTemp.error)
            return {{}, saveTemp.error};
        path = saveTemp.path;
    }
    // The workbook file goes however the building ends.
    const struct RemoveFile
    {
        QString path;
        ~RemoveFile() { QFile::remove(path); }
    } removeWorkbook{path};
    {
        // The workbook's parts are deflated at zlib's fastest level (see fast_deflate.h).
        const FastDeflate fastDeflate;
        // The writer's work files are deleted as soon as it opens them; beside the file,
        // the export needs no temporary folder at all.
        const QString workFolder = besideFile.isEmpty() ? temp->path() : QFileInfo(path).absolutePath();
        Workbook book(QFile::encodeName(path), QFile::encodeName(workFolder));
        if (!book.get())
            return {{}, xlsxLibraryProblem().value_or(u"表格文件无法生成（内存不足或临时文件夹不可写）。"_s)};
        SheetFormats formats{};
        formats.header = workbook_add_format(book.get());
        format_set_bold(formats.header);
        formats.date = workbook_add_format(book.get());
        format_set_num_format(formats.date, "yyyy-mm-dd");
        // Text cells are marked as text, so typing into them later keeps them text.
        formats.text = workbook_add_format(book.get());
        format_set_num_format(formats.text, "@");
        const qint64 total = qint64(positions.size());
        qint64 done = 0;
        for (Side side : {Side::Income, Side::Expense}) {
            if (auto reason =
                    writeSheet(book.get(), formats, store.table(side), side, positions.of(side), done, total, progress))
                return {{}, reason};
        }
        if (const lxw_error result = book.close(); result != LXW_NO_ERROR)
            return {{}, xlsxErrorText(result)};
    }
    FileRead read = readWholeFile(path);
    if (read.error)
        return {{}, read.error};
    return {std::move(read.bytes), std::nullopt};
}

QStringList removeExportLeftovers(const QString& folder)
{
    return removeLeftoversIn(folder, [](const QString& fileName) {
        return fileName.endsWith(u".xlsx"_s, Qt::CaseInsensitive) || fileName.endsWith(u".csv"_s, Qt::CaseInsensitive);
    });
}

std::optional<QString> exportRecords(const QString& path, const LedgerStore& store, const RecordPositions& positions,
                                     const ExportProgress& progress)
{
    // One export at a time (the statistics screen and a finder may both export): the
    // sweep below must never take another export's file under its hands.
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);
    // What a killed export left in this folder goes first.
    removeExportLeftovers(QFileInfo(replaceTarget(path)).absolutePath());
    QByteArray bytes;
    if (exportFormatOf(path) == ExportFormat::Csv) {
        bytes = csvExportBytes(store, positions, progress);
    } else {
        ExportBytes built = xlsxExportBytes(store, positions, progress, path);
        if (built.error)
            return built.error;
        bytes = std::move(built.bytes);
    }
    return replaceFile(path, bytes);
}
