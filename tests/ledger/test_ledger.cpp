#include "app/session.h"
#include "base/gbk.h"
#include "ledger/ledger_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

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
    void saveWritesIntoTheAccountsDirectory();
    void saveFailureLeavesOldFile();
    void saveIntoReadOnlyFolder();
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
    const auto records = parseRecordText(text);
    QCOMPARE(int(records.size()), count);
    if (count > 0)
        QCOMPARE(records.back().description, lastDescription);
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
    QCOMPARE(parseCategoryText(text), categories);
}

void TestLedger::fileTextsAreByteExact()
{
    QCOMPARE(recordFileText({}), u"\r\n"_s);
    QCOMPARE(recordFileText({{u"20020930"_s, 35, u"K"_s, u"S"_s}}), u"20020930\r\n35\r\nK\r\nS\r\n\r\n"_s);
    QCOMPARE(recordFileText({{u"D1"_s, -15, u"C1"_s, u"S1"_s}, {u"D2"_s, 2, u"C2"_s, u"S2"_s}}),
             u"D1\r\n-15\r\nC1\r\nS1\r\nD2\r\n2\r\nC2\r\nS2\r\n\r\n"_s);
    QCOMPARE(categoryFileText({u"K1"_s, u"K2"_s}), u"K1\r\nK2\r\n\r\n"_s);
    QCOMPARE(categoryFileText({}), u"\r\n"_s);

    // Writing then reading gives the same records back, and two saves the same bytes.
    const std::vector<Record> records{{u"20050312"_s, -15, u"购物"_s, u"超市"_s}, {u"x"_s, 0, u""_s, u""_s}};
    QCOMPARE(parseRecordText(recordFileText(records)), records);
}

void TestLedger::loadSetsCountsAndTotals()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"sz.ini"_s), gbkBytes(u"20050101\r\n500\r\n工资\r\n一月\r\n\r\n"_s));
    writeBytes(dir.filePath(u"zc.ini"_s), "a\r\n10\r\nK\r\nS\r\nb\r\n-4\r\nK\r\nS\r\nc\r\n200\r\nK\r\nS\r\n\r\n");
    writeBytes(dir.filePath(u"szlb.ini"_s), "\r\n");
    writeBytes(dir.filePath(u"zclb.ini"_s), "K1\r\nK2\r\nK3\r\n\r\n");

    const LoadOutcome out = loadLedger(dir.path());
    QVERIFY(!out.error);
    const LedgerStore& s = out.store;
    QCOMPARE(s.table(Side::Expense).count(), 3);
    QCOMPARE(s.table(Side::Expense).total, 206);
    QCOMPARE(s.table(Side::Income).count(), 1);
    QCOMPARE(s.table(Side::Income).total, 500);
    QCOMPARE(s.table(Side::Income).records[0].category, u"工资"_s);
    QCOMPARE(s.remaining(), 294);
    QCOMPARE(s.categories(Side::Income), QStringList());
    QCOMPARE(s.categories(Side::Expense), (QStringList{u"K1"_s, u"K2"_s, u"K3"_s}));

    // Totals are exact beyond the 32-bit range.
    writeBytes(dir.filePath(u"sz.ini"_s), "a\r\n2147483647\r\nK\r\nS\r\nb\r\n2147483647\r\nK\r\nS\r\n\r\n");
    QCOMPARE(loadLedger(dir.path()).store.table(Side::Income).total, 4294967294LL);
}

void TestLedger::loadReportsProgressAndMissingFiles()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"zc.ini"_s), "a\r\n10\r\nK\r\nS\r\n\r\n");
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

void TestLedger::loadKeepsMoreThanTheSlots()
{
    std::vector<Record> many(kLedgerSlots + 5, Record{u"20050101"_s, 1, u"K"_s, u"S"_s});
    QTemporaryDir dir;
    QVERIFY(!writeLedgerText(dir.filePath(u"sz.ini"_s), recordFileText(many)));
    const LoadOutcome out = loadLedger(dir.path());
    QCOMPARE(out.store.table(Side::Income).count(), kLedgerSlots + 5);
    QCOMPARE(out.store.table(Side::Income).total, kLedgerSlots + 5);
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
    expense.records.push_back({u"20020930"_s, 35, u"K"_s, u"S"_s});
    QVERIFY(!session.saveRecords(Side::Expense));
    const QString path = dir.filePath(u"user/user12/zc.ini"_s);
    QCOMPARE(readBytes(path), QByteArray("20020930\r\n35\r\nK\r\nS\r\n\r\n"));
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(readBytes(path), QByteArray("20020930\r\n35\r\nK\r\nS\r\n\r\n"));

    session.store().categories(Side::Expense) = {u"K1"_s, u"K2"_s};
    QVERIFY(!session.saveCategories(Side::Expense));
    QCOMPARE(readBytes(dir.filePath(u"user/user12/zclb.ini"_s)), QByteArray("K1\r\nK2\r\n\r\n"));
    QVERIFY(!session.saveRecords(Side::Income));
    QCOMPARE(readBytes(dir.filePath(u"user/user12/sz.ini"_s)), QByteArray("\r\n"));

    // An account named "user" works on the program directory's ledger.
    session.account().nameField = u"user"_s;
    QCOMPARE(session.ledgerDirectory(), dir.path());
}

void TestLedger::saveFailureLeavesOldFile()
{
    QTemporaryDir dir;
    // The account directory cannot be made: "user" is a plain file.
    writeBytes(dir.filePath(u"user"_s), "not a folder");
    RecordTable table;
    table.records.push_back({u"d"_s, 1, u"K"_s, u"S"_s});
    const auto error = saveRecords(LedgerDirectory(dir.path(), u"bob"_s, u"3"_s), Side::Income, table);
    QVERIFY(error);

    // Text GBK cannot hold never reaches the file; the old file stays.
    writeBytes(dir.filePath(u"sz.ini"_s), "old");
    table.records[0].description = u"午饭😀"_s;
    const auto refused = saveRecords(dir.path(), Side::Income, table);
    QVERIFY(refused);
    QVERIFY(refused->contains(u"😀"_s));
    QCOMPARE(readBytes(dir.filePath(u"sz.ini"_s)), QByteArray("old"));
}

void TestLedger::saveIntoReadOnlyFolder()
{
    QTemporaryDir dir;
    writeBytes(dir.filePath(u"zc.ini"_s), "old ledger\r\n");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    RecordTable table;
    table.records.push_back({u"20020930"_s, 35, u"K"_s, u"S"_s});
    std::optional<QString> error;
    {
        PermissionsEnforced enforced;
        error = saveRecords(dir.path(), Side::Expense, table);
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(error);
    QVERIFY(error->contains(u"zc.ini"_s));
    QCOMPARE(readBytes(dir.filePath(u"zc.ini"_s)), QByteArray("old ledger\r\n"));
}

QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
