#include "accounts/account_file.h"
#include "base/file_replace.h"
#include "base/gbk.h"
#include "crash_rounds.h"
#include "ledger/ledger_store.h"
#include "session/installation.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSeedRecords = 10000; // about 350 kB of sz.ini, so kills land inside writes
const QString kCrlf = u"\r\n"_s;

Record seedRecord(int i)
{
    return {u"20050101"_s, i + 1, u"种子"_s, u"旧记录%1"_s.arg(i)};
}

QByteArray recordLines(const Record& r)
{
    return gbk::encode(r.date + kCrlf + QString::number(r.amount) + kCrlf + r.category + kCrlf + r.description + kCrlf)
        .value();
}

// The complete content of each file after a given round, built from the file formats.
class ExpectedFiles
{
public:
    ExpectedFiles()
    {
        for (int i = 0; i < kSeedRecords; ++i)
            m_records += recordLines(seedRecord(i));
    }
    QByteArray seedFile() const { return m_records + "\r\n"; }
    QByteArray records(int round)
    {
        for (; m_rounds < round; ++m_rounds)
            m_ends.append(m_records.size()), m_records += recordLines(crash::recordOfRound(m_rounds + 1));
        const qsizetype end = round == m_rounds ? m_records.size() : m_ends[round];
        return m_records.left(end) + "\r\n";
    }
    static QByteArray categories(int round)
    {
        return gbk::encode(crash::categoriesOfRound(round).join(kCrlf) + kCrlf + kCrlf).value();
    }
    QByteArray accounts(int round)
    {
        AccountTable table;
        crash::setAccountsOfRound(table, round);
        const QString path = m_scratch.filePath(u"user.ini"_s);
        if (writeAccountFile(path, table, u"mirabolt"_s))
            qFatal("cannot write the reference account file");
        return fileBytes(path);
    }

private:
    QByteArray m_records;    // the record lines of the seed and of every round so far
    QList<qsizetype> m_ends; // where round r's lines start, r from 1
    int m_rounds = 0;
    QTemporaryDir m_scratch;
};

// The round a file reached, read from the text that names it ("类别12" gives 12).
int roundIn(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()).toInt() : -1;
}

} // namespace

class TestCrash : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedDuringSaves();
};

// The helper saves in a loop and is killed with SIGKILL at random instants. After every
// kill each file must hold the complete content of one round (the old or the new one,
// never a mix or a cut), no round already on disk may be lost, the ledger must load, and
// the start-up clean-up must remove exactly the temporary copies left behind.
// TALLUMO_CRASH_KILLS sets the number of kills (default 40).
void TestCrash::killedDuringSaves()
{
    const int kills =
        qEnvironmentVariableIsSet("TALLUMO_CRASH_KILLS") ? qEnvironmentVariableIntValue("TALLUMO_CRASH_KILLS") : 40;
    QTemporaryDir dir;
    ExpectedFiles expected;
    {
        QFile seed(dir.filePath(u"sz.ini"_s));
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write(expected.seedFile());
    }
    const QStringList files{u"sz.ini"_s, u"szlb.ini"_s, u"user.ini"_s};

    int lastRound = 0;
    int leftoversSeen = 0;
    int killedAtRoundStart = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess saver;
        saver.start(QStringLiteral(TALLUMO_CRASH_SAVER), {dir.path(), QString::number(kSeedRecords)});
        QVERIFY(saver.waitForStarted());
        QVERIFY2(saver.waitForReadyRead(30000), saver.readAllStandardError().constData());
        QCOMPARE(saver.readAllStandardOutput(), QByteArray("ready\n"));
        QThread::usleep(QRandomGenerator::global()->bounded(80000));
        QVERIFY2(saver.state() == QProcess::Running, saver.readAllStandardError().constData());
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(30000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

        // The ledger loads, with every record of the rounds it holds and nothing else.
        const LoadOutcome loaded = loadLedger(dir.path());
        QVERIFY2(!loaded.error, qPrintable(loaded.error.value_or(QString())));
        const RecordTable& income = loaded.store.table(Side::Income);
        const int recordRound = income.count() - kSeedRecords;
        QVERIFY2(recordRound >= lastRound, "a saved round was lost");
        for (int i = 0; i < income.count(); ++i) {
            const Record want = i < kSeedRecords ? seedRecord(i) : crash::recordOfRound(i - kSeedRecords + 1);
            if (income.record(i) != want)
                QFAIL(qPrintable(u"record %1 differs after kill %2"_s.arg(i).arg(kill)));
        }
        QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), expected.records(recordRound));

        // The categories and the accounts are whole, and at most one round behind.
        const int categoryRound = roundIn(loaded.store.categories(Side::Income).value(2), u"类别"_s);
        QCOMPARE(fileBytes(dir.filePath(u"szlb.ini"_s)), ExpectedFiles::categories(categoryRound));
        const AccountRead accounts = readAccountFile(dir.filePath(u"user.ini"_s));
        QVERIFY(!accounts.error);
        const int accountRound = roundIn(accounts.table.names[1], u"用户"_s);
        QCOMPARE(fileBytes(dir.filePath(u"user.ini"_s)), expected.accounts(accountRound));
        QVERIFY2(recordRound >= categoryRound && categoryRound >= accountRound && accountRound >= recordRound - 1,
                 qPrintable(u"rounds %1 %2 %3"_s.arg(recordRound).arg(categoryRound).arg(accountRound)));
        if (recordRound == lastRound)
            ++killedAtRoundStart;
        lastRound = recordRound;

        // Whatever else lies in the folder is a temporary copy of a save, and the
        // clean-up at start removes exactly those.
        QStringList extra = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& name : files)
            extra.removeOne(name);
        for (const QString& name : std::as_const(extra)) {
            const bool leftover = std::any_of(files.cbegin(), files.cend(),
                                              [&](const QString& file) { return isReplaceLeftover(name, file); });
            QVERIFY2(leftover, qPrintable(name));
        }
        leftoversSeen += int(extra.size());
        QCOMPARE(removeSaveLeftovers(dir.path()).size(), extra.size());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList(files));
    }
    qInfo("%d kills: %d rounds saved, %d temporary copies left and removed, %d kills before a round's first save",
          kills, lastRound, leftoversSeen, killedAtRoundStart);
}

QTEST_GUILESS_MAIN(TestCrash)
#include "test_crash.moc"
