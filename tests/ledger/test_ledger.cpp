#include "base/gbk.h"
#include "ledger/ledger_store.h"
#include "session/session.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray gbkBytes(const QString& text)
{
    return gbk::encode(text).value();
}

// While alive, the process obeys file permissions even when it runs as root (as CI
// does): the capabilities that override them are taken out of its effective set.
class PermissionsEnforced
{
public:
    PermissionsEnforced()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_changed = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~PermissionsEnforced()
    {
        if (m_changed)
            syscall(SYS_capset, &m_header, m_saved);
    }
    PermissionsEnforced(const PermissionsEnforced&) = delete;
    PermissionsEnforced& operator=(const PermissionsEnforced&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_changed = false;
};

} // namespace

class TestLedger : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordCount_data();
    void recordCount();
    void categoryCount_data();
    void categoryCount();
    void fileTextsAreByteExact();
    void loadSetsCountsAndTotals();
    void loadReportsProgressAndMissingFiles();
    void loadKeepsMoreThanTheSlots();
    void loadPassesOnWhatIsThrown();
    void saveWritesIntoTheAccountsDirectory();
    void saveFailureLeavesOldFile();
    void saveIntoReadOnlyFolder();
    void unreadRecordsKeepTheirBytes_data();
    void unreadRecordsKeepTheirBytes();
    void longAndOddRecordsReadAndChange();
    void unchangedCategoriesKeepTheirBytes();
    void utf8FileIsReadAndWrittenBackAsGbk();
    void utf8OnlyWhenSure_data();
    void utf8OnlyWhenSure();
    void loneLineFeedsInACrLfFile();
};

void TestLedger::recordCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("lastDescription");
    QTest::newRow("zero bytes") << u""_s << 0 << u""_s;
    QTest::newRow("only CR LF") << u"\r\n"_s << 0 << u""_s;
    QTest::newRow("one record") << u"20020930\r\n35\r\nK\r\nS\r\n\r\n"_s << 1 << u"S"_s;
    QTest::newRow("empty description kept") << u"d\r\n1\r\nK\r\n\r\n\r\n"_s << 1 << u""_s;
    QTest::newRow("three records, 14 lines")
        << u"a\r\n10\r\nK\r\nS1\r\nb\r\n-4\r\nK\r\nS2\r\nc\r\n200\r\nK\r\nS3\r\n\r\n"_s << 3 << u"S3"_s;
    // Hand-edited files: nothing typed may be lost.
    QTest::newRow("no final line break") << u"a\r\n1\r\nK\r\nS"_s << 1 << u"S"_s;
    QTest::newRow("partial last record") << u"a\r\n1\r\nK\r\nS\r\nb\r\n2\r\n\r\n"_s << 2 << u""_s;
    QTest::newRow("extra blank lines") << u"a\r\n1\r\nK\r\nS\r\n\r\n\r\n\r\n"_s << 1 << u"S"_s;
}

void TestLedger::recordCount()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, lastDescription);
    // Other line ends read alike: LF (edited on Linux) and CR CR LF.
    const QByteArray crlf = gbkBytes(text);
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray crcrlf = crlf;
    crcrlf.replace("\r\n", "\r\r\n");
    for (const QByteArray& bytes : {crlf, lf, crcrlf}) {
        const RecordTable table = RecordTable::fromFileBytes(bytes);
        QCOMPARE(table.count(), count);
        if (count > 0)
            QCOMPARE(table.description(count - 1), lastDescription);
    }
}

void TestLedger::categoryCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("categories");
    QTest::newRow("zero bytes") << u""_s << QStringList();
    QTest::newRow("only CR LF") << u"\r\n"_s << QStringList();
    QTest::newRow("two") << u"K1\r\nK2\r\n\r\n"_s << QStringList{u"K1"_s, u"K2"_s};
    QTest::newRow("spaces-only category") << u"  \r\n\r\n"_s << QStringList{u"  "_s};
    QTest::newRow("no closing line") << u"K1\r\nK2\r\n"_s << QStringList{u"K1"_s, u"K2"_s};
    QTest::newRow("no final break") << u"K1\r\nK2"_s << QStringList{u"K1"_s, u"K2"_s};
}

