#pragma once

#include <QTemporaryDir>

// A ledger folder of generated records (makeRecords) on both sides whose dates are
// moved into chosen years: record i falls in year 2000 + i % years, month and day kept.
// With 30 years a year report for "2000" lists about 1/30 of the records; with one year
// it lists them all.
struct YearLedger
{
    QTemporaryDir dir;

    YearLedger(int perSide, int years);
};
