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
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The real program, copied into a folder of its own: that folder is its installation.
struct Installation
{
    QTemporaryDir dir;
    QString program = dir.filePath(u"tallumo"_s);

    Installation()
    {
        if (!QFile::copy(QStringLiteral(TALLUMO_PROGRAM), program))
            qFatal("cannot copy the program");
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Starts the program; message boxes go to standard error. quitAtLogin ends the run as
    // soon as the login screen is shown.
    void start(QProcess& process, bool quitAtLogin) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"TALLUMO_MESSAGES_TO_STDERR"_s, u"1"_s);
        if (quitAtLogin)
            env.insert(u"TALLUMO_QUIT_AFTER_SHOWN"_s, u"1"_s);
        process.setProcessEnvironment(env);
        process.start(program, {});
    }

    // One run up to the login screen; returns its exit code and standard error.
    std::pair<int, QString> runToLogin() const
    {
        QProcess process;
        start(process, true);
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
    void secondCopyIsRefused();
    void leftoversAreRemovedAtStart();
    void pipeAsLedgerFileIsReported();
};

// A second start while the program runs says so, with the running copy's process id,
// and changes nothing. After the running copy is killed, its lock does not keep the
// next start out.
void TestProgramStart::secondCopyIsRefused()
{
    Installation inst;
    QProcess first;
    inst.start(first, false);
    QVERIFY(first.waitForStarted());
    // The first copy is up once it has set up the installation and shows the login screen.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(inst.path(u"user/user19/zclb.ini"_s)); }, 60000));
    QTest::qWait(500);
    QCOMPARE(first.state(), QProcess::Running);
    const QStringList before = inst.snapshot();

    const auto [code, messages] = inst.runToLogin();
    QCOMPARE(code, 1);
    QVERIFY2(messages.contains(u"已经在运行"_s), qPrintable(messages));
    QVERIFY2(messages.contains(QString::number(first.processId())), qPrintable(messages));
    QCOMPARE(inst.snapshot(), before);

    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(QFileInfo::exists(inst.path(u"tallumo.lock"_s)));
    const auto [after, afterMessages] = inst.runToLogin();
    QCOMPARE(after, 0);
    QVERIFY2(!afterMessages.contains(u"已经在运行"_s), qPrintable(afterMessages));
    QVERIFY(!QFileInfo::exists(inst.path(u"tallumo.lock"_s)));
}

void TestProgramStart::leftoversAreRemovedAtStart()
{
    Installation inst;
    QCOMPARE(inst.runToLogin().first, 0);
    const QStringList leftovers{u"sz.ini.MsaKzF"_s, u"user.ini.Qwerty"_s, u"user/user7/zclb.ini.AbCdEf"_s};
    const QStringList kept{u"sz.ini.Msa1zF"_s, u"zc.ini.MsaKz"_s, u"notes.txt"_s, u"user/user7/user.ini.AbCdEf"_s};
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
