// The cloud backup against a real WebDAV server (rclone) on 127.0.0.1: upload, listing,
// rotation, restore, and the failures a person meets.

#include "backup/backup_archive.h"
#include "backup/dav_client.h"
#include "dav_server.h"
#include "ledger/ledger_store.h"
#include "test_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Builds count records of four CRLF-ended lines each: a date, an amount of 100+k, a "K" line and a
// note. The date is "2024" followed by 1001+(k+seed)%28, so the last four digits run 1001 to 1028.
// For example, k=0 with seed=1 gives "20241002\r\n100\r\nK\r\nnote 0\r\n". Different seeds give
// the same count different contents.
QByteArray records(int count, int seed)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += "2024" + QByteArray::number(1001 + (k + seed) % 28) + "\r\n" + QByteArray::number(100 + k) +
                 "\r\nK\r\nnote " + QByteArray::number(k) + "\r\n";
    return bytes;
}

// An installation with a ledger in the program folder and one in user/user2, its
// settings, and files that are not its data.
void makeInstallation(const QDir& dir, int seed)
{
    // The seed is written into user.ini, so two installations made with different seeds differ
    // even in their settings.
    writeFileBytes(dir.filePath(u"user.ini"_s), "accounts " + QByteArray::number(seed));
    writeFileBytes(dir.filePath(u"tallumo.conf"_s), "[backup]\ndays=30\n");
    writeFileBytes(dir.filePath(u"sz.ini"_s), records(40, seed));
    writeFileBytes(dir.filePath(u"zc.ini"_s), records(25, seed + 1));
    writeFileBytes(dir.filePath(u"user/user2/zc.ini"_s), records(7, seed + 2));
    writeFileBytes(dir.filePath(u"user/user2/imported_orders.txt"_s), "order-1\n");
    // The program file and the old local backup folder below are what zipContents expects makeZip
    // to leave out; restores must also leave them untouched.
    writeFileBytes(dir.filePath(u"tallumo"_s), "program file");
    writeFileBytes(dir.filePath(u"backup/20240101/sz.ini"_s), "old copy");
}

// Runs one client operation and returns the DavResult of its first finished signal. The spy exists
// before the operation starts, so an emission made during operation() is caught too.
DavResult run(DavClient& client, const std::function<void()>& operation)
{
    QSignalSpy done(&client, &DavClient::finished);
    operation();
    // QSignalSpy::wait waits for a new emission, so it is called only when none has been recorded
    // yet; otherwise an answer given at once would cost the full 60 seconds.
    if (done.isEmpty())
        done.wait(60000);
    if (done.isEmpty()) {
        // No finished signal within 60 s yields a result whose message is "no answer", so the
        // checks that follow fail with readable text.
        DavResult none;
        none.message = u"no answer"_s;
        return none;
    }
    // This is the first emission's first argument. Recording it as a DavResult needs the
    // registration done in initTestCase.
    return done.first().first().value<DavResult>();
}

// The default password is the one the server was started with. The folder "tallumo" is a subfolder
// of the served root, which is where backupRotateRestore places its remote files.
DavConfig configFor(const DavServer& server, const QString& password = QString::fromLatin1(DavServer::kPass))
{
    DavConfig config;
    config.url = server.url();
    config.user = QString::fromLatin1(DavServer::kUser);
    config.password = password;
    config.folder = u"tallumo"_s;
    config.timeoutMs = 20000;
    return config;
}

} // namespace

class TestDavBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QSignalSpy can only store DavResult arguments once the type is registered. A QSKIP here
        // skips every test in the class, including the ones that need no server.
        qRegisterMetaType<DavResult>();
        if (!DavServer::available())
            QSKIP("rclone is not installed (scripts/install-deps test)");
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("https") << u"https://dav.jianguoyun.com/dav"_s << true << true;
        QTest::newRow("http public") << u"http://dav.jianguoyun.com/dav/"_s << false << false;
        QTest::newRow("http loopback") << u"http://127.0.0.1:8080/"_s << true << false;
        QTest::newRow("http localhost") << u"http://localhost/dav/"_s << true << false;
        QTest::newRow("http 10/8") << u"http://10.1.2.3/"_s << true << false;
        QTest::newRow("http 172.16/12") << u"http://172.31.255.1/"_s << true << false;
        QTest::newRow("http 172.32") << u"http://172.32.0.1/"_s << false << false;
        QTest::newRow("http 192.168/16") << u"http://192.168.1.5/"_s << true << false;
        QTest::newRow("http ::1") << u"http://[::1]:80/"_s << true << false;
        QTest::newRow("http fd00::/8") << u"http://[fd12::1]/"_s << true << false;
        QTest::newRow("http public v6") << u"http://[2001:db8::1]/"_s << false << false;
        QTest::newRow("ftp") << u"ftp://192.168.1.5/"_s << false << false;
        QTest::newRow("password in address") << u"https://a:b@dav.example/"_s << false << false;
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        QFETCH(bool, encrypted);
        // A row is usable exactly when checkDavAddress sets no error. The https row without a
        // trailing slash checks that the returned path still ends with one.
        const DavAddress address = checkDavAddress(url);
        QCOMPARE(!address.error.has_value(), usable);
        if (usable) {
            QCOMPARE(address.encrypted, encrypted);
            QVERIFY(address.url.path().endsWith(u'/'));
        }
    }

    void names()
    {
        // The copy name format is tallumo-YYYYMMDD-HHMMSS.zip, and copyTime parses it back to the
        // same time. The five names that follow are refused: one for an extra suffix, one for
        // capitals, one for month 13, one for a prefix and one for a seven-digit date.
        const QString name = backup::copyName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(name, u"tallumo-20260304-050607.zip"_s);
        QCOMPARE(backup::copyTime(name), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        for (const QString& other :
             {u"tallumo-20260304-050607.zip.bak"_s, u"Tallumo-20260304-050607.zip"_s, u"tallumo-20261304-050607.zip"_s,
              u"x-tallumo-20260304-050607.zip"_s, u"tallumo-2026034-050607.zip"_s})
            QVERIFY2(!backup::copyTime(other), qPrintable(other));
        // isUploadName accepts what uploadName makes from a copy name, but refuses the arbitrary
        // name notes.uploading.
        QVERIFY(backup::isUploadName(backup::uploadName(name)));
        QVERIFY(!backup::isUploadName(u"notes.uploading"_s));
    }

    // What is zipped is the installation's data only, and a zip is taken only whole.
    void zipContents()
    {
        QTemporaryDir home;
        const QDir dir(home.path());
        makeInstallation(dir, 1);
        const backup::Zip zip = backup::makeZip(dir.path());
        QVERIFY(!zip.error);
        const backup::Contents contents = backup::readZip(zip.bytes);
        QVERIFY2(!contents.error, qPrintable(contents.error.value_or(QString())));
        QStringList paths;
        for (const backup::Entry& entry : contents.entries) {
            paths.append(entry.path);
            QCOMPARE(entry.bytes, fileBytes(dir.filePath(entry.path)));
        }
        paths.sort();
        // The expected list has no "tallumo" program file and nothing under backup/, so only
        // settings and ledger data are zipped.
        QCOMPARE(paths, (QStringList{u"sz.ini"_s, u"tallumo.conf"_s, u"user.ini"_s, u"user/user2/imported_orders.txt"_s,
                                     u"user/user2/zc.ini"_s, u"zc.ini"_s}));
        // There are two ledgers: the installation root, holding sz.ini and zc.ini, and user/user2,
        // holding zc.ini.
        QCOMPARE(contents.ledgers, 2);
        QCOMPARE(contents.incomeRecords, loadLedger(dir.path()).store.table(Side::Income).count());
        // Expense records are summed over both ledgers, while income is compared with the root
        // ledger alone.
        QCOMPARE(contents.expenseRecords,
                 loadLedger(dir.path()).store.table(Side::Expense).count() +
                     loadLedger(dir.filePath(u"user/user2"_s)).store.table(Side::Expense).count());
        QVERIFY(contents.incomeRecords > 0);
        // The comment's counts are those the copy's ledgers read, and only a tail that
        // ends with the end record and our comment gives any.
        QCOMPARE(zip.counts, (backup::RecordCounts{contents.incomeRecords, contents.expenseRecords}));
        const QByteArray tail = zip.bytes.right(backup::kTailBytes);
        QCOMPARE(backup::countsFromTail(tail), zip.counts);
        // The ZIP end-of-central-directory record is 22 bytes before its comment. Those 22 bytes
        // plus the counts comment are therefore the shortest tail that still yields the counts.
        QCOMPARE(backup::countsFromTail(zip.bytes.right(22 + backup::countsComment(zip.counts).size())), zip.counts);
        QByteArray foreign = tail;
        foreign.replace("income=", "income:");
        // The bad tails are: one with its last byte cut, one with its last 30 bytes cut, one with
        // a renamed key, one with an extra trailing byte, and an empty one. Each must give no
        // counts at all rather than wrong ones.
        for (const QByteArray& bad : {tail.chopped(1), tail.left(tail.size() - 30), foreign, tail + "\n", QByteArray()})
            QCOMPARE(backup::countsFromTail(bad), std::nullopt);

        // One flipped byte of deflated data fails the CRC (or the inflation); a cut zip
        // and bytes that are no zip are refused.
        // The first entry's data starts after its local header, name and extra field.
        const auto word = [&](int at) { return uchar(zip.bytes[at]) | uchar(zip.bytes[at + 1]) << 8; };
        // A ZIP local header is 30 fixed bytes, followed by the name (its length at offset 26) and
        // the extra field (its length at offset 28). For a 6-byte name with no extra field, the
        // data would start at byte 36.
        const int data = 30 + word(26) + word(28);
        QByteArray flipped = zip.bytes;
        // word(18) reads the low 16 bits of the compressed size, so this XORs one byte roughly in
        // the middle of the first entry's deflated data.
        flipped[data + word(18) / 2] = char(flipped[data + word(18) / 2] ^ 0x55);
        for (const QByteArray& bad : {flipped, zip.bytes.left(zip.bytes.size() / 2), QByteArray("<html>not a zip")})
            QVERIFY(backup::readZip(bad).error);
    }

    // A restore that cannot write every file changes none.
    void restoreRefused()
    {
        QTemporaryDir from;
        makeInstallation(QDir(from.path()), 4);
        const backup::Contents contents = backup::readZip(backup::makeZip(from.path()).bytes);
        QTemporaryDir home;
        const QDir dir(home.path());
        makeInstallation(dir, 5);
        const QString locked = dir.filePath(u"user/user2/zc.ini"_s);
        // Making this one file read-only makes the restore fail partway. The test then proves that
        // the files restore could write are unchanged too.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // The state before the restore is snapshotted as a zip, so it can be compared entry by
        // entry. This relies on readZip listing the same files in the same order.
        const QByteArray before = backup::makeZip(dir.path()).bytes;
        const backup::RestoreOutcome outcome = backup::restore(dir.path(), contents, QDateTime::currentDateTime());
        QVERIFY(outcome.error);
        const backup::Contents after = backup::readZip(backup::makeZip(dir.path()).bytes);
        const backup::Contents expected = backup::readZip(before);
        QCOMPARE(after.entries.size(), expected.entries.size());
        for (size_t k = 0; k < after.entries.size(); ++k)
            QCOMPARE(after.entries[k].bytes, expected.entries[k].bytes);
    }

    // Backup, listing, rotation to the newest 30 of our names with foreign files left
    // alone, and a restore that gives back every file byte for byte.
    void backupRotateRestore()
    {
        QTemporaryDir served;
        const QDir remote(served.path() + u"/tallumo"_s);
        // 31 older copies of ours, and files that only look alike.
        for (int day = 1; day <= 31; ++day)
            writeFileBytes(remote.filePath(backup::copyName(QDateTime(QDate(2025, 1, day), QTime(8, 0)))), "old");
        // These four names resemble copy names but fail copyTime, so rotation must neither count
        // nor delete them.
        const QStringList foreign{u"notes.txt"_s, u"tallumo-20250101-080000.zip.bak"_s, u"tallumo-2025.zip"_s,
                                  u"TALLUMO-20200101-000000.zip"_s};
        for (const QString& name : foreign)
            writeFileBytes(remote.filePath(name), "not ours");
        // A copy put there by hand: a whole zip of ours, but without the comment.
        QTemporaryDir handMade;
        makeInstallation(QDir(handMade.path()), 6);
        const backup::Zip commented = backup::makeZip(handMade.path());
        QByteArray plain = commented.bytes;
        // The EOCD record ends with a two-byte comment length and then the comment. Chopping both
        // and appending two zero bytes leaves the same zip with an empty comment.
        plain.chop(backup::countsComment(commented.counts).size() + 2);
        plain.append(2, '\0');
        // Dated 2026-01-01, this copy is newer than all of the 2025 copies and older than the
        // upload below.
        const QString byHand = backup::copyName(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        writeFileBytes(remote.filePath(byHand), plain);
        DavServer server;
        // The parent of the remote folder is served, so the client's folder "tallumo" maps onto
        // remote.
        QVERIFY(server.start(served.path()));

        QTemporaryDir home;
        const QDir dir(home.path());
        makeInstallation(dir, 3);
        const backup::Zip zip = backup::makeZip(dir.path());
        const QString name = backup::copyName(QDateTime(QDate(2026, 12, 13), QTime(15, 0, 1)));
        DavClient client;
        client.setConfig(configFor(server));
        const DavResult uploaded = run(client, [&] { client.upload(zip.bytes, name); });
        QVERIFY2(uploaded.ok, qPrintable(uploaded.message));
        QCOMPARE(uploaded.size, zip.bytes.size());
        QCOMPARE(fileBytes(remote.filePath(name)), zip.bytes);
        // 33 copies: the three oldest go.
        QCOMPARE(uploaded.removed, (QStringList{u"tallumo-20250103-080000.zip"_s, u"tallumo-20250102-080000.zip"_s,
                                                u"tallumo-20250101-080000.zip"_s}));
        for (const QString& other : foreign)
            QCOMPARE(fileBytes(remote.filePath(other)), QByteArray("not ours"));
        // No file is left under the temporary upload name once the copy has its final name.
        QVERIFY(!QFile::exists(remote.filePath(backup::uploadName(name))));

        const DavResult listed = run(client, [&] { client.listCopies(); });
        QVERIFY2(listed.ok, qPrintable(listed.message));
        // Listing is newest first: the new upload, then the hand-made copy, and last 4 January
        // 2025, the oldest copy that rotation kept.
        QCOMPARE(listed.copies.size(), backup::kKeptCopies);
        QCOMPARE(listed.copies.first().name, name);
        QCOMPARE(listed.copies.first().size, zip.bytes.size());
        QCOMPARE(listed.copies.last().name, u"tallumo-20250104-080000.zip"_s);
        // The counts come from each copy's comment; a copy without one, or that is no zip,
        // has none.
        QVERIFY(zip.counts.income > 0 && zip.counts.expense > 0);
        QCOMPARE(listed.copies.first().counts, zip.counts);
        QCOMPARE(listed.copies.at(1).name, byHand);
        // The hand-made copy still reads as a zip, so its missing counts come from the missing
        // comment alone. The last copy's bytes, "old", are no zip at all.
        QVERIFY(!backup::readZip(plain).error);
        QCOMPARE(listed.copies.at(1).counts, std::nullopt);
        QCOMPARE(listed.copies.last().counts, std::nullopt);

        // The data changes; the restore brings back the copy's, after a local copy of now.
        const QByteArray programFile = fileBytes(dir.filePath(u"tallumo"_s));
        QMap<QString, QByteArray> before;
        for (const QString& path : {u"user.ini"_s, u"tallumo.conf"_s, u"sz.ini"_s, u"zc.ini"_s, u"user/user2/zc.ini"_s,
                                    u"user/user2/imported_orders.txt"_s})
            before[path] = fileBytes(dir.filePath(path));
        // The local data is changed and a new ledger in user/user5 is added after the backup; the
        // restore must undo both.
        writeFileBytes(dir.filePath(u"sz.ini"_s), records(3, 9));
        writeFileBytes(dir.filePath(u"user/user5/sz.ini"_s), records(2, 9));
        // This snapshot of the changed state is what the pre-restore local copy is expected to
        // contain.
        const QByteArray changed = backup::makeZip(dir.path()).bytes;

        const DavResult got = run(client, [&] { client.download(name); });
        QVERIFY2(got.ok, qPrintable(got.message));
        const backup::Contents contents = backup::readZip(got.bytes);
        QVERIFY(!contents.error);
        const backup::RestoreOutcome restored =
            backup::restore(dir.path(), contents, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
        QVERIFY2(!restored.error, qPrintable(restored.error.value_or(QString())));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(fileBytes(dir.filePath(it.key())), it.value());
        // A file absent from the copy is removed, while the program file, which is not data, stays
        // as it was.
        QVERIFY(!QFile::exists(dir.filePath(u"user/user5/sz.ini"_s)));
        QCOMPARE(fileBytes(dir.filePath(u"tallumo"_s)), programFile);
        QCOMPARE(restored.localCopy, dir.filePath(u"backup/before-restore-20261214-090000.zip"_s));
        // The local copy holds the data as it was before the restore (the zips' dates may differ
        // by a second, so their entries are compared).
        const auto entriesOf = [](const QByteArray& bytes) {
            QMap<QString, QByteArray> entries;
            for (const backup::Entry& entry : backup::readZip(bytes).entries)
                entries[entry.path] = entry.bytes;
            return entries;
        };
        // Requiring a non-empty map keeps the comparison below from passing when both zips fail to
        // read.
        QVERIFY(!entriesOf(changed).isEmpty());
        QCOMPARE(entriesOf(fileBytes(restored.localCopy)), entriesOf(changed));
        // The older local backup folder is not data, so the restore leaves it alone.
        QCOMPARE(fileBytes(dir.filePath(u"backup/20240101/sz.ini"_s)), QByteArray("old copy"));
    }

    // Failures told truly, with nothing left under a final name on the server.
    void failures()
    {
        QTemporaryDir served;
        DavServer server;
        QVERIFY(server.start(served.path()));
        DavClient client;

        client.setConfig(configFor(server, u"wrong"_s));
        DavResult result = run(client, [&] { client.testConnection(); });
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(u"账号或应用密码错误"_s), qPrintable(result.message));
        // The error text must not echo the password that was sent.
        QVERIFY(!result.message.contains(u"wrong"_s));

        DavConfig refused = configFor(server);
        // freePort's probe socket closes when it returns, so nothing listens on that port and the
        // connection is refused.
        refused.url = u"http://127.0.0.1:%1/"_s.arg(DavServer::freePort());
        client.setConfig(refused);
        result = run(client, [&] { client.testConnection(); });
        QVERIFY2(result.message.contains(u"服务器拒绝连接"_s), qPrintable(result.message));

        // A server that answers nothing.
        DavConfig hurried = configFor(server);
        hurried.timeoutMs = 1000;
        client.setConfig(hurried);
        // A SIGSTOP'd server still lets the kernel accept the TCP connection but sends no reply.
        // With a 1 s timeout this becomes a timeout, not a refusal.
        server.pause();
        result = run(client, [&] { client.testConnection(); });
        // Resuming before the check lets the later steps reach the server even when this check
        // fails.
        server.resume();
        QVERIFY2(result.message.contains(u"超时"_s), qPrintable(result.message));

        // A folder under a missing parent cannot be made.
        DavConfig deep = configFor(server);
        // Nothing named "a" exists under the served root, so creating "a/b" has no parent to go
        // into.
        deep.folder = u"a/b"_s;
        client.setConfig(deep);
        result = run(client, [&] { client.testConnection(); });
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(u"创建远程文件夹失败"_s), qPrintable(result.message));

        // A name that is already on the server is never overwritten.
        client.setConfig(configFor(server));
        const QString name = backup::copyName(QDateTime(QDate(2026, 1, 1), QTime(1, 1, 1)));
        writeFileBytes(served.path() + u"/tallumo/"_s + name, "first");
        // Uploading to an existing name must fail, keep "first" intact and leave no temporary
        // upload behind.
        result = run(client, [&] { client.upload("second", name); });
        QVERIFY(!result.ok);
        QCOMPARE(fileBytes(served.path() + u"/tallumo/"_s + name), QByteArray("first"));
        QVERIFY(!QFile::exists(served.path() + u"/tallumo/"_s + backup::uploadName(name)));

        // The server dies while the copy is on its way.
        QByteArray big(24 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
        const QString cut = backup::copyName(QDateTime(QDate(2026, 1, 2), QTime(1, 1, 1)));
        // When the upload's progress text appears, the server is frozen and then killed 300 ms
        // later from the event loop that run() waits in. The connection is dropped while the data
        // is still being sent.
        const auto connection = QObject::connect(&client, &DavClient::progress, [&](const QString& text) {
            if (text.startsWith(u"正在上传"_s)) {
                server.pause();
                QTimer::singleShot(300, [&] { server.stop(); });
            }
        });
        result = run(client, [&] { client.upload(big, cut); });
        // Disconnecting stops this lambda, which holds references to local objects, from firing on
        // later progress signals.
        QObject::disconnect(connection);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(u"上传失败：上传中连接断开"_s), qPrintable(result.message));
        QVERIFY(!QFile::exists(served.path() + u"/tallumo/"_s + cut));
    }

    void diskFull()
    {
        QTemporaryDir served;
        DavServer server;
        // The server is started with a 512 KiB tmpfs as its root, which fails without user and
        // mount namespaces; the test is skipped then. The 2 MiB upload below cannot fit.
        if (!server.start(served.path(), {}, 512 * 1024))
            QSKIP("no private mount namespace here (unshare --user --mount), so no small disk to fill");
        QByteArray big(2 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
        DavClient client;
        client.setConfig(configFor(server));
        const QString name = backup::copyName(QDateTime(QDate(2026, 1, 3), QTime(1, 1, 1)));
        DavResult result = run(client, [&] { client.upload(big, name); });
        QVERIFY(!result.ok);
        // The exact full-disk message depends on the server, so it is logged and only its prefix
        // is checked.
        qInfo("full disk: %s", qPrintable(result.message));
        QVERIFY2(result.message.startsWith(u"上传失败"_s), qPrintable(result.message));
        // The server holds no copy under a final name, nor the half upload.
        result = run(client, [&] { client.listCopies(); });
        QVERIFY2(result.ok, qPrintable(result.message));
        // The empty listing shows that no copy exists under a final name, and that the leftover
        // partial upload is not counted as a copy.
        QVERIFY(result.copies.isEmpty());
    }

    void certificates()
    {
        QTemporaryDir served;
        QTemporaryDir certs;
        if (!DavServer::makeCertificate(certs.path()))
            QSKIP("openssl could not make a certificate");
        DavServer server;
        // The self-signed certificate is not in the system's trust store, so the first connection
        // must fail on certificate trust.
        QVERIFY(server.start(served.path(), certs.path()));
        DavClient client;
        client.setConfig(configFor(server));
        DavResult result = run(client, [&] { client.testConnection(); });
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(u"证书不受信任"_s), qPrintable(result.message));

        // The same server, its authority trusted: the connection goes through.
        DavConfig trusted = configFor(server);
        // cert.pem holds exactly one certificate. Adding it as an extra authority lets a new
        // client both connect and upload.
        trusted.extraAuthorities = QSslCertificate::fromPath(certs.path() + u"/cert.pem"_s);
        QCOMPARE(trusted.extraAuthorities.size(), 1);
        DavClient trusting;
        trusting.setConfig(trusted);
        result = run(trusting, [&] { trusting.upload("zip bytes", backup::copyName(QDateTime::currentDateTime())); });
        QVERIFY2(result.ok, qPrintable(result.message));
    }

    void garbageListing()
    {
        const QUrl folder(u"https://h/dav/tallumo/"_s);
        // Plain HTML and a truncated multistatus both give no listing, rather than an empty one.
        QVERIFY(!parseDavListing("<html><body>Welcome</body></html>", folder));
        QVERIFY(!parseDavListing("<d:multistatus xmlns:d=\"DAV:\"><d:response>", folder));
        // The folder's own collection entry is dropped. The absolute href is accepted, "%20"
        // decodes to a space and the content length becomes the size, so exactly one file remains.
        const auto files = parseDavListing(
            "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/dav/tallumo/</d:href><d:propstat><d:prop>"
            "<d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
            "</d:propstat></d:response><d:response><d:href>https://h/dav/tallumo/a%20b.zip</d:href><d:propstat>"
            "<d:prop><d:getcontentlength>12</d:getcontentlength></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
            "</d:propstat></d:response></d:multistatus>",
            folder);
        QVERIFY(files);
        QCOMPARE(files->size(), 1);
        QCOMPARE(files->first().name, u"a b.zip"_s);
        QCOMPARE(files->first().size, 12);
    }
};

// This creates a QCoreApplication without a GUI. Its event loop carries the client's signals and
// the timers used in failures.
QTEST_GUILESS_MAIN(TestDavBackup)
#include "test_dav_backup.moc"
