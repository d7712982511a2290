#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The real program, copied into a folder of its own: that folder is its installation.
struct Installation
{
    QTemporaryDir dir;
    Installation()
    {
        if (!QFile::copy(QStringLiteral(TALLUMO_PROGRAM), dir.filePath(u"tallumo"_s)))
            qFatal("cannot copy the program");
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Starts the program; message boxes go to standard error. quitAtLogin ends the run as
    // soon as the login screen is shown.
    void start(QProcess& process, bool quitAtLogin) const { startIn(dir.path(), process, quitAtLogin); }

    // The same for a copy of the program in another folder. Run as root (as CI does), the
    // program is started without the capabilities that override file permissions, so a
    // read-only folder is read-only to it too.
    static void startIn(const QString& folder, QProcess& process, bool quitAtLogin)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TALLUMO_MESSAGES_TO_STDERR"_s, u"1"_s);
        if (quitAtLogin)
            env.insert(u"TALLUMO_QUIT_AFTER_SHOWN"_s, u"1"_s);
        process.setProcessEnvironment(env);
        const QString program = QDir(folder).filePath(u"tallumo"_s);
        if (::geteuid() == 0)
            process.start(u"setpriv"_s, {u"--bounding-set=-dac_override,-dac_read_search,-fowner"_s, u"--"_s, program});
        else
            process.start(program, {});
    }

    // One run up to the login screen; returns its exit code and standard error.
    std::pair<int, QString> runToLogin() const { return runToLoginIn(dir.path()); }
    static std::pair<int, QString> runToLoginIn(const QString& folder)
    {
        QProcess process;
        startIn(folder, process, true);
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return {-1, u"the program did not end"_s};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Every file and folder below the installation with its size and modification time.
    QStringList snapshot() const
    {
        QStringList entries;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries.append(
                u"%1 %2 %3"_s.arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
        }
        entries.sort();
        return entries;
    }
};

// Whether some process holds an flock on the folder, as the system's lock table says:
// the running copy has then claimed its installation.
bool folderIsLocked(const QString& folder)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    QFile table(u"/proc/locks"_s);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(st.st_ino)) + ' ';
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (line.contains("FLOCK") && line.contains(inode))
            return true;
    }
    return false;
}

void touch(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("a complete copy\r\n") < 0)
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// The start of the real program, run as a separate process on the offscreen platform.
class TestProgramStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartHandsOverOrSaysItRuns();
    void readOnlyFolderIsLockedToo();
    void oldLockFilesNeverRefuse_data();
    void oldLockFilesNeverRefuse();
    void leftoversAreRemovedAtStart();
    void pipeAsLedgerFileIsReported();
};

