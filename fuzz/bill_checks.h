#pragma once

#include "import/bill_reader.h"

#include <cstdlib>

// Ends the run as a fault when what must hold does not.
inline void check(bool holds)
{
    if (!holds)
        std::abort();
}

// A bill read from any bytes: a bill or a reason, never both, and every row's texts
// inside the bill's one text.
inline void checkBillRead(const BillRead& read)
{
    check(read.bill.has_value() != !read.error.isEmpty());
    if (!read.bill)
        return;
    const QChar* begin = read.bill->texts ? read.bill->texts->constData() : nullptr;
    const QChar* end = read.bill->texts ? begin + read.bill->texts->size() : nullptr;
    for (const BillRow& row : read.bill->rows) {
        for (int t = 0; t < BillRow::TextCount; ++t) {
            const QStringView text = row.text(BillRow::Text(t));
            check(text.isEmpty() || (text.data() >= begin && text.data() + text.size() <= end));
        }
    }
}