void TestLedger::categoryCount()
{
    QFETCH(QString, text);
    QFETCH(QStringList, categories);
    QByteArray lf = gbkBytes(text);
    lf.replace("\r\n", "\n");
    QCOMPARE(parseCategoryBytes(gbkBytes(text)).texts, categories);
    QCOMPARE(parseCategoryBytes(lf).texts, categories);
}

void TestLedger::fileTextsAreByteExact()
{
    QCOMPARE(recordFileText({}), u"\r\n"_s);
    QCOMPARE(recordFileText({{u"20020930"_s, 35, u"K"_s, u"S"_s}}), u"20020930\r\n35\r\nK\r\nS\r\n\r\n"_s);
    QCOMPARE(recordFileText({{u"D1"_s, -15, u"C1"_s, u"S1"_s}, {u"D2"_s, 2, u"C2"_s, u"S2"_s}}),
             u"D1\r\n-15\r\nC1\r\nS1\r\nD2\r\n2\r\nC2\r\nS2\r\n\r\n"_s);
    QCOMPARE(categoryFileText({u"K1"_s, u"K2"_s}), u"K1\r\nK2\r\n\r\n"_s);
    QCOMPARE(categoryFileText({}), u"\r\n"_s);

    // Writing then reading gives the same records back, and the table's file the same bytes.
    const std::vector<Record> records{{u"20050312"_s, -15, u"购物"_s, u"超市"_s}, {u"x"_s, 0, u""_s, u""_s}};
    const QByteArray bytes = RecordTable::fromRecords(records).fileBytes();
    QCOMPARE(bytes, gbkBytes(recordFileText(records)));
    QCOMPARE(RecordTable::fromFileBytes(bytes).allRecords(), records);
    QCOMPARE(RecordTable::fromFileBytes(bytes).fileBytes(), bytes);
}

void TestLedger::loadSetsCountsAndTotals()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"sz.ini"_s), gbkBytes(u"20050101\r\n500\r\n工资\r\n一月\r\n\r\n"_s));
    writeFileBytes(dir.filePath(u"zc.ini"_s), "a\r\n10\r\nK\r\nS\r\nb\r\n-4\r\nK\r\nS\r\nc\r\n200\r\nK\r\nS\r\n\r\n");
    writeFileBytes(dir.filePath(u"szlb.ini"_s), "\r\n");
    writeFileBytes(dir.filePath(u"zclb.ini"_s), "K1\r\nK2\r\nK3\r\n\r\n");

    const LoadOutcome out = loadLedger(dir.path());
    QVERIFY(!out.error);
    const LedgerStore& s = out.store;
    QCOMPARE(s.table(Side::Expense).count(), 3);
    QCOMPARE(s.table(Side::Expense).total(), 206);
    QCOMPARE(s.table(Side::Income).count(), 1);
    QCOMPARE(s.table(Side::Income).total(), 500);
    QCOMPARE(s.table(Side::Income).category(0), u"工资"_s);
    QCOMPARE(s.remaining(), 294);
    QCOMPARE(s.categories(Side::Income), QStringList());
    QCOMPARE(s.categories(Side::Expense), (QStringList{u"K1"_s, u"K2"_s, u"K3"_s}));

    // Totals are exact beyond the 32-bit range.
    writeFileBytes(dir.filePath(u"sz.ini"_s), "a\r\n2147483647\r\nK\r\nS\r\nb\r\n2147483647\r\nK\r\nS\r\n\r\n");
    QCOMPARE(loadLedger(dir.path()).store.table(Side::Income).total(), 4294967294LL);
}

void TestLedger::loadReportsProgressAndMissingFiles()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"zc.ini"_s), "a\r\n10\r\nK\r\nS\r\n\r\n");
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    const LoadOutcome out = loadLedger(dir.path(), [&](qint64 done, qint64 total) {
        QVERIFY(done >= lastDone);
        lastDone = done;
        lastTotal = total;
    });
    QVERIFY(!out.error);
    QCOMPARE(lastDone, 15);
    QCOMPARE(lastTotal, 15);
    QCOMPARE(out.store.table(Side::Income).count(), 0);
    QCOMPARE(out.store.categories(Side::Income), QStringList());

    // A ledger file that exists but cannot be read is reported, not skipped.
    QVERIFY(QDir(dir.path()).mkdir(u"sz.ini"_s));
    QVERIFY(loadLedger(dir.path()).error);
}

