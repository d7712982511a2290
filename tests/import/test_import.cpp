/*
 * Tests bill import from reading to confirming: the Alipay computer, Alipay phone and WeChat Pay
 * exports in several encodings and as workbooks, refusal of what is no bill, the per-row skip
 * rules and field parsers, rounding, descriptions, categories, refunds, and the journal that
 * finishes an interrupted confirm. Bills come from the testbills writers, either as bytes given to
 * readBillText or written to a temporary file for readBillFile. Each plan is built from a read
 * bill, a LedgerStore and an ImportMemory. commitImport then saves through a callback per side,
 * which the tests use to count saves or to make one fail. Ledger folders are temporary
 * directories, so every file a test checks starts out absent.
 */
#include "test_bills.h"
#include "test_files.h"

#include "base/gbk.h"
#include "import/bill_import.h"
#include "import/bill_reader.h"
#include "import/import_journal.h"
#include "import/xlsx_sheet.h"
#include "ledger/ledger_store.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace testbills;

// QTest::addColumn and QFETCH need BillFormat registered as a meta type; without this line the
// readsEachFormat table would not compile.
Q_DECLARE_METATYPE(BillFormat)

namespace {

// Writes the bytes under the given name in a fresh temporary folder and reads them back through
// readBillFile, as a chosen file is read. The folder goes away on return, after the read has
// finished. The name defaults to a .csv file; callers pass .xlsx names for workbooks.
BillRead readBytes(const QByteArray& bytes, const QString& name = u"bill.csv"_s)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeFileBytes(path, bytes);
    return readBillFile(path);
}

// A ledger store with the starter categories and no records.
LedgerStore starterStore()
{
    LedgerStore store;
    store.categories(Side::Income) = {u"工资"_s, u"奖金"_s, u"其他收入"_s};
    // The first expense category, 其他支出, is the one a plan falls back on when neither the bill's
    // category nor memory gives a listed one, as categoriesFromBillMemoryOrFirst checks.
    store.categories(Side::Expense) = {u"其他支出"_s, u"餐饮美食"_s, u"交通"_s, u"购物"_s};
    return store;
}

// Every other field keeps its Payment default: time 2026-11-03 12:30:05, counterparty 美团, goods
// 外卖订单. The expected dates and descriptions below rely on these defaults.
Payment pay(const QString& order, const QString& amount, const QString& direction = u"支出"_s,
            const QString& category = u"餐饮美食"_s)
{
    Payment p;
    p.order = order;
    p.amount = amount;
    p.direction = direction;
    p.category = category;
    return p;
}

} // namespace

// Each private slot is one test; a slot ending in _data fills the table that its namesake runs
// once per row.
class TestImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEachFormat_data();
    void readsEachFormat();
    void refusesWhatIsNoBill();
    void refusesFilesItMustNotRead();
    void skipRules_data();
    void skipRules();
    void fieldParsers();
    void roundingCarriesRemainders();
    void planSumsEqualRoundedTrueSums();
    void descriptionsAreStorable();
    void categoriesFromBillMemoryOrFirst();
    void reimportAndOverlapAddEachPaymentOnce();
    void failedSaveLeavesEverythingAsBefore();
    void largeBill();
    void refundsCountedOnce();
    void cutLastRowIsSkipped();
    void alipayComputerRowALine();
    void defaultsAndUngroupedCategories();
    void journalFinishesWhatTheFilesLack();
    void zipBombIsRefusedUnpacked();
    void gbkFileName();
};

void TestImport::readsEachFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<BillFormat>("format");

    // The second payment mixes what a reader must handle: an income, an amount with a thousands
    // comma and one decimal (1,234.5 gives 123450 fen), a date with slashes and no leading zeros,
    // and a counterparty whose comma and quotes survive only inside a quoted field.
    Payment odd = pay(u"A2"_s, u"1,234.5"_s, u"收入"_s, u"转账红包"_s);
    odd.counterparty = u"张, \"老\" 三"_s; // a comma and quotes inside a quoted field
    odd.goods = u"红包"_s;
    odd.time = u"2026/11/5 8:05:00"_s;
    const QList<Payment> payments = {pay(u"A1"_s, u"23.50"_s), odd};

    // The computer export quotes nothing: a quote is text, and no field holds a comma.
    Payment plain = odd;
    plain.counterparty = u"张 \"老\" 三"_s;
    // 1234.50 still yields the 123450 fen that readsEachFormat expects of the second row in every
    // format.
    plain.amount = u"1234.50"_s;
    QTest::newRow("alipay computer, GBK")
        << encodeAs(alipayComputerText({payments[0], plain}), "GBK") << u"a.csv"_s << BillFormat::AlipayComputer;
    QTest::newRow("alipay phone, GB18030")
        << encodeAs(alipayPhoneText(payments), "GB18030") << u"b.csv"_s << BillFormat::AlipayPhone;
    QTest::newRow("alipay phone, UTF-8") << encodeAs(alipayPhoneText(payments), QStringConverter::Utf8) << u"b.csv"_s
                                         << BillFormat::AlipayPhone;
    QTest::newRow("wechat, UTF-8 with BOM")
        << withBom(encodeAs(weChatText(payments), QStringConverter::Utf8)) << u"c.csv"_s << BillFormat::WeChat;
    QString tabs = weChatText(payments);
    // Each `",` becomes `" ,<tab>` and each `,"` becomes `,<tab> "`, so blanks stand on both sides
    // of the quoted fields; the reader must still find the same two rows.
    tabs.replace(u"\","_s, u"\" ,\t"_s).replace(u",\""_s, u",\t \""_s); // spaces and tabs around fields
    QTest::newRow("wechat, spaces and tabs")
        << encodeAs(tabs, QStringConverter::Utf8) << u"c.csv"_s << BillFormat::WeChat;
    QTest::newRow("wechat, xlsx") << weChatXlsx(payments) << u"c.xlsx"_s << BillFormat::WeChat;
    QList<Payment> serial = payments;
    // readsEachFormat compares only the date, so the seconds that differ from the text time never
    // matter.
    serial[0].time = u"46329.5210069444"_s; // 2026-11-03 12:30:15 as an Excel day number
    QTest::newRow("wechat, xlsx with day numbers") << weChatXlsx(serial) << u"c.xlsx"_s << BillFormat::WeChat;
}

