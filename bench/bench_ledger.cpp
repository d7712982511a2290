// Ledger benchmarks on generated data: a full ledger of 100001 income and 100001
// expense records, and a small one of 1000 records per side.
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

QString randomChinese(std::mt19937& rng, int minLen, int maxLen)
{
    // Common characters from the CJK block that GBK holds.
    static const QString pool =
        u"超市午饭晚餐早点地铁公交打车水果蔬菜衣服鞋子房租电费水费燃气话费网费书籍电影"
        u"药品医院学费礼物红包工资奖金兼职理财利息退款报销家具电器维修保险旅游酒店机票"_s;
    std::uniform_int_distribution<int> len(minLen, maxLen);
    std::uniform_int_distribution<int> pick(0, int(pool.size()) - 1);
    QString s;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        s += pool[pick(rng)];
    return s;
}

std::vector<Record> makeRecords(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> amount(1, 5000);
    std::uniform_int_distribution<int> day(0, 5 * 365);
    const QDate start(2019, 1, 1);
    std::vector<Record> records(static_cast<size_t>(count));
    for (Record& r : records) {
        r.date = start.addDays(day(rng)).toString(u"yyyyMMdd"_s);
        r.amount = amount(rng);
        r.category = randomChinese(rng, 2, 12);
        r.description = randomChinese(rng, 2, 12);
    }
    return records;
}

// A ledger directory with the given number of records on each side.
struct LedgerFixture {
    QTemporaryDir dir;
    RecordTable income;

    explicit LedgerFixture(int perSide)
    {
        income.records = makeRecords(perSide, 1);
        for (const Record& r : income.records)
            income.total += r.amount;
        RecordTable expense;
        expense.records = makeRecords(perSide, 2);
        const QString d = dir.path();
        if (saveRecords(d, Side::Income, income) || saveRecords(d, Side::Expense, expense) ||
            saveCategories(d, Side::Income, starterCategories(true)) ||
            saveCategories(d, Side::Expense, starterCategories(false)))
            std::abort();
    }
};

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

long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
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

} // namespace

BENCHMARK(BM_LoadFullLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FloorReadDecodeSplit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_SaveIncomeFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadSmallLedger)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

BENCHMARK_MAIN();
