#include "ledger/ledger_files.h"

#include "base/field_text.h"
#include "base/file_replace.h"
#include "base/gbk.h"
#include "base/numeric_value.h"
#include "base/text_lines.h"

#include <QDir>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

QString ledgerFileName(LedgerFile file)
{
    switch (file) {
    case LedgerFile::Income:
        return u"sz.ini"_s;
    case LedgerFile::Expense:
        return u"zc.ini"_s;
    case LedgerFile::IncomeCategories:
        return u"szlb.ini"_s;
    case LedgerFile::ExpenseCategories:
        return u"zclb.ini"_s;
    }
    return {};
}

LedgerFile recordFileOf(Side side)
{
    return side == Side::Income ? LedgerFile::Income : LedgerFile::Expense;
}

LedgerFile categoryFileOf(Side side)
{
    return side == Side::Income ? LedgerFile::IncomeCategories : LedgerFile::ExpenseCategories;
}

QString LedgerDirectory(const QString& programDir, const QString& loginNameField, const QString& slotText)
{
    if (loginNameField == u"user")
        return programDir;
    return QDir(QDir(programDir).filePath(u"user"_s)).filePath(u"user"_s + slotText);
}

namespace {

constexpr QByteArrayView kCrLf("\r\n");

// One line of a file: where its text starts and how long it is, without the line end.
struct LineSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Whether a file's lines end in CR LF: a file that holds a single CR LF is split at
// CR LF alone, and an LF without a CR before it is part of its field. A file without any
// CR LF (written with LF line ends) is split at every LF.
bool endsLinesWithCrLf(QByteArrayView bytes)
{
    return bytes.indexOf(kCrLf) >= 0;
}

// Walks the lines of a file's bytes. A line ends at a line-end LF (see endsLinesWithCrLf);
// CRs at the end of a line belong to the line end, not to the field. The text after the
// last line end is a line as well, even when empty.
class LineWalker
{
public:
    explicit LineWalker(QByteArrayView bytes) : m_bytes(bytes), m_crLf(endsLinesWithCrLf(bytes)) {}

    bool done() const { return m_done; }