void TestImport::readsEachFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(BillFormat, format);
    // Every case, workbooks included, goes through a real file, as a chosen bill does.
    const BillRead read = readBytes(bytes, fileName);
    QVERIFY2(read.bill, qPrintable(read.error));
    QCOMPARE(read.bill->format, format);
    // The trailer and preamble give no rows; both payments are read whole.
    QCOMPARE(read.bill->rows.size(), size_t(2));
    const BillRow& a = read.bill->rows[0];
    QCOMPARE(a.skipReason, QString());
    QCOMPARE(a.date(), u"20261103"_s);
    QCOMPARE(a.side, Side::Expense);
    QCOMPARE(a.fen, 2350);
    QCOMPARE(a.orderNumber(), u"A1"_s);
    QCOMPARE(a.counterparty(), u"美团"_s);
    QCOMPARE(a.goods(), u"外卖订单"_s);
    // The computer export writes no 交易分类 column, so its rows have an empty bill category.
    QCOMPARE(a.billCategory(), format == BillFormat::AlipayComputer ? QString() : u"餐饮美食"_s);
    const BillRow& b = read.bill->rows[1];
    QCOMPARE(b.skipReason, QString());
    QCOMPARE(b.date(), u"20261105"_s);
    QCOMPARE(b.side, Side::Income);
    QCOMPARE(b.fen, 123450);
    // The computer case was written from `plain`, so its counterparty has no comma.
    QCOMPARE(b.counterparty(), format == BillFormat::AlipayComputer ? u"张 \"老\" 三"_s : u"张, \"老\" 三"_s);
}

void TestImport::refusesWhatIsNoBill()
{
    const QByteArray workbook = weChatXlsx({pay(QString(), u"5.00"_s)});
    QByteArray damaged = workbook; // one packed byte of the sheet flipped: fails its check
    // The name is first found in the entry's local header. No extra field is written, so skipping
    // the name's 22 characters reaches the packed data; the byte 8 further in is flipped.
    const qsizetype sheetData = damaged.indexOf("xl/worksheets/bill.xml") + 22;
    damaged[sheetData + 8] = char(damaged[sheetData + 8] ^ 0x5a);
    // Inputs: an empty file, a CSV of no known format, bytes that start like a zip but are none, a
    // workbook cut before its directory, the damaged workbook, and a header that names only three
    // columns.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("a,b,c\n1,2,3\n"), QByteArray("PK\x03\x04garbage"),
                                    workbook.left(workbook.size() - 30), // cut short: no zip directory
                                    damaged, encodeAs(u"交易时间,交易对方,金额\n"_s, QStringConverter::Utf8)}) {
        // Inputs starting with the zip signature are offered under an .xlsx name, the rest under a
        // .csv name.
        const BillRead read = readBytes(bytes, bytes.startsWith("PK") ? u"x.xlsx"_s : u"x.csv"_s);
        QVERIFY(!read.bill);
        QVERIFY(!read.error.isEmpty());
        // Text that matches no format must get an error naming all three formats; a zip that
        // cannot be unpacked must get one saying it is damaged (损坏).
        if (!bytes.startsWith("PK")) {
            for (const QString& name : {u"支付宝电脑版"_s, u"支付宝手机"_s, u"微信支付"_s})
                QVERIFY2(read.error.contains(name), qPrintable(read.error));
        } else {
            QVERIFY2(read.error.contains(u"损坏"_s), qPrintable(read.error));
        }
    }
}

void TestImport::refusesFilesItMustNotRead()
{
    // A folder, a missing file, a named pipe and a file one byte over kMaxBillBytes must each give
    // no bill.
    QTemporaryDir dir;
    QVERIFY(!readBillFile(dir.path()).bill); // a folder
    QVERIFY(!readBillFile(dir.filePath(u"missing.csv"_s)).bill);
    const QString fifo = dir.filePath(u"pipe.csv"_s);
    // mkfifo is POSIX. Opening a pipe for reading without a non-blocking flag waits for a writer,
    // so a read that did that would hang here.
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const BillRead pipe = readBillFile(fifo); // must not wait for a writer
    QVERIFY(!pipe.bill);
    QVERIFY(!pipe.error.isEmpty());
    QFile big(dir.filePath(u"big.csv"_s));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(kMaxBillBytes + 1)); // sparse: no real space is taken
    big.close();
    const BillRead tooBig = readBillFile(big.fileName());
    QVERIFY(!tooBig.bill);
    // The refusal must name the limit in the text the person sees.
    QVERIFY(tooBig.error.contains(u"50 MB"_s));
}

void TestImport::skipRules_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("reason"); // part of the reason; empty: imported
    // The expected fen, compared only when the row imports; rows that are skipped carry 0 here.
    QTest::addColumn<qint64>("fen");

    const QString t = u"2026-11-03 12:30:05"_s;
    QTest::newRow("expense") << u"支出"_s << u""_s << u"8.00"_s << t << QString() << qint64(800);
    QTest::newRow("not counted") << u"不计收支"_s << u""_s << u"8.00"_s << t << u"不计收支"_s << qint64(0);
    // A slash and an empty direction are both expected to be skipped with the same reason as 不计收支.
    QTest::newRow("slash") << u"/"_s << u""_s << u"8.00"_s << t << u"不计收支"_s << qint64(0);
    QTest::newRow("empty side") << u""_s << u""_s << u"8.00"_s << t << u"不计收支"_s << qint64(0);
    QTest::newRow("closed") << u"支出"_s << u"交易关闭"_s << u"8.00"_s << t << u"交易关闭"_s << qint64(0);
    QTest::newRow("failed") << u"支出"_s << u"支付失败"_s << u"8.00"_s << t << u"支付失败"_s << qint64(0);
    QTest::newRow("refunded") << u"支出"_s << u"已全额退款"_s << u"8.00"_s << t << u"已全额退款"_s << qint64(0);
    QTest::newRow("given back") << u"收入"_s << u"对方已退还"_s << u"8.00"_s << t << u"对方已退还"_s << qint64(0);
    // A part refund keeps the row, less the refunded sum: 8.00 less ￥2.50 gives 550 fen.
    QTest::newRow("part refunded") << u"支出"_s << u"已退款(￥2.50)"_s << u"8.00"_s << t << QString() << qint64(550);
    QTest::newRow("amount no number") << u"支出"_s << u""_s << u"八元"_s << t << u"金额不是数字"_s << qint64(0);
    // A negative amount counts as no number, with the same reason as text, rather than being taken
    // as income.
    QTest::newRow("amount negative") << u"支出"_s << u""_s << u"-8.00"_s << t << u"金额不是数字"_s << qint64(0);
    QTest::newRow("amount zero") << u"支出"_s << u""_s << u"0.00"_s << t << u"金额为零"_s << qint64(0);
    // 2026-13-40 has neither a valid month nor a valid day.
    QTest::newRow("no date") << u"支出"_s << u""_s << u"8.00"_s << u"2026-13-40 10:00:00"_s << u"日期不是日期"_s
                             << qint64(0);
}

