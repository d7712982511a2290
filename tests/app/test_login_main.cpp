/*
 * Drives the real login screen and main window with simulated mouse clicks and keys against a
 * temporary installation. It checks which typed or clicked name and password allow a login, which
 * ledger folder each login opens, and the sizes, places, cursors and button pictures of both
 * windows. It also checks how start refuses a second running copy, or a pipe or device among the
 * installation's files. Each test builds its own Fixture, which writes the account file and
 * ledgers before creating Session, then Program, and calling start. Message boxes and questions
 * are routed into lists that the tests read back. Where a test needs the main window, it logs in
 * anonymously by clicking Label1, Label2 and Picture1 in that order.
 */
#include "gui_support.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A fresh installation in a temporary folder, with a few named accounts and a ledger
// in the program directory and in slot 3.
struct Fixture
{
    // Holds the installation, so each test starts from its own folder and shares no files with the
    // others.
    QTemporaryDir dir;
    // session is declared before program, so program, which is built on *session, is destroyed
    // first; secondCopyIsRefused resets them in that same order.
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;
    // Texts every message box would have shown, in order; an empty list means the run reported
    // nothing.
    QStringList messages;
    // Texts of the questions asked; the hook answers each one yes.
    QStringList questions;

    Fixture()
    {
        ensureInstallation(dir.path(), u"mirabolt"_s);
        AccountTable table = freshAccountTable(u"mirabolt"_s);
        // Puts a name and password into one slot; slots not taken stay as freshAccountTable made
        // them, as slot 5 does in freeSlotCannotBeLoggedInto.
        auto take = [&](int slot, const QString& name, const QString& pw) {
            table.names[size_t(slot)] = name;
            table.passwords[size_t(slot)] = pw;
        };
        take(3, u"张三"_s, u"pass3"_s);
        take(4, u"twin"_s, u"same"_s);
        // Slot 9 repeats slot 4 exactly, so a match has two candidates; namedLogin expects the
        // lower one, 4.
        take(9, u"twin"_s, u"same"_s);
        // The name user also fills the anonymous hint, but with its own password this account
        // opens the ledger in the program directory, as namedLogin's slot 7 row shows.
        take(7, u"user"_s, u"useruser"_s);
        writeAccountFile(dir.filePath(u"user.ini"_s), table, u"mirabolt"_s);

        // The program directory's ledger: 3000 in, 1200 + 300 = 1500 out, so its summary starts
        // with a remainder of 3000 − 1500 = 1500.
        const RecordTable income = RecordTable::fromRecords({{u"20050101"_s, 3000, u"工资"_s, u"一月"_s}});
        saveRecords(dir.path(), Side::Income, income);
        const RecordTable expense = RecordTable::fromRecords(
            {{u"20050102"_s, 1200, u"购物"_s, u"衣服"_s}, {u"20050103"_s, 300, u"餐饮"_s, u"聚餐"_s}});
        saveRecords(dir.path(), Side::Expense, expense);
        // Slot 3's ledger holds 42 in and nothing out, giving 张三 a remainder of 42; slot 4 gets no
        // records and shows 0.
        const RecordTable slot3 = RecordTable::fromRecords({{u"20050105"_s, 42, u"奖金"_s, u"小奖"_s}});
        saveRecords(dir.filePath(u"user/user3"_s), Side::Income, slot3);

        // The hooks go in before start, so start's own messages are captured too.
        setMessageHook([this](const QString& text) { messages.append(text); });
        setQuestionHook([this](const QString& text) {
            questions.append(text);
            return true;
        });
        session = std::make_unique<Session>(dir.filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
    }
    ~Fixture()
    {
        // Cleared because the lambdas capture this fixture and must not be called once it is gone.
        setMessageHook({});
        setQuestionHook({});
    }

    LoginScreen* login() { return program->loginScreen(); }
    template <typename T = QWidget> T* loginChild(const QString& name)
    {
        // A missing control ends the whole run through qFatal instead of handing the test a null
        // pointer.
        T* w = login()->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    // The summary's lines are separated by \r\n; namedLogin compares only the first one.
    QString summary() { return program->mainWindow()->findChild<QLabel*>(u"Label1"_s)->text(); }
};

QPoint centreOf(const QWidget* window)
{
    // geometry() leaves out the frame; tests compare this centre with the screen's, allowing 2
    // pixels of Manhattan length.
    return window->geometry().center();
}

} // namespace

class TestLoginMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anonymousLoginByHintLabels();
    void nameHintFollowsTyping();
    void namedLogin_data();
    void namedLogin();
    void freeSlotCannotBeLoggedInto();
    void placementsAndCursors();
    void buttonImageSwap();
    void firstRunHintAndExit();
    void unreadableLedgerIsReported();
    void secondCopyIsRefused();
    void oddFileEndsTheStart_data();
    void oddFileEndsTheStart();
};

