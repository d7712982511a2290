#include "app/session.h"
#include "base/clock.h"
#include "base/daily_backup.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setSource({}); }
    void firstWriteOfADayKeepsTheOldBytes();
    void pruneKeepsTheNewestDays();
    void failingBackupNeverBlocksTheSave();
    void namedAccountsBackUpInTheirOwnFolder();
};

// Through the session's saves: the first save of a day copies the file as it was, a
// second save that day copies nothing, the next day makes a new folder.
void TestBackup::firstWriteOfADayKeepsTheOldBytes()
{
    QTemporaryDir dir;
    QDate day(2026, 12, 12);
    Clock::setSource([&] { return day; });
    writeFileBytes(dir.filePath(u"zc.ini"_s), "old\r\n");
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    RecordTable& expense = session.store().table(Side::Expense);

    QVERIFY(!expense.appendRecord({u"20261212"_s, 5, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Expense));
    const QString copy = dir.filePath(u"backup/20261212/zc.ini"_s);
    QCOMPARE(fileBytes(copy), QByteArray("old\r\n"));
    const QByteArray afterFirst = fileBytes(dir.filePath(u"zc.ini"_s));

    QVERIFY(!expense.appendRecord({u"20261212"_s, 6, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(fileBytes(copy), QByteArray("old\r\n"));
    QCOMPARE(entries(dir.filePath(u"backup"_s)), QStringList{u"20261212"_s});

    // A later run on the same day keeps the day's first state too.
    Session again(dir.filePath(u"tallumo"_s));
    again.account().nameField = u"user"_s;
    QVERIFY(!again.loadLedger());
    QVERIFY(!again.saveRecords(Side::Expense));
    QCOMPARE(fileBytes(copy), QByteArray("old\r\n"));

    day = day.addDays(1);
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(entries(dir.filePath(u"backup"_s)), (QStringList{u"20261212"_s, u"20261213"_s}));
    QVERIFY(fileBytes(dir.filePath(u"backup/20261213/zc.ini"_s)) != afterFirst); // two records by then
    QVERIFY(!session.takeBackupWarning());
}

void TestBackup::pruneKeepsTheNewestDays()
{
    QTemporaryDir dir;
    const QString backup = dir.filePath(u"backup"_s);
    for (const QString& name : {u"20261201"_s, u"20261130"_s, u"20251231"_s, u"20261210"_s, u"notes"_s, u"2026121"_s})
        QVERIFY(QDir().mkpath(QDir(backup).filePath(name)));
    writeFileBytes(QDir(backup).filePath(u"readme.txt"_s), "mine");
    DailyBackup::prune(backup, 2);
    QCOMPARE(entries(backup), (QStringList{u"20261201"_s, u"2026121"_s, u"20261210"_s, u"notes"_s, u"readme.txt"_s}));

    // Through a write: the new day's folder counts among those kept.
    Clock::setSource([] { return QDate(2026, 12, 12); });
    writeFileBytes(dir.filePath(u"sz.ini"_s), "x");
    DailyBackup backups(2);
    QVERIFY(!backups.beforeWrite(dir.filePath(u"sz.ini"_s)));
    QCOMPARE(entries(backup), (QStringList{u"2026121"_s, u"20261210"_s, u"20261212"_s, u"notes"_s, u"readme.txt"_s}));

    // Zero days: no copies at all.
    DailyBackup off(0);
    Clock::setSource([] { return QDate(2026, 12, 13); });
    QVERIFY(!off.beforeWrite(dir.filePath(u"sz.ini"_s)));
    QVERIFY(!QFileInfo::exists(QDir(backup).filePath(u"20261213"_s)));
}

// A copy that cannot be made leaves the save to go on, and the person is told once.
void TestBackup::failingBackupNeverBlocksTheSave()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"sz.ini"_s), "\r\n");
    writeFileBytes(dir.filePath(u"backup"_s), "a file where the folder should be");
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Income).appendRecord({u"d"_s, 1, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Income));
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), QByteArray("d\r\n1\r\nK\r\nS\r\n\r\n"));
    const auto warning = session.takeBackupWarning();
    QVERIFY(warning);
    QVERIFY(warning->contains(u"备份"_s));
    QVERIFY(!session.saveCategories(Side::Income));
    QVERIFY(!session.takeBackupWarning());
}

void TestBackup::namedAccountsBackUpInTheirOwnFolder()
{
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2026, 12, 12); });
    writeFileBytes(dir.filePath(u"user/user5/szlb.ini"_s), "K1\r\n\r\n");
    writeFileBytes(dir.filePath(u"user.ini"_s), "accounts");
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"alice"_s;
    session.account().slotText = u"5"_s;
    QVERIFY(!session.loadLedger());
    session.store().categories(Side::Income).append(u"K2"_s);
    QVERIFY(!session.saveCategories(Side::Income));
    QCOMPARE(fileBytes(dir.filePath(u"user/user5/backup/20261212/szlb.ini"_s)), QByteArray("K1\r\n\r\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"backup"_s)));
    QVERIFY(!session.saveAccounts());
    QCOMPARE(fileBytes(dir.filePath(u"backup/20261212/user.ini"_s)), QByteArray("accounts"));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