void TestImport::skipRules()
{
    QFETCH(QString, direction);
    QFETCH(QString, status);
    QFETCH(QString, amount);
    QFETCH(QString, time);
    QFETCH(QString, reason);
    QFETCH(qint64, fen);
    Payment p = pay(u"S1"_s, amount, direction);
    p.status = status;
    p.time = time;
    // The skipped row is listed with its reason, and the good row after it still imports.
    const BillRead read = readBillText(encodeAs(weChatText({p, pay(u"S2"_s, u"1.00"_s)}), QStringConverter::Utf8));
    QVERIFY(read.bill);
    QCOMPARE(read.bill->rows.size(), size_t(2));
    const BillRow& row = read.bill->rows[0];
    if (reason.isEmpty()) {
        QCOMPARE(row.skipReason, QString());
        QCOMPARE(row.fen, fen);
    } else {
        // The reason must only contain the expected words, so it may carry more detail.
        QVERIFY2(row.skipReason.contains(reason), qPrintable(row.skipReason));
    }
    QCOMPARE(read.bill->rows[1].skipReason, QString());
}

void TestImport::fieldParsers()
{
    // A row with a missing field, and the computer export's partial refund column.
    QString text = weChatText({pay(u"M1"_s, u"5.00"_s)});
    // The appended line has time, type and counterparty only, three of the eleven columns, so it
    // is kept as a row but skipped for missing fields (缺少字段).
    text += u"2026-11-04 10:00:00,\"商户消费\",\"某店\"\n"_s;
    const BillRead read = readBillText(encodeAs(text, QStringConverter::Utf8));
    QVERIFY(read.bill);
    QCOMPARE(read.bill->rows.size(), size_t(2));
    QVERIFY(read.bill->rows[1].skipReason.contains(u"缺少字段"_s));

    // A workbook leaves empty cells out, the last ones of a row too: still a whole row.
    const SheetRead sheet = readXlsxFirstSheet(weChatXlsx({pay(QString(), u"5.00"_s)}));
    // readBillRows takes the sheet's rows together with their sheet row numbers. With an empty
    // order number, the order, merchant and note cells are all left out, so the row ends at column
    // H.
    const BillRead fromSheet = readBillRows(sheet.rows, sheet.rowNumbers);
    QVERIFY(fromSheet.bill);
    QCOMPARE(fromSheet.bill->rows[0].skipReason, QString());
    // Rows 1 to 4 are the title, the dates, an empty row and the header, so the payment sits on
    // row 5.
    QCOMPARE(fromSheet.bill->rows[0].line, 5);

    Payment refunded = pay(u"R1"_s, u"100.00"_s);
    refunded.refund = u"20.00"_s;
    Payment whole = pay(u"R2"_s, u"30.00"_s);
    whole.refund = u"30.00"_s;
    // In the computer export, 成功退款 is taken off the amount: 100.00 with 20.00 refunded gives 8000
    // fen and refundFen 2000. A refund of the whole amount skips the row as 已全额退款.
    const BillRead computer = readBillText(encodeAs(alipayComputerText({refunded, whole}), "GBK"));
    QVERIFY(computer.bill);
    QCOMPARE(computer.bill->rows[0].fen, 8000);
    QCOMPARE(computer.bill->rows[0].refundFen, 2000);
    QCOMPARE(computer.bill->rows[1].skipReason, u"已全额退款"_s);

    const struct
    {
        const char16_t* text;
        qint64 fen; // -1: not an amount
    } amounts[] = {{u"¥23.50", 2350}, {u"￥0.05", 5},
                   {u" 12 ", 1200},   {u"1,000.5", 100050},
                   {u"+3.1", 310},    {u"23.499999999999996", 2350},
                   {u"", -1},         {u"1.2.3", -1},
                   {u"abc", -1},      {u"-1", -1}};
    // Both yuan signs, surrounding spaces, a thousands comma and a leading plus are accepted. A
    // second point, letters, a minus and empty text are refused. 23.499999999999996 rounds to 2350
    // fen.
    for (const auto& a : amounts) {
        const auto fen = parseFen(QString::fromUtf16(a.text));
        QCOMPARE(fen.value_or(-1), a.fen);
    }
    // Any space character of the basic plane is passed over, and only those.
    for (char32_t u = 1; u <= 0xFFFF; ++u) {
        const QChar c{char16_t(u)};
        // Lone surrogates are no characters. Digits and the signs the amount syntax accepts are
        // left out, since between 1 and 2 they form amounts and need not give either expected
        // value.
        if (QChar::isSurrogate(u) || c.isDigit() || c == u'.' || c == u',' || c == u'+' || c == u'¥' || c == u'￥')
            continue;
        // For each remaining character c, "1c2" must read as 12.00 yuan (1200 fen) when c is a
        // space and be refused otherwise; a failure prints the code point in hex.
        const qint64 expected = c.isSpace() ? 1200 : -1;
        QVERIFY2(parseFen(u"1"_s + c + u"2"_s).value_or(-1) == expected, qPrintable(QString::number(uint(u), 16)));
    }
    // The key is fourteen digits, year to second. A date alone gets 000000 as its time, and
    // 2026/1/3 has its month and day padded.
    QCOMPARE(parseTimeKey(u"2026-11-03 12:30:05"_s).value_or(QString()), u"20261103123005"_s);
    QCOMPARE(parseTimeKey(u"2026/1/3"_s).value_or(QString()), u"20260103000000"_s);
    // Impossible dates are refused by the calendar: 2028 is a leap year, 2100 is not (divisible by
    // 100 but not by 400), 2000 is (divisible by 400), and April has 30 days.
    QCOMPARE(parseTimeKey(u"2026-02-30 10:00"_s), std::nullopt);
    QCOMPARE(parseTimeKey(u"2028-02-29 23:59:59"_s).value_or(QString()), u"20280229235959"_s);
    QCOMPARE(parseTimeKey(u"2100-02-29"_s), std::nullopt);
    QCOMPARE(parseTimeKey(u"2000-02-29"_s).value_or(QString()), u"20000229000000"_s);
    QCOMPARE(parseTimeKey(u"2026-04-31"_s), std::nullopt);
    QCOMPARE(parseTimeKey(u"2026-13-01"_s), std::nullopt);
    // An hour of 24 is accepted, keeping its date with 000000 as the time.
    QCOMPARE(parseTimeKey(u"2026-12-31 24:00:00"_s).value_or(QString()), u"20261231000000"_s);
    QCOMPARE(parseTimeKey(u"昨天"_s), std::nullopt);
}

