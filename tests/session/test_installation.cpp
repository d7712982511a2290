/*
 * Tests the set-up of an installation folder, the settings file, the clean-up of leftovers from
 * interrupted saves, the detection of odd entries, the instance lock and the choice of where the
 * installation lives. The functions are called directly in this process, each test in its own
 * temporary folder. Lock checks run two InstanceLock objects side by side, or fork a child to hold
 * the lock. They rely on a lock becoming free again once its holder object is destroyed or its
 * process ends.
 */
#include "accounts/account_file.h"
#include "file_size_limit.h"
#include "ledger/ledger_store.h"
#include "session/installation.h"
#include "session/instance_lock.h"
#include "session/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Parent folders are made first, because several paths lie under user/userN. A failed write stops
// the whole run with qFatal, since the checks that follow assume the file exists.
void writeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("a complete copy\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshInstallation();
    void existingFilesAreKept();
    void settingsFile();
    void fullDiskAtSetUp();
    void saveLeftovers_data();
    void saveLeftovers();
    void oddFilesAreNamed_data();
    void oddFilesAreNamed();
    void oneCopyPerInstallation();
    void lockOfACrashedCopyIsTakenOver();
    void lockCoversLedgerFoldersReachedThroughLinks();
    void placeOfTheInstallation_data();
    void placeOfTheInstallation();
};

void TestInstallation::freshInstallation()
{
    QTemporaryDir dir;
    const SetupReport report = ensureInstallation(dir.path(), u"mirabolt"_s);
    QVERIFY(!report.error);
    // 1 + 4 * 20 = 81 created entries; the exact count is pinned, so adding or dropping a default
    // file breaks this check.
    QCOMPARE(report.created.size(), 1 + 4 * 20);

    const AccountRead accounts = readAccountFile(dir.filePath(u"user.ini"_s));
    QCOMPARE(accounts.table.names[0], u"user"_s);
    QCOMPARE(accounts.table.passwords[0], u"mirabolt"_s);
    QCOMPARE(accounts.table.names[19], u"user19"_s);
    // Slot 0 is the only taken slot; every other slot up to kAccountSlots must be free.
    for (int k = 1; k < kAccountSlots; ++k)
        QVERIFY(accounts.table.isFree(k));

    QFile income(dir.filePath(u"user/user19/sz.ini"_s));
    QVERIFY(income.open(QIODevice::ReadOnly));
    // An empty ledger file holds just one CRLF, not zero bytes.
    QCOMPARE(income.readAll(), QByteArray("\r\n"));
    const LoadOutcome ledger = loadLedger(dir.filePath(u"user/user3"_s));
    QVERIFY(ledger.store.categories(Side::Expense).contains(u"购物"_s));
    QVERIFY(!ledger.store.categories(Side::Income).isEmpty());

    // A second start finds everything in place and writes nothing.
    QVERIFY(ensureInstallation(dir.path(), u"mirabolt"_s).created.isEmpty());
}

