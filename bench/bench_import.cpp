// Import timings on the offscreen platform: a 10,000-row WeChat Pay bill read and shown
// in the preview (daoru), and confirming it (5,000 rows a side) into a ledger of 95,001
// records a side, which then holds the full 100,001 a side: one save per side, the
// imported order numbers written after.
#include "bench_data.h"

#include "import/bill_import.h"
#include "import/import_window.h"
#include "ui/image_store.h"
#include "ui/look.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBillRows = 10000;

// A WeChat Pay bill of made-up payments: half income, half expense, a few categories.
QByteArray weChatBill(int rows)
{
    QString t =
        u"微信支付账单明细,,,,,,,,,,\n起始时间：[2026-01-01 00:00:00] 终止时间：[2026-12-31 23:59:59],,,,,,,,,,\n"
        u"交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"_s;
    static const char16_t* const kinds[] = {u"商户消费", u"扫二维码付款", u"转账", u"餐饮美食"};
    for (int i = 0; i < rows; ++i) {
        const int day = 1 + i % 28;
        t +=
            u"2026-%1-%2 12:%3:00,\"%4\",\"商户%5\",\"商品%6\",%7,\"¥%8.%9\",\"零钱\",\"支付成功\",%10\t,M%10\t,\"/\"\n"_s
                .arg(1 + i % 12, 2, 10, QChar(u'0'))
                .arg(day, 2, 10, QChar(u'0'))
                .arg(i % 60, 2, 10, QChar(u'0'))
                .arg(QString::fromUtf16(kinds[i % 4]))
                .arg(i % 97)
                .arg(i)
                .arg(i % 2 ? u"收入"_s : u"支出"_s)
                .arg(1 + i % 500)
                .arg(i % 100, 2, 10, QChar(u'0'))
                .arg(u"4200%1"_s.arg(i, 12, 10, QChar(u'0')));
    }
    return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
}

QString writeBill(const QTemporaryDir& dir)
{
    const QString path = QDir(dir.path()).filePath(u"bill.csv"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(weChatBill(kBillRows)) < 0)
        qFatal("cannot write the bill");
    return path;
}

void BM_BillReadAndShownInPreview(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bill = writeBill(dir);
    LedgerStore store;
    store.categories(Side::Income) = {u"工资"_s, u"其他收入"_s};
    store.categories(Side::Expense) = {u"餐饮美食"_s, u"购物"_s, u"其他支出"_s};
    ImageStore images;
    ImportWindow window(
        store, dir.path(), [](Side) { return std::optional<QString>(); }, images);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        state.SkipWithError("the window was not shown");
    auto* list = window.findChild<QTableView*>(u"ImportList"_s);
    for (auto _ : state) {
        window.openBill(bill);
        list->viewport()->repaint();
        benchmark::DoNotOptimize(window.plan().size());
    }
    state.counters["rows"] = window.plan().size();
}

void BM_ConfirmIntoNearlyFullLedger(benchmark::State& state)
{
    LedgerFixture ledger(kLedgerSlots - kBillRows / 2, false);
    QTemporaryDir billDir;
    const BillRead read = readBillText(weChatBill(kBillRows));
    const LoadOutcome loaded = loadLedger(ledger.dir.path());
    int saves = 0;
    // What one confirm leaves behind is dropped while the clock is stopped.
    std::optional<LedgerStore> store;
    std::optional<ImportMemory> memory;
    std::optional<ImportPlan> plan;
    for (auto _ : state) {
        state.PauseTiming();
        plan.reset();
        store.emplace(loaded.store);
        memory.emplace();
        plan.emplace(*read.bill, *store, *memory);
        const SaveSideFn save = [&](Side side) {
            ++saves;
            return saveRecords(ledger.dir.path(), side, store->table(side));
        };
        state.ResumeTiming();
        const ImportOutcome out = commitImport(*plan, *store, *memory, ledger.dir.path(), save);
        if (out.error)
            state.SkipWithError(qPrintable(*out.error));
        benchmark::DoNotOptimize(store->table(Side::Income).count());
    }
    state.counters["saves_per_confirm"] = double(saves) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_BillReadAndShownInPreview)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ConfirmIntoNearlyFullLedger)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