void TestImport::roundingCarriesRemainders()
{
    const struct
    {
        std::vector<qint64> fen;
        std::vector<std::int32_t> yuan;
    } cases[] = {
        {{2350, 2350}, {24, 23}},         // 23.5 + 23.5 = 47
        {{30, 30, 30, 30}, {0, 1, 0, 0}}, // 1.20 in all -> 1
        {{149, 1}, {1, 1}},               // 1.50 -> 2
        {{99999, 1}, {1000, 0}},
        {{}, {}},
    };
    // Every case fits per-row differences of rounded running sums. In the second, the sums 0.30,
    // 0.60, 0.90 and 1.20 round to 0, 1, 1 and 1, so the rows get 0, 1, 0, 0. In the fourth,
    // 999.99 rounds to 1000 and 1000.00 stays 1000, giving 1000 and 0.
    for (const auto& c : cases)
        QCOMPARE(roundCarrying(c.fen), c.yuan);
}

void TestImport::planSumsEqualRoundedTrueSums()
{
    // A fixed seed makes the 300 payments the same on every run. About one in three is income, and
    // the days cycle through 1 to 28 November.
    QRandomGenerator random(17);
    QList<Payment> payments;
    for (int i = 0; i < 300; ++i) {
        const qint64 fen = random.bounded(1, 50000);
        // Cents are padded to two digits, so 5 fen is written as 0.05.
        Payment p = pay(u"P%1"_s.arg(i), u"%1.%2"_s.arg(fen / 100).arg(fen % 100, 2, 10, QChar(u'0')),
                        random.bounded(3) == 0 ? u"收入"_s : u"支出"_s);
        p.time = u"2026-11-%1 10:00:00"_s.arg(1 + i % 28, 2, 10, QChar(u'0'));
        payments.append(p);
    }
    const BillRead read = readBillText(encodeAs(weChatText(payments), QStringConverter::Utf8));
    QVERIFY(read.bill);
    const LedgerStore store = starterStore();
    ImportPlan plan(*read.bill, store, ImportMemory());
    auto check = [&] {
        for (Side side : {Side::Income, Side::Expense}) {
            const SideTotals t = plan.totals(side);
            // A side's yuan total must be its fen total rounded half up, so 123456 fen gives
            // (123456 + 50) / 100 = 1234 yuan. No row may go below zero yuan to reach it.
            QCOMPARE(t.yuan, (t.fen + 50) / 100);
            for (const ImportRow& r : plan.rows())
                QVERIFY(r.yuan >= 0);
        }
    };
    check();
    // Unchecking rows re-rounds what is left.
    for (int i = 0; i < plan.size(); i += 7)
        plan.setChecked(i, false);
    // Rows 0, 7, 14 and so on are now unchecked, and the same rules must hold for what remains.
    check();
}

namespace {

// A row of 23.50 whose counterparty and goods are these texts, which `texts` then holds.
BillRow rowOf(QString& texts, const QString& counterparty, const QString& goods)
{
    // The returned row points into the characters of texts, so texts must not change while the row
    // is used. Each call overwrites it, which is why every row here is used at once.
    texts = counterparty + goods;
    BillRow row;
    row.fen = 2350;
    row.texts = texts.constData();
    // Each place is an offset and a length into that text: the counterparty from 0, the goods
    // right after it.
    row.places[BillRow::Counterparty] = {0, qint32(counterparty.size())};
    row.places[BillRow::Goods] = {qint32(counterparty.size()), qint32(goods.size())};
    return row;
}

} // namespace

void TestImport::descriptionsAreStorable()
{
    QString texts;
    bool replaced = false;
    const QString d = importDescription(rowOf(texts, u"小店😀"_s, u"奶茶\t两杯\n"_s), &replaced);
    // The emoji has no GBK code, so it becomes "?" and sets replaced. The tab and line end become
    // spaces, runs of space fold to one, trailing ones go, and the amount is appended as ￥23.50.
    QCOMPARE(d, u"小店? 奶茶 两杯 ￥23.50"_s);
    QVERIFY(replaced);
    QVERIFY(gbk::encode(d)); // the ledger file can hold it
    QCOMPARE(importDescription(rowOf(texts, u"美团"_s, u"外卖订单"_s), &replaced), u"美团 外卖订单 ￥23.50"_s);
    QVERIFY(!replaced);
    // Leading, trailing and ideographic spaces fold the same way. The third argument is placed
    // between the goods and the amount.
    QCOMPARE(importDescription(rowOf(texts, u" 美团\u3000 外卖 "_s, u"\t订单  "_s), &replaced,
                               u"退款（原付款 20261101 ￥5.00）"_s),
             u"美团 外卖 订单 退款（原付款 20261101 ￥5.00） ￥23.50"_s);

    // Every character of the basic plane: kept when GBK holds it (a space among them as
    // one space), a control character as a space, any other as "?".
    for (char32_t u = 0x20; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QChar c{char16_t(u)};
        const BillRow row = rowOf(texts, u"店"_s + c + u"铺"_s, QString());
        // The characters that count as control here are DEL, the range 0x80 to 0x9F, and the line
        // and paragraph separators. They become spaces without setting replaced.
        const bool control = u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029;
        const bool held = !control && gbk::encode(QStringView(&c, 1));
        const QString expected = control || (held && c.isSpace()) ? u"店 铺 ￥23.50"_s
                                 : held                           ? u"店"_s + c + u"铺 ￥23.50"_s
                                                                  : u"店?铺 ￥23.50"_s;
        const QString got = importDescription(row, &replaced);
        // replaced must be set exactly for the characters that become "?".
        QVERIFY2(got == expected && replaced == (!control && !held), qPrintable(QString::number(uint(u), 16)));
    }

    // GB18030 holds the emoji (in four bytes) that GBK cannot: read whole, stored as "?".
    Payment p = pay(u"E1"_s, u"9.90"_s);
    p.counterparty = u"咖啡☕店😀"_s;
    const BillRead read = readBillText(encodeAs(alipayPhoneText({p}), "GB18030"));
    QVERIFY(read.bill);
    // The bill keeps both symbols as read; only the description built for the ledger file turns
    // each one into "?", and the row's state text shows that something was replaced.
    QCOMPARE(read.bill->rows[0].counterparty(), p.counterparty);
    const ImportPlan plan(*read.bill, starterStore(), ImportMemory());
    QCOMPARE(plan.rows()[0].description, u"咖啡?店? 外卖订单 ￥9.90"_s);
    QVERIFY(plan.rows()[0].stateText().contains(u"?"_s));
}

