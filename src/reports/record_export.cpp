#include "reports/record_export.h"

#include "base/file_replace.h"
#include "reports/xlsx_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

// How often, in records, the progress is told.
constexpr qint64 kProgressStep = 4096;

QString sideName(Side side)
{
    return side == Side::Income ? u"收入"_s : u"支出"_s;
}

// The date of a yyyymmdd text, when it is eight digits of a day a spreadsheet can hold.
std::optional<QDate> exportDate(QStringView text)
{
    if (text.size() != 8)
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const QDate date(text.first(4).toInt(), text.sliced(4, 2).toInt(), text.sliced(6, 2).toInt());
    // Spreadsheet dates begin in 1900.
    if (!date.isValid() || date.year() < 1900)
        return std::nullopt;
    return date;
}

// --- CSV ---

void appendCsvField(QString& out, QStringView text, bool guard)
{
    const bool apostrophe = guard && looksLikeFormula(text);
    bool quote = false;
    for (QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        if (apostrophe)
            out += u'\'';
        out += text;
        return;
    }
    out += u'"';
    if (apostrophe)
        out += u'\'';
    for (QChar c : text) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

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
    for (int i : positions) {
        auto cellFailed = [&](lxw_error error, const char16_t* column) -> std::optional<QString> {
            if (error == LXW_NO_ERROR)
                return std::nullopt;
            if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
                return u"第 %1 条%2记录的%3超过表格单元格能容纳的 32767 个字符；请改用 CSV 格式导出。"_s.arg(i + 1).arg(
                    sideName(side), QString::fromUtf16(column));
            return xlsxErrorText(error);
        };
        const QString date = table.date(i);
        lxw_error result;
        if (const std::optional<QDate> day = exportDate(date)) {
            lxw_datetime when{day->year(), day->month(), day->day(), 0, 0, 0.0};
            result = worksheet_write_datetime(sheet, row, 0, &when, formats.date);
        } else {
            // The text as it is, as a string cell: a string cell is never a formula.
            result = worksheet_write_string(sheet, row, 0, date.toUtf8().constData(), formats.text);
        }
        if (auto reason = cellFailed(result, u"日期"))
            return reason;
        const std::int32_t amount = table.amount(i);
        sum += amount;
        if (auto reason = cellFailed(worksheet_write_number(sheet, row, 1, double(amount), nullptr), u"金额"))
            return reason;
        if (auto reason = cellFailed(
                worksheet_write_string(sheet, row, 2, table.category(i).toUtf8().constData(), formats.text), u"类别"))
            return reason;
        if (auto reason = cellFailed(
                worksheet_write_string(sheet, row, 3, table.description(i).toUtf8().constData(), formats.text),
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
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' || first == u'\r';
}

QByteArray csvExportBytes(const LedgerStore& store, const RecordPositions& positions, const ExportProgress& progress)
{
    QString out;
    out.reserve(qsizetype(positions.size()) * 40 + 64);
    out += u"\uFEFF日期,收支,金额,类别,说明\r\n"_s;
    const qint64 total = qint64(positions.size());
    qint64 done = 0;
    for (Side side : {Side::Income, Side::Expense}) {
        const RecordTable& table = store.table(side);
        const QString name = sideName(side);
        for (int i : positions.of(side)) {
            appendCsvField(out, table.date(i), true);
            out += u',';
            out += name;
            out += u',';
            out += QString::number(table.amount(i));
            out += u',';
            appendCsvField(out, table.category(i), true);
            out += u',';
            appendCsvField(out, table.description(i), true);
            out += u"\r\n";
            if (progress && ++done % kProgressStep == 0)
                progress(done, total);
        }
    }
    return out.toUtf8();
}

ExportBytes xlsxExportBytes(const LedgerStore& store, const RecordPositions& positions, const ExportProgress& progress)
{
    // libxlsxwriter writes to a file path: a private folder keeps its files from anyone
    // else, and is removed with everything in it when done.
    QTemporaryDir temp;
    if (!temp.isValid())
        return {{}, u"无法建立临时文件夹：%1"_s.arg(temp.errorString())};
    const QString path = temp.filePath(u"export.xlsx"_s);
    {
        Workbook book(QFile::encodeName(path), QFile::encodeName(temp.path()));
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

std::optional<QString> exportRecords(const QString& path, const LedgerStore& store, const RecordPositions& positions,
                                     const ExportProgress& progress)
{
    QByteArray bytes;
    if (exportFormatOf(path) == ExportFormat::Csv) {
        bytes = csvExportBytes(store, positions, progress);
    } else {
        ExportBytes built = xlsxExportBytes(store, positions, progress);
        if (built.error)
            return built.error;
        bytes = std::move(built.bytes);
    }
    return replaceFile(path, bytes);
}
