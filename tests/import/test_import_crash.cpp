#include "test_bills.h"
#include "test_files.h"

#include "base/gbk.h"
#include "import/bill_import.h"
#include "session/session.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace testbills;

namespace {

constexpr int kBillRows = 10000;
constexpr int kSeedRecords = 3000; // so that each ledger file takes a while to write

// A WeChat Pay bill of kBillRows payments, a third of them income, each with an order
// number of its own that its counterparty repeats ("店K17"), so a record names its row.
QByteArray largeBill()
{
    QList<Payment> payments;
    payments.reserve(kBillRows);
    for (int i = 0; i < kBillRows; ++i) {
        Payment p;
        p.order = u"K%1"_s.arg(i);
        p.counterparty = u"店"_s + p.order;
        p.direction = i % 3 == 0 ? u"收入"_s : u"支出"_s;
        p.category = u"商户消费"_s;
        p.amount = u"%1.%2"_s.arg(1 + i % 97).arg(i % 100, 2, 10, QChar(u'0'));
        p.time = u"2026-11-%1 %2:%3:00"_s.arg(1 + i % 28, 2, 10, QChar(u'0'))
                     .arg(i / 60 % 24, 2, 10, QChar(u'0'))
                     .arg(i % 60, 2, 10, QChar(u'0'));
        payments.append(p);
    }
    return withBom(encodeAs(weChatText(payments), QStringConverter::Utf8));
}

void seedLedger(const QString& dir)
{
    std::vector<Record> records;
    for (int i = 0; i < kSeedRecords; ++i)
        records.push_back({u"20260101"_s, i + 1, u"餐饮"_s, u"旧记录%1"_s.arg(i)});
    const RecordTable table = RecordTable::fromRecords(records);
    for (Side side : {Side::Income, Side::Expense}) {
        if (auto error = saveRecords(dir, side, table))
            qFatal("%s", qPrintable(*error));
    }
    writeFileBytes(QDir(dir).filePath(u"szlb.ini"_s), gbk::encode(u"工资\r\n其他收入\r\n\r\n"_s).value());
    writeFileBytes(QDir(dir).filePath(u"zclb.ini"_s), gbk::encode(u"餐饮\r\n其他支出\r\n\r\n"_s).value());
}

// How many records of each bill row the ledger holds, by order number; the seed must
// be whole and nothing else may be there.
QHash<QString, int> billRecords(const LedgerStore& store)
{
    QHash<QString, int> seen;
    for (Side side : {Side::Income, Side::Expense}) {
        const RecordTable& t = store.table(side);
        if (t.count() < kSeedRecords)
            qFatal("the seed records were lost");
        for (int i = 0; i < t.count(); ++i) {
            const QString d = t.description(i);
            if (i < kSeedRecords) {
                if (d != u"旧记录%1"_s.arg(i))
                    qFatal("seed record %d changed", i);
                continue;
            }
            if (!d.startsWith(u"店K"_s))
                qFatal("a stray record: %s", qPrintable(d));
            ++seen[d.mid(1, d.indexOf(u' ') - 1)];
        }
    }
    return seen;
}

QSet<QString> rememberedNumbers(const QString& dir)
{
    QSet<QString> numbers;
    const QString text = QString::fromUtf8(fileBytes(QDir(dir).filePath(ImportMemory::numbersFileName())));
    if (text == u"<missing>"_s)
        return numbers;
    for (const QString& line : text.split(u"\r\n"_s, Qt::SkipEmptyParts))
        numbers.insert(line);
    return numbers;
}

// Starts like the program does and confirms the bill again, in this process.
void importAgain(const QString& dir, const QString& billPath, QString& told)
{
    Session session(QDir(dir).filePath(u"tallumo"_s));
    session.account().nameField = kAnonymousName;
    QVERIFY(!session.loadLedger());
    told = session.finishInterruptedImport().value_or(QString());
    ImportMemory memory;
    QVERIFY(!ImportMemory::load(dir, memory));
    const BillRead read = readBillFile(billPath);
    QVERIFY(read.bill);
    const ImportPlan plan(*read.bill, session.store(), memory);
    if (plan.countIn(RowState::New) == 0)
        return;
    const ImportOutcome out =
        commitImport(plan, session.store(), memory, dir, [&](Side side) { return session.saveRecords(side); });
    QVERIFY2(!out.error && !out.warning, qPrintable(out.error.value_or(out.warning.value_or(QString()))));
}

} // namespace

class TestImportCrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedDuringConfirm();
};

// The helper confirms a 10,000-row bill on a ledger of 3,000 records a side and is
// killed with SIGKILL at a random instant of the confirm. At the next start the import
// is finished: the ledger holds every row of the bill exactly once or none of them, and
// the order numbers remembered are exactly those of the rows it holds. Then the same
// bill is imported again: every row is in the ledger exactly once.
// TALLUMO_IMPORT_KILLS sets the number of kills (default 16).
void TestImportCrash::killedDuringConfirm()
{
    const int kills =
        qEnvironmentVariableIsSet("TALLUMO_IMPORT_KILLS") ? qEnvironmentVariableIntValue("TALLUMO_IMPORT_KILLS") : 16;
    QTemporaryDir billDir;
    const QString billPath = billDir.filePath(u"bill.csv"_s);
    writeFileBytes(billPath, largeBill());

    // One confirm left to run to its end tells how long the kills have to land in.
    qint64 confirmMs = 0;
    {
        QTemporaryDir dir;
        seedLedger(dir.path());
        QProcess helper;
        helper.start(QStringLiteral(TALLUMO_IMPORT_CONFIRMER), {dir.path(), billPath});
        QVERIFY(helper.waitForFinished(120000));
        QVERIFY2(helper.exitCode() == 0, helper.readAllStandardError().constData());
        const QByteArray out = helper.readAllStandardOutput();
        QVERIFY2(out.startsWith("ready\ndone "), out.constData());
        confirmMs = out.mid(11).trimmed().toLongLong();
    }

    int finishedWhole = 0, finishedNone = 0, completedAtStart = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QTemporaryDir dir;
        seedLedger(dir.path());
        QProcess helper;
        helper.start(QStringLiteral(TALLUMO_IMPORT_CONFIRMER), {dir.path(), billPath});
        QVERIFY(helper.waitForStarted());
        QVERIFY2(helper.waitForReadyRead(60000), helper.readAllStandardError().constData());
        QCOMPARE(helper.readLine(), QByteArray("ready\n"));
        QThread::usleep(QRandomGenerator::global()->bounded(qMax<qint64>(1, confirmMs * 1300)));
        ::kill(pid_t(helper.processId()), SIGKILL);
        QVERIFY(helper.waitForFinished(30000));

        // The next start finishes what the journal holds; the ledger and the order
        // numbers agree: all of the bill or none of it.
        {
            Session session(QDir(dir.path()).filePath(u"tallumo"_s));
            session.account().nameField = kAnonymousName;
            QVERIFY(!session.loadLedger());
            const std::optional<QString> told = session.finishInterruptedImport();
            if (told) {
                QVERIFY2(told->contains(u"补全"_s), qPrintable(*told));
                ++completedAtStart;
            }
            QVERIFY(!QFile::exists(QDir(dir.path()).filePath(ImportJournal::fileName())));
            const QHash<QString, int> seen = billRecords(session.store());
            const QSet<QString> numbers = rememberedNumbers(dir.path());
            QVERIFY2(seen.size() == 0 || seen.size() == kBillRows,
                     qPrintable(u"%1 rows in the ledger after kill %2"_s.arg(seen.size()).arg(kill)));
            QCOMPARE(numbers.size(), qsizetype(seen.size()));
            for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
                QCOMPARE(it.value(), 1);
                QVERIFY(numbers.contains(it.key()));
            }
            (seen.isEmpty() ? finishedNone : finishedWhole) += 1;
        }

        // The same bill again: every row exactly once.
        QString told;
        importAgain(dir.path(), billPath, told);
        QVERIFY(told.isEmpty());
        {
            const LoadOutcome loaded = loadLedger(dir.path());
            QVERIFY(!loaded.error);
            const QHash<QString, int> seen = billRecords(loaded.store);
            QCOMPARE(seen.size(), kBillRows);
            for (int count : seen)
                QCOMPARE(count, 1);
            QCOMPARE(rememberedNumbers(dir.path()).size(), kBillRows);
        }
    }
    qInfo("%d kills in a %lld ms confirm: %d left the whole bill, %d none; %d imports finished at the next start",
          kills, confirmMs, finishedWhole, finishedNone, completedAtStart);
}

QTEST_GUILESS_MAIN(TestImportCrash)
#include "test_import_crash.moc"
