#include "finder/record_search.h"

#include "base/gbk.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The separators of the words field: spaces of any kind (the ideographic space
// included) and control characters.
bool separatesWords(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control;
}

int twoDigits(QStringView text, qsizetype at)
{
    return (text[at].unicode() - u'0') * 10 + (text[at + 1].unicode() - u'0');
}

// A date bound as typed: four, six or eight digits, a month 01 to 12 and a day 01 to
// 31. Returns the digits, or nothing when the text is none of these.
std::optional<QString> dateBound(QStringView typed)
{
    const QStringView text = typed.trimmed();
    if (text.size() != 4 && text.size() != 6 && text.size() != 8)
        return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    if (text.size() >= 6) {
        const int month = twoDigits(text, 4);
        if (month < 1 || month > 12)
            return std::nullopt;
    }
    if (text.size() == 8) {
        const int day = twoDigits(text, 6);
        if (day < 1 || day > 31)
            return std::nullopt;
    }
    return text.toString();
}

// An amount bound as typed: a whole number of yuan with an optional sign, in the 64-bit
// range.
std::optional<qint64> amountBound(QStringView typed)
{
    const QStringView text = typed.trimmed();
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

const QString kDateForms = u"请填年、年月或年月日，如 2005、200503、20050312"_s;
const QString kAmountForm = u"请填整数元，如 100 或 -50"_s;

ParsedSearch refuse(SearchField field, const QString& problem)
{
    ParsedSearch out;
    out.badField = field;
    out.problem = problem;
    return out;
}

} // namespace

ParsedSearch parseSearch(const SearchFields& fields)
{
    RecordQuery query;
    query.side = fields.side;

    qsizetype start = -1;
    const QString& words = fields.words;
    for (qsizetype i = 0; i <= words.size(); ++i) {
        const bool separator = i == words.size() || separatesWords(words[i]);
        if (!separator && start < 0)
            start = i;
        if (separator && start >= 0) {
            query.words.append(foldForSearch(QStringView(words).sliced(start, i - start)));
            start = -1;
        }
    }
    // A word that is part of another adds nothing; the longest words are looked for first,
    // as they rule out most records.
    std::sort(query.words.begin(), query.words.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    query.words.removeDuplicates();

    if (!fields.from.trimmed().isEmpty()) {
        const auto from = dateBound(fields.from);
        if (!from)
            return refuse(SearchField::From, u"起始日期不对："_s + kDateForms);
        // A year starts on its 1 January, a month on its first day.
        query.fromDate = (*from + u"0101"_s.right(8 - from->size())).toLatin1();
    }
    if (!fields.to.trimmed().isEmpty()) {
        const auto to = dateBound(fields.to);
        if (!to)
            return refuse(SearchField::To, u"截止日期不对："_s + kDateForms);
        // A year ends on its 31 December, a month on day 31: no day beyond them counts.
        query.toDate = (*to + u"1231"_s.right(8 - to->size())).toLatin1();
    }
    if (query.fromDate && query.toDate && *query.fromDate > *query.toDate)
        return refuse(SearchField::From, u"起始日期晚于截止日期：请让起始日期早于或等于截止日期"_s);

    if (!fields.minimum.trimmed().isEmpty()) {
        query.minimum = amountBound(fields.minimum);
        if (!query.minimum)
            return refuse(SearchField::Minimum, u"最小金额不对："_s + kAmountForm);
    }
    if (!fields.maximum.trimmed().isEmpty()) {
        query.maximum = amountBound(fields.maximum);
        if (!query.maximum)
            return refuse(SearchField::Maximum, u"最大金额不对："_s + kAmountForm);
    }
    if (query.minimum && query.maximum && *query.minimum > *query.maximum)
        return refuse(SearchField::Minimum, u"最小金额大于最大金额：请让最小金额小于或等于最大金额"_s);

    // Made in one step: an empty optional assigned afterwards makes GCC 12 at -O3 warn
    // that the date bounds inside it may be used uninitialized.
    return ParsedSearch{std::move(query), SearchField::Words, QString()};
}

namespace {

// Folds the text from `from` on in place; see foldForSearch.
void foldInPlace(QString& text, qsizetype from)
{
    QChar* data = text.data();
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = data[i].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                data[i] = QChar(char16_t(c + 32));
        } else if (c < 0x3400 || c >= 0xA000) {
            // Ideographs have no case; everything else is folded.
            data[i] = QChar(QChar::toCaseFolded(c));
        }
    }
}

