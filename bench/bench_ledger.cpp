// Ledger benchmarks on generated data: a full ledger of 100001 income and 100001
// expense records, and a small one of 1000 records per side.
#include "bench_data.h"

#include "app/session.h"
#include "base/gbk.h"
#include "base/text_lines.h"
#include "ledger/ledger_store.h"
#include "shell/installation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

using namespace Qt::StringLiterals;

namespace {

LedgerFixture& full()
{
    static LedgerFixture f(kLedgerSlots);
    return f;
}

LedgerFixture& small()
{
    static LedgerFixture f(1000);
    return f;
}

void BM_LoadFullLedger(benchmark::State& state)
{
    const QString dir = full().dir.path();
    for (auto _ : state) {
        LoadOutcome out = loadLedger(dir);
        benchmark::DoNotOptimize(out.store.remaining());
        // Freeing the ledger happens once, at the end of a run; it is not part of a load.
        state.PauseTiming();
        out = {};
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024.0;
}

void BM_FloorReadDecodeSplit(benchmark::State& state)
{
    const QDir dir(full().dir.path());
    for (auto _ : state) {
        qsizetype lines = 0;
        for (const QString& name : {u"sz.ini"_s, u"zc.ini"_s}) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                std::abort();
            const QString text = gbk::decode(f.readAll());
            lines += lines::split(text).size();
        }
        benchmark::DoNotOptimize(lines);
    }
}

void BM_SaveIncomeFull(benchmark::State& state)
{
    LedgerFixture& f = full();
    for (auto _ : state) {
        if (saveRecords(f.dir.path(), Side::Income, f.income))
            state.SkipWithError("save failed");
    }
}

void BM_LoadSmallLedger(benchmark::State& state)
{
    const QString dir = small().dir.path();
    for (auto _ : state) {
        LoadOutcome out = loadLedger(dir);
        benchmark::DoNotOptimize(out.store.remaining());
    }
}

// The first step of every start: the lock taken, the 20 ledger folders searched for
// leftovers, the 83 files of a complete installation checked; the lock released.
void BM_ClaimInstallation(benchmark::State& state)
{
    QTemporaryDir dir;
    ensureInstallation(dir.path(), u"mirabolt"_s);
    for (auto _ : state) {
        Session session(QDir(dir.path()).filePath(u"tallumo"_s));
        if (session.claimInstallation())
            state.SkipWithError("the installation was refused");
    }
}

} // namespace

BENCHMARK(BM_LoadFullLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FloorReadDecodeSplit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SaveIncomeFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadSmallLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

BENCHMARK(BM_ClaimInstallation)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK_MAIN();
