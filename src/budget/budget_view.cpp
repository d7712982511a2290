/*
 * Builds the month and year budget views from the expense records, the listed expense categories
 * and the budget book. SpendingTally caches each expense record's month, amount and tracked
 * category id, and keeps sums per month and category plus totals per month. track must name the
 * categories first; sync then counts appended records, and recordChanged replaces one record's
 * share. The view builders put rows with a budget first, then rows without one, then an
 * other-categories row for untracked spending, then a total. budgetLineFor words the budget state
 * of one record.
 */
#include "budget/budget_view.h"

#include "base/field_text.h"

#include <QSet>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Text holding a control character is shown through fieldtext::singleLine; any other text is shown
// as it is, and matching always uses the bytes.
QString shownCategory(const QString& text)
{
    return fieldtext::hasControlCharacter(text) ? fieldtext::singleLine(text) : text;
}

const QString kOther = u"其他类别"_s;
const QString kTotal = u"合计"_s;

} // namespace

void SpendingTally::track(const std::vector<QByteArray>& categories)
{
    // Tracking the same list again keeps every count; any other list clears them, and the next
    // sync rebuilds them in full.
    if (categories == m_tracked)
        return;
    m_tracked = categories;
    m_built = false;
    m_shares.clear();
    m_sums.clear();
    m_monthTotals.clear();
    m_categoryIds.clear();
    // Ids are positions in the list; emplace keeps the first id of a repeated category.
    for (const QByteArray& bytes : m_tracked)
        m_categoryIds.emplace(std::string(bytes.constData(), size_t(bytes.size())), std::int32_t(m_categoryIds.size()));
}

SpendingTally::Share SpendingTally::shareOf(const RecordTable& expense, int position) const
{
    Share share;
    share.month = monthOfDateBytes(expense.lineBytes(position, RecordField::Date));
    share.amount = expense.amount(position);
    // A record with no valid month counts toward nothing, and with no categories tracked the
    // category lookup is skipped.
    if (share.month == 0 || m_categoryIds.empty())
        return share;
    const QByteArrayView bytes = expense.lineBytes(position, RecordField::Category);
    if (const auto found = m_categoryIds.find(std::string_view(bytes.data(), size_t(bytes.size())));
        found != m_categoryIds.end())
        share.category = found->second;
    return share;
}

void SpendingTally::count(const Share& share, int sign)
{
    if (share.month == 0)
        return;
    // Spending in an untracked category still enters the month total, which is how the other row
    // is found later.
    if (share.category >= 0)
        m_sums[key(share.month, share.category)] += sign * qint64(share.amount);
    m_monthTotals[share.month] += sign * qint64(share.amount);
}

void SpendingTally::sync(const RecordTable& expense)
{
    // A table with fewer records than are counted cannot be updated step by step, so the shares
    // and sums are rebuilt from record 0.
    if (!m_built || expense.count() < counted()) {
        m_shares.clear();
        m_sums.clear();
        m_monthTotals.clear();
    }
    m_built = true;
    m_shares.reserve(size_t(expense.count()));
    // Only records past those already counted are added, one share per new record.
    for (int i = counted(); i < expense.count(); ++i) {
        m_shares.push_back(shareOf(expense, i));
        count(m_shares.back(), 1);
    }
}

void SpendingTally::recordChanged(const RecordTable& expense, int position)
{
    if (!m_built)
        return;
    // A record that is already counted has its old share taken away and its new one added; a
    // record past the count is picked up by the sync below.
    if (position >= 0 && position < counted() && expense.count() >= counted()) {
        Share& share = m_shares[size_t(position)];
        count(share, -1);
        share = shareOf(expense, position);
        count(share, 1);
    }
    sync(expense);
}

void syncSpending(const LedgerStore& store, SpendingTally& tally)
{
    std::vector<QByteArray> tracked;
    for (const ListedCategory& c : listedExpenseCategories(store))
        tracked.push_back(c.bytes);
    tally.track(tracked);
    tally.sync(store.table(Side::Expense));
}

qint64 SpendingTally::spent(MonthKey month, QByteArrayView category) const
{
    // An untracked category reports zero spending.
    const auto id = m_categoryIds.find(std::string_view(category.data(), size_t(category.size())));
    if (id == m_categoryIds.end())
        return 0;
    const auto sum = m_sums.find(key(month, id->second));
    return sum == m_sums.end() ? 0 : sum->second;
}

qint64 SpendingTally::monthTotal(MonthKey month) const
{
    const auto total = m_monthTotals.find(month);
    return total == m_monthTotals.end() ? 0 : total->second;
}

std::vector<ListedCategory> listedExpenseCategories(const LedgerStore& store)
{
    const QStringList& list = store.categories(Side::Expense);
    const CategorySource& source = store.categorySource(Side::Expense);
    std::vector<ListedCategory> out;
    QSet<QByteArray> seen;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QByteArray bytes;
        // While the listed text still matches the text read from the source, the source's own
        // bytes are used, so the category matches records byte for byte; otherwise the text is
        // encoded again.
        if (i < source.texts.size() && list[i] == source.texts[i])
            bytes = source.bytes[i];
        else if (encodeField(list[i], QString(), bytes))
            continue; // a text no file can hold has no records either
        // Two texts with the same bytes are listed once, at the first.
        if (seen.contains(bytes))
            continue;
        seen.insert(bytes);
        out.push_back({shownCategory(list[i]), bytes});
    }
    return out;
}