// A field's text as the index holds it: the line feeds that end the texts are the
// index's own, so a control character inside a field (an LF a file kept in its field, a
// tab, a CR) is held as the space it shows as. No word holds one, so none is missed.
void decodeOnto(QString& text, QByteArrayView bytes)
{
    const qsizetype from = text.size();
    gbk::appendDecoded(bytes, text);
    QChar* data = text.data();
    for (qsizetype i = from; i < text.size(); ++i) {
        if (data[i].unicode() < 0x20 || data[i].unicode() == 0x7F ||
            (data[i].unicode() >= 0x80 && data[i].unicode() < 0xA0))
            data[i] = QChar(u' ');
    }
}

// The category and description of one record, each ended by a line feed.
void appendOne(QString& buffer, const RecordTable& table, int position)
{
    decodeOnto(buffer, table.lineBytes(position, RecordField::Category));
    buffer.append(u'\n');
    decodeOnto(buffer, table.lineBytes(position, RecordField::Description));
    buffer.append(u'\n');
}

// Where the text of the record starting at `start` ends: after its second line feed.
qsizetype textEnd(QStringView buffer, qsizetype start)
{
    return buffer.indexOf(u'\n', buffer.indexOf(u'\n', start) + 1) + 1;
}

// Where the text of a record starts, from the start of its block on.
qsizetype textStart(QStringView buffer, const std::vector<quint32>& blockStarts, int position)
{
    qsizetype at = blockStarts[size_t(position / RecordTextIndex::kBlock)];
    for (int skip = position % RecordTextIndex::kBlock; skip > 0; --skip)
        at = textEnd(buffer, at);
    return at;
}

// Decodes the texts of records [first, end) onto the buffer and notes where each block
// starts.
void appendTexts(QString& buffer, std::vector<quint32>& blockStarts, const RecordTable& table, int first, int end)
{
    // For a whole table: room for the most characters the bytes can give, so that the
    // buffer is made once and never copied. The part two-byte characters leave is not
    // written to: of a fresh allocation it takes no memory.
    if (end - first > 1000) {
        qsizetype bytes = 0;
        for (int i = first; i < end; ++i)
            bytes += table.lineBytes(i, RecordField::Category).size() +
                     table.lineBytes(i, RecordField::Description).size() + 2;
        buffer.reserve(buffer.size() + bytes);
    }
    const qsizetype from = buffer.size();
    for (int i = first; i < end; ++i) {
        if (i % RecordTextIndex::kBlock == 0)
            blockStarts.push_back(quint32(buffer.size()));
        appendOne(buffer, table, i);
    }
    foldInPlace(buffer, from);
}

} // namespace

QString foldForSearch(QStringView text)
{
    QString folded = text.toString();
    foldInPlace(folded, 0);
    return folded;
}

namespace {

// Brings a reader up to the table: false when it read another table (and must start
// over); otherwise the positions changed since are added to `changed`.
bool follow(const RecordTable& table, std::uint64_t& followedTable, std::size_t& seen, std::vector<int>& changed)
{
    const bool same = followedTable == table.identity();
    if (same) {
        const std::span<const int> positions = table.changesSince(seen);
        changed.insert(changed.end(), positions.begin(), positions.end());
    }
    followedTable = table.identity();
    seen = table.changeCount();
    return same;
}

} // namespace

// A build on a worker thread: the copies of the tables it reads (they share their bytes
// with the store's tables, which a later change detaches from), the texts it makes, and
// how far each live table was followed when it was copied.
struct RecordTextIndex::Prepared
{
    PerSide<RecordTable> tables; // let go on the worker once decoded
    PerSide<int> counts;
    PerSide<Followed> followed;
    PerSide<QString> buffers;
    PerSide<std::vector<quint32>> blockStarts;
    std::thread worker;

