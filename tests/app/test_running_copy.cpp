// A second start while the program runs brings the running copy forward: the running
// copy is the real program in this test process, the second start the real program
// started as a process of its own on the same installation.
#include "program_fixture.h"

#include "shell/mini_window.h"
#include "shell/running_copy.h"

#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

namespace {

// Every file and folder of the installation with its size and modification time.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(
            u"%1 %2 %3"_s.arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    entries.sort();
    return entries;
}

// Starts the real program in the folder and waits for it to end, while this process
// goes on answering; returns its exit code (-1 when it did not end normally) and the
// messages it would have shown.
std::pair<int, QString> secondStart(const QString& folder)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TALLUMO_MESSAGES_TO_STDERR"_s, u"1"_s);
    env.insert(u"TALLUMO_QUIT_AFTER_SHOWN"_s, u"1"_s);
    process.setProcessEnvironment(env);
    process.start(QDir(folder).filePath(u"tallumo"_s), {});
    if (!process.waitForStarted() || !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, u"the second start did not end"_s};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestRunningCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void secondStartRestoresTheMainWindowFromTheStrip();
    void secondStartBeforeTheLoginShowsTheLoginScreen();
    void oneSocketPerFolder();
    void onlyTheRequestIsAnswered();
};

// The running copy's main window comes back from the mini strip; the second start ends
// at once, shows nothing and writes nothing.
void TestRunningCopy::secondStartRestoresTheMainWindowFromTheStrip()
{
    ProgramFixture f(QDate(2026, 12, 13));
    QVERIFY(QFile::copy(QStringLiteral(TALLUMO_PROGRAM), f.dir.filePath(u"tallumo"_s)));
    f.startAndLogIn();
    MainWindow* main = f.program->mainWindow();
    f.program->switchToMini();
    QVERIFY(main->isHidden());
    QVERIFY(f.program->miniWindow()->isVisible());
    QTest::qWait(100);
    const QStringList before = snapshot(f.dir.path());

    const auto [code, messages] = secondStart(f.dir.path());
    QCOMPARE(code, 0);
    QVERIFY2(!messages.contains(u"已经在运行"_s), qPrintable(messages));
    QVERIFY(main->isVisible());
    QVERIFY(f.program->miniWindow()->isHidden());
    QCOMPARE(snapshot(f.dir.path()), before);

    // Minimised by the desktop, it comes back too.
    main->showMinimized();
    QCOMPARE(secondStart(f.dir.path()).first, 0);
    QVERIFY(!(main->windowState() & Qt::WindowMinimized));
    QVERIFY(main->isVisible());
    QVERIFY(f.messages.isEmpty());

    // A message waiting for its OK stays in front of the window it blocks.
    QDialog box;
    box.setModal(true);
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    QCOMPARE(secondStart(f.dir.path()).first, 0);
    QTRY_COMPARE(QApplication::activeWindow(), &box);
}

void TestRunningCopy::secondStartBeforeTheLoginShowsTheLoginScreen()
{
    ProgramFixture f(QDate(2026, 12, 13));
    QVERIFY(QFile::copy(QStringLiteral(TALLUMO_PROGRAM), f.dir.filePath(u"tallumo"_s)));
    f.session = std::make_unique<Session>(f.dir.filePath(u"tallumo"_s));
    f.program = std::make_unique<Program>(*f.session);
    QVERIFY(f.program->start());
    f.program->loginScreen()->hide();
    QCOMPARE(secondStart(f.dir.path()).first, 0);
    QVERIFY(f.program->loginScreen()->isVisible());
    QVERIFY(!f.program->mainWindow()->isVisible());
}

// Two names of one folder meet on one socket; another folder, a copy of the
// installation, has a socket of its own.
void TestRunningCopy::oneSocketPerFolder()
{
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath(u"inst"_s));
    QVERIFY(QFile::link(root.filePath(u"inst"_s), root.filePath(u"link"_s)));
    const QString socket = runningCopySocketPath(root.filePath(u"inst"_s));
    QCOMPARE(runningCopySocketPath(root.filePath(u"link"_s)), socket);
    QCOMPARE(runningCopySocketPath(root.filePath(u"inst/"_s)), socket);
    QVERIFY(runningCopySocketPath(root.filePath(u"copy"_s)) != socket);

    // A listener answers on its folder's socket only.
    RunningCopyListener listener(root.filePath(u"inst"_s), nullptr);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &RunningCopyListener::comeForwardAsked);
    bool answered = false;
    QThread* asker = QThread::create([&] { answered = askRunningCopyForward(root.filePath(u"link"_s), 30000); });
    asker->start();
    QTRY_VERIFY_WITH_TIMEOUT(asker->isFinished(), 30000);
    delete asker;
    QVERIFY(answered);
    QCOMPARE(asked.count(), 1);
    QVERIFY(!askRunningCopyForward(root.filePath(u"copy"_s), 30000));
    QCOMPARE(asked.count(), 1);
}

// Another program on the socket is turned away and brings nothing forward; a copy that
// listens but never answers counts as not reached.
void TestRunningCopy::onlyTheRequestIsAnswered()
{
    QTemporaryDir root;
    RunningCopyListener listener(root.path(), nullptr);
    QVERIFY(listener.listen());
    QSignalSpy asked(&listener, &RunningCopyListener::comeForwardAsked);
    for (const QByteArray& junk :
         {QByteArray("hello\n"), QByteArray(4096, 'x'), QByteArray("tallumo: come forward!\n")}) {
        QLocalSocket socket;
        socket.connectToServer(runningCopySocketPath(root.path()));
        QVERIFY(socket.waitForConnected(30000));
        socket.write(junk);
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, 30000);
        QCOMPARE(socket.readAll(), QByteArray());
    }
    QCOMPARE(asked.count(), 0);

    QTemporaryDir silentRoot;
    QLocalServer silent;
    QVERIFY(silent.listen(runningCopySocketPath(silentRoot.path())));
    QVERIFY(!askRunningCopyForward(silentRoot.path(), 300));
}

QTEST_MAIN(TestRunningCopy)
#include "test_running_copy.moc"
