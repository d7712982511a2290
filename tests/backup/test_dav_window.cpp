// The cloud backup window against a real WebDAV server (rclone) on 127.0.0.1, and the
// password kept in a real keyring (gnome-keyring in a private D-Bus session).

#include "backup/backup_window.h"
#include "dav_server.h"
#include "entry/entry_screen.h"
#include "ledger/ledger_store.h"
#include "program_fixture.h"
#include "session/settings.h"
#include "shell/main_window.h"
#include "test_files.h"
#include "ui/image_store.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds count records of four CRLF-ended lines each: a date made of "202410" and a day from 10 to
// 27, an amount of 100+k, then "K" and "n". For example, k=0 gives
// "20241010\r\n100\r\nK\r\nn\r\n", and k=18 wraps back to day 10. The restore checks later expect
// the record counts passed here (12 and 5).
QByteArray records(int count)
{
    QByteArray bytes;
    for (int k = 0; k < count; ++k)
        bytes += "202410" + QByteArray::number(10 + k % 18) + "\r\n" + QByteArray::number(100 + k) + "\r\nK\r\nn\r\n";
    return bytes;
}

// Aborts the whole run through qFatal when no child has this object name, so a renamed control
// fails loudly instead of leaving a null pointer to dereference.
template <typename T> T* child(QWidget* window, const QString& name)
{
    auto* found = window->findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

} // namespace

class TestDavWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase skips every test of the class, since both tests need the
        // server.
        if (!DavServer::available())
            QSKIP("rclone is not installed (scripts/install-deps test)");
    }

    void backupAndRestore()
    {
        QTemporaryDir served;
        DavServer server;
        // The temporary folder is the server's root, and uploaded copies are looked for in its
        // tallumo subfolder.
        QVERIFY(server.start(served.path()));
        QTemporaryDir home;
        const QDir dir(home.path());
        writeFileBytes(dir.filePath(u"user.ini"_s), "accounts");
        writeFileBytes(dir.filePath(u"sz.ini"_s), records(12));
        writeFileBytes(dir.filePath(u"zc.ini"_s), records(5));
        // The hand-written comment line and the [anonymous] section must survive every settings
        // rewrite.
        writeFileBytes(dir.filePath(u"tallumo.conf"_s), "; kept as written\n[anonymous]\npassword=mirabolt\n");
        // Keeps the 12-record ledger so the restore can be compared against it after sz.ini is
        // overwritten.
        const QByteArray income = fileBytes(dir.filePath(u"sz.ini"_s));

        DavSettings settings;
        settings.url = server.url();
        settings.user = QString::fromLatin1(DavServer::kUser);
        // A saved result is an empty optional, so the negation asserts that saving succeeded.
        QVERIFY(!saveDavSettings(dir.path(), settings));
        const auto save = [&](const DavSettings& changed) { return saveDavSettings(dir.path(), changed); };
        ImageStore images;
        BackupWindow window(
            dir.path(), loadDavSettings(dir.path()), save, [] { return std::optional<QString>(); }, images);
        window.show();
        auto* status = child<QLabel>(&window, u"DavStatus"_s);
        auto* password = child<QLineEdit>(&window, u"DavPassword"_s);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(child<QLabel>(&window, u"DavPlain"_s)->text().contains(u"没有加密"_s));
        // The keyring holds nothing yet; the buttons wait for its answer.
        auto* backupNow = child<QPushButton>(&window, u"DavBackupNow"_s);
        // Until the keyring lookup answers, the buttons stay disabled, and this waits up to 120 s
        // for that.
        QTRY_VERIFY_WITH_TIMEOUT(backupNow->isEnabled(), 120000);
        QVERIFY(password->text().isEmpty());

        // A wrong password is told as such, and nothing is uploaded.
        QTest::keyClicks(password, u"wrong-one"_s);
        // Created before the first click so both backups are recorded; each takeFirst removes the
        // handled signal so the next wait sees only the new one.
        QSignalSpy ended(&window, &BackupWindow::backupEnded);
        QTest::mouseClick(backupNow, Qt::LeftButton);
        QVERIFY(ended.wait(120000));
        // The first argument of backupEnded is the success flag.
        QCOMPARE(ended.takeFirst().first().toBool(), false);
        QVERIFY2(status->text().contains(u"账号或应用密码错误"_s), qPrintable(status->text()));

        password->clear();
        QTest::keyClicks(password, QString::fromLatin1(DavServer::kPass));
        QTest::mouseClick(child<QPushButton>(&window, u"DavBackupNow"_s), Qt::LeftButton);
        QVERIFY(ended.wait(120000));
        QVERIFY2(ended.takeFirst().first().toBool(), qPrintable(status->text()));
        QVERIFY2(status->text().startsWith(u"上次备份："_s), qPrintable(status->text()));
        const QStringList copies = QDir(served.path() + u"/tallumo"_s).entryList(QDir::Files);
        // Exactly one copy after two attempts shows that the wrong-password attempt uploaded
        // nothing, and copyTime must accept the copy's file name.
        QCOMPARE(copies.size(), 1);
        QVERIFY(backup::copyTime(copies.first()));
        // The settings remember the backup, keep the lines they did not write, and never
        // hold the password.
        const QByteArray conf = fileBytes(dir.filePath(u"tallumo.conf"_s));
        QVERIFY(conf.startsWith("; kept as written\n[anonymous]\npassword=mirabolt\n"));
        // The password must never reach the settings file, and the rewrite must not duplicate the
        // [webdav] section.
        QVERIFY(!conf.contains(DavServer::kPass));
        QCOMPARE(conf.count("[webdav]"), 1);
        QVERIFY(loadDavSettings(dir.path()).lastOk);

        // Runs only when the environment variable marks a keyring session; otherwise the case is
        // reported with a warning rather than failed.
        if (qEnvironmentVariableIsSet("TALLUMO_TEST_KEYRING")) {
            // A later window finds the password in the keyring.
            BackupWindow later(
                dir.path(), loadDavSettings(dir.path()), save, [] { return std::optional<QString>(); }, images);
            later.show();
            QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(&later, u"DavPassword"_s)->text(),
                                      QString::fromLatin1(DavServer::kPass), 20000);
        } else {
            qWarning("no keyring in this run: the keyring case is left out (run through with_keyring.sh)");
        }

        // Restore: the list first, then the chosen copy, confirmed in the message box.
        writeFileBytes(dir.filePath(u"sz.ini"_s), records(2));
        auto* list = child<QListWidget>(&window, u"DavCopies"_s);
        // Cleared so that a count of 1 can only come from the listing fetched by the next click.
        list->clear();
        // With nothing selected, this click fetches the list; the second click, after row 0 is
        // selected, restores.
        QTest::mouseClick(child<QPushButton>(&window, u"DavRestore"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 120000);
        // The counts 12 and 5 come from records(12) in sz.ini and records(5) in zc.ini.
        QVERIFY2(list->item(0)->text().endsWith(u"收入 12 条，支出 5 条"_s), qPrintable(list->item(0)->text()));
        list->setCurrentRow(0);
        QString asked;
        setQuestionHook([&](const QString& text) {
            asked = text;
            return false; // the second answer: 恢复
        });
        QSignalSpy restored(&window, &BackupWindow::restored);
        QTest::mouseClick(child<QPushButton>(&window, u"DavRestore"_s), Qt::LeftButton);
        QVERIFY2(restored.wait(120000), qPrintable(status->text()));
        // Reset so no later question is answered by this lambda, which refers to a local variable.
        setQuestionHook({});
        QVERIFY2(asked.contains(u"收入记录 12 条，支出记录 5 条"_s), qPrintable(asked));
        // The restored sz.ini must match the 12-record bytes, not the 2-record file written before
        // the restore, and exactly one before-restore zip must have been made.
        QCOMPARE(fileBytes(dir.filePath(u"sz.ini"_s)), income);
        QCOMPARE(QDir(dir.filePath(u"backup"_s)).entryList({u"before-restore-*.zip"_s}).size(), 1);
    }

    // With 每天自动备份: a save starts the day's backup in the background; without a
    // password it fails and the main window marks it, and the next save tries again.
    void dailyBackupAfterSave()
    {
        QTemporaryDir served;
        DavServer server;
        QVERIFY(server.start(served.path()));
        ProgramFixture f(QDate::currentDate());
        DavSettings settings;
        settings.url = server.url();
        settings.user = QString::fromLatin1(DavServer::kUser);
        settings.autoBackup = true;
        // Saved before the program starts so that it reads autoBackup as true.
        QVERIFY(!saveDavSettings(f.dir.path(), settings));
        f.startAndLogIn();
        EntryScreen* income = f.open(Side::Income);
        // Each call fills the income screen and clicks Picture4 as a save, which is what may
        // trigger the daily backup.
        const auto add = [&] {
            income->findChild<QLineEdit*>(u"Text2"_s)->setText(u"20261213"_s);
            income->findChild<QLineEdit*>(u"Text1"_s)->setText(u"70"_s);
            income->findChild<QComboBox*>(u"Combo1"_s)->setEditText(u"工资"_s);
            income->findChild<QLineEdit*>(u"Text3"_s)->setText(u"x"_s);
            QTest::mouseClick(income->findChild<QWidget*>(u"Picture4"_s), Qt::LeftButton);
        };
        const QDir remote(served.path() + u"/tallumo"_s);
        auto* mark = child<QLabel>(f.program->mainWindow(), u"BackupMark"_s);
        QVERIFY(mark->isHidden());

        add();
        QTRY_VERIFY_WITH_TIMEOUT(!mark->isHidden(), 120000);
        QVERIFY(mark->toolTip().contains(u"应用密码"_s));
        // The failed backup without a password must upload nothing.
        QVERIFY(remote.entryList(QDir::Files).isEmpty());

        // The password is set straight into the program's backup window, so the next save retries
        // with it.
        child<QLineEdit>(f.program->backupWindow(), u"DavPassword"_s)->setText(QString::fromLatin1(DavServer::kPass));
        add();
        // The failure message is the backup window's status text, to show why the mark stayed
        // visible.
        QTRY_VERIFY2_WITH_TIMEOUT(mark->isHidden(),
                                  qPrintable(child<QLabel>(f.program->backupWindow(), u"DavStatus"_s)->text()), 120000);
        QCOMPARE(remote.entryList(QDir::Files).size(), 1);
        // One copy a day: a later save makes none.
        add();
        // Waits briefly so a wrongly started backup would show up as busy, or as a second file on
        // the server.
        QTest::qWait(300);
        QVERIFY(!f.program->backupWindow()->busy());
        QCOMPARE(remote.entryList(QDir::Files).size(), 1);
        QVERIFY(f.messages.isEmpty());
    }
};

// QTEST_MAIN is used because the windows under test need a full widget application.
QTEST_MAIN(TestDavWindow)
#include "test_dav_window.moc"