void TestImport::categoriesFromBillMemoryOrFirst()
{
    const BillRead read = readBillText(encodeAs(weChatText({pay(u"C1"_s, u"1.00"_s, u"支出"_s, u"餐饮美食"_s),
                                                            pay(u"C2"_s, u"2.00"_s, u"支出"_s, u"商户消费"_s),
                                                            pay(u"C3"_s, u"3.00"_s, u"支出"_s, u"扫二维码付款"_s),
                                                            pay(u"C4"_s, u"4.00"_s, u"支出"_s, u"商户消费"_s)}),
                                                QStringConverter::Utf8));
    QVERIFY(read.bill);
    const LedgerStore store = starterStore();
    ImportMemory memory;
    // The remembered category is for 商户消费 on the expense side, so C2 and C4 get 购物. C3's 扫二维码付款 is
    // neither listed nor remembered, so it falls back to the first category.
    memory.setCategory(Side::Expense, u"商户消费"_s, u"购物"_s);
    ImportPlan plan(*read.bill, store, memory);
    QCOMPARE(plan.rows()[0].category, u"餐饮美食"_s); // the bill's own, in the list
    QCOMPARE(plan.rows()[1].category, u"购物"_s);     // remembered
    QCOMPARE(plan.rows()[2].category, u"其他支出"_s); // the first of the side
    // A change for the group changes every row of that bill category, and no other.
    QCOMPARE(plan.setCategory(1, u"交通"_s, true), (std::vector<int>{1, 3}));
    QCOMPARE(plan.rows()[3].category, u"交通"_s);
    // With the last argument false, only the given row changes; the call returns the indices of
    // the rows it changed.
    QCOMPARE(plan.setCategory(0, u"购物"_s, false), (std::vector<int>{0}));
}

void TestImport::reimportAndOverlapAddEachPaymentOnce()
{
    QTemporaryDir dir;
    LedgerStore store = starterStore();
    int saves = 0;
    // The save writes the side's table into the temporary folder and counts its calls.
    const SaveSideFn save = [&](Side side) {
        ++saves;
        return saveRecords(dir.path(), side, store.table(side));
    };
    Payment noNumber = pay(QString(), u"6.00"_s);
    noNumber.counterparty = u"路边摊"_s;
    const QList<Payment> november = {pay(u"N1"_s, u"10.40"_s), pay(u"N2"_s, u"5.30"_s, u"收入"_s), noNumber};
    // The overlap repeats N2 and the payment without an order number; only N3 is new.
    const QList<Payment> overlap = {pay(u"N2"_s, u"5.30"_s, u"收入"_s), pay(u"N3"_s, u"7.00"_s), noNumber};

    // Memory is loaded from the folder on each call, as a new program run would load it, so what
    // the previous confirm wrote decides which rows are new. With nothing new, the bill is not
    // confirmed.
    auto importBill = [&](const QList<Payment>& payments, int expectNew) {
        ImportMemory memory;
        if (auto error = ImportMemory::load(dir.path(), memory))
            qFatal("%s", qPrintable(*error));
        const BillRead read = readBillText(encodeAs(alipayPhoneText(payments), "GB18030"));
        ImportPlan plan(*read.bill, store, memory);
        QCOMPARE(plan.countIn(RowState::New), expectNew);
        if (expectNew == 0)
            return;
        const ImportOutcome out = commitImport(plan, store, memory, dir.path(), save);
        QVERIFY(!out.error);
    };
    importBill(november, 3);
    QCOMPARE(saves, 2); // one save per side
    const QByteArray expense = fileBytes(dir.filePath(u"zc.ini"_s));
    // The expense file is GBK with CRLF lines, four per record: date, whole yuan, category and
    // description, then a closing blank line. 10.40 and 6.00 give 10 and 6 yuan. The income row N2
    // goes to the other file.
    QCOMPARE(
        gbk::decode(expense),
        u"20261103\r\n10\r\n餐饮美食\r\n美团 外卖订单 ￥10.40\r\n20261103\r\n6\r\n餐饮美食\r\n路边摊 外卖订单 ￥6.00\r\n\r\n"_s);
    // Only payments with an order number are written to the numbers file. Yet the later bills
    // still do not add the numberless payment a second time.
    QCOMPARE(fileBytes(dir.filePath(ImportMemory::numbersFileName())), QByteArray("N1\r\nN2\r\n"));
    importBill(november, 0); // the same bill again adds nothing
    importBill(overlap, 1);  // only N3 is new
    // The ledger ends with N1, the numberless payment and N3 as expenses and N2 as income, and the
    // expense file read back agrees with the store.
    QCOMPARE(store.table(Side::Expense).count(), 3);
    QCOMPARE(store.table(Side::Income).count(), 1);
    QCOMPARE(RecordTable::fromFileBytes(fileBytes(dir.filePath(u"zc.ini"_s))).count(), 3);
}

void TestImport::failedSaveLeavesEverythingAsBefore()
{
    const BillRead read = readBillText(
        encodeAs(weChatText({pay(u"F1"_s, u"10.00"_s), pay(u"F2"_s, u"20.00"_s, u"收入"_s)}), QStringConverter::Utf8));
    // The confirm runs twice, once with the income save failing and once with the expense save
    // failing.
    for (Side failing : {Side::Income, Side::Expense}) {
        QTemporaryDir dir;
        LedgerStore store = starterStore();
        // The ledger starts with one 5 yuan expense on disk; both files are kept as bytes to
        // compare after the failed confirm.
        store.table(Side::Expense) = RecordTable::fromRecords({{u"20261101"_s, 5, u"交通"_s, u"地铁"_s}});
        saveRecords(dir.path(), Side::Expense, store.table(Side::Expense));
        saveRecords(dir.path(), Side::Income, store.table(Side::Income));
        const QByteArray incomeBefore = fileBytes(dir.filePath(u"sz.ini"_s));
        const QByteArray expenseBefore = fileBytes(dir.filePath(u"zc.ini"_s));
        const SaveSideFn save = [&](Side side) -> std::optional<QString> {
            if (side == failing)
                return u"磁盘已满"_s;
            return saveRecords(dir.path(), side, store.table(side));
        };
        ImportMemory memory;
        ImportPlan plan(*read.bill, store, memory);
        const ImportOutcome out = commitImport(plan, store, memory, dir.path(), save);
        // A failure on either side must undo everything: the store keeps one record totalling 5,
        // both files keep their bytes, no numbers file appears, and the memory holds neither order
        // number, so the bill can be confirmed again later.
        QVERIFY(out.error);
        QVERIFY(out.error->contains(u"磁盘已满"_s));
        QCOMPARE(store.table(Side::Expense).count(), 1);
        QCOMPARE(store.table(Side::Income).count(), 0);
        QCOMPARE(store.total(Side::Expense), 5);
        QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), incomeBefore);
        QCOMPARE(fileBytes(dir.filePath(u"zc.ini"_s)), expenseBefore);
        QVERIFY(!QFile::exists(dir.filePath(ImportMemory::numbersFileName())));
        QVERIFY(!memory.hasNumber(u"F1"_s) && !memory.hasNumber(u"F2"_s));
    }
}

