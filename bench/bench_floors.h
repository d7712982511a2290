#pragma once

#include <QString>

#include <functional>

// The two floors the program's waits are measured against, registered in the benchmark
// program that calls this so that every figure and its floor come from one run:
// - BM_FloorReadSplitAmounts: both record files of the ledger folder read, their record
//   lines found and every amount parsed; no decoding, no store.
// - BM_FloorDurableWrite: the income file's bytes written to a new file, flushed to disk,
//   renamed over the old one and the folder flushed to disk.
// ledgerDir gives the folder of the full ledger; it is called when a floor first runs.
void registerFloorBenchmarks(std::function<QString()> ledgerDir);