    ~Prepared()
    {
        if (worker.joinable())
            worker.join();
    }
};

RecordTextIndex::RecordTextIndex() = default;
RecordTextIndex::RecordTextIndex(RecordTextIndex&&) noexcept = default;
RecordTextIndex& RecordTextIndex::operator=(RecordTextIndex&&) noexcept = default;
RecordTextIndex::~RecordTextIndex() = default;

void RecordTextIndex::prepare(const LedgerStore& store)
{
    if (m_prepared || m_sides.income.textsOf.table != 0 || m_sides.expense.textsOf.table != 0)
        return;
    auto prepared = std::make_unique<Prepared>();
    for (Side side : {Side::Income, Side::Expense}) {
        const RecordTable& table = store.table(side);
        prepared->tables[side] = table;
        prepared->followed[side] = {table.identity(), table.changeCount()};
    }
    Prepared* job = prepared.get();
    job->worker = std::thread([job] {
        for (Side side : {Side::Income, Side::Expense}) {
            const RecordTable& table = job->tables[side];
            job->blockStarts[side].reserve(size_t((table.count() + kBlock - 1) / kBlock));
            appendTexts(job->buffers[side], job->blockStarts[side], table, 0, table.count());
            job->counts[side] = table.count();
            job->tables[side] = RecordTable();
        }
    });
    m_prepared = std::move(prepared);
}

void RecordTextIndex::takePrepared()
{
    if (!m_prepared)
        return;
    m_prepared->worker.join();
    for (Side side : {Side::Income, Side::Expense}) {
        SideTexts& texts = m_sides[side];
        texts.buffer = std::move(m_prepared->buffers[side]);
        texts.blockStarts = std::move(m_prepared->blockStarts[side]);
        texts.count = m_prepared->counts[side];
        texts.stale.clear();
        texts.textsOf = m_prepared->followed[side];
    }
    m_prepared.reset();
}

void RecordTextIndex::update(const RecordTable& table, Side side)
{
    takePrepared();
    SideTexts& texts = of(side);
    const int count = table.count();
    const auto blocksFor = [](int records) { return size_t((records + kBlock - 1) / kBlock); };
    if (!follow(table, texts.textsOf.table, texts.textsOf.changes, texts.stale)) {
        texts.buffer.clear();
        texts.blockStarts.clear();
        texts.count = 0;
        texts.stale.clear();
    }
    if (count < texts.count) {
        // Records taken off the end.
        texts.buffer.truncate(count == 0 ? 0 : textStart(texts.buffer, texts.blockStarts, count));
        texts.blockStarts.resize(blocksFor(count));
        texts.count = count;
    }
    std::sort(texts.stale.begin(), texts.stale.end());
    texts.stale.erase(std::unique(texts.stale.begin(), texts.stale.end()), texts.stale.end());
    while (!texts.stale.empty() && texts.stale.back() >= texts.count)
        texts.stale.pop_back();
    if (!texts.stale.empty()) {
        // The buffer stays in record order: the texts from the first changed record on are
        // set aside, then put back, the changed ones decoded anew.
        const int first = texts.stale.front();
        const qsizetype cut = textStart(texts.buffer, texts.blockStarts, first);
        const QString tail = QStringView(texts.buffer).sliced(cut).toString();
        texts.buffer.truncate(cut);
        texts.blockStarts.resize(blocksFor(first));
        auto next = texts.stale.begin();
        qsizetype at = 0;
        for (int i = first; i < texts.count; ++i) {
            if (i % kBlock == 0)
                texts.blockStarts.push_back(quint32(texts.buffer.size()));
            const qsizetype end = textEnd(tail, at);
            if (next != texts.stale.end() && *next == i) {
                const qsizetype from = texts.buffer.size();
                appendOne(texts.buffer, table, i);
                foldInPlace(texts.buffer, from);
                ++next;
            } else {
                texts.buffer.append(QStringView(tail).sliced(at, end - at));
            }
            at = end;
        }
        texts.stale.clear();
    }
    if (count > texts.count) {
        texts.blockStarts.reserve(blocksFor(count));
        appendTexts(texts.buffer, texts.blockStarts, table, texts.count, count);
        texts.count = count;
    }
}

