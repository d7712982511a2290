#include "export/record_export.h"

#include "base/file_replace.h"
#include "base/gbk.h"
#include "export/xlsx_workbook.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// How often, in records, the progress is told.
constexpr qint64 kProgressStep = 4096;

QString sideName(Side side)
{
    return side == Side::Income ? u"收入"_s : u"支出"_s;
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

// Builds one side's sheet: the header, a row a record, the totals row. Tells each record
// done through the counter. Returns the reason when a cell cannot hold its text.
struct SheetBuilt
{
    QByteArray xml;
    std::optional<QString> error;
};
SheetBuilt buildSheet(const RecordTable& table, Side side, const std::vector<int>& positions, std::atomic<qint64>& done,
                      qint64 total, const ExportProgress& progress)
{
    // The sheet's size, near enough: the texts' bytes, a half more for Chinese characters
    // (two bytes in GBK, three in UTF-8), and the cells' markup.
    qsizetype expected = 4096;
    for (int i : positions) {
        for (RecordField field : {RecordField::Date, RecordField::Category, RecordField::Description})
            expected += table.lineBytes(i, field).size() * 3 / 2;
        expected += 200;
    }
    xlsx::SheetXml sheet({12, 14, 16, 40}, expected);
    sheet.beginRow();
    for (const char* header : {"日期", "金额", "类别", "说明"})
        sheet.text(header, xlsx::Style::Header);
    sheet.endRow();

    qint64 sum = 0;
    FieldTexts texts(table);
    for (int i : positions) {
        sheet.beginRow();
        const QByteArrayView date = table.lineBytes(i, RecordField::Date);
        bool fits = true;
        const char16_t* column = u"";
        if (std::optional<int> serial = xlsx::daySerial(date)) {
            sheet.number(*serial, xlsx::Style::Date);
        } else {
            // The text as it is, as a string cell: a string cell is never a formula.
            fits = sheet.text(texts.text(i, RecordField::Date), xlsx::Style::Text);
            column = u"日期";
        }
        const std::int32_t amount = table.amount(i);
        sum += amount;
        sheet.number(amount);
        if (fits) {
            fits = sheet.text(texts.text(i, RecordField::Category), xlsx::Style::Text);
            column = u"类别";
        }
        if (fits) {
            fits = sheet.text(texts.text(i, RecordField::Description), xlsx::Style::Text);
            column = u"说明";
        }
        if (!fits) {
            return {{},
                    u"第 %1 条%2记录的%3超过表格单元格能容纳的 %4 个字符；请改用 CSV 格式导出。"_s.arg(i + 1)
                        .arg(sideName(side), QString::fromUtf16(column))
                        .arg(xlsx::kMaxCellChars)};
        }
        sheet.endRow();
        if (const qint64 now = done.fetch_add(1, std::memory_order_relaxed) + 1; progress && now % kProgressStep == 0)
            progress(now, total);
    }

    sheet.beginRow();
    sheet.text("合计", xlsx::Style::Header);
    // The totals row adds the amounts above it; the sum is stored with the formula, so a
    // viewer that does not calculate shows it too. Sums of 64 bits stay exact as a double
    // up to 2^53 yuan, far beyond 100001 amounts of 32 bits.
    const int last = sheet.rows() - 1;
    if (last > 1)
        sheet.formula("SUM(B2:B" + QByteArray::number(last) + ')', sum, xlsx::Style::Header);
    else
        sheet.formula("0", 0, xlsx::Style::Header);
    sheet.endRow();
    return {sheet.finish(), std::nullopt};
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

ExportBytes xlsxExportBytes(const LedgerStore& store, const RecordPositions& positions, const ExportProgress& progress)
{
    const qint64 total = qint64(positions.size());
    std::atomic<qint64> done = 0;
    using SheetResult = std::pair<DeflatedPart, std::optional<QString>>;
    auto sheetOf = [&](Side side) -> SheetResult {
        SheetBuilt built = buildSheet(store.table(side), side, positions.of(side), done, total, progress);
        if (built.error)
            return {{}, built.error};
        std::optional<DeflatedPart> deflated = deflatePart(built.xml);
        if (!deflated)
            return {{}, u"表格文件无法生成（内存不足）。"_s};
        return {std::move(*deflated), std::nullopt};
    };
    // The expense sheet is built and deflated on a second thread while this one does the
    // income sheet; where no thread can be started, it is done here afterwards.
    std::future<SheetResult> expenseJob;
    try {
        expenseJob = std::async(std::launch::async, sheetOf, Side::Expense);
    } catch (const std::system_error&) {
        expenseJob = std::async(std::launch::deferred, sheetOf, Side::Expense);
    }
    SheetResult income = sheetOf(Side::Income);
    SheetResult expense = expenseJob.get();
    for (const SheetResult* sheet : {&income, &expense}) {
        if (sheet->second)
            return {{}, sheet->second};
    }
    std::vector<DeflatedPart> sheets;
    sheets.push_back(std::move(income.first));
    sheets.push_back(std::move(expense.first));
    xlsx::WorkbookBytes zipped = xlsx::zipWorkbook({sideName(Side::Income), sideName(Side::Expense)}, sheets);
    return {std::move(zipped.bytes), std::move(zipped.error)};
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
        ExportBytes built = xlsxExportBytes(store, positions, progress);
        if (built.error)
            return built.error;
        bytes = std::move(built.bytes);
    }
    return replaceFile(path, bytes);
}