void TestInstallation::existingFilesAreKept()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"user/user2"_s));
    QFile own(dir.filePath(u"user/user2/zc.ini"_s));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    // The set-up only fills in what is missing, so the existing zc.ini keeps its "mine" bytes.
    QVERIFY(!ensureInstallation(dir.path(), u"mirabolt"_s).error);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("mine"));

    // A program directory where nothing can be made is reported.
    QFile blocker(dir.filePath(u"blocked"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocked" is a plain file, so the folder blocked/inner can never be made, and the set-up has
    // to return an error.
    QVERIFY(ensureInstallation(dir.filePath(u"blocked/inner"_s), u"mirabolt"_s).error);
}

void TestInstallation::settingsFile()
{
    QTemporaryDir dir;
    // With no settings file the anonymous password falls back to "mirabolt"; the file written next
    // overrides it with "guest".
    QCOMPARE(InstallationSettings::load(dir.path()).anonymousPassword, u"mirabolt"_s);
    QFile conf(dir.filePath(InstallationSettings::fileName()));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[anonymous]\npassword=guest\n");
    conf.close();
    QCOMPARE(InstallationSettings::load(dir.path()).anonymousPassword, u"guest"_s);
}

// On a full disk the set-up reports the failure and leaves no empty or cut file behind.
void TestInstallation::fullDiskAtSetUp()
{
    QTemporaryDir dir;
    SetupReport report;
    {
        // The limit object lives only for the set-up call, so the checks below run without it.
        FileSizeLimit limit(10);
        report = ensureInstallation(dir.path(), u"mirabolt"_s);
    }
    QVERIFY(report.error);
    QVERIFY(report.error->contains(u"user.ini"_s));
    // Hidden files are listed too, so a temporary copy left by a failed write would make this list
    // non-empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestInstallation::saveLeftovers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind"); // file, link or folder
    QTest::addColumn<bool>("removed");
    // The rows that are removed carry exactly six characters after "tallumo-save-". For example,
    // "MsaKz1" is removed, while "MsaKz" (five) and "MsaKzFx" (seven) are kept.
    QTest::newRow("income records") << u".sz.ini.tallumo-save-MsaKz1"_s << u"file"_s << true;
    QTest::newRow("account file") << u".user.ini.tallumo-save-abcdef"_s << u"file"_s << true;
    QTest::newRow("account directory") << u"user/user19/.zclb.ini.tallumo-save-QWERTY"_s << u"file"_s << true;
    QTest::newRow("import memory") << u"user/user3/.imported_orders.txt.tallumo-save-Ab12Cd"_s << u"file"_s << true;
    QTest::newRow("five characters") << u".sz.ini.tallumo-save-MsaKz"_s << u"file"_s << false;
    QTest::newRow("seven characters") << u".sz.ini.tallumo-save-MsaKzFx"_s << u"file"_s << false;
    QTest::newRow("not hidden") << u"sz.ini.tallumo-save-MsaKzF"_s << u"file"_s << false;
    QTest::newRow("old temporary form") << u"sz.ini.MsaKzF"_s << u"file"_s << false;
    QTest::newRow("a person's copy of sz.ini") << u"sz.ini.backup"_s << u"file"_s << false;
    QTest::newRow("a person's copy of user.ini") << u"user.ini.backup"_s << u"file"_s << false;
    QTest::newRow("a person's copy of zc.ini") << u"zc.ini.before"_s << u"file"_s << false;
    // The right suffix alone is not enough. The settings file, user.ini inside an account folder
    // and a folder named user20 are all kept.
    QTest::newRow("settings file") << u".tallumo.conf.tallumo-save-MsaKzF"_s << u"file"_s << false;
    QTest::newRow("account file in an account directory")
        << u"user/user3/.user.ini.tallumo-save-MsaKzF"_s << u"file"_s << false;
    QTest::newRow("not an account directory") << u"user/user20/.sz.ini.tallumo-save-MsaKzF"_s << u"file"_s << false;
    // The same name stays untouched when it is a link or a folder rather than a regular file.
    QTest::newRow("link") << u".zc.ini.tallumo-save-MsaKzF"_s << u"link"_s << false;
    QTest::newRow("folder") << u".zc.ini.tallumo-save-MsaKzF"_s << u"folder"_s << false;
}

// Only the temporary copies a killed save leaves are removed; a name that merely looks
// alike, a link or a folder is kept, and so are the ledger files themselves.
void TestInstallation::saveLeftovers()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QStringList kept{dir.filePath(u"sz.ini"_s), dir.filePath(u"user.ini"_s),
                           dir.filePath(u"user/user19/zclb.ini"_s)};
    for (const QString& file : kept)
        writeFile(file);
    const QString full = dir.filePath(path);
    QVERIFY(QDir().mkpath(QFileInfo(full).absolutePath()));
    if (kind == u"link"_s) {
        QVERIFY(QFile::link(dir.filePath(u"sz.ini"_s), full));
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkdir(full));
    } else {
        writeFile(full);
    }

    // The exact list of removed full paths is compared, so an extra or a missing removal both
    // fail.
    QCOMPARE(removeSaveLeftovers(dir.path()), removed ? QStringList{full} : QStringList{});
    // QFileInfo::exists follows links, so the link row is also checked with isSymLink.
    QCOMPARE(QFileInfo::exists(full) || QFileInfo(full).isSymLink(), !removed);
    for (const QString& file : kept)
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
}

void TestInstallation::oddFilesAreNamed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe as user.ini") << u"user.ini"_s << u"fifo"_s;
    QTest::newRow("pipe as an account's ledger") << u"user/user19/zclb.ini"_s << u"fifo"_s;
    QTest::newRow("settings linked to /dev/zero") << u"tallumo.conf"_s << u"zero"_s;
    QTest::newRow("folder as sz.ini") << u"sz.ini"_s << u"folder"_s;
}

