#pragma once

#include "budget/budget_book.h"
#include "ledger/ledger_store.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the expense records spent, by month and by category of the expense list, kept up
// to date as records are added and changed, so that a month's figures are at hand without
// reading every record. Each record's share (its month, its category and its amount) is
// kept, so a changed record can be taken out as it was. Only the listed categories are
// told apart; the rest count in the month's total only.
class SpendingTally
{
public:
    // The categories (their bytes as stored) told apart. A list other than the one
    // counted with clears the tally: the next sync counts every record again.
    void track(const std::vector<QByteArray>& categories);
    // Brings the tally up to the table: the first call counts every record, later ones
    // the records added since; a table that shrank is counted anew.
    void sync(const RecordTable& expense);
    // The record at position was rewritten or added: its old share is taken out, the new
    // counted. Does nothing before the first sync, which will count it as it is.
    void recordChanged(const RecordTable& expense, int position);
    bool built() const { return m_built; }

    // The sum of a month's expense records in a tracked category (its bytes as stored); 0
    // for a category not tracked.
    qint64 spent(MonthKey month, QByteArrayView category) const;
    // The sum of all of a month's expense records.
    qint64 monthTotal(MonthKey month) const;
    bool tracks(QByteArrayView category) const
    {
        return m_categoryIds.find(std::string_view(category.data(), size_t(category.size()))) != m_categoryIds.end();
    }
    // How many records the tally has counted.
    int counted() const { return int(m_shares.size()); }

private:
    struct Share
    {
        MonthKey month = 0;         // 0: the record's date is no month
        std::int32_t category = -1; // index of a tracked category, -1 for any other
        std::int32_t amount = 0;
    };
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    Share shareOf(const RecordTable& expense, int position) const;
    void count(const Share& share, int sign);
    static std::uint64_t key(MonthKey month, std::int32_t category)
    {
        return (std::uint64_t(std::uint32_t(month)) << 32) | std::uint32_t(category);
    }

    bool m_built = false;
    std::vector<QByteArray> m_tracked;
    std::vector<Share> m_shares;
    std::unordered_map<std::string, std::int32_t, Hash, std::equal_to<>> m_categoryIds;
    std::unordered_map<std::uint64_t, qint64> m_sums;
    std::unordered_map<MonthKey, qint64> m_monthTotals;
};

// The tally told the expense list's categories and brought up to the expense table.
void syncSpending(const LedgerStore& store, SpendingTally& tally);

// One row of the month or year view.
enum class BudgetRowKind {
    Category, // a category of the expense category list
    Other,    // records whose category is not in the list, summed: 其他类别
    Total,    // the whole month or year: 合计
};

struct BudgetMonthRow
{
    BudgetRowKind kind = BudgetRowKind::Category;
    QString category; // as shown
    QByteArray bytes; // as stored; empty for the other and total rows
    std::optional<qint64> budget;
    qint64 spent = 0;
};

// BudgetMonth with BudgetList: every category of the expense list, in the list's order,
// those with a budget for the month first; then 其他类别 when records of the month lie
// outside the list; then the total row, whose budget is the sum of the category budgets.
struct BudgetMonthView
{
    MonthKey month = 0;
    std::vector<BudgetMonthRow> rows;
    std::optional<qint64> wholeBudget; // BudgetTotal: the budget of the whole month, if set
    // The share of the month that has passed, 0 to 1, for the current month only.
    std::optional<double> pace;
};
BudgetMonthView budgetMonthView(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally,
                                MonthKey month, const QDate& today);

struct BudgetYearRow
{
    BudgetRowKind kind = BudgetRowKind::Category;
    QString category;
    QByteArray bytes;
    std::array<std::optional<qint64>, 12> monthBudgets;
    std::array<qint64, 12> monthSpent{};
    bool hasBudget() const;
    qint64 budget() const; // the sum of the months' budgets
    qint64 spent() const;
};

// BudgetYear: a row per category of the list (those with a budget in some month of the
// year first), 其他类别, and the total row, whose month budgets are the whole month's
// budget where one is set, else the sum of the category budgets.
struct BudgetYearView
{
    int year = 0;
    std::vector<BudgetYearRow> rows;
};
BudgetYearView budgetYearView(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally, int year);

// The expense categories of the list as shown and as stored, each stored text once.
struct ListedCategory
{
    QString shown;
    QByteArray bytes;
};
std::vector<ListedCategory> listedExpenseCategories(const LedgerStore& store);

// The line the expense screen shows after a record of a listed category with a budget for the
// record's month was stored: "本月餐饮预算剩余 120 元" or "本月餐饮已超预算 35 元" (over is
// true then). Nothing when that category has no budget for that month.
struct BudgetLine
{
    QString text;
    bool over = false;
};
// A record of today's month says 本月, one of another month names it ("2026年03月…").
std::optional<BudgetLine> budgetLineFor(const LedgerStore& store, const BudgetBook& book, const SpendingTally& tally,
                                        int position, const QDate& today);