void TestImport::largeBill()
{
    QList<Payment> payments;
    payments.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        payments.append(pay(u"L%1"_s.arg(i), u"1.25"_s));
    const BillRead read = readBillText(encodeAs(weChatText(payments), QStringConverter::Utf8));
    QVERIFY(read.bill);
    QCOMPARE(read.bill->rows.size(), size_t(100000));
    const LedgerStore store = starterStore();
    const ImportPlan plan(*read.bill, store, ImportMemory());
    // 100000 rows of 1.25 yuan make 12500000 fen, which rounds to 125000 yuan.
    QCOMPARE(plan.totals(Side::Expense).count, 100000);
    QCOMPARE(plan.totals(Side::Expense).yuan, 125000);
}

namespace {

// A refund as a bill lists it: income of the given amount with the payment's counterparty, goods
// and merchant number, status 已退款, a later time, and the payment's bill category with -退款
// appended.
Payment refundOf(const Payment& payment, const QString& order, const QString& amount)
{
    Payment r = pay(order, amount, u"收入"_s, payment.category + u"-退款"_s);
    r.counterparty = payment.counterparty;
    r.goods = payment.goods;
    r.status = u"已退款"_s;
    r.time = u"2026-11-05 09:00:00"_s;
    r.merchant = payment.merchant;
    return r;
}

// A WeChat Pay bill planned against the ledger folder's memory; confirm adds every new row.
struct Planned
{
    ImportPlan plan;
    // Looks up a plan row by its bill order number. A missing row stops the test, since qFatal
    // does not return.
    const ImportRow& row(const QString& order) const
    {
        for (const ImportRow& r : plan.rows()) {
            if (r.bill.orderNumber() == order)
                return r;
        }
        qFatal("no row %s", qPrintable(order));
    }
};

// Reads a WeChat Pay bill of these payments against the memory saved in dir. Any read or load
// error stops the test, and the store is only read.
Planned planIn(const QString& dir, const LedgerStore& store, const QList<Payment>& payments)
{
    ImportMemory memory;
    if (auto error = ImportMemory::load(dir, memory))
        qFatal("%s", qPrintable(*error));
    const BillRead read = readBillText(encodeAs(weChatText(payments), QStringConverter::Utf8));
    if (!read.bill)
        qFatal("%s", qPrintable(read.error));
    return {ImportPlan(*read.bill, store, memory)};
}

// Loads the memory from dir and confirms every new row, saving the store's tables into dir. Any
// error or warning stops the test.
void confirmIn(const QString& dir, LedgerStore& store, const ImportPlan& plan)
{
    ImportMemory memory;
    if (auto error = ImportMemory::load(dir, memory))
        qFatal("%s", qPrintable(*error));
    const ImportOutcome out =
        commitImport(plan, store, memory, dir, [&](Side side) { return saveRecords(dir, side, store.table(side)); });
    if (out.error || out.warning)
        qFatal("%s", qPrintable(out.error.value_or(out.warning.value_or(QString()))));
}

} // namespace

void TestImport::refundsCountedOnce()
{
    // P1 is part refunded by a refund that shares its merchant number, P2 is refunded in whole, P3
    // is part refunded by a refund with no merchant number, and P4 is not refunded.
    Payment partly = pay(u"P1"_s, u"23.50"_s, u"支出"_s, u"商户消费"_s);
    partly.status = u"已退款(￥5.00)"_s;
    partly.merchant = u"MX1"_s;
    Payment whole = pay(u"P2"_s, u"40.00"_s, u"支出"_s, u"商户消费"_s);
    whole.counterparty = u"书店"_s;
    whole.status = u"已全额退款"_s;
    whole.merchant = u"MX2"_s;
    Payment byAmount = pay(u"P3"_s, u"12.00"_s, u"支出"_s, u"商户消费"_s);
    byAmount.counterparty = u"花店"_s;
    byAmount.status = u"已退款(￥2.00)"_s;
    Payment lone = pay(u"P4"_s, u"9.00"_s, u"支出"_s, u"商户消费"_s);
    lone.counterparty = u"茶店"_s;
    lone.merchant = u"MX4"_s;

    // In one bill: each payment comes in less its refunds, which are skipped.
    {
        QTemporaryDir dir;
        LedgerStore store = starterStore();
        Payment amountRefund = refundOf(byAmount, u"R3"_s, u"2.00"_s);
        amountRefund.merchant = u"/"_s; // the refund carries no merchant order number
        // Each payment is followed by its refund in the bill.
        const Planned p = planIn(dir.path(), store,
                                 {partly, refundOf(partly, u"R1"_s, u"5.00"_s), whole,
                                  refundOf(whole, u"R2"_s, u"40.00"_s), byAmount, amountRefund});
        QCOMPARE(p.row(u"P1"_s).state, RowState::New);
        // 23.50 less the 5.00 refund gives 1850 fen, and 12.00 less 2.00 gives 1000. The refunds
        // themselves are skipped as 已从原付款中扣除, so no income appears.
        QCOMPARE(p.row(u"P1"_s).bill.fen, 1850);
        QCOMPARE(p.row(u"P2"_s).reason, u"已全额退款"_s);
        QCOMPARE(p.row(u"P3"_s).bill.fen, 1000);
        for (const char16_t* refund : {u"R1", u"R2", u"R3"}) {
            QCOMPARE(p.row(QString::fromUtf16(refund)).state, RowState::Skipped);
            QCOMPARE(p.row(QString::fromUtf16(refund)).reason, u"已从原付款中扣除"_s);
        }
        QCOMPARE(p.plan.totals(Side::Income).count, 0);
        QCOMPARE(p.plan.totals(Side::Expense).fen, 1850 + 1000);
        // After this confirm, a plan of the repeated payment and refund, or of the refund copied
        // under the new number R9, must bring in nothing.
        confirmIn(dir.path(), store, p.plan);
        Payment laterCopy = amountRefund; // the refund again under a number of its own
        laterCopy.order = u"R9"_s;
        // The same bill again and a later one with the refunds alone: nothing comes in.
        QCOMPARE(planIn(dir.path(), store, {partly, refundOf(partly, u"R1"_s, u"5.00"_s), laterCopy})
                     .plan.countIn(RowState::New),
                 0);
    }

    // Imported earlier, refunded in a later bill: the payment is 已导入 whatever its
    // status, its refund comes in as income that names the payment.
    {
        QTemporaryDir dir;
        LedgerStore store = starterStore();
        // P2 is first imported as a plain payment, together with P4, so the ledger holds both
        // before their refunds arrive.
        Payment paid = whole;
        paid.status.clear();
        confirmIn(dir.path(), store, planIn(dir.path(), store, {paid, lone}).plan);
        Payment partlyLater = lone;
        partlyLater.status = u"已退款(￥3.00)"_s;
        Payment orphan = refundOf(partly, u"R5"_s, u"1.00"_s); // its payment is in no bill
        const Planned later = planIn(
            dir.path(), store,
            {whole, refundOf(whole, u"R2"_s, u"40.00"_s), partlyLater, refundOf(lone, u"R4"_s, u"3.00"_s), orphan});
        // Both payments are found as already imported, though their statuses now say refunded.
        QCOMPARE(later.row(u"P2"_s).state, RowState::AlreadyImported);
        QCOMPARE(later.row(u"P2"_s).stateText(), u"已导入"_s);
        QCOMPARE(later.row(u"P4"_s).state, RowState::AlreadyImported);
        QCOMPARE(later.row(u"R2"_s).state, RowState::New);
        QCOMPARE(later.row(u"R2"_s).bill.side, Side::Income);
        // A refund whose payment was imported earlier names that payment's date and amount. R5's
        // payment P1 is in no bill here, so R5 names it by its merchant number MX1.
        QCOMPARE(later.row(u"R2"_s).description, u"书店 外卖订单 退款（原付款 20261103 ￥40.00） ￥40.00"_s);
        QCOMPARE(later.row(u"R4"_s).description, u"茶店 外卖订单 退款（原付款 20261103 ￥9.00） ￥3.00"_s);
        QCOMPARE(later.row(u"R5"_s).description, u"美团 外卖订单 退款（原付款商户单号 MX1） ￥1.00"_s);
        // The income is 40.00 + 3.00 + 1.00 yuan, 4400 fen.
        QCOMPARE(later.plan.totals(Side::Income).fen, 4400);
    }
}

