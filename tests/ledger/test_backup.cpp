#include "base/clock.h"
#include "base/daily_backup.h"
#include "session/session.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Another program writing into the file where it is, without replacing it.
void editInPlace(const QString& path, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// A ledger of four files in dir, logged in anonymously.
struct FourFiles
{
    QMap<QString, QByteArray> first{{u"sz.ini"_s, "20261201\r\n1\r\nK\r\nS\r\n\r\n"},
                                    {u"zc.ini"_s, "20261201\r\n2\r\nC\r\nT\r\n\r\n"},
                                    {u"szlb.ini"_s, "K\r\n\r\n"},
                                    {u"zclb.ini"_s, "C\r\n\r\n"}};
    explicit FourFiles(const QTemporaryDir& dir)
    {
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            writeFileBytes(dir.filePath(it.key()), it.value());
    }
};

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setSource({}); }
    void firstWriteOfADayKeepsTheOldBytes();
    void pruneKeepsTheNewestDays();
    void failingBackupNeverBlocksTheSave_data();
    void failingBackupNeverBlocksTheSave();
    void clockSetBackKeepsEveryBackup();
    void yearsWithoutAnEightDigitName();
    void namedAccountsBackUpInTheirOwnFolder();
    void dayFolderKeepsTheFirstStateOfEveryFile();
    void withoutLinksTheBytesAreCopied_data();
    void withoutLinksTheBytesAreCopied();
    void linkAndCopyFailingNeverStopTheSave();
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
    const DailyBackup::Preparation prepared = backups.beforeWrite(dir.filePath(u"sz.ini"_s));
    QVERIFY(!prepared.problem && prepared.keepAtRename);
    QVERIFY(!backups.keepReplaced(dir.filePath(u"sz.ini"_s), dir.filePath(u"sz.ini"_s)));
    QCOMPARE(entries(backup), (QStringList{u"2026121"_s, u"20261210"_s, u"20261212"_s, u"notes"_s, u"readme.txt"_s}));

    // Zero days: no copies at all.
    DailyBackup off(0);
    Clock::setSource([] { return QDate(2026, 12, 13); });
    const DailyBackup::Preparation none = off.beforeWrite(dir.filePath(u"sz.ini"_s));
    QVERIFY(!none.problem && !none.keepAtRename);
    QVERIFY(!QFileInfo::exists(QDir(backup).filePath(u"20261213"_s)));
}

void TestBackup::failingBackupNeverBlocksTheSave_data()
{
    QTest::addColumn<QString>("blocker");    // what stands in the backup's way
    QTest::addColumn<bool>("blockerIsFile"); // a file, else a folder
    QTest::addColumn<QString>("reason");     // the true reason the warning gives
    QTest::newRow("backup is a file") << u"backup"_s << true << u"同名的文件，不是文件夹"_s;
    QTest::newRow("the day's folder is a file") << u"backup/20261212"_s << true << u"同名的文件，不是文件夹"_s;
    QTest::newRow("the day's copy is a folder") << u"backup/20261212/sz.ini"_s << false << u"同名的文件夹"_s;
}

// A copy that cannot be made leaves the save to go on, and the person is told once, with
// the true reason: never is a backup that was not made taken as made.
void TestBackup::failingBackupNeverBlocksTheSave()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFile);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2026, 12, 12); });
    writeFileBytes(dir.filePath(u"sz.ini"_s), "\r\n");
    if (blockerIsFile)
        writeFileBytes(dir.filePath(blocker), "a file where the folder should be");
    else
        QVERIFY(QDir().mkpath(dir.filePath(blocker)));
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Income).appendRecord({u"d"_s, 1, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Income));
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), QByteArray("d\r\n1\r\nK\r\nS\r\n\r\n"));
    const auto warning = session.takeBackupWarning();
    QVERIFY(warning);
    QVERIFY2(warning->contains(u"没有备份"_s), qPrintable(*warning));
    QVERIFY2(warning->contains(QDir::toNativeSeparators(dir.filePath(blocker))), qPrintable(*warning));
    QVERIFY2(warning->contains(reason), qPrintable(*warning));
    QCOMPARE(QFileInfo(dir.filePath(blocker)).isFile(), blockerIsFile);
    QVERIFY(!session.saveCategories(Side::Income));
    QVERIFY(!session.takeBackupWarning());
}

