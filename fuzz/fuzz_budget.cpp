// Any bytes as a budget file: reading never fails and writes the bytes back as they were;
// a change added to them reads back with the same budgets, the same unreadable lines and
// the change; any text as a typed budget gives a budget in range or a reason.
#include "budget/budget_book.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    BudgetBook book = BudgetBook::fromFileBytes(input);
    if (book.fileBytes() != input)
        std::abort();
    const QByteArray category = input.left(8).replace('\n', ' ').replace('\r', ' ');
    const std::optional<qint64> before = book.budget(202603, category);
    const std::optional<qint64> whole = book.wholeBudget(202612);
    const std::optional<qint64> wanted = before ? std::nullopt : std::optional<qint64>(kMaxBudget);
    book.set(202605, category, wanted);
    const BudgetBook reread = BudgetBook::fromFileBytes(book.fileBytes());
    if (reread.fileBytes() != book.fileBytes() || reread.unreadableLines() != book.unreadableLines() ||
        reread.budget(202603, category) != before || reread.budget(202605, category) != wanted ||
        reread.wholeBudget(202612) != whole)
        std::abort();
    const BudgetInput typed = parseBudgetInput(QString::fromUtf8(input));
    if (typed.yuan && (typed.problem || *typed.yuan < 0 || *typed.yuan > kMaxBudget))
        std::abort();
    return 0;
}
