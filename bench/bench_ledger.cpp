// Ledger benchmarks on generated data: a full ledger of 100001 income and 100001
// expense records, and a small one of 1000 records per side. The finder's searches run
// over the full ledger.
#include "bench_data.h"
#include "bench_floors.h"
#include "bench_years.h"

#include "base/clock.h"
#include "base/daily_backup.h"
#include "base/gbk.h"
#include "base/text_lines.h"
#include "export/record_export.h"
#include "finder/record_search.h"
#include "ledger/ledger_store.h"
#include "reports/category_sums.h"
#include "reports/month_curve.h"
#include "reports/period_report.h"
#include "session/installation.h"
#include "session/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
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

// The first save of a day: the other ledger files copied into backup/yyyymmdd/, the save
// itself, and the old file linked there just before its rename. Every iteration is a new
// day for the backup.
void BM_SaveIncomeFirstOfDay(benchmark::State& state)
{
    LedgerFixture& f = full();
    const QString path = QDir(f.dir.path()).filePath(u"sz.ini"_s);
    QStringList group;
    for (const char16_t* name : {u"sz.ini", u"zc.ini", u"szlb.ini", u"zclb.ini"})
        group.append(QDir(f.dir.path()).filePath(QString::fromUtf16(name)));
    QDate day(2026, 1, 1);
    Clock::setSource([&] { return day; });
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QDir(f.dir.path()).filePath(u"backup"_s)).removeRecursively();
        day = day.addDays(1);
        DailyBackup backup(30);
        state.ResumeTiming();
        const DailyBackup::Preparation prepared = backup.beforeWrite(path, group);
        std::optional<QString> kept;
        const BeforeRename keep = [&](const QString& replaced) { kept = backup.keepReplaced(path, replaced); };
        if (prepared.problem || !prepared.keepAtRename || saveRecords(f.dir.path(), Side::Income, f.income, keep) ||
            kept)
            state.SkipWithError("backup or save failed");
    }
    Clock::setSource({});
}

