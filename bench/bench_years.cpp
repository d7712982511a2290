/*
 * Fills the temporary folder with one record file per side, generated with seeds 1 and 2, whose
 * years are spread round-robin; any failed write aborts the run.
 */
#include "bench_years.h"

#include "bench_data.h"
#include "ledger/ledger_files.h"

#include <QDir>

#include <cstdlib>

YearLedger::YearLedger(int perSide, int years)
{
    const QDir folder(dir.path());
    const std::pair<Side, unsigned> sides[] = {{Side::Income, 1u}, {Side::Expense, 2u}};
    for (const auto& [side, seed] : sides) {
        std::vector<Record> records = makeRecords(perSide, seed);
        // With years 3, records 0 to 4 get years 2000, 2001, 2002, 2000 and 2001.
        for (size_t i = 0; i < records.size(); ++i)
            records[i].date.replace(0, 4, QString::number(2000 + int(i) % years));
        if (writeLedgerText(folder.filePath(ledgerFileName(recordFileOf(side))), recordFileText(records)))
            std::abort();
    }
}
