// Import timings on the offscreen platform: a 10,000-row WeChat Pay bill read and shown
// in the preview (daoru) beside the floor of reading and decoding the same file; a
// 100,000-row bill shown, as CSV and as the same rows in an .xlsx workbook, with the peak
// memory that adds; and confirming the 10,000 rows (5,000 a side) into a ledger of 95,001
// records a side, which then holds the full 100,001 a side: one save per side, the
// imported order numbers written after.
#include "bench_data.h"

#include "import/bill_import.h"
#include "import/import_window.h"
#include "import/xlsx_sheet.h"
#include "ui/image_store.h"
#include "ui/look.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBillRows = 10000;
constexpr int kBigBillRows = 100000;

const QStringList kBillHeader = {u"交易时间"_s, u"交易类型"_s, u"交易对方"_s, u"商品"_s,     u"收/支"_s, u"金额(元)"_s,
                                 u"支付方式"_s, u"当前状态"_s, u"交易单号"_s, u"商户单号"_s, u"备注"_s};

// The cells of a WeChat Pay bill's payment row of made-up payments: half income, half
// expense, a few categories.
QStringList billCells(int i)
{
    static const char16_t* const kinds[] = {u"商户消费", u"扫二维码付款", u"转账", u"餐饮美食"};
    const QString order = u"4200%1"_s.arg(i, 12, 10, QChar(u'0'));
    return {u"2026-%1-%2 12:%3:00"_s.arg(1 + i % 12, 2, 10, QChar(u'0'))
                .arg(1 + i % 28, 2, 10, QChar(u'0'))
                .arg(i % 60, 2, 10, QChar(u'0')),
            QString::fromUtf16(kinds[i % 4]),
            u"商户%1"_s.arg(i % 97),
            u"商品%1"_s.arg(i),
            i % 2 ? u"收入"_s : u"支出"_s,
            u"¥%1.%2"_s.arg(1 + i % 500).arg(i % 100, 2, 10, QChar(u'0')),
            u"零钱"_s,
            u"支付成功"_s,
            order,
            u"M"_s + order,
            u"/"_s};
}

// The bill as WeChat Pay's CSV writes it: UTF-8 with a byte-order mark, text quoted.
QByteArray weChatBill(int rows)
{
    QString t =
        u"微信支付账单明细,,,,,,,,,,\n起始时间：[2026-01-01 00:00:00] 终止时间：[2026-12-31 23:59:59],,,,,,,,,,\n"_s +
        kBillHeader.join(u',') + u'\n';
    for (int i = 0; i < rows; ++i) {
        const QStringList c = billCells(i);
        t += u"%1,\"%2\",\"%3\",\"%4\",%5,\"%6\",\"%7\",\"%8\",%9\t,"_s.arg(c[0], c[1], c[2], c[3], c[4], c[5], c[6],
                                                                            c[7], c[8]) +
             c[9] + u"\t,\"/\"\n"_s;
    }
    return QByteArray("\xEF\xBB\xBF") + t.toUtf8();
}

// The same bill as an .xlsx workbook saved by a spreadsheet program: every text a shared
// string.
QByteArray weChatXlsxBill(int rows)
{
    QHash<QString, int> index;
    QByteArray strings;
    int stringCount = 0;
    const auto shared = [&](const QString& text) {
        auto it = index.constFind(text);
        if (it == index.cend()) {
            it = index.insert(text, stringCount++);
            strings += "<si><t>" + text.toHtmlEscaped().toUtf8() + "</t></si>";
        }
        return *it;
    };
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    int r = 0;
    const auto row = [&](const QStringList& cells) {
        ++r;
        sheet += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < cells.size(); ++c) {
            sheet += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r) + "\" t=\"s\"><v>" +
                     QByteArray::number(shared(cells[c])) + "</v></c>";
        }
        sheet += "</row>";
    };
    row({u"微信支付账单明细"_s});
    row({u"起始时间：[2026-01-01 00:00:00] 终止时间：[2026-12-31 23:59:59]"_s});
    row(kBillHeader);
    for (int i = 0; i < rows; ++i)
        row(billCells(i));
    sheet += "</sheetData></worksheet>";
    const QByteArray sst = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                           strings + "</sst>";
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
        "<sheet name=\"bill\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" "
                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                            "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(u"bill.xlsx"_s);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        qFatal("cannot write the workbook");
    const std::map<const char*, const QByteArray*> parts = {{"xl/workbook.xml", &workbook},
                                                            {"xl/_rels/workbook.xml.rels", &rels},
                                                            {"xl/sharedStrings.xml", &sst},
                                                            {"xl/worksheets/sheet1.xml", &sheet}};
    for (const auto& [name, data] : parts) {
        zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                              1);
        zipWriteInFileInZip(zip, data->constData(), unsigned(data->size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the workbook");
    return file.readAll();
}

QString writeBill(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0)
        qFatal("cannot write the bill");
    return path;
}

// The floor of a preview: the bill file read and its text decoded, nothing more.
void BM_FloorReadDecodeBill(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bill = writeBill(dir, u"bill.csv"_s, weChatBill(int(state.range(0))));
    for (auto _ : state) {
        QFile f(bill);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the bill");
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(f.readAll());
        benchmark::DoNotOptimize(text.constData());
    }
}