// Whatever is thrown while the files are read reaches the caller once the second reader
// has finished; the program does not end.
void TestLedger::loadPassesOnWhatIsThrown()
{
    QTemporaryDir dir;
    for (const char* name : {"zc.ini", "sz.ini"})
        writeFileBytes(dir.filePath(QString::fromLatin1(name)), "a\r\n10\r\nK\r\nS\r\n\r\n");
    int calls = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, loadLedger(dir.path(), [&](qint64, qint64) {
                                 if (++calls > 1)
                                     throw std::runtime_error("progress");
                             }));
    QCOMPARE(calls, 2);
    QVERIFY(!loadLedger(dir.path()).error);
}

void TestLedger::loadKeepsMoreThanTheSlots()
{
    std::vector<Record> many(kLedgerSlots + 5, Record{u"20050101"_s, 1, u"K"_s, u"S"_s});
    QTemporaryDir dir;
    QVERIFY(!writeLedgerText(dir.filePath(u"sz.ini"_s), recordFileText(many)));
    const LoadOutcome out = loadLedger(dir.path());
    QCOMPARE(out.store.table(Side::Income).count(), kLedgerSlots + 5);
    QCOMPARE(out.store.table(Side::Income).total(), kLedgerSlots + 5);
}

void TestLedger::saveWritesIntoTheAccountsDirectory()
{
    QTemporaryDir dir;
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"alice"_s;
    session.account().slotText = u"12"_s;
    QCOMPARE(session.ledgerDirectory(), QDir(dir.path()).filePath(u"user/user12"_s));
    QVERIFY(!session.loadLedger());

    RecordTable& expense = session.store().table(Side::Expense);
    QVERIFY(!expense.appendRecord({u"20020930"_s, 35, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Expense));
    const QString path = dir.filePath(u"user/user12/zc.ini"_s);
    QCOMPARE(fileBytes(path), QByteArray("20020930\r\n35\r\nK\r\nS\r\n\r\n"));
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(fileBytes(path), QByteArray("20020930\r\n35\r\nK\r\nS\r\n\r\n"));

    session.store().categories(Side::Expense) = {u"K1"_s, u"K2"_s};
    QVERIFY(!session.saveCategories(Side::Expense));
    QCOMPARE(fileBytes(dir.filePath(u"user/user12/zclb.ini"_s)), QByteArray("K1\r\nK2\r\n\r\n"));
    QVERIFY(!session.saveRecords(Side::Income));
    QCOMPARE(fileBytes(dir.filePath(u"user/user12/sz.ini"_s)), QByteArray("\r\n"));

    // An account named "user" works on the program directory's ledger.
    session.account().nameField = u"user"_s;
    QCOMPARE(session.ledgerDirectory(), dir.path());
}

void TestLedger::saveFailureLeavesOldFile()
{
    QTemporaryDir dir;
    // The account directory cannot be made: "user" is a plain file.
    writeFileBytes(dir.filePath(u"user"_s), "not a folder");
    const RecordTable table = RecordTable::fromRecords({{u"d"_s, 1, u"K"_s, u"S"_s}});
    const auto error = saveRecords(LedgerDirectory(dir.path(), u"bob"_s, u"3"_s), Side::Income, table);
    QVERIFY(error);

    // Text GBK cannot hold, or a line break, never gets into a table.
    RecordTable other;
    const auto refused = other.appendRecord({u"d"_s, 1, u"K"_s, u"午饭😀"_s});
    QVERIFY(refused);
    QVERIFY(refused->contains(u"😀"_s));
    QVERIFY(other.appendRecord({u"d"_s, 1, u"K\r\nx"_s, u"S"_s}));
    QCOMPARE(other.count(), 0);
}

void TestLedger::saveIntoReadOnlyFolder()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"zc.ini"_s), "old ledger\r\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const RecordTable table = RecordTable::fromRecords({{u"20020930"_s, 35, u"K"_s, u"S"_s}});
    std::optional<QString> error;
    {
        PermissionsEnforced enforced;
        error = saveRecords(dir.path(), Side::Expense, table);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(error);
    QVERIFY(error->contains(u"zc.ini"_s));
    QCOMPARE(fileBytes(dir.filePath(u"zc.ini"_s)), QByteArray("old ledger\r\n"));
}