void TestLoginMain::anonymousLoginByHintLabels()
{
    Fixture f;
    QVERIFY(f.login()->isVisible());
    // At start the anonymous button Picture1 is hidden and the user button Picture2 is disabled;
    // only a match changes them.
    QVERIFY(!f.loginChild(u"Picture1"_s)->isVisible());
    QVERIFY(!f.loginChild(u"Picture2"_s)->isEnabled());

    // The name hint fills in user and marks it ok, yet Picture1 stays hidden until the password
    // matches as well.
    QTest::mouseClick(f.loginChild(u"Label1"_s), Qt::LeftButton);
    QCOMPARE(f.loginChild<QLineEdit>(u"Text1"_s)->text(), u"user"_s);
    QCOMPARE(f.loginChild<QLabel>(u"Label1"_s)->text(), u"ok"_s);
    QVERIFY(!f.loginChild(u"Picture1"_s)->isVisible());
    QTest::mouseClick(f.loginChild(u"Label2"_s), Qt::LeftButton);
    QCOMPARE(f.loginChild<QLabel>(u"Label2"_s)->text(), u"ok"_s);
    QVERIFY(f.loginChild(u"Picture1"_s)->isVisible());
    // Once both hints match, both fields are disabled, so the accepted pair cannot be edited
    // before the login.
    QVERIFY(!f.loginChild(u"Text1"_s)->isEnabled());
    QVERIFY(!f.loginChild(u"Text2"_s)->isEnabled());
    QCOMPARE(f.session->account().name, u"匿名登录用户"_s);
    QCOMPARE(f.session->account().slotNumber, 20);

    QTest::mouseClick(f.loginChild(u"Picture1"_s), Qt::LeftButton);
    QVERIFY(f.program->mainWindow()->isVisible());
    QVERIFY(!f.login()->isVisible());
    // The anonymous login reads the ledger in the program directory itself, not a user/userN
    // folder.
    QCOMPARE(f.session->ledgerDirectory(), f.dir.path());
    QCOMPARE(f.summary(), u"目前剩余金额：1500元\r\n收支总金额：3000元  收支总笔数：1\r\n"
                          u"支出总金额：1500元  支出总笔数：2\r\n"_s);
    // The strip has grown over its whole frame.
    QCOMPARE(f.loginChild(u"Picture6"_s)->width(), f.loginChild(u"Picture5"_s)->width());
    // loginName stays empty for the anonymous login, although name holds 匿名登录用户.
    QVERIFY(f.session->account().loginName.isEmpty());
    QCOMPARE(f.session->todayText().size(), 11);
    QVERIFY(f.messages.isEmpty());
}

void TestLoginMain::nameHintFollowsTyping()
{
    Fixture f;
    auto* name = f.loginChild<QLineEdit>(u"Text1"_s);
    QTest::keyClicks(name, u"user"_s);
    QCOMPARE(f.loginChild<QLabel>(u"Label1"_s)->text(), u"ok"_s);
    // Appending x breaks the match, and Label1 goes back to showing the hint text user.
    QTest::keyClicks(name, u"x"_s);
    QCOMPARE(f.loginChild<QLabel>(u"Label1"_s)->text(), u"user"_s);
    // Enter in the name field moves on to the password field.
    QVERIFY(activate(f.login()));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(f.loginChild(u"Text2"_s)->hasFocus());
    QTest::keyClicks(f.loginChild(u"Text2"_s), u"mirabolt"_s);
    QCOMPARE(f.loginChild<QLabel>(u"Label2"_s)->text(), u"ok"_s);
    QVERIFY(!f.loginChild(u"Picture1"_s)->isVisible()); // the name is "userx"
}

