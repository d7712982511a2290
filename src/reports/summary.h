#pragma once

#include "ledger/ledger_store.h"

#include <QString>

// The three lines of the summary of totals, each ending in CR LF: the remaining
// amount, then the income total and count, then the expense total and count.
QString summaryText(const LedgerStore& store);
