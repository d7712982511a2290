#include "finder/record_search.h"

#include "base/gbk.h"

#include <QStringMatcher>

#include <algorithm>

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

int indexOf(Side side)
{
    return side == Side::Income ? 0 : 1;
}

} // namespace

QString foldForSearch(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        else
            out[i] = QChar(QChar::toCaseFolded(c));
    }
    return folded;
}

bool isEightDigitDate(QByteArrayView date)
{
    if (date.size() != 8)
        return false;
    return std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
        query.fromDate = from->leftJustified(8, u'0').toLatin1();
    }
    if (!fields.to.trimmed().isEmpty()) {
        const auto to = dateBound(fields.to);
        if (!to)
            return refuse(SearchField::To, u"截止日期不对："_s + kDateForms);
        query.toDate = to->leftJustified(8, u'9').toLatin1();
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

    ParsedSearch out;
    out.query = std::move(query);
    return out;
}

void RecordTextIndex::appendText(SideTexts& texts, const RecordTable& table, int position)
{
    const QString category = gbk::decode(table.lineBytes(position, RecordField::Category));
    const QString description = gbk::decode(table.lineBytes(position, RecordField::Description));
    const qsizetype begin = texts.buffer.size();
    texts.buffer.append(foldForSearch(category));
    texts.buffer.append(QChar(0));
    texts.buffer.append(foldForSearch(description));
    texts.buffer.append(QChar(0));
    texts.begin[size_t(position)] = quint32(begin);
    texts.length[size_t(position)] = quint32(texts.buffer.size() - begin);
}

void RecordTextIndex::update(const RecordTable& table, Side side)
{
    SideTexts& texts = of(side);
    const int known = int(texts.begin.size());
    const int count = table.count();
    if (count < known) {
        // Records taken off the end: their texts are garbage now.
        for (int i = count; i < known; ++i)
            texts.garbage += texts.length[size_t(i)];
        texts.begin.resize(size_t(count));
        texts.length.resize(size_t(count));
    }
    for (int position : texts.stale) {
        if (position < std::min(known, count)) {
            texts.garbage += texts.length[size_t(position)];
            appendText(texts, table, position);
        }
    }
    texts.stale.clear();

    // Texts replaced by others are dropped once they are half of the buffer.
    if (texts.garbage > 0 && texts.garbage * 2 > texts.buffer.size()) {
        QString packed;
        packed.reserve(texts.buffer.size() - texts.garbage);
        for (size_t i = 0; i < texts.begin.size(); ++i) {
            const quint32 begin = quint32(packed.size());
            packed.append(QStringView(texts.buffer).sliced(texts.begin[i], texts.length[i]));
            texts.begin[i] = begin;
        }
        texts.buffer = std::move(packed);
        texts.garbage = 0;
    }

    if (count > known) {
        texts.begin.resize(size_t(count));
        texts.length.resize(size_t(count));
        for (int i = known; i < count; ++i)
            appendText(texts, table, i);
        // A first reading of a whole table leaves room to spare; give it back.
        if (count - known > 1000)
            texts.buffer.squeeze();
    }
}

void RecordTextIndex::forget(Side side, int position)
{
    SideTexts& texts = of(side);
    if (position >= 0 && position < int(texts.begin.size()))
        texts.stale.push_back(position);
}

QStringView RecordTextIndex::foldedText(Side side, int position) const
{
    const SideTexts& texts = of(side);
    return QStringView(texts.buffer).sliced(texts.begin[size_t(position)], texts.length[size_t(position)]);
}

qsizetype RecordTextIndex::memoryBytes() const
{
    qsizetype bytes = 0;
    for (const SideTexts& texts : m_sides) {
        bytes += texts.buffer.capacity() * qsizetype(sizeof(QChar));
        bytes += qsizetype(texts.begin.capacity() + texts.length.capacity()) * qsizetype(sizeof(quint32));
    }
    return bytes;
}

SearchResult searchRecords(const LedgerStore& store, const RecordQuery& query, RecordTextIndex& texts)
{
    SearchResult result;
    std::vector<QStringMatcher> matchers;
    for (const QString& word : query.words)
        matchers.emplace_back(word, Qt::CaseSensitive);

    for (Side side : {Side::Income, Side::Expense}) {
        if (!query.includes(side))
            continue;
        const RecordTable& table = store.table(side);
        if (!matchers.empty())
            texts.update(table, side);
        std::vector<int>& positions = result.positions[size_t(indexOf(side))];
        qint64 sum = 0;
        const int count = table.count();
        for (int i = 0; i < count; ++i) {
            const qint64 amount = table.amount(i);
            if ((query.minimum && amount < *query.minimum) || (query.maximum && amount > *query.maximum))
                continue;
            if (query.hasDateBound()) {
                const QByteArrayView date = table.lineBytes(i, RecordField::Date);
                if (!isEightDigitDate(date) || (query.fromDate && date < QByteArrayView(*query.fromDate)) ||
                    (query.toDate && date > QByteArrayView(*query.toDate)))
                    continue;
            }
            if (!matchers.empty()) {
                const QStringView text = texts.foldedText(side, i);
                const bool all = std::all_of(matchers.begin(), matchers.end(),
                                             [&](const QStringMatcher& m) { return m.indexIn(text) >= 0; });
                if (!all)
                    continue;
            }
            positions.push_back(i);
            sum += amount;
        }
        result.sums[size_t(indexOf(side))] = sum;
    }
    return result;
}

QString searchSummary(const SearchResult& result, SideChoice side)
{
    const auto part = [&](Side s) {
        return u"%1 %2 笔 %3 元"_s.arg(s == Side::Income ? u"收入"_s : u"支出"_s)
            .arg(result.of(s).size())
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
