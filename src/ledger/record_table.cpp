#include "ledger/record_table.h"

#include "base/file_replace.h"
#include "base/gbk.h"
#include "base/text_lines.h"
#include "ledger/file_encoding.h"
#include "ledger/line_scanner.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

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

// The one place a layout is packed into an entry; the load calls it for every record.
RecordTable::Entry RecordTable::encode(const Layout& layout, std::int32_t amount, bool typed)
{
    Entry e;
    e.amount = amount;
    e.flags = typed ? kTyped : 0;
    // Short when the first line starts the record, every line ends within 64 KiB of that
    // start and at most 255 line-end bytes lie between two lines.
    bool fits = layout.offset[0] == 0;
    for (int k = 0; k < kRecordLines; ++k) {
        const std::uint64_t end = std::uint64_t(layout.offset[k]) + layout.length[k];
        fits &= end <= std::numeric_limits<std::uint16_t>::max();
        e.end[k] = std::uint16_t(end);
        if (k + 1 < kRecordLines) {
            const std::uint64_t next = layout.offset[k + 1];
            fits &= next >= end && next - end <= std::numeric_limits<std::uint8_t>::max();
            e.gap[k] = std::uint8_t(next - end);
        }
    }
    if (fits) [[likely]] {
        e.begin = layout.begin;
        return e;
    }
    return wideEntry(layout, amount, typed);
}

RecordTable::Entry RecordTable::wideEntry(const Layout& layout, std::int32_t amount, bool typed)
{
    Entry e;
    e.amount = amount;
    e.flags = std::uint8_t((typed ? kTyped : 0) | kWide);
    e.begin = std::uint32_t(m_wide.size());
    m_wide.push_back(layout);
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
    // entries (EntryLines) are all empty and lie at the end, so they are cut off
    // afterwards. The table is sized from the count of line ends, so it is filled in
    // place, once.
    const qsizetype lineEnds = countLineEnds(bytes);
    table.m_entries.resize(size_t(lineEnds / kRecordLines + 1));
    size_t filled = 0;
    EntryLines lines;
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
        const int k = int(lines.lines() % kRecordLines);
        starts[k] = start;
        ends[k] = end;
        if (k == int(RecordField::Amount)) {
            amount = quickAmount(data + start, data + end);
            table.m_total += amount;
        } else if (k == kRecordLines - 1) {
            table.m_entries[filled++] = table.encode(layoutOfCurrent(), amount, false);
            amount = 0;
        }
        lines.add(end == start);
    });
    // A started record: the lines it lacks are empty, at the end of the file.
    if (lines.lines() % kRecordLines != 0) {
        for (int k = int(lines.lines() % kRecordLines); k < kRecordLines; ++k)
            starts[k] = ends[k] = size;
        table.m_entries[filled++] = table.encode(layoutOfCurrent(), amount, false);
    }
    const qsizetype entryLines = lines.count(kRecordLines);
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
    m_changes.add(i);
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
    m_changes.add(count());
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

std::uint64_t RecordTable::ChangeLog::nextIdentity()
{
    static std::atomic<std::uint64_t> next = 1;
    return next.fetch_add(1, std::memory_order_relaxed);
}