void TestLedger::unreadRecordsKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("savedBefore"); // the file's records as the next save writes them
    QTest::addColumn<int>("amount");             // the first record's amount, as read for totals
    const QByteArray longText(40000, 'x');
    const QByteArray tail = "K\r\nS\r\n";
    auto row = [&](const char* name, const QByteArray& amountLine, int amount) {
        const QByteArray file = "20050101\r\n" + amountLine + "\r\n" + tail + "\r\n";
        QTest::newRow(name) << file << file.chopped(2) << amount;
    };
    row("grouped digits", "1,000", 0);
    row("full-width digits", gbkBytes(u"１２"_s), 0);
    row("fraction", "12.5", 12);
    row("beyond 32 bits", "2147483648", 0);
    row("spaces around", " 12 ", 12);
    row("plus minus", "+-5", 0);
    row("plus minus, min", "+-2147483648", 0);
    row("plus minus, exponent", "+-1e3", 0);
    QTest::newRow("lone lead byte") << QByteArray("d\r\n5\r\nK\r\nab\x81\r\n\r\n")
                                    << QByteArray("d\r\n5\r\nK\r\nab\x81\r\n") << 5;
    QTest::newRow("field beyond 32767 characters") << QByteArray("d\r\n5\r\nK\r\n" + longText + "\r\n\r\n")
                                                   << QByteArray("d\r\n5\r\nK\r\n" + longText + "\r\n") << 5;
    QTest::newRow("field beyond 64 KiB") << QByteArray("d\r\n5\r\nK\r\n" + QByteArray(70000, 'x') + "\r\n\r\n")
                                         << QByteArray("d\r\n5\r\nK\r\n" + QByteArray(70000, 'x') + "\r\n") << 5;
    QTest::newRow("300 CRs before a line end")
        << QByteArray("d" + QByteArray(300, '\r') + "\n5\r\nK\r\nS\r\n\r\n") << QByteArray("d\r\n5\r\nK\r\nS\r\n") << 5;
    QTest::newRow("lead byte at the very end")
        << QByteArray("d\r\n5\r\nK\r\nS\xB0") << QByteArray("d\r\n5\r\nK\r\nS\xB0\r\n") << 5;
    // The GBK bytes of 霉 are also UTF-8 (for ù), those of 璐鸿安 read as UTF-8 are 贺谲:
    // still GBK, and kept.
    QTest::newRow("GBK that reads as UTF-8 too")
        << QByteArray("d\r\n5\r\n\xC3\xB9\r\nS\r\n\r\n") << QByteArray("d\r\n5\r\n\xC3\xB9\r\nS\r\n") << 5;
    const QByteArray chineseTwice = "d\r\n5\r\n" + gbkBytes(u"璐鸿安"_s) + "\r\nS\r\n";
    QTest::newRow("GBK that reads as Chinese UTF-8 too") << chineseTwice + "\r\n" << chineseTwice << 5;
    QTest::newRow("LF line ends") << QByteArray("d\n5\nK\nS\n\n") << QByteArray("d\r\n5\r\nK\r\nS\r\n") << 5;
    QTest::newRow("CR CR LF line ends") << QByteArray("d\r\r\n5\r\r\nK\r\r\nS\r\r\n\r\r\n")
                                        << QByteArray("d\r\n5\r\nK\r\nS\r\n") << 5;
}

// A record the person did not change is written back with the bytes it was read with
// (line ends aside, which are always CR LF); only what was added is encoded anew.
void TestLedger::unreadRecordsKeepTheirBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, savedBefore);
    QFETCH(int, amount);
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"sz.ini"_s), file);
    LoadOutcome out = loadLedger(dir.path());
    QVERIFY(!out.error);
    RecordTable& table = out.store.table(Side::Income);
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.amount(0), amount);
    QCOMPARE(table.total(), amount);

    QVERIFY(!table.appendRecord({u"20261212"_s, 120, u"工资"_s, u"年终奖"_s}));
    QVERIFY(!saveRecords(dir.path(), Side::Income, table));
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)),
             savedBefore + gbkBytes(u"20261212\r\n120\r\n工资\r\n年终奖\r\n\r\n"_s));
    QCOMPARE(loadLedger(dir.path()).store.table(Side::Income).total(), amount + 120);
}