    LineSpan next()
    {
        const char* data = m_bytes.data();
        const qsizetype n = m_bytes.size();
        const qsizetype start = m_pos;
        qsizetype from = start;
        const void* lf = nullptr;
        while (from < n) {
            lf = std::memchr(data + from, '\n', size_t(n - from));
            if (!lf || !m_crLf)
                break;
            const qsizetype at = static_cast<const char*>(lf) - data;
            if (at > 0 && data[at - 1] == '\r')
                break;
            lf = nullptr; // a lone LF inside the field
            from = at + 1;
        }
        qsizetype end = lf ? static_cast<const char*>(lf) - data : n;
        m_pos = lf ? end + 1 : n;
        m_done = !lf;
        while (end > start && data[end - 1] == '\r')
            --end;
        return {start, end - start};
    }

private:
    QByteArrayView m_bytes;
    bool m_crLf;
    qsizetype m_pos = 0;
    bool m_done = false;
};

// Calls line(start, end) for every line of the bytes, in order: a line ends at a
// line-end LF (see endsLinesWithCrLf) or at the end of the bytes, and CRs before its end
// are no part of it. Like LineWalker, the bytes after the last line end are one more
// line, empty or not. The LFs are found sixteen bytes at a time.
template <typename LineFn> void forEachLine(QByteArrayView bytes, LineFn&& line)
{
    const char* data = bytes.data();
    const qsizetype n = bytes.size();
    const bool crLf = endsLinesWithCrLf(bytes);
    qsizetype start = 0;
    const auto lineTo = [&](qsizetype lf) {
        // In a CR LF file an LF without a CR before it stays inside its field.
        if (crLf && lf < n && (lf == 0 || data[lf - 1] != '\r'))
            return;
        qsizetype end = lf;
        while (end > start && data[end - 1] == '\r')
            --end;
        line(start, end);
        start = lf + 1;
    };
    qsizetype pos = 0;
#ifdef __SSE2__
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (; pos + 16 <= n; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
        while (mask != 0) {
            lineTo(pos + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; pos < n; ++pos) {
        if (data[pos] == '\n')
            lineTo(pos);
    }
    lineTo(n);
}

// The number of LF bytes, at least the number of lines less one: room for a table. A
// byte of x below is zero exactly where the word held an LF, and such a byte leaves its
// top bit set in the mask.
qsizetype countLineEnds(QByteArrayView bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    qsizetype count = 0;
#ifdef __SSE2__
    // Sixteen byte-wide counters, each taking at most 255 blocks, then summed.
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n >= 16) {
        __m128i counters = zero;
        for (int blocks = 0; blocks < 255 && n >= 16; ++blocks, p += 16, n -= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, lineFeeds));
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += qsizetype(_mm_cvtsi128_si64(sums)) + qsizetype(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    while (n >= 8) {
        // Up to 255 words into eight byte-wide counters, then their sum.
        std::uint64_t counters = 0;
        for (int words = 0; words < 255 && n >= 8; ++words, p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t x = word ^ (kOnes * '\n');
            counters += (~(((x & kLow7) + kLow7) | x) >> 7) & kOnes;
        }
        const std::uint64_t pairs = (counters & kEvenBytes) + ((counters >> 8) & kEvenBytes);
        count += qsizetype((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; n > 0; ++p, --n)
        count += *p == '\n';
    return count;
}

// The number of lines that carry entries. The two closing empty lines of a well-formed
// text (groupSize lines an entry, then two more) are not entries; in any other text
// every trailing empty line is dropped, so a hand-edited file loses nothing typed.
qsizetype entryLineCount(QByteArrayView bytes, int groupSize)
{
    if (bytes.isEmpty())
        return 0;
    qsizetype lineCount = 0;
    qsizetype withText = 0; // lines up to and including the last one that holds text
    bool lastEmpty = false;
    bool secondLastEmpty = false;
    LineWalker walker(bytes);
    while (!walker.done()) {
        const bool empty = walker.next().length == 0;
        ++lineCount;
        secondLastEmpty = lastEmpty;
        lastEmpty = empty;
        if (!empty)
            withText = lineCount;
    }
    if (lineCount >= 2 && lastEmpty && secondLastEmpty && (lineCount - 2) % groupSize == 0)
        return lineCount - 2;
    return withText;
}

} // namespace

std::int32_t amountFromLineBytes(QByteArrayView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && line[b] == ' ')
        ++b;
    while (e > b && line[e - 1] == ' ')
        --e;
    const char* first = line.data() + b;
    const char* last = line.data() + e;
    if (first == last)
        return 0;
    // The common case: optional sign and digits.
    const char* digits = first + ((*first == '-' || *first == '+') ? 1 : 0);
    if (digits < last && last - digits <= 18 &&
        std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t value = 0;
        for (const char* p = digits; p < last; ++p)
            value = value * 10 + (*p - '0');
        if (*first == '-')
            value = -value;
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            return 0;
        return std::int32_t(value);
    }
    // Otherwise a full decimal number (one sign, digits, point, exponent) and nothing
    // after it, rounded half to even. The reader below takes a minus of its own, so a
    // plus must not be followed by another sign: +-5 is no number.
    const char* begin = *first == '+' ? first + 1 : first;
    if (begin != first && begin < last && (*begin == '-' || *begin == '+'))
        return 0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(begin, last, value, std::chars_format::general);
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return 0;
    const double rounded = std::nearbyint(value);
    if (rounded < double(std::numeric_limits<std::int32_t>::min()) ||
        rounded > double(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return std::int32_t(rounded);
}

namespace {

// amountFromLineBytes, with the common line (an optional minus and up to nine digits)
// read in place.
std::int32_t quickAmount(const char* first, const char* last)
{
    const char* p = first + (first < last && *first == '-' ? 1 : 0);
    if (p < last && last - p <= 9) {
        std::int32_t value = 0;
        for (const char* q = p; q < last; ++q) {
            if (*q < '0' || *q > '9')
                return amountFromLineBytes(QByteArrayView(first, last));
            value = value * 10 + (*q - '0');
        }
        return p == first ? value : -value;
    }
    return amountFromLineBytes(QByteArrayView(first, last));
}

} // namespace

// Record positions are held in 32 bits: every file read is at most kMaxReadBytes.
static_assert(kMaxReadBytes <= std::numeric_limits<std::uint32_t>::max());

RecordTable::Entry RecordTable::encode(const Layout& layout, std::int32_t amount, bool typed)
{
    Entry e;
    e.amount = amount;
    e.flags = typed ? kTyped : 0;
    bool fits = true;
    for (int k = 0; k < kRecordLines && fits; ++k) {
        const std::uint64_t end = std::uint64_t(layout.offset[k]) + layout.length[k];
        fits = end <= std::numeric_limits<std::uint16_t>::max();
        if (fits && k + 1 < kRecordLines)
            fits =
                layout.offset[k + 1] >= end && layout.offset[k + 1] - end <= std::numeric_limits<std::uint8_t>::max();
        if (fits) {
            e.end[k] = std::uint16_t(end);
            if (k + 1 < kRecordLines)
                e.gap[k] = std::uint8_t(layout.offset[k + 1] - end);
        }
    }
    if (layout.offset[0] != 0 || !fits) {
        e = Entry();
        e.amount = amount;
        e.flags = std::uint8_t((typed ? kTyped : 0) | kWide);
        e.begin = std::uint32_t(m_wide.size());
        m_wide.push_back(layout);
        return e;
    }
    e.begin = layout.begin;
    return e;
}

RecordTable::Layout RecordTable::layout(const Entry& e) const
{
    if (e.flags & kWide)
        return m_wide[e.begin];
    Layout l;
    l.begin = e.begin;
    for (int k = 0; k < kRecordLines; ++k) {
        l.offset[k] = k == 0 ? 0 : std::uint32_t(e.end[k - 1]) + e.gap[k - 1];
        l.length[k] = e.end[k] - l.offset[k];
    }
    return l;
}

RecordTable RecordTable::fromFileBytes(const QByteArray& bytes)
{
    RecordTable table;
    table.m_source = bytes;
    if (bytes.isEmpty())
        return table;
    // One walk over the lines fills the entries; the lines that turn out not to carry
    // entries (entryLineCount) are all empty and lie at the end, so they are cut off
    // afterwards. The table is sized from the count of line ends, so it is filled in
    // place, once, at the size it keeps.
    const qsizetype lineEnds = countLineEnds(bytes);
    table.m_entries.reserve(size_t(lineEnds / kRecordLines + 1));
    qsizetype lineCount = 0;
    qsizetype withText = 0; // lines up to and including the last one that holds text
    bool lastEmpty = false;
    bool secondLastEmpty = false;
    // The current record's lines: where each starts and ends in the bytes.
    qsizetype starts[kRecordLines]{};
    qsizetype ends[kRecordLines]{};
    std::int32_t amount = 0;
    const auto size = std::uint32_t(bytes.size());
    const char* data = bytes.constData();
    const auto layoutOfCurrent = [&] {
        Layout l;
        l.begin = std::uint32_t(starts[0]);
        for (int k = 0; k < kRecordLines; ++k) {
            l.offset[k] = std::uint32_t(starts[k] - starts[0]);
            l.length[k] = std::uint32_t(ends[k] - starts[k]);
        }
        return l;
    };
    forEachLine(bytes, [&](qsizetype start, qsizetype end) {
        const int k = int(lineCount % kRecordLines);
        starts[k] = start;
        ends[k] = end;
        if (k == int(RecordField::Amount)) {
            amount = quickAmount(data + start, data + end);
            table.m_total += amount;
        } else if (k == kRecordLines - 1) {
            const qsizetype begin = starts[0];
            if (ends[3] - begin <= std::numeric_limits<std::uint16_t>::max() && starts[1] - ends[0] <= 255 &&
                starts[2] - ends[1] <= 255 && starts[3] - ends[2] <= 255) {
                Entry& e = table.m_entries.emplace_back();
                e.begin = std::uint32_t(begin);
                e.amount = amount;
                for (int line = 0; line < kRecordLines; ++line)
                    e.end[line] = std::uint16_t(ends[line] - begin);
                for (int line = 0; line + 1 < kRecordLines; ++line)
                    e.gap[line] = std::uint8_t(starts[line + 1] - ends[line]);
            } else {
                table.m_entries.push_back(table.encode(layoutOfCurrent(), amount, false));
            }
            amount = 0;
        }
        ++lineCount;
        secondLastEmpty = lastEmpty;
        lastEmpty = end == start;
        if (!lastEmpty)
            withText = lineCount;
    });
    // A started record: the lines it lacks are empty, at the end of the file.
    if (lineCount % kRecordLines != 0) {
        for (int k = int(lineCount % kRecordLines); k < kRecordLines; ++k)
            starts[k] = ends[k] = size;
        table.m_entries.push_back(table.encode(layoutOfCurrent(), amount, false));
    }
    const qsizetype entryLines = (lineCount >= 2 && lastEmpty && secondLastEmpty && (lineCount - 2) % kRecordLines == 0)
                                     ? lineCount - 2
                                     : withText;
    // Entries of trailing empty lines only are none (their amounts are 0).
    table.m_entries.resize(size_t((entryLines + kRecordLines - 1) / kRecordLines));
    // The lines a partial last record lacks are empty, at the end of the file.
    if (entryLines % kRecordLines != 0) {
        Entry& last = table.m_entries.back();
        Layout l = table.layout(last);
        for (int k = int(entryLines % kRecordLines); k < kRecordLines; ++k) {
            l.offset[k] = size - l.begin;
            l.length[k] = 0;
        }
        last = table.encode(l, last.amount, false);
    }
    // Wide layouts of entries cut off above.
    if (!table.m_wide.empty()) {
        std::uint32_t wideKept = 0;
        for (const Entry& e : table.m_entries)
            if (e.flags & kWide)
                wideKept = e.begin + 1;
        table.m_wide.resize(wideKept);
    }
    return table;
}

RecordTable RecordTable::fromRecords(const std::vector<Record>& records)
{
    RecordTable table;
    table.m_entries.reserve(records.size());
    for (const Record& r : records)
        (void)table.appendRecord(r);
    return table;
}

QByteArrayView RecordTable::lineBytes(int i, RecordField field) const
{
    const Entry& e = m_entries[size_t(i)];
    const int k = int(field);
    if (e.flags & kWide) [[unlikely]] {
        const Layout& l = m_wide[e.begin];
        return QByteArrayView(buffer(e).constData() + l.begin + l.offset[k], qsizetype(l.length[k]));
    }
    const std::uint32_t start = k == 0 ? 0 : std::uint32_t(e.end[k - 1]) + e.gap[k - 1];
    return QByteArrayView(buffer(e).constData() + e.begin + start, qsizetype(e.end[k] - start));
}

QString RecordTable::text(int i, RecordField field) const
{
    return gbk::decode(lineBytes(i, field));
}

Record RecordTable::record(int i) const
{
    return {text(i, RecordField::Date), amount(i), text(i, RecordField::Category), text(i, RecordField::Description)};
}

std::vector<Record> RecordTable::allRecords() const
{
    std::vector<Record> records;
    records.reserve(m_entries.size());
    for (int i = 0; i < count(); ++i)
        records.push_back(record(i));
    return records;
}

RecordTable::Entry RecordTable::entryFor(const RecordLines& lines, std::int32_t amount)
{
    Layout l;
    l.begin = std::uint32_t(m_typed.size());
    std::uint32_t at = 0;
    for (int k = 0; k < kRecordLines; ++k) {
        l.offset[k] = at;
        l.length[k] = std::uint32_t(lines[size_t(k)].size());
        at += l.length[k];
        m_typed += lines[size_t(k)];
    }
    return encode(l, amount, true);
}

void RecordTable::append(const RecordLines& lines, std::int32_t amount)
{
    m_entries.push_back(entryFor(lines, amount));
    m_total += amount;
}

void RecordTable::replace(int i, const RecordLines& lines, std::int32_t amount)
{
    // The lines may be views of this table's own buffers: copy them first.
    const RecordLines copy{
        QByteArray(lines[0].constData(), lines[0].size()), QByteArray(lines[1].constData(), lines[1].size()),
        QByteArray(lines[2].constData(), lines[2].size()), QByteArray(lines[3].constData(), lines[3].size())};
    const Entry old = m_entries[size_t(i)];
    Entry e = entryFor(copy, amount);
    // Each wide layout belongs to one entry: the new one takes the old one's place.
    if (old.flags & kWide) {
        if (e.flags & kWide) {
            m_wide[old.begin] = m_wide.back();
            m_wide.pop_back();
            e.begin = old.begin;
        } else if (old.begin + 1 == m_wide.size()) {
            m_wide.pop_back();
        }
    }
    m_total += qint64(amount) - old.amount;
    m_entries[size_t(i)] = e;
}

std::optional<QString> RecordTable::appendRecord(const Record& record)
{
    RecordLines lines;
    const QString amountText = QString::number(record.amount);
    const QString* texts[] = {&record.date, &amountText, &record.category, &record.description};
    for (int k = 0; k < kRecordLines; ++k) {
        if (auto problem = encodeField(*texts[k], QString(), lines[size_t(k)]))
            return problem;
    }
    append(lines, record.amount);
    return std::nullopt;
}

void RecordTable::removeLast()
{
    const Entry old = m_entries.back();
    m_total -= old.amount;
    m_entries.pop_back();
    if ((old.flags & kWide) && old.begin + 1 == m_wide.size())
        m_wide.pop_back();
}

QByteArray RecordTable::fileBytes() const
{
    qsizetype size = 2;
    for (const Entry& e : m_entries) {
        if (e.flags & kWide) {
            const Layout& l = m_wide[e.begin];
            size += qsizetype(l.length[0]) + l.length[1] + l.length[2] + l.length[3] + 8;
        } else {
            // The lines fill the record's span but for the gaps between them.
            size += qsizetype(e.end[3]) - e.gap[0] - e.gap[1] - e.gap[2] + 8;
        }
    }
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    const char* source = m_source.constData();
    const qsizetype sourceSize = m_source.size();
    // Records read from a CR LF file are copied in runs: a run of such records lies in
    // the file as read exactly as it is written back.
    qsizetype runBegin = 0;
    qsizetype runEnd = 0;
    const auto flushRun = [&] {
        std::memcpy(out, source + runBegin, size_t(runEnd - runBegin));
        out += runEnd - runBegin;
        runBegin = runEnd = 0;
    };
    for (const Entry& e : m_entries) {
        if (!(e.flags & (kTyped | kWide))) {
            // A gap of two bytes after a line is its CR LF (a line holds no CR at its end);
            // the last line's end is looked at in the bytes.
            const qsizetype end = qsizetype(e.begin) + e.end[3];
            if (e.gap[0] == 2 && e.gap[1] == 2 && e.gap[2] == 2 && end + 2 <= sourceSize && source[end] == '\r' &&
                source[end + 1] == '\n') {
                if (runEnd != e.begin) {
                    flushRun();
                    runBegin = e.begin;
                }
                runEnd = end + 2;
                continue;
            }
        } else if (!(e.flags & kTyped)) {
            const Layout& l = m_wide[e.begin];
            bool crLf = true;
            for (int k = 0; k < kRecordLines && crLf; ++k) {
                const qsizetype end = qsizetype(l.begin) + l.offset[k] + l.length[k];
                const qsizetype next = k + 1 < kRecordLines ? qsizetype(l.begin) + l.offset[k + 1] : end + 2;
                crLf = next == end + 2 && end + 2 <= sourceSize && source[end] == '\r' && source[end + 1] == '\n';
            }
            if (crLf) {
                if (runEnd != l.begin) {
                    flushRun();
                    runBegin = l.begin;
                }
                runEnd = qsizetype(l.begin) + l.offset[3] + l.length[3] + 2;
                continue;
            }
        }
        flushRun();
        const Layout l = layout(e);
        const char* base = buffer(e).constData() + l.begin;
        for (int k = 0; k < kRecordLines; ++k) {
            std::memcpy(out, base + l.offset[k], l.length[k]);
            out += l.length[k];
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    flushRun();
    *out++ = '\r';
    *out++ = '\n';
    Q_ASSERT(out == bytes.constData() + bytes.size());
    return bytes;
}

CategorySource parseCategoryBytes(const QByteArray& bytes)
{
    CategorySource source;
    const qsizetype lineCount = entryLineCount(bytes, 1);
    source.texts.reserve(lineCount);
    source.bytes.reserve(lineCount);
    LineWalker walker(bytes);
    for (qsizetype i = 0; i < lineCount; ++i) {
        const LineSpan span = walker.next();
        source.bytes.append(bytes.mid(span.start, span.length));
        source.texts.append(gbk::decode(source.bytes.constLast()));
    }
    return source;
}

std::optional<QString> categoryFileBytes(const QStringList& categories, const CategorySource& source, QByteArray& bytes)
{
    bytes.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        if (i < source.texts.size() && categories[i] == source.texts[i]) {
            bytes += source.bytes[i];
        } else {
            QByteArray line;
            if (auto problem = encodeField(categories[i], u"类别"_s, line))
                return problem;
            bytes += line;
        }
        bytes += kCrLf;
    }
    bytes += kCrLf;
    return std::nullopt;
}

std::optional<QString> encodeField(QStringView text, const QString& fieldName, QByteArray& bytes)
{
    const QString name = fieldName.isEmpty() ? u"字段"_s : fieldName;
    if (auto problem = fieldtext::controlCharacterMessage(text, name))
        return problem;
    std::optional<QByteArray> encoded = gbk::encode(text);
    if (!encoded) {
        const QString message = gbk::checkEncodable({text}).value_or(u"文字无法以GBK编码保存。"_s);
        return u"“%1”：%2"_s.arg(name, message);
    }
    bytes = std::move(*encoded);
    return std::nullopt;
}

QString recordFileText(const std::vector<Record>& records)
{
    QString text;
    for (const Record& r : records) {
        text += r.date + lines::crlf + QString::number(r.amount) + lines::crlf + r.category + lines::crlf +
                r.description + lines::crlf;
    }
    text += lines::crlf;
    return text;
}

QString categoryFileText(const QStringList& categories)
{
    QString text;
    for (const QString& c : categories)
        text += c + lines::crlf;
    text += lines::crlf;
    return text;
}

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// True when the bytes are well-formed UTF-8 with at least one character beyond ASCII.
bool isUtf8BeyondAscii(QByteArrayView bytes)
{
    bool beyondAscii = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        int follow = 0;
        char32_t least = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            least = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            least = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            least = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n || (data[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (data[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return beyondAscii;
}

// True when the bytes read as GBK without a single byte that GBK does not know: single
// bytes up to 0x80, lead bytes 0x81-0xFE each followed by a trail byte 0x40-0x7E or
// 0x80-0xFE, and every such pair a character of the code page.
bool isReadableAsGbk(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = data[i];
        if (c <= 0x80)
            continue;
        if (c == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = data[++i];
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
    }
    return !gbk::decode(bytes).contains(QChar::ReplacementCharacter);
}

// Whether a file is UTF-8 rather than GBK. A file that starts with a UTF-8 byte-order
// mark is. Otherwise only one that is valid UTF-8 and cannot be read as GBK is: bytes
// that read both ways are GBK, since many GBK texts are valid UTF-8 by chance (the GBK
// bytes of 璐鸿安 read as UTF-8 are 贺谲) and a file taken for UTF-8 is rewritten with
// other bytes at the next save. A UTF-8 file that also reads as GBK shows garbled text
// but keeps its bytes.
bool readsAsUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return true;
    return isUtf8BeyondAscii(bytes) && !isReadableAsGbk(bytes);
}

} // namespace

PreparedBytes prepareLedgerBytes(QByteArray bytes)
{
    PreparedBytes out;
    if (!readsAsUtf8(bytes)) {
        // GBK, possibly with foreign bytes, which are kept as they are.
        out.bytes = std::move(bytes);
        return out;
    }
    out.wasUtf8 = true;
    QByteArrayView rest(bytes);
    // Byte-order marks are no part of the first line.
    while (rest.startsWith(kUtf8Bom))
        rest = rest.sliced(3);
    out.bytes.reserve(rest.size());
    while (!rest.isEmpty()) {
        const qsizetype lf = rest.indexOf('\n');
        const qsizetype end = lf < 0 ? rest.size() : lf;
        const QByteArrayView line = rest.first(end);
        if (std::optional<QByteArray> gbkLine = gbk::encode(QString::fromUtf8(line)))
            out.bytes += *gbkLine;
        else
            out.bytes += line;
        if (lf < 0)
            break;
        out.bytes += '\n';
        rest = rest.sliced(lf + 1);
    }
    return out;
}

std::optional<QString> writeLedgerText(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = gbk::encode(text);
    if (!bytes)
        return gbk::checkEncodable({text}).value_or(u"文本无法以GBK编码保存"_s);
    return replaceFile(path, *bytes);
}
