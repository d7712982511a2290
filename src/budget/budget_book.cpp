/*
 * Reads and writes the budget file and answers budget questions from it. fromFileBytes keeps the
 * read bytes untouched and splits each line into a month, an optional category and an amount. Each
 * change goes into a per-category history or the whole-month history, each kept sorted by month.
 * set and setWhole append a line to m_added only when the budget really changes. lookUp finds the
 * latest change at or before a month, and parseBudgetInput checks amounts as typed.
 */
#include "budget/budget_book.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool allDigits(QByteArrayView bytes)
{
    // An empty field is not all digits, so it never passes as a number.
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArrayView trimmedSpaces(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && bytes.front() == ' ')
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return bytes;
}

// "yyyymm" with a month 01 to 12.
std::optional<MonthKey> monthField(QByteArrayView field)
{
    field = trimmedSpaces(field);
    // Six digits keep the year at four: "202603" gives month 3, while "202613" fails on the month.
    if (field.size() != 6 || !allDigits(field))
        return std::nullopt;
    const int value = field.toInt();
    const int month = value % 100;
    if (month < 1 || month > 12)
        return std::nullopt;
    return value;
}

// Whole yuan up to the largest budget, or empty for no budget.
std::optional<std::optional<qint64>> amountField(QByteArrayView field)
{
    field = trimmedSpaces(field);
    // The outer optional says whether the field could be read; an empty field reads as no budget.
    if (field.isEmpty())
        return std::optional<qint64>();
    // The length check comes before parsing, so toLongLong sees at most ten digits.
    if (field.size() > 10 || !allDigits(field))
        return std::nullopt;
    const qint64 value = field.toLongLong();
    if (value > kMaxBudget)
        return std::nullopt;
    return std::optional<qint64>(value);
}

QByteArray monthBytes(MonthKey month)
{
    // Pads a year below 1000 back to six digits so monthField can read the line again.
    return QByteArray::number(month).rightJustified(6, '0');
}

} // namespace

MonthKey nextMonth(MonthKey month)
{
    // December rolls into January of the next year: 202612 gives 202701, and previousMonth turns
    // 202701 back into 202612.
    return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1;
}

MonthKey previousMonth(MonthKey month)
{
    return month % 100 == 1 ? (month / 100 - 1) * 100 + 12 : month - 1;
}

QString monthText(MonthKey month)
{
    return u"%1年%2月"_s.arg(month / 100).arg(month % 100, 2, 10, QChar(u'0'));
}

MonthKey monthOfDateBytes(QByteArrayView date)
{
    if (date.size() != 8)
        return 0;
    const char* d = date.data();
    for (int i = 0; i < 8; ++i) {
        if (d[i] < '0' || d[i] > '9')
            return 0;
    }
    // The digits are decoded by hand: "20260315" gives year 2026, month 3 and key 202603.
    const int month = (d[4] - '0') * 10 + (d[5] - '0');
    if (month < 1 || month > 12)
        return 0;
    const int year = (d[0] - '0') * 1000 + (d[1] - '0') * 100 + (d[2] - '0') * 10 + (d[3] - '0');
    return year * 100 + month;
}

BudgetBook BudgetBook::fromFileBytes(const QByteArray& bytes)
{
    BudgetBook book;
    book.m_read = bytes;
    QByteArrayView rest(bytes);
    int number = 0;
    while (!rest.isEmpty()) {
        const qsizetype lf = rest.indexOf('\n');
        // Splits at LF only; the CRs stripped below make LF, CR LF and CR CR LF each end one line.
        QByteArrayView line = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        // Counts blank lines too, so the unreadable-line numbers match the file's own lines.
        ++number;
        while (line.endsWith('\r'))
            line.chop(1);
        if (trimmedSpaces(line).isEmpty())
            continue;
        const qsizetype firstTab = line.indexOf('\t');
        const qsizetype lastTab = line.lastIndexOf('\t');
        // The month lies before the first TAB and the amount after the last, so a category may
        // itself contain TABs; a line with no TAB fails both.
        const std::optional<MonthKey> month = firstTab < 0 ? std::nullopt : monthField(line.first(firstTab));
        const auto yuan = lastTab < 0 ? std::nullopt : amountField(line.sliced(lastTab + 1));
        if (!month || !yuan) {
            book.m_unreadable.append(number);
            continue;
        }
        // One TAB means a whole-month line; with two or more, the bytes between the outer TABs,
        // possibly empty, are the category.
        if (firstTab == lastTab) {
            insert(book.m_whole, {*month, *yuan});
        } else {
            const QByteArray category = line.sliced(firstTab + 1, lastTab - firstTab - 1).toByteArray();
            insert(book.m_categories[category], {*month, *yuan});
        }
        // Only a change that sets an amount makes anyBudget true; removals alone leave it false.
        book.m_anyBudget = book.m_anyBudget || yuan->has_value();
    }
    return book;
}