// Records with a line beyond 64 KiB or many CRs before a line end are held apart from
// the rest; reading, changing and undoing them must keep every line where it was.
void TestLedger::longAndOddRecordsReadAndChange()
{
    const QByteArray longLine(70000, 'x');
    const QByteArray file = "a\r\n1\r\nK\r\nS\r\n" + longLine + "\r\n2\r\nK2\r\nS2\r\n" + "c" + QByteArray(300, '\r') +
                            "\n3\r\nK3\r\nS3\r\n" + "d\r\n4\r\n" + longLine + "\r\nS4\r\n\r\n";
    RecordTable table = RecordTable::fromFileBytes(file);
    QCOMPARE(table.count(), 4);
    QCOMPARE(table.total(), 10);
    const QByteArray lines[4][4] = {
        {"a", "1", "K", "S"}, {longLine, "2", "K2", "S2"}, {"c", "3", "K3", "S3"}, {"d", "4", longLine, "S4"}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < kRecordLines; ++k)
            QCOMPARE(table.lineBytes(i, RecordField(k)).toByteArray(), lines[i][k]);

    // A long record replaced by a short one, a short one by a long one, then the last undone.
    table.replace(1, {"b", "20", "K2", "S2"}, 20);
    table.replace(0, {"a", "1", "K", longLine + "y"}, 1);
    table.replace(2, {"c", "30", "K3", "S3"}, 30);
    QVERIFY(!table.appendRecord({QString::fromLatin1(longLine), 7, u"K5"_s, u"S5"_s}));
    QCOMPARE(table.lineBytes(4, RecordField::Date).size(), longLine.size());
    table.removeLast();
    QCOMPARE(table.total(), 55);
    QCOMPARE(table.fileBytes(), "a\r\n1\r\nK\r\n" + longLine + "y\r\nb\r\n20\r\nK2\r\nS2\r\nc\r\n30\r\nK3\r\nS3\r\n" +
                                    "d\r\n4\r\n" + longLine + "\r\nS4\r\n\r\n");
}

void TestLedger::unchangedCategoriesKeepTheirBytes()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"zclb.ini"_s), "ab\x81\r\n" + gbkBytes(u"餐饮"_s) + "\n\n");
    LoadOutcome out = loadLedger(dir.path());
    LedgerStore& store = out.store;
    QCOMPARE(store.categories(Side::Expense).size(), 2);
    store.categories(Side::Expense)[1] = u"外卖"_s;
    store.categories(Side::Expense).append(u"交通"_s);
    QVERIFY(!saveCategories(dir.path(), Side::Expense, store.categories(Side::Expense),
                            store.categorySource(Side::Expense)));
    QCOMPARE(fileBytes(dir.filePath(u"zclb.ini"_s)), "ab\x81\r\n" + gbkBytes(u"外卖\r\n交通\r\n\r\n"_s));

    // A renamed category that holds a line break is refused, naming the list.
    store.categories(Side::Expense)[2] = u"交\r\n通"_s;
    const auto refused =
        saveCategories(dir.path(), Side::Expense, store.categories(Side::Expense), store.categorySource(Side::Expense));
    QVERIFY(refused);
    QVERIFY(refused->contains(u"类别"_s));
}

void TestLedger::utf8FileIsReadAndWrittenBackAsGbk()
{
    QTemporaryDir dir;
    const QString text = u"20050101\r\n500\r\n工资\r\n一月\r\n\r\n"_s;
    writeFileBytes(dir.filePath(u"sz.ini"_s), "\xEF\xBB\xBF" + text.toUtf8());
    LoadOutcome out = loadLedger(dir.path());
    QVERIFY(!out.error);
    QCOMPARE(out.notices.size(), 1);
    QVERIFY(out.notices[0].contains(u"sz.ini"_s));
    QVERIFY(out.notices[0].contains(u"GBK"_s));
    const RecordTable& table = out.store.table(Side::Income);
    QCOMPARE(table.record(0), (Record{u"20050101"_s, 500, u"工资"_s, u"一月"_s}));
    QVERIFY(!saveRecords(dir.path(), Side::Income, table));
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), gbkBytes(text));
    QVERIFY(loadLedger(dir.path()).notices.isEmpty());
}