// The day's copy of the saved file alone (its link).
void BM_BackupCopyFull(benchmark::State& state)
{
    LedgerFixture& f = full();
    const QString path = QDir(f.dir.path()).filePath(u"sz.ini"_s);
    for (auto _ : state) {
        state.PauseTiming();
        QDir(QDir(f.dir.path()).filePath(u"backup"_s)).removeRecursively();
        DailyBackup backup(30);
        state.ResumeTiming();
        if (backup.beforeWrite(path).problem || backup.keepReplaced(path, path))
            state.SkipWithError("backup failed");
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

// The period report as text over 100001 + 100001 records: state.range(0) years of
// records, the year report for the first of them (30: about 1/30 listed; 1: all).
const LedgerStore& yearStore(int years)
{
    static std::map<int, LoadOutcome> loaded;
    auto it = loaded.find(years);
    if (it == loaded.end()) {
        const YearLedger ledger(kLedgerSlots, years);
        it = loaded.emplace(years, loadLedger(ledger.dir.path())).first;
    }
    return it->second.store;
}

void BM_YearReportText(benchmark::State& state)
{
    const LedgerStore& store = yearStore(int(state.range(0)));
    PeriodReportState report;
    qsizetype size = 0;
    for (auto _ : state) {
        const std::optional<QString> text = BuildPeriodReport(PeriodKind::Year, u"2000"_s, {1, 1}, store, report);
        size = text->size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["chars"] = double(size);
}

// The 31 daily totals of one month over the full ledger.
void BM_MonthDailyTotals(benchmark::State& state)
{
    static const LoadOutcome loaded = loadLedger(full().dir.path());
    for (auto _ : state) {
        const DailyTotals totals = monthDailyTotals(loaded.store, u"11"_s);
        benchmark::DoNotOptimize(totals.income[0]);
    }
}

// Export of the full ledger (100001 + 100001 records) to a file, through the file
// replacer: range 0 is .xlsx, 1 is CSV.
void BM_ExportFullLedger(benchmark::State& state)
{
    static const LoadOutcome loaded = loadLedger(full().dir.path());
    const RecordPositions all = allPositions(loaded.store);
    QTemporaryDir dir;
    const QString path = dir.filePath(state.range(0) == 0 ? u"export.xlsx"_s : u"export.csv"_s);
    for (auto _ : state) {
        if (exportRecords(path, loaded.store, all))
            state.SkipWithError("export failed");
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}

// The same export's bytes alone, without the durable write of the file: range 0 is
// .xlsx (built in a temporary folder and read back), 1 is CSV.
void BM_ExportBytesFullLedger(benchmark::State& state)
{
    static const LoadOutcome loaded = loadLedger(full().dir.path());
    const RecordPositions all = allPositions(loaded.store);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            const ExportBytes built = xlsxExportBytes(loaded.store, all);
            if (built.error)
                state.SkipWithError("export failed");
            benchmark::DoNotOptimize(built.bytes.size());
        } else {
            benchmark::DoNotOptimize(csvExportBytes(loaded.store, all).size());
        }
    }
}

// The category sums of both sides of the full ledger.
void BM_CategorySums(benchmark::State& state)
{
    static const LoadOutcome loaded = loadLedger(full().dir.path());
    const RecordPositions all = allPositions(loaded.store);
    for (auto _ : state) {
        const CategorySplit expense = categorySplit(loaded.store.table(Side::Expense), all.expense);
        const CategorySplit income = categorySplit(loaded.store.table(Side::Income), all.income);
        benchmark::DoNotOptimize(expense.total + income.total);
    }
}

// The first step of every start: the lock taken, the 20 ledger folders searched for
// leftovers, the files of a complete installation checked; the lock released.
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

// The full ledger as loaded, for the finder's searches.
const LedgerStore& fullStore()
{
    static const LedgerStore store = loadLedger(full().dir.path()).store;
    return store;
}

RecordQuery finderQuery(const SearchFields& fields)
{
    const ParsedSearch parsed = parseSearch(fields);
    if (!parsed.query)
        std::abort();
    return *parsed.query;
}

// One word over both sides of the full ledger, the texts already decoded (warm) or
// decoded by this search (cold: a fresh index, as at the first search after login).
void BM_FinderWord(benchmark::State& state)
{
    const bool cold = state.range(0) == 1;
    const LedgerStore& store = fullStore();
    const RecordQuery query = finderQuery({u"电影"_s, {}, {}, {}, {}, SideChoice::Both});
    RecordTextIndex warm;
    searchRecords(store, query, warm);
    qsizetype matches = 0;
    for (auto _ : state) {
        if (cold) {
            RecordTextIndex fresh;
            matches = searchRecords(store, query, fresh).count();
            state.PauseTiming();
            fresh = {};
            state.ResumeTiming();
        } else {
            matches = searchRecords(store, query, warm).count();
        }
    }
    state.counters["matches"] = double(matches);
    state.counters["index_MiB"] = double(warm.memoryBytes()) / (1024.0 * 1024.0);
}

// A date range over both sides: half a year of five, read from the stored bytes.
void BM_FinderDateRange(benchmark::State& state)
{
    const LedgerStore& store = fullStore();
    const RecordQuery query = finderQuery({{}, u"2021"_s, u"202106"_s, {}, {}, SideChoice::Both});
    RecordTextIndex texts;
    qsizetype matches = 0;
    for (auto _ : state)
        matches = searchRecords(store, query, texts).count();
    state.counters["matches"] = double(matches);
}

} // namespace

BENCHMARK(BM_FinderWord)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FinderDateRange)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_YearReportText)
    ->Arg(30)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ExportFullLedger)
    ->ArgName("csv")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_ExportBytesFullLedger)
    ->ArgName("csv")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_CategorySums)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MonthDailyTotals)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadFullLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FloorReadDecodeSplit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SaveIncomeFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SaveIncomeFirstOfDay)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BackupCopyFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadSmallLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

BENCHMARK(BM_ClaimInstallation)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
int main(int argc, char** argv)
{
    registerFloorBenchmarks([] { return full().dir.path(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