// A clock set back (a dead clock battery) below 30 newer day folders: the day's copy is
// made and kept, nothing is pruned, and the person is told once that the clock looks wrong.
void TestBackup::clockSetBackKeepsEveryBackup()
{
    QTemporaryDir dir;
    const QString backup = dir.filePath(u"backup"_s);
    QStringList newer;
    for (int day = 1; day <= 30; ++day)
        newer.append(Clock::dateText(QDate(2026, 11, day)));
    for (const QString& name : newer)
        writeFileBytes(QDir(backup).filePath(name + u"/zc.ini"_s), name.toLatin1());
    writeFileBytes(dir.filePath(u"zc.ini"_s), "old\r\n");

    QDate day(2000, 1, 1);
    Clock::setSource([&] { return day; });
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Expense).appendRecord({u"20000101"_s, 5, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(fileBytes(QDir(backup).filePath(u"20000101/zc.ini"_s)), QByteArray("old\r\n"));
    QCOMPARE(entries(backup), QStringList{u"20000101"_s} + newer);
    const auto warning = session.takeBackupWarning();
    QVERIFY(warning);
    QVERIFY2(warning->contains(u"日期看来不对"_s), qPrintable(*warning));
    QVERIFY(warning->contains(u"2000年01月01日"_s));

    // The next day of the wrong clock keeps yesterday's folder too, without a second warning.
    day = day.addDays(1);
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(entries(backup), (QStringList{u"20000101"_s, u"20000102"_s} + newer));
    QVERIFY(!session.takeBackupWarning());

    // Once the clock is right again, the newest 30 are kept as before.
    day = QDate(2026, 12, 12);
    QVERIFY(!session.saveRecords(Side::Expense));
    QCOMPARE(entries(backup), newer.mid(1) + QStringList{u"20261212"_s});
}

// Year 10000 would name a folder "100000101": no such folder is made, the save goes on
// and the person is told why there is no backup.
void TestBackup::yearsWithoutAnEightDigitName()
{
    QTemporaryDir dir;
    writeFileBytes(dir.filePath(u"sz.ini"_s), "\r\n");
    Clock::setSource([] { return QDate(10000, 1, 1); });
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Income).appendRecord({u"d"_s, 1, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Income));
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), QByteArray("d\r\n1\r\nK\r\nS\r\n\r\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"backup"_s)));
    const auto warning = session.takeBackupWarning();
    QVERIFY(warning);
    QVERIFY2(warning->contains(u"yyyymmdd"_s), qPrintable(*warning));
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

// The day's first save links the file it replaces and copies the other ledger files, so
// the day's folder holds the whole ledger as it was that morning: after many saves of
// every file, and after another program changed live files in place (before and after
// their own first save).
void TestBackup::dayFolderKeepsTheFirstStateOfEveryFile()
{
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2026, 12, 12); });
    const FourFiles files(dir);
    const ino_t oldIncome = inodeOf(dir.filePath(u"sz.ini"_s));
    const ino_t oldExpense = inodeOf(dir.filePath(u"zc.ini"_s));
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    const QString day = dir.filePath(u"backup/20261212/"_s);
    auto checkDay = [&] {
        for (auto it = files.first.cbegin(); it != files.first.cend(); ++it)
            QCOMPARE(fileBytes(day + it.key()), it.value());
    };

    QVERIFY(!session.store().table(Side::Income).appendRecord({u"20261212"_s, 5, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Income));
    checkDay();
    QCOMPARE(inodeOf(day + u"sz.ini"_s), oldIncome); // the replaced file itself, no copy
    QVERIFY(inodeOf(day + u"zc.ini"_s) != oldExpense);

    // Another program changes the live files in place: the day's folder does not follow.
    editInPlace(dir.filePath(u"zc.ini"_s), "2026");
    editInPlace(dir.filePath(u"sz.ini"_s), "1999");
    checkDay();

    for (int round = 0; round < 3; ++round) {
        for (Side side : {Side::Income, Side::Expense}) {
            QVERIFY(!session.store().table(side).appendRecord({u"20261212"_s, round, u"K"_s, u"S"_s}));
            QVERIFY(!session.saveRecords(side));
        }
        session.store().categories(Side::Income).append(u"K%1"_s.arg(round));
        QVERIFY(!session.saveCategories(Side::Income));
        QVERIFY(!session.saveCategories(Side::Expense));
    }
    checkDay();
    QCOMPARE(entries(day), QStringList(files.first.keys()));
    QVERIFY(!session.takeBackupWarning());
}