// A file is read as UTF-8 only when that is sure: it starts with a UTF-8 byte-order mark,
// or it is valid UTF-8 and no GBK. Bytes that read both ways are GBK and keep their bytes.
void TestLedger::utf8OnlyWhenSure_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("category"); // the first category as read
    QTest::newRow("GBK, also UTF-8 for 贺谲") << gbkBytes(u"璐鸿安\r\n\r\n"_s) << false << u"璐鸿安"_s;
    QTest::newRow("GBK, also UTF-8 for 丰丣") << gbkBytes(u"涓颁福\r\n\r\n"_s) << false << u"涓颁福"_s;
    QTest::newRow("UTF-8 that is no GBK") << u"餐饮费\r\n\r\n"_s.toUtf8() << true << u"餐饮费"_s;
    QTest::newRow("UTF-8 with a byte-order mark") << "\xEF\xBB\xBF" + u"工资\r\n\r\n"_s.toUtf8() << true << u"工资"_s;
    // Without the mark, UTF-8 that GBK reads too is taken as GBK: garbled, but kept.
    QTest::newRow("UTF-8 that reads as GBK too")
        << u"工资\r\n\r\n"_s.toUtf8() << false << gbk::decode(u"工资"_s.toUtf8());
}

void TestLedger::utf8OnlyWhenSure()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, utf8);
    QFETCH(QString, category);
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"szlb.ini"_s), file);
    const LoadOutcome out = loadLedger(dir.path());
    QCOMPARE(out.notices.size(), utf8 ? 1 : 0);
    QCOMPARE(out.store.categories(Side::Income).value(0), category);
    QVERIFY(!saveCategories(dir.path(), Side::Income, out.store.categories(Side::Income),
                            out.store.categorySource(Side::Income)));
    QCOMPARE(fileBytes(dir.filePath(u"szlb.ini"_s)), utf8 ? gbkBytes(category + u"\r\n\r\n"_s) : file);
}

// In a file that holds any CR LF, only CR LF ends a line: every reader of the lines (the
// record table with its sixteen-byte search, its wide records, the categories) keeps a
// lone LF in its field, wherever it stands, and the save writes it back as read.
void TestLedger::loneLineFeedsInACrLfFile()
{
    // The plain splitter of the file's rule, to compare with.
    const auto fieldsOf = [](const QByteArray& bytes) {
        QList<QByteArray> lines = bytes.split('\n');
        QList<QByteArray> fields{QByteArray()};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            fields.last() += lines[i];
            if (i + 1 < lines.size()) {
                if (fields.last().endsWith('\r')) {
                    fields.last().chop(1);
                    fields.append(QByteArray());
                } else {
                    fields.last() += '\n';
                }
            }
        }
        return fields;
    };
    QByteArray file;
    for (int i = 0; i < 40; ++i) {
        // Line feeds at every offset of a sixteen-byte block, also first in a field.
        const QByteArray description = QByteArray(i % 17, 'd') + '\n' + QByteArray(i % 5, 'e') + (i % 3 ? "\n" : "");
        file += "2005010" + QByteArray::number(i % 10) + "\r\n" + QByteArray::number(i) + "\r\n" +
                (i % 4 ? "K" : "\nK") + "\r\n" + description + "\r\n";
    }
    file += "20050101\r\n7\r\nK\r\n" + QByteArray(70000, 'x') + "\ny\r\n\r\n"; // a wide record
    const QList<QByteArray> fields = fieldsOf(file);
    const RecordTable table = RecordTable::fromFileBytes(file);
    QCOMPARE(table.count(), 41);
    qint64 total = 0;
    for (int r = 0; r < table.count(); ++r) {
        for (int k = 0; k < kRecordLines; ++k)
            QCOMPARE(table.lineBytes(r, RecordField(k)).toByteArray(), fields[r * kRecordLines + k]);
        total += table.amount(r);
    }
    QCOMPARE(table.total(), total);
    QCOMPARE(total, 39 * 40 / 2 + 7);
    QCOMPARE(table.description(40).right(2), u"\ny"_s);
    QCOMPARE(table.fileBytes(), file);

    // Categories alike; a file without any CR LF still splits at LF.
    const CategorySource categories = parseCategoryBytes("K1\nK2\r\nK3\r\n\r\n");
    QCOMPARE(categories.texts, (QStringList{u"K1\nK2"_s, u"K3"_s}));
    QCOMPARE(parseCategoryBytes("K1\nK2\n\n").texts, (QStringList{u"K1"_s, u"K2"_s}));
    QCOMPARE(RecordTable::fromFileBytes("d\n5\nK\nS\nd\n6\nK\nS\n\n").total(), 11);
}

QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
