#pragma once

#include "ledger/ledger_store.h"

#include <QEvent>
#include <QObject>
#include <QTemporaryDir>

#include <vector>

// Records with dates over five years, amounts 1 to 5000 and Chinese categories and
// descriptions of 2 to 12 characters; the same seed gives the same records.
std::vector<Record> makeRecords(int count, unsigned seed);

// A ledger directory with the given number of records on each side and the starter
// category lists. The income table stays in memory when asked, for save benchmarks.
struct LedgerFixture
{
    QTemporaryDir dir;
    RecordTable income;

    explicit LedgerFixture(int perSide, bool keepIncome = true);
};

// Tells whether the widget it watches has been painted since `painted` was cleared.
struct PaintWatch : QObject
{
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Resident memory of this process in KiB: its peak, a reset of that peak, and now.
long peakResidentKiB();
long residentKiB();
void resetPeakResident();
// Hands the memory the process freed back to the system, as a new process has none kept:
// what is then used again is faulted in afresh.
void handMemoryBack();
