// Any bytes as a CSV bill: reading gives a bill or a reason; every row's texts lie inside
// the bill's one text; a row that may be imported has a date of eight digits and an
// amount above nothing that fits the ledger; the preview made of it over an empty ledger
// gives one-line descriptions, a category of the side's list and no negative amount.
#include "bill_checks.h"
#include "import/bill_import.h"
#include "ledger/ledger_store.h"
#include "session/installation.h"

#include <algorithm>
#include <cstdint>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    BillRead read = readBillText(input);
    checkBillRead(read);
    if (!read.bill)
        return 0;
    for (const BillRow& row : read.bill->rows) {
        if (row.skipReason.isEmpty()) {
            const QString date = row.date();
            check(date.size() == 8 && std::all_of(date.cbegin(), date.cend(), [](QChar c) { return c.isDigit(); }));
            check(row.fen > 0 && row.fen / 100 < std::numeric_limits<std::int32_t>::max());
        }
    }

    LedgerStore store;
    store.categories(Side::Income) = starterCategories(true);
    store.categories(Side::Expense) = starterCategories(false);
    const ImportPlan plan(std::move(*read.bill), store, ImportMemory());
    for (const ImportRow& row : plan.rows()) {
        check(row.yuan >= 0);
        if (row.state != RowState::New)
            continue;
        check(std::none_of(row.description.cbegin(), row.description.cend(),
                           [](QChar c) { return c.unicode() < 0x20 || c == QChar::LineSeparator; }));
        check(store.categories(row.bill.side).contains(row.category));
    }
    return 0;
}