QByteArray BudgetBook::fileBytes() const
{
    if (m_added.isEmpty())
        return m_read;
    QByteArray bytes = m_read;
    // A hand-edited file may end without a line end: the first new line starts a line.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += "\r\n";
    return bytes + m_added;
}

void BudgetBook::insert(History& history, Change change)
{
    // After every change of the same month or earlier: the later line counts.
    const auto at = std::upper_bound(history.begin(), history.end(), change.month,
                                     [](MonthKey month, const Change& c) { return month < c.month; });
    history.insert(at, change);
}

std::optional<qint64> BudgetBook::lookUp(const History& history, MonthKey month)
{
    // The change before the first later one holds: with changes at 202603 and 202605, 202604 gets
    // March's amount, and 202602 gets none.
    const auto after = std::upper_bound(history.begin(), history.end(), month,
                                        [](MonthKey m, const Change& c) { return m < c.month; });
    if (after == history.begin())
        return std::nullopt;
    return std::prev(after)->yuan;
}

std::optional<qint64> BudgetBook::budget(MonthKey month, QByteArrayView category) const
{
    // Copies the view into a QByteArray to search the map by key.
    const auto found = m_categories.find(category.toByteArray());
    return found == m_categories.end() ? std::nullopt : lookUp(found->second, month);
}

std::optional<qint64> BudgetBook::wholeBudget(MonthKey month) const
{
    return lookUp(m_whole, month);
}

bool BudgetBook::change(History& history, MonthKey month, std::optional<qint64> yuan, const QByteArray& line)
{
    // A removal compares equal to having no budget, so removing a budget that is already absent
    // writes nothing.
    if (lookUp(history, month) == yuan)
        return false;
    insert(history, {month, yuan});
    // New lines pile up in m_added and follow the read bytes in fileBytes.
    m_added += line + "\r\n";
    m_anyBudget = m_anyBudget || yuan.has_value();
    return true;
}

bool BudgetBook::set(MonthKey month, const QByteArray& category, std::optional<qint64> yuan)
{
    const QByteArray amount = yuan ? QByteArray::number(*yuan) : QByteArray();
    return change(m_categories[category], month, yuan, monthBytes(month) + '\t' + category + '\t' + amount);
}

bool BudgetBook::setWhole(MonthKey month, std::optional<qint64> yuan)
{
    const QByteArray amount = yuan ? QByteArray::number(*yuan) : QByteArray();
    return change(m_whole, month, yuan, monthBytes(month) + '\t' + amount);
}

BudgetInput parseBudgetInput(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    // A sign is accepted so that "-0" reads as zero and other negatives get their own message.
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    const bool whole =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!whole)
        return {std::nullopt, u"预算要填整数元，例如 1500；清空则取消预算。"_s};
    // Leading zeros are no part of the size.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.sliced(1);
    // After the zeros are stripped, "-000" is "0" and allowed, while "-5" is refused.
    const bool zero = digits == u"0";
    if (negative && !zero)
        return {std::nullopt, u"预算不能是负数。"_s};
    // The digit count is checked first so toLongLong never sees more than ten digits.
    if (digits.size() > 10 || digits.toLongLong() > kMaxBudget)
        return {std::nullopt, u"预算最多 2147483647 元。"_s};
    return {digits.toLongLong(), std::nullopt};
}