const std::vector<quint32>& RecordTextIndex::dates(const RecordTable& table, Side side)
{
    SideTexts& texts = of(side);
    const size_t count = size_t(table.count());
    std::vector<int> changed;
    if (!follow(table, texts.datesOf.table, texts.datesOf.changes, changed))
        texts.dates.clear();
    if (count < texts.dates.size())
        texts.dates.resize(count);
    for (int position : changed) {
        if (size_t(position) < texts.dates.size())
            texts.dates[size_t(position)] = dateNumber(table.lineBytes(position, RecordField::Date));
    }
    if (count > texts.dates.size()) {
        texts.dates.reserve(count);
        for (size_t i = texts.dates.size(); i < count; ++i)
            texts.dates.push_back(dateNumber(table.lineBytes(int(i), RecordField::Date)));
    }
    return texts.dates;
}

qsizetype RecordTextIndex::memoryBytes() const
{
    qsizetype bytes = 0;
    for (const SideTexts* texts : {&m_sides.income, &m_sides.expense}) {
        // The buffer's room past its texts is not written to (see appendTexts).
        bytes += texts->buffer.size() * qsizetype(sizeof(QChar));
        bytes += qsizetype(texts->blockStarts.capacity() * sizeof(quint32));
        bytes += qsizetype(texts->dates.capacity() * sizeof(quint32));
    }
    return bytes;
}

namespace {

} // namespace

quint32 dateNumber(QByteArrayView date)
{
    if (date.size() != 8)
        return 0;
    quint64 v = 0;
    std::memcpy(&v, date.data(), 8);
    // Each byte must be 0x30..0x39: high nibble 3, and adding 6 must not carry past it.
    constexpr quint64 kNibbles = 0xF0F0F0F0F0F0F0F0ULL;
    constexpr quint64 kThrees = 0x3030303030303030ULL;
    if ((v & kNibbles) != kThrees || ((v + 0x0606060606060606ULL) & kNibbles) != kThrees)
        return 0;
    quint32 number = 0;
    for (const char digit : date)
        number = number * 10 + quint32(digit - '0');
    return number + 1;
}

namespace {

// Where a word occurs in the text from `from` on: its first character is looked for with
// the vector search of QStringView, the rest compared where it is found.
qsizetype findWord(QStringView text, qsizetype from, QStringView word)
{
    if (word.isEmpty())
        return from < text.size() ? from : -1;
    const QChar first = word.front();
    const QStringView rest = word.sliced(1);
    while (true) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at + word.size() > text.size())
            return -1;
        if (text.sliced(at + 1, rest.size()) == rest)
            return at;
        from = at + 1;
    }
}

quint32 boundNumber(const std::optional<QByteArray>& bound, quint32 otherwise)
{
    return bound ? dateNumber(*bound) : otherwise;
}

} // namespace