BudgetMonthView budgetMonthView(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally,
                                MonthKey month, const QDate& today)
{
    BudgetMonthView view;
    view.month = month;
    std::vector<BudgetMonthRow> without;
    qint64 listedSpent = 0;
    // The total's spending is the tally's month total, which includes untracked categories.
    BudgetMonthRow total{BudgetRowKind::Total, kTotal, {}, std::nullopt, tally.monthTotal(month)};
    for (const ListedCategory& c : listedExpenseCategories(store)) {
        BudgetMonthRow row{BudgetRowKind::Category, c.shown, c.bytes, book.budget(month, c.bytes),
                           tally.spent(month, c.bytes)};
        listedSpent += row.spent;
        if (row.budget) {
            // The total's budget sums only the categories that have one, and stays empty when none
            // do.
            total.budget = total.budget.value_or(0) + *row.budget;
            view.rows.push_back(std::move(row));
        } else {
            without.push_back(std::move(row));
        }
    }
    for (BudgetMonthRow& row : without)
        view.rows.push_back(std::move(row));
    // Spending outside the listed categories gets its own row: a total of 900 with 700 listed
    // gives an other row of 200.
    if (const qint64 other = total.spent - listedSpent; other != 0)
        view.rows.push_back({BudgetRowKind::Other, kOther, {}, std::nullopt, other});
    view.rows.push_back(total);
    // The whole-month budget is kept beside the rows; the total row's budget stays the sum of the
    // categories.
    view.wholeBudget = book.wholeBudget(month);
    if (monthOf(today) == month)
        view.pace = double(today.day()) / today.daysInMonth();
    return view;
}

bool BudgetYearRow::hasBudget() const
{
    return std::any_of(monthBudgets.begin(), monthBudgets.end(), [](const auto& b) { return b.has_value(); });
}

qint64 BudgetYearRow::budget() const
{
    return std::accumulate(monthBudgets.begin(), monthBudgets.end(), qint64(0),
                           [](qint64 sum, const auto& b) { return sum + b.value_or(0); });
}

qint64 BudgetYearRow::spent() const
{
    return std::accumulate(monthSpent.begin(), monthSpent.end(), qint64(0));
}

BudgetYearView budgetYearView(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally, int year)
{
    BudgetYearView view;
    view.year = year;
    std::vector<BudgetYearRow> without;
    BudgetYearRow other{BudgetRowKind::Other, kOther, {}, {}, {}};
    BudgetYearRow total{BudgetRowKind::Total, kTotal, {}, {}, {}};
    for (int m = 0; m < 12; ++m) {
        // The other row starts at each month's total, and each listed category's spending is taken
        // from it below.
        total.monthSpent[size_t(m)] = tally.monthTotal(year * 100 + m + 1);
        other.monthSpent[size_t(m)] = total.monthSpent[size_t(m)];
    }
    for (const ListedCategory& c : listedExpenseCategories(store)) {
        BudgetYearRow row{BudgetRowKind::Category, c.shown, c.bytes, {}, {}};
        for (int m = 0; m < 12; ++m) {
            const MonthKey month = year * 100 + m + 1;
            row.monthBudgets[size_t(m)] = book.budget(month, c.bytes);
            row.monthSpent[size_t(m)] = tally.spent(month, c.bytes);
            other.monthSpent[size_t(m)] -= row.monthSpent[size_t(m)];
            // Each month's total budget is the sum of the categories budgeted in that month.
            if (row.monthBudgets[size_t(m)])
                total.monthBudgets[size_t(m)] =
                    total.monthBudgets[size_t(m)].value_or(0) + *row.monthBudgets[size_t(m)];
        }
        (row.hasBudget() ? view.rows : without).push_back(std::move(row));
    }
    for (BudgetYearRow& row : without)
        view.rows.push_back(std::move(row));
    if (std::any_of(other.monthSpent.begin(), other.monthSpent.end(), [](qint64 s) { return s != 0; }))
        view.rows.push_back(other);
    // Where a whole-month budget is set, it replaces the category sum in that month's total.
    for (int m = 0; m < 12; ++m) {
        if (auto whole = book.wholeBudget(year * 100 + m + 1))
            total.monthBudgets[size_t(m)] = whole;
    }
    view.rows.push_back(total);
    return view;
}

std::optional<BudgetLine> budgetLineFor(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally,
                                        int position, const QDate& today)
{
    const RecordTable& expense = store.table(Side::Expense);
    // No line at all when the book holds no budget, which skips the lookups.
    if (position < 0 || position >= expense.count() || !book.anyBudget())
        return std::nullopt;
    const MonthKey month = monthOfDateBytes(expense.lineBytes(position, RecordField::Date));
    if (month == 0)
        return std::nullopt;
    const QByteArrayView category = expense.lineBytes(position, RecordField::Category);
    const std::optional<qint64> budget = book.budget(month, category);
    // A category the tally does not track has no counted spending, so it gets no line.
    if (!budget || !tally.tracks(category))
        return std::nullopt;
    const qint64 left = *budget - tally.spent(month, category);
    // The current month reads as 本月; any other month is named.
    const QString when = month == monthOf(today) ? u"本月"_s : monthText(month);
    const QString name = shownCategory(expense.category(position));
    if (left < 0)
        return BudgetLine{u"%1%2已超预算 %3 元"_s.arg(when, name).arg(-left), true};
    return BudgetLine{u"%1%2预算剩余 %3 元"_s.arg(when, name).arg(left), false};
}
