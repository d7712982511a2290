/*
 * Checks that ensureInstallation builds a program directory on first start and leaves it alone
 * afterwards. Its SetupReport lists what was created and carries an error text when set-up fails.
 * The tests cover the account file with slot 0 holding "user" and the given password, the
 * per-account folders with their income file and ledger, and a second run that creates nothing.
 * They also check that files already present survive, that a folder which cannot be made is
 * reported, and that the installation settings file overrides the anonymous password. A full disk
 * must leave no file behind.
 */
#include "accounts/account_file.h"
#include "file_size_limit.h"
#include "ledger/ledger_store.h"
#include "shell/installation.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestInstallation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshInstallation();
    void existingFilesAreKept();
    void settingsFile();
    void fullDiskAtSetUp();
};

void TestInstallation::freshInstallation()
{
    QTemporaryDir dir;
    const SetupReport report = ensureInstallation(dir.path(), u"mirabolt"_s);
    QVERIFY(!report.error);
    // The expected count is written as 1 + 4 * 20, that is 81 created entries on an empty
    // directory.
    QCOMPARE(report.created.size(), 1 + 4 * 20);

    const AccountRead accounts = readAccountFile(dir.filePath(u"user.ini"_s));
    QCOMPARE(accounts.table.names[0], u"user"_s);
    QCOMPARE(accounts.table.passwords[0], u"mirabolt"_s);
    QCOMPARE(accounts.table.names[19], u"user19"_s);
    // Names for the later slots are filled in (slot 19 reads "user19"), yet every slot after 0
    // still counts as free; only slot 0 is taken.
    for (int k = 1; k < kAccountSlots; ++k)
        QVERIFY(accounts.table.isFree(k));

    QFile income(dir.filePath(u"user/user19/sz.ini"_s));
    QVERIFY(income.open(QIODevice::ReadOnly));
    // A new income file holds exactly one CRLF line break and nothing else.
    QCOMPARE(income.readAll(), QByteArray("\r\n"));
    const LoadOutcome ledger = loadLedger(dir.filePath(u"user/user3"_s));
    // The ledger in an account folder already has default categories on both sides.
    QVERIFY(ledger.store.categories(Side::Expense).contains(u"购物"_s));
    QVERIFY(!ledger.store.categories(Side::Income).isEmpty());

    // A second start finds everything in place and writes nothing.
    QVERIFY(ensureInstallation(dir.path(), u"mirabolt"_s).created.isEmpty());
}

void TestInstallation::existingFilesAreKept()
{
    QTemporaryDir dir;
    // The folder and a zc.ini with known bytes are made before set-up, so set-up must not
    // overwrite them.
    QVERIFY(QDir(dir.path()).mkpath(u"user/user2"_s));
    QFile own(dir.filePath(u"user/user2/zc.ini"_s));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();
    QVERIFY(!ensureInstallation(dir.path(), u"mirabolt"_s).error);
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("mine"));

    // A program directory where nothing can be made is reported.
    QFile blocker(dir.filePath(u"blocked"_s));
    // A plain file named "blocked" stands where a folder is needed, so nothing below blocked/inner
    // can be created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(ensureInstallation(dir.filePath(u"blocked/inner"_s), u"mirabolt"_s).error);
}

void TestInstallation::settingsFile()
{
    QTemporaryDir dir;
    // With no settings file, the anonymous password falls back to "mirabolt".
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
        // The limit lives in its own block, so it is lifted before the checks below run.
        FileSizeLimit limit(10);
        report = ensureInstallation(dir.path(), u"mirabolt"_s);
    }
    QVERIFY(report.error);
    QVERIFY(report.error->contains(u"user.ini"_s));
    // Hidden files are listed too, so no leftover partial or temporary file at the top level can
    // pass.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