void TestInstallation::oddFilesAreNamed()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    writeFile(dir.filePath(u"user.ini"_s));
    writeFile(dir.filePath(u"user/user19/sz.ini"_s));
    // A plain installation reports no problem. This makes sure the problem found below comes only
    // from the substituted entry.
    QVERIFY(!installationFileProblem(dir.path()));
    const QString full = dir.filePath(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    // The regular file written above is removed first, so mkfifo, link or mkdir does not fail on
    // an existing path.
    QFile::remove(full);
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    else if (kind == u"zero"_s)
        QVERIFY(QFile::link(u"/dev/zero"_s, full));
    else
        QVERIFY(QDir().mkdir(full));
    const std::optional<QString> problem = installationFileProblem(dir.path());
    QVERIFY(problem);
    // The message must name the full path of the odd entry.
    QVERIFY2(problem->contains(full), qPrintable(*problem));
}

// The lock is the program directory itself: it leaves no file behind, a second lock on
// the same folder is refused with the holder's process id, and a lock on a copy of the
// folder is a lock of its own.
void TestInstallation::oneCopyPerInstallation()
{
    QTemporaryDir dir;
    // The optional lets the first lock be released with reset() while the test goes on.
    std::optional<InstanceLock> first(std::in_place, dir.path());
    QCOMPARE(first->acquire(), InstanceLock::State::Held);
    InstanceLock second(dir.path());
    QCOMPARE(second.acquire(), InstanceLock::State::Busy);
    // Both locks live in this process, so the reported owner is this test's own process id.
    QCOMPARE(second.ownerPid(), QCoreApplication::applicationPid());
    // Holding the lock must not leave any entry in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    QTemporaryDir copy;
    InstanceLock ofTheCopy(copy.path());
    QCOMPARE(ofTheCopy.acquire(), InstanceLock::State::Held);

    first.reset();
    // Once the first holder is gone, a lock that was refused earlier can be taken by retrying
    // acquire().
    QCOMPARE(second.acquire(), InstanceLock::State::Held);
}

