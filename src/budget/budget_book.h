#pragma once

#include "ledger/installation_layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// A month as one number, yyyymm: March 2026 is 202603.
using MonthKey = int;

// The month of a date, or nothing for a date that is no valid month of a year.
inline MonthKey monthOf(const QDate& date)
{
    return date.year() * 100 + date.month();
}
// The month after and before a month.
MonthKey nextMonth(MonthKey month);
MonthKey previousMonth(MonthKey month);
// "2026年03月"
QString monthText(MonthKey month);

// The month of a record's date bytes: eight ASCII digits whose month is 01 to 12. Any
// other date (short, not digits, month 00 or 13) belongs to no month: 0.
MonthKey monthOfDateBytes(QByteArrayView date);

// The largest budget, in whole yuan: what a 32-bit amount holds.
inline constexpr qint64 kMaxBudget = 2147483647;

// The budgets of one ledger directory, kept in yusuan.ini beside its four ledger files:
// GBK text with CR LF line ends, one line per change, in the order made:
//   202603<TAB>餐饮<TAB>1500   餐饮 has a budget of 1500 yuan from March 2026 on
//   202605<TAB>餐饮<TAB>       餐饮 has no budget from May 2026 on
//   202603<TAB>3000           the whole month's budget, from March 2026 on
// A change holds for its month and every later month until a later change of the same
// category; of two changes for the same month the later line counts. The category is the
// bytes between the first and the last TAB, exactly as the category list holds them.
// A line that cannot be read is kept as it is, and counts for nothing.
class BudgetBook
{
public:
    static QString fileName() { return layout::budgetFileName(); }

    // Reads the bytes of a budget file (line ends LF, CR LF or CR CR LF alike).
    static BudgetBook fromFileBytes(const QByteArray& bytes);
    // The whole file: the bytes as read, then one CR LF-terminated line per change made
    // since. A file that was only read is written back exactly as it was.
    QByteArray fileBytes() const;

    // The numbers (from 1) of the lines that could not be read.
    const QList<int>& unreadableLines() const { return m_unreadable; }

    // The budget of a category (its bytes) in a month; nothing when it has none.
    std::optional<qint64> budget(MonthKey month, QByteArrayView category) const;
    // The budget of the whole month; nothing when none is set.
    std::optional<qint64> wholeBudget(MonthKey month) const;
    // Whether any category or whole month has a budget in any month.
    bool anyBudget() const { return m_anyBudget; }

    // Sets (or with nothing, removes) the budget of a category from a month on. Returns
    // false when that is already so: nothing to change, nothing to write.
    bool set(MonthKey month, const QByteArray& category, std::optional<qint64> yuan);
    bool setWhole(MonthKey month, std::optional<qint64> yuan);

private:
    struct Change
    {
        MonthKey month;
        std::optional<qint64> yuan;
    };
    // Every change of one category (or of the whole month), by month; of equal months the
    // later line last.
    using History = std::vector<Change>;
    static std::optional<qint64> lookUp(const History& history, MonthKey month);
    static void insert(History& history, Change change);
    bool change(History& history, MonthKey month, std::optional<qint64> yuan, const QByteArray& line);

    QByteArray m_read;  // the file as read
    QByteArray m_added; // the lines of the changes made in this run
    std::map<QByteArray, History> m_categories;
    History m_whole;
    QList<int> m_unreadable;
    bool m_anyBudget = false;
};

// A budget as a person types it: whole yuan (spaces around it allowed), or nothing to
// remove the budget. The reason, in words, when it is not a whole number, is negative
// or is beyond the largest budget.
struct BudgetInput
{
    std::optional<qint64> yuan;
    std::optional<QString> problem;
};
BudgetInput parseBudgetInput(const QString& typed);