// A second start while the program runs hands over to it: it ends at once, without a
// message, and changes nothing. When the copy that holds the installation cannot be
// reached (here this test holds the lock, and answers nothing) the second start says
// that the program runs, with that process's id. A copy of the running installation
// (cp -a) is another installation and starts. After the running copy is killed, nothing
// of its lock or its socket keeps the next start out, and no lock file is left in the
// folder.
void TestProgramStart::secondStartHandsOverOrSaysItRuns()
{
    Installation inst;
    QProcess first;
    inst.start(first, false);
    QVERIFY(first.waitForStarted());
    // The first copy is up once it has set up the installation and shows the login screen.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(inst.path(u"user/user19/zclb.ini"_s)); }, 60000));
    QTest::qWait(500);
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(folderIsLocked(inst.dir.path()));
    const QStringList before = inst.snapshot();

    const auto [code, messages] = inst.runToLogin();
    QCOMPARE(code, 0);
    QVERIFY2(!messages.contains(u"已经在运行"_s), qPrintable(messages));
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(inst.snapshot(), before);

    QTemporaryDir copyParent;
    const QString copy = copyParent.filePath(u"copy"_s);
    QCOMPARE(QProcess::execute(u"cp"_s, {u"-a"_s, inst.dir.path(), copy}), 0);
    const auto [copyCode, copyMessages] = Installation::runToLoginIn(copy);
    QCOMPARE(copyCode, 0);
    QVERIFY2(!copyMessages.contains(u"已经在运行"_s), qPrintable(copyMessages));

    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(30000));
    {
        const int fd = ::open(QFile::encodeName(inst.dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        const auto [heldCode, heldMessages] = inst.runToLogin();
        ::close(fd);
        QCOMPARE(heldCode, 1);
        QVERIFY2(heldMessages.contains(u"已经在运行"_s), qPrintable(heldMessages));
        QVERIFY2(heldMessages.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(heldMessages));
    }
    const auto [after, afterMessages] = inst.runToLogin();
    QCOMPARE(after, 0);
    QVERIFY2(!afterMessages.contains(u"已经在运行"_s), qPrintable(afterMessages));
    QCOMPARE(inst.snapshot(), before);
}

// A program folder the program may not write into (only an account's folder is
// writable) is locked all the same: a second start hands over to the running copy, so
// two copies logged in to one account never undo each other's records.
void TestProgramStart::readOnlyFolderIsLockedToo()
{
    Installation inst;
    QCOMPARE(inst.runToLogin().first, 0);
    QVERIFY(QFile::setPermissions(inst.dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    QProcess first;
    inst.start(first, false);
    QVERIFY(first.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return folderIsLocked(inst.dir.path()); }, 60000));
    QCOMPARE(first.state(), QProcess::Running);

    const auto [code, messages] = inst.runToLogin();
    QCOMPARE(code, 0);
    QVERIFY2(!messages.contains(u"已经在运行"_s), qPrintable(messages));
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(folderIsLocked(inst.dir.path()));

    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(QFile::setPermissions(inst.dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

void TestProgramStart::oldLockFilesNeverRefuse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("linkTarget");
    QTest::newRow("empty, after a power cut") << QByteArray() << QString();
    QTest::newRow("garbage") << QByteArray("\xff\x00garbage\nnot a pid\n", 20) << QString();
    QTest::newRow("a link to nothing") << QByteArray() << u"/nonexistent/tallumo.lock"_s;
}

// Whatever an earlier version or a power cut left as tallumo.lock does not keep the
// person out, and it is left as it was.
void TestProgramStart::oldLockFilesNeverRefuse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, linkTarget);
    Installation inst;
    const QString lock = inst.path(u"tallumo.lock"_s);
    if (linkTarget.isEmpty()) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    } else {
        QVERIFY(QFile::link(linkTarget, lock));
    }
    const auto [code, messages] = inst.runToLogin();
    QCOMPARE(code, 0);
    QVERIFY2(!messages.contains(u"已经在运行"_s), qPrintable(messages));
    if (linkTarget.isEmpty()) {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    } else {
        QCOMPARE(QFileInfo(lock).symLinkTarget(), linkTarget);
    }
}

// Only the hidden temporary files of interrupted saves are removed at a start; the
// person's own copies beside the ledger, and files of the old temporary form, stay.
void TestProgramStart::leftoversAreRemovedAtStart()
{
    Installation inst;
    QCOMPARE(inst.runToLogin().first, 0);
    const QStringList leftovers{u".sz.ini.tallumo-save-MsaKzF"_s, u".user.ini.tallumo-save-Qw3rty"_s,
                                u"user/user7/.zclb.ini.tallumo-save-AbCdEf"_s};
    const QStringList kept{u"sz.ini.backup"_s, u"user.ini.backup"_s, u"zc.ini.before"_s,
                           u"sz.ini.MsaKzF"_s, u"notes.txt"_s,       u"user/user7/.user.ini.tallumo-save-AbCdEf"_s};
    for (const QString& name : leftovers + kept)
        touch(inst.path(name));

    QCOMPARE(inst.runToLogin().first, 0);
    for (const QString& name : leftovers)
        QVERIFY2(!QFileInfo::exists(inst.path(name)), qPrintable(name));
    for (const QString& name : kept)
        QVERIFY2(QFileInfo::exists(inst.path(name)), qPrintable(name));
}

// A named pipe as sz.ini neither hangs the start nor lets it write: it is named and the
// program ends before setting anything up.
void TestProgramStart::pipeAsLedgerFileIsReported()
{
    Installation inst;
    QCOMPARE(::mkfifo(QFile::encodeName(inst.path(u"sz.ini"_s)).constData(), 0600), 0);
    const auto [code, messages] = inst.runToLogin();
    QCOMPARE(code, 1);
    QVERIFY2(messages.contains(inst.path(u"sz.ini"_s)), qPrintable(messages));
    QCOMPARE(QDir(inst.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             (QStringList{u"sz.ini"_s, u"tallumo"_s}));
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "test_program_start.moc"