void TestLoginMain::namedLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("ledgerDir");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("slot 3") << u"张三"_s << u"pass3"_s << 3 << u"user/user3"_s << u"目前剩余金额：42元"_s;
    // Slots 4 and 9 share name and password; the lower slot wins, and its folder has no records,
    // so the remainder is 0.
    QTest::newRow("twins take the lower slot")
        << u"twin"_s << u"same"_s << 4 << u"user/user4"_s << u"目前剩余金额：0元"_s;
    // The ledgerDir . resolves through cleanPath to the program directory itself.
    QTest::newRow("account named user") << u"user"_s << u"useruser"_s << 7 << u"."_s << u"目前剩余金额：1500元"_s;
}

void TestLoginMain::namedLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, slot);
    QFETCH(QString, ledgerDir);
    QFETCH(QString, firstLine);

    Fixture f;
    auto* nameField = f.loginChild<QLineEdit>(u"Text1"_s);
    auto* passwordField = f.loginChild<QLineEdit>(u"Text2"_s);
    auto* userButton = f.loginChild(u"Picture2"_s);
    typeText(nameField, name);
    // All but the last character gives no match, so the user button stays disabled; the last
    // character completes it, and the slot is chosen at that moment, before any click.
    typeText(passwordField, password.chopped(1));
    QVERIFY(!userButton->isEnabled());
    typeText(passwordField, password.right(1));
    QVERIFY(userButton->isEnabled());
    QCOMPARE(f.session->account().slotNumber, slot);

    QTest::mouseClick(userButton, Qt::LeftButton);
    QVERIFY(!f.login()->isVisible());
    QVERIFY(f.program->mainWindow()->isVisible());
    QCOMPARE(f.session->account().loginName, name);
    // cleanPath on both sides makes user/user3 and . comparable however the session builds its
    // path.
    QCOMPARE(QDir::cleanPath(f.session->ledgerDirectory()), QDir::cleanPath(f.dir.filePath(ledgerDir)));
    QCOMPARE(f.summary().section(u"\r\n"_s, 0, 0), firstLine);
}

void TestLoginMain::freeSlotCannotBeLoggedInto()
{
    Fixture f;
    // Slot 5 was never taken, so this pair matches nothing: the button stays disabled, the
    // password field stays editable and the slot number keeps its starting 20.
    QTest::keyClicks(f.loginChild(u"Text1"_s), u"user5"_s);
    QTest::keyClicks(f.loginChild(u"Text2"_s), u"no"_s);
    QVERIFY(!f.loginChild(u"Picture2"_s)->isEnabled());
    QVERIFY(f.loginChild(u"Text2"_s)->isEnabled());
    QCOMPARE(f.session->account().slotNumber, 20);
}