// A copy that dies holding the lock, however it dies, leaves nothing that keeps the next
// start out: the system drops the lock with the process.
void TestInstallation::lockOfACrashedCopyIsTakenOver()
{
    QTemporaryDir dir;
    // The pipe makes the parent wait until the child has tried the lock. Without it, the parent
    // could take the lock first and the Busy check would not hold.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    // The child reports 'y' or 'n', then sleeps in pause() until it is killed. _exit skips the
    // test framework's exit handling in the forked copy.
    if (child == 0) {
        InstanceLock lock(dir.path());
        const char held = lock.acquire() == InstanceLock::State::Held ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    QCOMPARE(::read(ready[0], &held, 1), ssize_t(1));
    QCOMPARE(held, 'y');
    InstanceLock next(dir.path());
    QCOMPARE(next.acquire(), InstanceLock::State::Busy);
    // The refusal names the child's process id, not this process's.
    QCOMPARE(next.ownerPid(), qint64(child));

    ::kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the retry, so the retry sees the lock after the process has
    // ended.
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(next.acquire(), InstanceLock::State::Held);
}

// Two installations that share a ledger file or an account folder through a link cannot
// both run, whichever starts first; the refusal names the shared folder.
void TestInstallation::lockCoversLedgerFoldersReachedThroughLinks()
{
    QTemporaryDir a;
    QTemporaryDir b;
    ensureInstallation(a.path(), u"pw"_s);
    ensureInstallation(b.path(), u"pw"_s);
    const QString shared = QDir(b.path()).filePath(u"sz.ini"_s);
    QVERIFY(QFile::remove(QDir(a.path()).filePath(u"sz.ini"_s)));
    // Installation a's sz.ini becomes a link to b's, so the two installations share one ledger
    // file.
    QVERIFY(QFile::link(shared, QDir(a.path()).filePath(u"sz.ini"_s)));
    // Both start orders are tried, because the refusal must hold whichever installation locks
    // first.
    for (bool bFirst : {true, false}) {
        std::optional<InstanceLock> first(std::in_place, bFirst ? b.path() : a.path());
        QCOMPARE(first->acquire(), InstanceLock::State::Held);
        InstanceLock second(bFirst ? a.path() : b.path());
        QCOMPARE(second.acquire(), InstanceLock::State::Busy);
        QCOMPARE(second.ownerPid(), QCoreApplication::applicationPid());
        if (bFirst)
            QCOMPARE(second.sharedFolder(), QFileInfo(b.path()).canonicalFilePath());
        first.reset();
        QCOMPARE(second.acquire(), InstanceLock::State::Held);
    }

    // An account folder reached through a link.
    QTemporaryDir c;
    ensureInstallation(c.path(), u"pw"_s);
    const QString account = QDir(c.path()).filePath(u"user/user4"_s);
    QVERIFY(QDir(account).removeRecursively());
    // Installation c's user4 folder is replaced by a link to b's user4.
    QVERIFY(QFile::link(QDir(b.path()).filePath(u"user/user4"_s), account));
    InstanceLock ofB(b.path());
    QCOMPARE(ofB.acquire(), InstanceLock::State::Held);
    InstanceLock ofC(c.path());
    // Installation c is refused while b holds the lock, because they share the user4 account
    // folder through the link.
    QCOMPARE(ofC.acquire(), InstanceLock::State::Busy);

    // Installations that share nothing each run.
    QTemporaryDir d;
    ensureInstallation(d.path(), u"pw"_s);
    InstanceLock ofD(d.path());
    // Installation d is lockable even though b's lock is still held.
    QCOMPARE(ofD.acquire(), InstanceLock::State::Held);
}

void TestInstallation::placeOfTheInstallation_data()
{
    QTest::addColumn<QString>("program"); // the program's folder, under a temporary root
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("holdsInstallation");
    QTest::addColumn<bool>("installed");
    // The columns are: the program's folder, whether it is read-only, whether it already holds
    // user.ini, and the expected "installed" result.
    QTest::newRow("portable, make run") << u"tallumo"_s << false << false << false;
    QTest::newRow("portable, with its ledger") << u"tallumo"_s << false << true << false;
    QTest::newRow("at the install place") << u"usr/bin"_s << false << false << true;
    QTest::newRow("at the install place, a user.ini there") << u"usr/bin"_s << false << true << true;
    QTest::newRow("through a link to the install place") << u"bin"_s << false << false << true;
    // A read-only folder counts as installed unless it already holds a ledger.
    QTest::newRow("read-only folder") << u"stick"_s << true << false << true;
    QTest::newRow("read-only folder holding a ledger") << u"stick"_s << true << true << false;
}

// An installed copy keeps its installation in the data folder; every other copy beside
// itself, also one in a read-only folder that already holds its ledger.
void TestInstallation::placeOfTheInstallation()
{
    QFETCH(QString, program);
    QFETCH(bool, readOnly);
    QFETCH(bool, holdsInstallation);
    QFETCH(bool, installed);
    // A process running as root can write into the read-only folder, so these rows would not show
    // the intended case.
    if (readOnly && ::geteuid() == 0)
        QSKIP("root may write into any folder (the package test checks this case as root)");

    QTemporaryDir root;
    const QString bin = root.filePath(u"usr/bin"_s);
    QVERIFY(QDir().mkpath(bin));
    // "bin" is a link to usr/bin, so the row using it checks that the install place is still
    // recognised through a link.
    QVERIFY(QFile::link(bin, root.filePath(u"bin"_s)));
    const QString dir = root.filePath(program);
    QVERIFY(QDir().mkpath(dir));
    if (holdsInstallation)
        writeFile(QDir(dir).filePath(u"user.ini"_s));
    if (readOnly)
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));

    const QString dataHome = root.filePath(u"data"_s);
    // The arguments are the program's folder, the install place (bin) and the data folder.
    const InstallationPlace place = installationPlace(dir, bin, dataHome);
    // Write permission is restored before any comparison. A failing check then still leaves the
    // folder deletable by QTemporaryDir.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(place.installed, installed);
    // For example, an installed copy gets <root>/data/tallumo; any other copy gets its own folder.
    QCOMPARE(place.dir, installed ? dataHome + u"/tallumo"_s : dir);
    // Deciding writes nothing.
    QVERIFY(!QFileInfo::exists(dataHome));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