void TestBackup::withoutLinksTheBytesAreCopied_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("another device") << EXDEV;
    QTest::newRow("no links on FAT") << EPERM;
    QTest::newRow("unsupported") << EOPNOTSUPP;
}

// A file system without hard links (FAT, exFAT) or a backup folder on another device: the
// old bytes are copied instead, and the person is told nothing.
void TestBackup::withoutLinksTheBytesAreCopied()
{
    QFETCH(int, error);
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2026, 12, 12); });
    const FourFiles files(dir);
    int links = 0;
    DailyBackup::setLinkFunction([&](const QByteArray&, const QByteArray&) {
        ++links;
        errno = error;
        return -1;
    });
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Expense).appendRecord({u"20261212"_s, 5, u"K"_s, u"S"_s}));
    QVERIFY(!session.saveRecords(Side::Expense));
    QVERIFY(!session.saveRecords(Side::Expense));
    DailyBackup::setLinkFunction({});
    QCOMPARE(links, 1);
    for (auto it = files.first.cbegin(); it != files.first.cend(); ++it)
        QCOMPARE(fileBytes(dir.filePath(u"backup/20261212/"_s + it.key())), it.value());
    QVERIFY(fileBytes(dir.filePath(u"zc.ini"_s)) != files.first[u"zc.ini"_s]);
    QVERIFY(!session.takeBackupWarning());
}

// Neither a link nor a copy can be made: the save is done and reported as done all the
// same, and the person is told that there is no backup.
void TestBackup::linkAndCopyFailingNeverStopTheSave()
{
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2026, 12, 12); });
    writeFileBytes(dir.filePath(u"sz.ini"_s), "\r\n");
    const QString dayFolder = dir.filePath(u"backup/20261212"_s);
    // The link fails, and by then a file has taken the day folder's place, so the copy
    // fails too.
    DailyBackup::setLinkFunction([&](const QByteArray&, const QByteArray&) {
        QDir(dayFolder).removeRecursively();
        writeFileBytes(dayFolder, "in the way");
        errno = EPERM;
        return -1;
    });
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    QVERIFY(!session.loadLedger());
    QVERIFY(!session.store().table(Side::Income).appendRecord({u"d"_s, 1, u"K"_s, u"S"_s}));
    const std::optional<QString> saved = session.saveRecords(Side::Income);
    DailyBackup::setLinkFunction({});
    QVERIFY(!saved);
    QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), QByteArray("d\r\n1\r\nK\r\nS\r\n\r\n"));
    const auto warning = session.takeBackupWarning();
    QVERIFY(warning);
    QVERIFY2(warning->contains(u"没有备份"_s), qPrintable(*warning));
    QVERIFY2(warning->contains(QDir::toNativeSeparators(dayFolder)), qPrintable(*warning));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