void TestLoginMain::placementsAndCursors()
{
    Fixture f;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(f.login()->size(), QSize(375, 274));
    QVERIFY((centreOf(f.login()) - screen.center()).manhattanLength() <= 2);
    QCOMPARE(f.loginChild(u"Text1"_s)->geometry(), QRect(216, 61, 121, 18));
    QCOMPARE(f.loginChild(u"Picture4"_s)->geometry(), QRect(190, 106, 72, 18));
    QCOMPARE(f.loginChild(u"Label3"_s)->geometry(), QRect(44, 133, 291, 89));
    QCOMPARE(f.loginChild<QLineEdit>(u"Text2"_s)->echoMode(), QLineEdit::Password);
    // Clickable pictures and hint labels show the bitmap cursor, while the text field keeps the
    // I-beam.
    for (const QString& name : {u"Picture1"_s, u"Picture2"_s, u"Picture3"_s, u"Picture4"_s, u"Label1"_s, u"Label2"_s})
        QCOMPARE(f.loginChild(name)->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(f.loginChild(u"Text1"_s)->cursor().shape(), Qt::IBeamCursor);

    // These three clicks log in anonymously to reach the main window.
    QTest::mouseClick(f.loginChild(u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Label2"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Picture1"_s), Qt::LeftButton);
    MainWindow* main = f.program->mainWindow();
    QCOMPARE(main->size(), QSize(276, 274));
    QVERIFY((centreOf(main) - screen.center()).manhattanLength() <= 2);
    QCOMPARE(main->findChild<QWidget*>(u"Label2"_s)->geometry(), QRect(24, 61, 81, 65));
    QCOMPARE(main->findChild<QWidget*>(u"Label1"_s)->geometry(), QRect(32, 211, 209, 41));
    for (int i = 2; i <= 8; ++i)
        QCOMPARE(main->findChild<QWidget*>(u"Label%1"_s.arg(i))->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(main->findChild<QWidget*>(u"Picture1"_s)->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(main->findChild<QWidget*>(u"Label4"_s)->toolTip(),
             u"点击这里的收入、支出、债权债务等情况进行统计（快捷键：3）"_s);

    // A screen 5595 twips wide beside the main window: the pair is centred.
    const double screenLeft = main->centrePairWith(5595);
    // Twips are taken as 15 per pixel, and 4140 twips is the main window's 276 pixels. On a
    // 1920-pixel screen: 1920 × 15 / 2 = 14400, minus (5595 + 4140) / 2 = 4867.5, leaves 9532.5
    // twips, which is 635.5 pixels, rounded to 636. The other screen's left edge comes back as the
    // main window's right edge in twips.
    QCOMPARE(main->x(), qRound((screen.width() * 15.0 / 2 - (5595 + 4140) / 2.0) / 15));
    QCOMPARE(screenLeft, main->leftTwips() + 4140);
}

void TestLoginMain::buttonImageSwap()
{
    Fixture f;
    // Pictures are compared by cache key, so the button must show the very pixmap the program's
    // images hold, not an equal-looking copy.
    auto* hint = f.login()->findChild<PictureButton*>(u"Picture4"_s);
    const QPixmap normal = f.program->images().picture(Picture::LoginHint);
    const QPixmap pressed = f.program->images().picture(Picture::LoginHintPressed);
    QCOMPARE(hint->shownPicture().cacheKey(), normal.cacheKey());
    QTest::mousePress(hint, Qt::LeftButton);
    QCOMPARE(hint->shownPicture().cacheKey(), pressed.cacheKey());
    // Released outside: the normal picture comes back and nothing is clicked.
    QTest::mouseRelease(hint, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(hint->shownPicture().cacheKey(), normal.cacheKey());
    // Label3 stays hidden, showing that the release outside did not count as a click.
    QVERIFY(!f.loginChild(u"Label3"_s)->isVisible());
    // Any mouse button shows the pressed picture.
    QTest::mousePress(hint, Qt::RightButton);
    QCOMPARE(hint->shownPicture().cacheKey(), pressed.cacheKey());
    QTest::mouseRelease(hint, Qt::RightButton);
    QCOMPARE(hint->shownPicture().cacheKey(), normal.cacheKey());

    QTest::mouseClick(f.loginChild(u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Label2"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Picture1"_s), Qt::LeftButton);
    auto* mini = f.program->mainWindow()->findChild<PictureButton*>(u"Picture1"_s);
    QTest::mousePress(mini, Qt::LeftButton);
    QCOMPARE(mini->shownPicture().cacheKey(), f.program->images().picture(Picture::ShrinkPressed).cacheKey());
    // Released at (300, 300), outside the shrink button: the Shrink picture comes back.
    QTest::mouseRelease(mini, Qt::LeftButton, {}, QPoint(300, 300));
    QCOMPARE(mini->shownPicture().cacheKey(), f.program->images().picture(Picture::Shrink).cacheKey());
}

void TestLoginMain::firstRunHintAndExit()
{
    Fixture f;
    // A click on the hint button shows the long hint in Label3; a double click on the hint itself
    // hides it again.
    QTest::mouseClick(f.loginChild(u"Picture4"_s), Qt::LeftButton);
    QVERIFY(f.loginChild(u"Label3"_s)->isVisible());
    QVERIFY(f.loginChild<QLabel>(u"Label3"_s)->text().startsWith(u"    很多用户"_s));
    QTest::mouseDClick(f.loginChild(u"Label3"_s), Qt::LeftButton);
    QVERIFY(!f.loginChild(u"Label3"_s)->isVisible());

    QSignalSpy ended(f.program.get(), &Program::ended);
    // Picture3 ends the program at once: ended fires once and no question is asked, though the
    // hook would answer yes.
    QTest::mouseClick(f.loginChild(u"Picture3"_s), Qt::LeftButton);
    QCOMPARE(ended.count(), 1);
    QVERIFY(f.questions.isEmpty());
}

void TestLoginMain::unreadableLedgerIsReported()
{
    Fixture f;
    // A folder named zc.ini now stands where that file was, so the login's read of it fails.
    QFile::remove(f.dir.filePath(u"zc.ini"_s));
    QVERIFY(QDir(f.dir.path()).mkdir(u"zc.ini"_s));
    QSignalSpy ended(f.program.get(), &Program::ended);
    QTest::mouseClick(f.loginChild(u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Label2"_s), Qt::LeftButton);
    QTest::mouseClick(f.loginChild(u"Picture1"_s), Qt::LeftButton);
    // Exactly one message names the file, and the program ends instead of showing the main window.
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"zc.ini"_s));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!f.program->mainWindow()->isVisible());
}

// While one copy runs, a second start on the same installation is told so, with the
// first copy's process id, and ends without touching anything; once the first copy has
// ended, a start works and removes what an interrupted save left behind, and only that:
// the person's own copies beside the ledger stay.
void TestLoginMain::secondCopyIsRefused()
{
    Fixture f;
    // The leftover's name has a leading dot and a .tallumo-save- part; sz.ini.MsaKzF has a like
    // tail but neither of those, and it is expected to stay.
    const QString leftover = f.dir.filePath(u".sz.ini.tallumo-save-Ms4KzF"_s);
    const QStringList ownCopies{f.dir.filePath(u"sz.ini.backup"_s), f.dir.filePath(u"user.ini.backup"_s),
                                f.dir.filePath(u"zc.ini.before"_s), f.dir.filePath(u"sz.ini.MsaKzF"_s)};
    for (const QString& path : ownCopies + QStringList{leftover}) {
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
    }
    // Removed so the test can see whether a start sets up slot 5's ledger: the refused start must
    // not, and the later start does.
    QFile::remove(f.dir.filePath(u"user/user5/zc.ini"_s));

    {
        // The second copy runs in this same process, so the process id in its message is this
        // process's own.
        Session secondSession(f.dir.filePath(u"tallumo"_s));
        Program second(secondSession);
        QSignalSpy ended(&second, &Program::ended);
        QVERIFY(!second.start());
        QCOMPARE(ended.count(), 1);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages[0].contains(u"已经在运行"_s));
        QVERIFY(f.messages[0].contains(QString::number(QCoreApplication::applicationPid())));
    }
    // The refused start removes nothing: the leftover, the missing file and the first copy's login
    // screen all stay as they were.
    QVERIFY(QFileInfo::exists(leftover));
    QVERIFY(!QFileInfo::exists(f.dir.filePath(u"user/user5/zc.ini"_s)));
    QVERIFY(f.login()->isVisible());

    // The Program goes before the Session it is built on; with both gone, no copy is running, so
    // the next start is allowed.
    f.program.reset();
    f.session.reset();
    Session next(f.dir.filePath(u"tallumo"_s));
    Program program(next);
    QVERIFY(program.start());
    QVERIFY(!QFileInfo::exists(leftover));
    // removedLeftovers lists exactly the one file that was removed.
    QCOMPARE(next.removedLeftovers(), QStringList{leftover});
    for (const QString& path : ownCopies)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QVERIFY(QFileInfo::exists(f.dir.filePath(u"user/user5/zc.ini"_s)));
    // Still only the message from the refused start: the successful start reports nothing.
    QCOMPARE(f.messages.size(), 1);
}

void TestLoginMain::oddFileEndsTheStart_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target"); // a link's target; empty for a named pipe
    QTest::newRow("pipe as user.ini") << u"user.ini"_s << QString();
    QTest::newRow("pipe as sz.ini") << u"sz.ini"_s << QString();
    QTest::newRow("user.ini linked to /dev/zero") << u"user.ini"_s << u"/dev/zero"_s;
}

// A pipe or device among the installation's files is named at start and the program
// ends before it reads or writes anything: no window, no file set up.
void TestLoginMain::oddFileEndsTheStart()
{
    QFETCH(QString, path);
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString full = dir.filePath(path);
    // An empty target makes a named pipe; otherwise the file is a symbolic link to the device.
    if (target.isEmpty())
        QCOMPARE(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(target, full));
    // No Fixture here: the folder holds only the odd file, with no installation set up.
    QStringList messages;
    setMessageHook([&](const QString& text) { messages.append(text); });
    {
        Session session(dir.filePath(u"tallumo"_s));
        Program program(session);
        QSignalSpy ended(&program, &Program::ended);
        QVERIFY(!program.start());
        QCOMPARE(ended.count(), 1);
    }
    setMessageHook({});
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(full), qPrintable(messages[0]));
    // QDir::System is needed to list the pipe and the device link. Only that one entry may be
    // present, so the refused start created nothing at all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList{path});
}

// Creates the application the widgets need and runs each private slot as a test.
QTEST_MAIN(TestLoginMain)
#include "test_login_main.moc"