void TestImport::cutLastRowIsSkipped()
{
    QTemporaryDir dir;
    LedgerStore store = starterStore();
    const QList<Payment> payments = {pay(u"C1"_s, u"1.00"_s), pay(u"C22222"_s, u"2.00"_s)};
    QByteArray whole = encodeAs(weChatText(payments), QStringConverter::Utf8);
    // Cut inside the order number of the last row: "C22" of "C22222".
    const QByteArray cut = whole.left(whole.indexOf("C22222") + 3);
    const BillRead read = readBillText(cut);
    QVERIFY(read.bill);
    // The cut line still counts as a row, but it is skipped as 文件在此行中断 and carries no order
    // number, so the partial C22 is never remembered.
    QCOMPARE(read.bill->rows.size(), size_t(2));
    const BillRow& last = read.bill->rows[1];
    QCOMPARE(last.skipReason, u"文件在此行中断"_s);
    QCOMPARE(last.orderNumber(), QString());
    const ImportPlan plan(*read.bill, store, ImportMemory());
    QCOMPARE(plan.countIn(RowState::New), 1);
    confirmIn(dir.path(), store, plan);
    // Only C1 is recorded, so the whole bill later finds C22222 new.
    QCOMPARE(fileBytes(dir.filePath(ImportMemory::numbersFileName())), QByteArray("C1\r\n"));
    // The whole bill later brings the row in.
    QCOMPARE(planIn(dir.path(), store, payments).plan.countIn(RowState::New), 1);
    // A last line without a line end after the payment rows (the notes) cuts nothing.
    QString noted = alipayComputerText(payments);
    // chop(2) removes the CRLF after the notes line. That unfinished last line comes after the
    // dashes, so the second payment row stays whole.
    noted.chop(2);
    QCOMPARE(readBillText(encodeAs(noted, "GBK")).bill->rows[1].skipReason, QString());
}

void TestImport::alipayComputerRowALine()
{
    Payment open = pay(u"Q1"_s, u"59.00"_s);
    open.goods = u"\"特价 T恤"_s;
    QList<Payment> payments = {open, pay(u"Q2"_s, u"1.00"_s), pay(u"Q3"_s, u"2.00"_s), pay(u"Q4"_s, u"3.00"_s)};
    // The export writes its fields unquoted; the unmatched quote stays on its line.
    QString text = alipayComputerText(payments);
    text.replace(u"\"\"\"特价 T恤\""_s, u"\"特价 T恤    "_s);
    // A line that is no row is listed with its reason.
    text.replace(u"Q3\t,"_s, u"Q3\t"_s);
    const BillRead read = readBillText(encodeAs(text, "GBK"));
    QVERIFY(read.bill);
    QCOMPARE(read.bill->rows.size(), size_t(4));
    // The quote that opens the goods stays as text and does not swallow the following lines, so Q2
    // and Q4 still read.
    QCOMPARE(read.bill->rows[0].goods(), u"\"特价 T恤"_s);
    QCOMPARE(read.bill->rows[0].fen, 5900);
    QCOMPARE(read.bill->rows[1].fen, 100);
    QVERIFY2(!read.bill->rows[2].skipReason.isEmpty(), "the broken row is listed with a reason");
    QCOMPARE(read.bill->rows[2].line, 8);
    QCOMPARE(read.bill->rows[3].fen, 300);
}

void TestImport::defaultsAndUngroupedCategories()
{
    // The computer export has no bill category: one row's category changes alone.
    const BillRead computer = readBillText(encodeAs(
        alipayComputerText({pay(u"G1"_s, u"1.00"_s), pay(u"G2"_s, u"2.00"_s), pay(u"G3"_s, u"3.00"_s)}), "GBK"));
    ImportPlan plan(*computer.bill, starterStore(), ImportMemory());
    // Without a bill category there is no group, so the group change touches row 1 alone, and row
    // 0 keeps the default 其他支出.
    QCOMPARE(plan.setCategory(1, u"交通"_s, true), (std::vector<int>{1}));
    QCOMPARE(plan.rows()[0].category, u"其他支出"_s);

    // A bill category the list lacks: the first category of the side is only a default,
    // never remembered; the one the person picks is.
    QTemporaryDir dir;
    LedgerStore store = starterStore();
    Planned first = planIn(
        dir.path(), store,
        {pay(u"D1"_s, u"1.00"_s, u"支出"_s, u"扫二维码付款"_s), pay(u"D2"_s, u"2.00"_s, u"支出"_s, u"商户消费"_s)});
    // This choice, made for the 商户消费 group, is the only one expected in the categories file; the
    // defaulted 扫二维码付款 row must leave no entry.
    first.plan.setCategory(1, u"购物"_s, true);
    confirmIn(dir.path(), store, first.plan);
    const QByteArray remembered = fileBytes(dir.filePath(ImportMemory::categoriesFileName()));
    QVERIFY(remembered.contains("商户消费\t购物"));
    QVERIFY(!remembered.contains("扫二维码付款"));
}