// The parts of a preview: the file read and its rows judged (the worker's part), and the
// plan made of them against the ledger.
void BM_BillReadAndJudged(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bill = writeBill(dir, u"bill.csv"_s, weChatBill(int(state.range(0))));
    for (auto _ : state) {
        const BillRead read = readBillFile(bill);
        benchmark::DoNotOptimize(read.bill->rows.size());
    }
}

void BM_BillPlanned(benchmark::State& state)
{
    const BillRead read = readBillText(weChatBill(int(state.range(0))));
    LedgerStore store;
    ImportMemory memory;
    for (auto _ : state) {
        const ImportPlan plan(*read.bill, store, memory);
        benchmark::DoNotOptimize(plan.size());
    }
}

// The workbook's sheet alone read into rows (unpacking, the scan of the shared strings
// and of the sheet), the rows handed to a function that only counts their cells.
void BM_XlsxSheetRows(benchmark::State& state)
{
    const QByteArray workbook = weChatXlsxBill(int(state.range(0)));
    qint64 cells = 0;
    for (auto _ : state) {
        cells = 0;
        const auto error =
            readXlsxRows(workbook, [&](std::span<const QStringView> row, int) { cells += qint64(row.size()); });
        if (error)
            state.SkipWithError(qPrintable(*error));
    }
    state.counters["cells"] = double(cells);
}

// Opens the bill in the window and waits until the preview shows it: the list painted
// by the event loop, as it paints it when it gets to it.
bool showBill(ImportWindow& window, const QString& path)
{
    PaintWatch watch;
    QWidget* list = window.findChild<QTableView*>(u"ImportList"_s)->viewport();
    list->installEventFilter(&watch);
    const bool opened = window.openBill(path);
    while (opened && window.reading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    watch.painted = false;
    QElapsedTimer patience;
    patience.start();
    while (opened && !watch.painted && patience.elapsed() < 10000)
        QCoreApplication::processEvents();
    list->removeEventFilter(&watch);
    return opened && watch.painted && window.plan().size() > 0;
}

// The preview window over the full ledger (100001 records a side, as a person's ledger
// may hold): the window copies its tables for the worker at every bill.
struct ImportWindowFixture
{
    LedgerFixture ledger{kLedgerSlots, false};
    LedgerStore store;
    ImageStore images;
    std::optional<ImportWindow> window;
    ImportWindowFixture()
    {
        LoadOutcome loaded = loadLedger(ledger.dir.path());
        if (loaded.error)
            qFatal("cannot load the ledger");
        store = std::move(loaded.store);
        window.emplace(
            store, ledger.dir.path(), [](Side) { return std::optional<QString>(); }, images);
        window->show();
    }
};

void BM_BillReadAndShownInPreview(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bill = writeBill(dir, u"bill.csv"_s, weChatBill(kBillRows));
    ImportWindowFixture f;
    if (!QTest::qWaitForWindowExposed(&*f.window))
        state.SkipWithError("the window was not shown");
    for (auto _ : state) {
        if (!showBill(*f.window, bill))
            state.SkipWithError("no bill shown");
    }
    state.counters["rows"] = f.window->plan().size();
}

// The list of a shown 10,000-row bill painted again, headers and the screenful of cells:
// the part of the preview that is Qt laying out and drawing the cells' texts.
void BM_PreviewListPainted(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString bill = writeBill(dir, u"bill.csv"_s, weChatBill(kBillRows));
    ImportWindowFixture f;
    if (!QTest::qWaitForWindowExposed(&*f.window) || !showBill(*f.window, bill))
        state.SkipWithError("no bill shown");
    auto* list = f.window->findChild<QTableView*>(u"ImportList"_s);
    QImage image(list->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        list->render(&image);
}

// A 100,000-row bill dropped and shown, as CSV (xlsx:0) and as the same rows in a
// workbook (xlsx:1); peak_MiB is the peak memory of the showing above what the program
// held before it.
void BM_BigBillShownInPreview(benchmark::State& state)
{
    QTemporaryDir dir;
    const bool xlsx = state.range(0) != 0;
    const QString bill = xlsx ? writeBill(dir, u"bill.xlsx"_s, weChatXlsxBill(kBigBillRows))
                              : writeBill(dir, u"bill.csv"_s, weChatBill(kBigBillRows));
    ImportWindowFixture f;
    if (!QTest::qWaitForWindowExposed(&*f.window))
        state.SkipWithError("the window was not shown");
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.window->cancel();
        f.window->show();
        QCoreApplication::processEvents();
        resetPeakResident();
        const long before = residentKiB();
        state.ResumeTiming();
        if (!showBill(*f.window, bill))
            state.SkipWithError("no bill shown");
        peak = std::max(peak, peakResidentKiB() - before);
    }
    state.counters["rows"] = f.window->plan().size();
    state.counters["peak_MiB"] = double(peak) / 1024.0;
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

BENCHMARK(BM_FloorReadDecodeBill)->Arg(kBillRows)->Arg(kBigBillRows)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BillReadAndJudged)->Arg(kBillRows)->Arg(kBigBillRows)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BillPlanned)->Arg(kBillRows)->Arg(kBigBillRows)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_XlsxSheetRows)->Arg(kBigBillRows)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BillReadAndShownInPreview)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PreviewListPainted)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BigBillShownInPreview)
    ->ArgName("xlsx")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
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