SearchResult searchRecords(const LedgerStore& store, const RecordQuery& query, RecordTextIndex& texts)
{
    SearchResult result;
    const QStringList& words = query.words;
    const bool dated = query.hasDateBound();
    const quint32 fromKey = boundNumber(query.fromDate, 1);
    const quint32 toKey = boundNumber(query.toDate, ~quint32(0));
    const qint64 minimum = query.minimum.value_or(std::numeric_limits<qint64>::min());
    const qint64 maximum = query.maximum.value_or(std::numeric_limits<qint64>::max());

    for (Side side : {Side::Income, Side::Expense}) {
        if (!query.includes(side))
            continue;
        const RecordTable& table = store.table(side);
        std::vector<int>& positions = result.positions[side];
        qint64 sum = 0;
        // Dates from the kept numbers, amounts from the table.
        const quint32* dates = dated ? texts.dates(table, side).data() : nullptr;
        const auto passes = [&](int i) {
            if (dated && (dates[i] < fromKey || dates[i] > toKey))
                return false;
            const qint64 amount = table.amount(i);
            return amount >= minimum && amount <= maximum;
        };
        const auto take = [&](int i) {
            positions.push_back(i);
            sum += table.amount(i);
        };
        if (words.isEmpty()) {
            const int count = table.count();
            if (!dated && !query.minimum && !query.maximum) {
                // Every record matches: the side is not listed, only summed.
                result.wholeSide[side] = count;
                for (int i = 0; i < count; ++i)
                    sum += table.amount(i);
            } else if (dated) {
                // The date bound alone rules out most records: a tight pass over the kept
                // numbers (one unsigned comparison for both ends), amounts only for the rest.
                const quint32 span = toKey - fromKey;
                for (int i = 0; i < count; ++i) {
                    if (dates[i] - fromKey <= span) {
                        const qint64 amount = table.amount(i);
                        if (amount >= minimum && amount <= maximum) {
                            positions.push_back(i);
                            sum += amount;
                        }
                    }
                }
            } else {
                for (int i = 0; i < count; ++i) {
                    if (passes(i))
                        take(i);
                }
            }
        } else {
            // The first (longest) word is looked for through the whole side at once; each
            // record it lands in is then checked for the rest.
            texts.update(table, side);
            const QStringView buffer = texts.buffer(side);
            const std::vector<quint32>& blockStarts = texts.blockStarts(side);
            // The record the last hit was in, or the one after it: its position and where
            // its text starts. Hits come in buffer order, so it only moves on.
            int record = 0;
            qsizetype recordStart = 0;
            qsizetype from = 0;
            while (true) {
                const qsizetype hit = findWord(buffer, from, words.front());
                if (hit < 0)
                    break;
                // A hit blocks ahead is reached through the block starts, the rest of the way
                // by counting line feeds.
                const int block =
                    int(std::upper_bound(blockStarts.begin(), blockStarts.end(), quint32(hit)) - blockStarts.begin()) -
                    1;
                if (block * RecordTextIndex::kBlock > record) {
                    record = block * RecordTextIndex::kBlock;
                    recordStart = blockStarts[size_t(block)];
                }
                // Every second line feed before the hit ends a record before the hit's; the
                // hit's record starts after the last of those.
                const char16_t* units = buffer.utf16();
                const qsizetype lineFeeds = std::count(units + recordStart, units + hit, u'\n');
                if (lineFeeds >= 2) {
                    record += int(lineFeeds / 2);
                    qsizetype last = buffer.lastIndexOf(u'\n', hit - 1);
                    if (lineFeeds % 2 == 1)
                        last = buffer.lastIndexOf(u'\n', last - 1);
                    recordStart = last + 1;
                }
                const qsizetype recordEnd = textEnd(buffer, recordStart);
                const int i = record;
                const QStringView text = buffer.sliced(recordStart, recordEnd - recordStart);
                from = recordEnd;
                ++record;
                recordStart = recordEnd;
                if (!passes(i))
                    continue;
                if (std::all_of(words.begin() + 1, words.end(),
                                [&](const QString& word) { return findWord(text, 0, word) >= 0; }))
                    take(i);
            }
        }
        result.sums[side] = sum;
    }
    return result;
}

std::vector<int> SearchResult::of(Side side) const
{
    if (wholeSide[side] < 0)
        return positions[side];
    std::vector<int> all(static_cast<size_t>(wholeSide[side]));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

qsizetype SearchResult::indexOf(Side side, int position) const
{
    if (wholeSide[side] >= 0)
        return position >= 0 && position < wholeSide[side] ? position : -1;
    const std::vector<int>& listed = positions[side];
    const auto it = std::lower_bound(listed.begin(), listed.end(), position);
    return it != listed.end() && *it == position ? qsizetype(it - listed.begin()) : -1;
}

QString searchSummary(const SearchResult& result, SideChoice side)
{
    const auto part = [&](Side s) {
        return u"%1 %2 笔 %3 元"_s.arg(s == Side::Income ? u"收入"_s : u"支出"_s)
            .arg(result.countOf(s))
            .arg(result.sumOf(s));
    };
    QString text = u"找到 %1 笔："_s.arg(result.count());
    switch (side) {
    case SideChoice::Both:
        return text + part(Side::Income) + u"，"_s + part(Side::Expense);
    case SideChoice::Income:
        return text + part(Side::Income);
    case SideChoice::Expense:
        return text + part(Side::Expense);
    }
    return text;
}