void TestImport::journalFinishesWhatTheFilesLack()
{
    // A journal of two income and one expense row on a ledger of one expense record.
    const Record seed{u"20261101"_s, 5, u"交通"_s, u"地铁"_s};
    // The journal lists the records each side is to receive and the order numbers to remember.
    ImportJournal journal;
    journal.sides[0] = {
        0, {{u"20261103"_s, 100, u"工资"_s, u"店W4\\转账 ￥100.00"_s}, {u"20261104"_s, 2, u"奖金"_s, u"x ￥1.50"_s}}};
    journal.sides[1] = {1, {{u"20261103"_s, 12, u"购物"_s, u"店W1 ￥12.40"_s}}};
    journal.numbers = {u"W4"_s, u"W5"_s, u"W1"_s};
    // The journal must round-trip through its bytes.
    QCOMPARE(ImportJournal::fromBytes(journal.toBytes())->sides[0].records, journal.sides[0].records);
    QByteArray cut = journal.toBytes();
    // Losing the last 3 bytes must make the journal unreadable rather than partly read.
    cut.chop(3);
    QVERIFY(!ImportJournal::fromBytes(cut));

    // Killed before the first save, between the two, and after both.
    for (int saved = 0; saved <= 2; ++saved) {
        QTemporaryDir dir;
        LedgerStore store = starterStore();
        store.table(Side::Expense) = RecordTable::fromRecords({seed});
        // saved says how many sides were already saved when the run stopped. At 1 the income rows
        // are in the store already; at 2 the expense row is too.
        if (saved >= 1) {
            for (const Record& r : journal.sides[0].records)
                QVERIFY(!store.table(Side::Income).appendRecord(r));
        }
        if (saved >= 2)
            QVERIFY(!store.table(Side::Expense).appendRecord(journal.sides[1].records[0]));
        // An empty result means the journal was written.
        QVERIFY(!writeImportJournal(dir.path(), journal));
        int saves = 0;
        const JournalFinish finish = finishImportJournal(dir.path(), store, [&](Side side) {
            ++saves;
            return saveRecords(dir.path(), side, store.table(side));
        });
        QVERIFY2(finish.found && !finish.error, qPrintable(finish.error.value_or(QString())));
        // Only sides that still lack their rows are saved, so the runs make 2, 1 and 0 saves. Rows
        // already present are not added twice, so each side ends with two records.
        QCOMPARE(saves, 2 - saved);
        QCOMPARE(store.table(Side::Income).count(), 2);
        QCOMPARE(store.table(Side::Expense).count(), 2);
        QCOMPARE(store.table(Side::Expense).record(0), seed);
        QCOMPARE(store.table(Side::Income).record(0), journal.sides[0].records[0]);
        // The numbers file holds the journal's numbers sorted, W1 before W4 and W5, and the
        // journal file is gone once the confirm is finished.
        QCOMPARE(fileBytes(dir.filePath(ImportMemory::numbersFileName())), QByteArray("W1\r\nW4\r\nW5\r\n"));
        QVERIFY(!QFile::exists(dir.filePath(ImportJournal::fileName())));
        QVERIFY(finish.message.contains(u"补全"_s));
        // A second call finds no journal, so the message is given once; the empty save callback is
        // never called.
        QVERIFY(!finishImportJournal(dir.path(), store, {}).found); // told once
    }

    // A damaged journal is left for the person; importing waits.
    QTemporaryDir dir;
    LedgerStore store = starterStore();
    writeFileBytes(dir.filePath(ImportJournal::fileName()), cut);
    // The cut bytes stand as a damaged journal. Finishing reports it as damaged (损坏) and leaves
    // the file in place.
    const JournalFinish damaged = finishImportJournal(dir.path(), store, {});
    QVERIFY(damaged.error && damaged.error->contains(u"损坏"_s));
    QVERIFY(QFile::exists(dir.filePath(ImportJournal::fileName())));
}

void TestImport::zipBombIsRefusedUnpacked()
{
    // The sheet's entry in the zip's directory says it unpacks to 3.75 GB.
    QByteArray workbook = weChatXlsx({pay(u"Z1"_s, u"5.00"_s)});
    // Visits each central directory header (PK\1\2). The zip format puts its file name 46 bytes in
    // and its four-byte little-endian uncompressed size at offset 24.
    for (qsizetype at = workbook.indexOf("PK\x01\x02"); at >= 0; at = workbook.indexOf("PK\x01\x02", at + 4)) {
        if (workbook.mid(at + 46, 22) == "xl/worksheets/bill.xml") {
            // 0xF0 in the top byte makes the size 0xF0000000, which is 4026531840 bytes, or 3.75 ×
            // 2^30.
            const char huge[4] = {0, 0, 0, char(0xF0)};
            workbook.replace(at + 24, 4, QByteArray(huge, 4));
        }
    }
    const BillRead read = readBytes(workbook, u"bomb.xlsx"_s);
    QVERIFY(!read.bill);
    // The real packed data is small, yet the refusal must say the sheet is too big once unpacked
    // (解开后太大).
    QVERIFY2(read.error.contains(u"解开后太大"_s), qPrintable(read.error));
}

void TestImport::gbkFileName()
{
    // "账单.csv" in GBK bytes, as a zip made on Windows unpacks it; the name the program
    // is given has "�" for the bytes that are not UTF-8.
    QTemporaryDir dir;
    const QByteArray name = encodeAs(u"账单.csv"_s, "GBK");
    const QByteArray bytes = encodeAs(weChatText({pay(u"B1"_s, u"3.00"_s)}), QStringConverter::Utf8);
    // The path is built from raw bytes and the file created with fopen, so the GBK name reaches
    // the file system unchanged.
    const QByteArray full = QFile::encodeName(dir.path()) + '/' + name;
    FILE* raw = std::fopen(full.constData(), "wb");
    QVERIFY(raw);
    QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), raw), size_t(bytes.size()));
    std::fclose(raw);
    // decodeName cannot map the GBK bytes, so the name the program receives differs from the
    // file's byte name; readBillFile must still find and read the file.
    const QString given = QFile::decodeName(full);
    QVERIFY(given.contains(QChar(QChar::ReplacementCharacter)));
    const BillRead read = readBillFile(given);
    QVERIFY2(read.bill, qPrintable(read.error));
    // 3.00 yuan is 300 fen.
    QCOMPARE(read.bill->rows[0].fen, 300);
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no window system. The moc
// include provides the slots' meta data, because the class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
