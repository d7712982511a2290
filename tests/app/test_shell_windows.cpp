// The help window, the mini window and the desktop menu entry, through the real windows
// on the offscreen platform.
#include "gui_support.h"

#include "accounts/account_editor_window.h"
#include "accounts/login_screen.h"
#include "app/program.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/mini_window.h"
#include "shell/program_group.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kIntroduction =
    u"    一个简单、实用理财软件，特别适用于现金理财，统计功能较完善，软件体积小，使用方便，输入过程简便快捷，"
    u"具备建立多用户进入的功能，对于收支与支出的类别可随意更改，非常节省用户的时间，无需专门学习它。"
    u"对用户登录文件进行了加密，更加确保的使用者的安全性。"_s;
const QString kInstructions = u"    1、第一次使用时可点击“登陆提示”按钮查看简要帮助，然后可先进行匿名登录。\r\n"
                              u"    2、无论何时进行添加或修改数据，软件都将自动保存。\r\n"
                              u"    3、用户可点击数据移动的四种按钮进行数据的修改，删除功能是完全不必要的。\r\n"_s;

// An anonymous login on a fresh installation whose program folder name has a space, a
// comma, a quote and Chinese characters; the desktop menu lives in a folder of its own.
struct Fixture
{
    QTemporaryDir dir;
    QString programDir;
    QString dataHome;
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;
    QStringList messages;

    Fixture()
    {
        programDir = dir.filePath(u"记账 程序, \"副本\""_s);
        dataHome = dir.filePath(u"data"_s);
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        QDir().mkpath(programDir);
        ensureInstallation(programDir, u"mirabolt"_s);
        setMessageHook([this](const QString& text) { messages.append(text); });
        start();
    }
    ~Fixture()
    {
        setMessageHook({});
        qputenv("XDG_DATA_HOME", testDataHome.dir.path().toLocal8Bit());
    }

    void start()
    {
        program.reset();
        session = std::make_unique<Session>(QDir(programDir).filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
        LoginScreen* login = program->loginScreen();
        QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
    }
    MainWindow* main() { return program->mainWindow(); }
    void clickMain(const QString& name) { QTest::mouseClick(main()->findChild<QWidget*>(name), Qt::LeftButton); }
    QString helpText() { return program->helpWindow()->findChild<QLabel*>(u"Label1"_s)->text(); }
    void clickHelp(const QString& name)
    {
        QTest::mouseClick(program->helpWindow()->findChild<QWidget*>(name), Qt::LeftButton);
    }
};

} // namespace

class TestShellWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpTextsAndClicks();
    void helpFirstOpeningHidesScreens();
    void helpPageOfNewFeatures();
    void miniSwitchAndReturn();
    void miniDrag();
    void desktopEntryOnEveryStart();
};

void TestShellWindows::helpTextsAndClicks()
{
    Fixture f;
    f.clickMain(u"Label7"_s);
    HelpWindow* help = f.program->helpWindow();
    QVERIFY(help->isVisible());
    QCOMPARE(help->size(), QSize(374, 273));
    QCOMPARE(help->pos(), QPoint(f.main()->x() + f.main()->width(), f.main()->y()));
    // The first opening shows the introduction without a click.
    QCOMPARE(f.helpText(), kIntroduction);
    QVERIFY(help->findChild<QLabel*>(u"Label1"_s)->wordWrap());

    f.clickHelp(u"Picture3"_s);
    QCOMPARE(f.helpText(), kInstructions);
    f.clickHelp(u"Picture3"_s);
    QCOMPARE(f.helpText(), kInstructions); // three lines, not six
    f.clickHelp(u"Picture2"_s);
    QCOMPARE(f.helpText(), kIntroduction);
    f.clickHelp(u"Picture3"_s);

    // Closed and opened again, it shows the text it showed last.
    f.clickHelp(u"Picture1"_s);
    QVERIFY(!help->isVisible());
    f.clickMain(u"Label7"_s);
    QVERIFY(help->isVisible());
    QCOMPARE(f.helpText(), kInstructions);

    // Image swaps and hand cursors.
    const std::tuple<QString, Picture, Picture> swaps[] = {
        {u"Picture2"_s, Picture::Introduction, Picture::IntroductionPressed},
        {u"Picture3"_s, Picture::Instructions, Picture::InstructionsPressed}};
    for (const auto& [name, normal, pressed] : swaps) {
        auto* button = help->findChild<PictureButton*>(name);
        QCOMPARE(button->shownPicture().cacheKey(), f.program->images().picture(normal).cacheKey());
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(button->shownPicture().cacheKey(), f.program->images().picture(pressed).cacheKey());
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-30, -30));
        QCOMPARE(button->shownPicture().cacheKey(), f.program->images().picture(normal).cacheKey());
    }
    for (const QString& name : {u"Picture1"_s, u"Picture2"_s, u"Picture3"_s})
        QCOMPARE(help->findChild<QWidget*>(name)->cursor().shape(), Qt::BitmapCursor);
}

// The help window's own button shows what the program adds and where the ledger is, in
// Label1's place, whole; the defined buttons bring their texts back.
void TestShellWindows::helpPageOfNewFeatures()
{
    Fixture f;
    f.clickMain(u"Label7"_s);
    HelpWindow* help = f.program->helpWindow();
    auto* label1 = help->findChild<QLabel*>(u"Label1"_s);
    auto* page = help->findChild<QLabel*>(u"HelpNewText"_s);
    QVERIFY(!page->isVisible());

    f.clickHelp(u"HelpNew"_s);
    QVERIFY(page->isVisible());
    QVERIFY(!label1->isVisible());
    for (const QString& words : {u"查找"_s, u"Ctrl+F"_s, u"导入账单"_s, u"拖到主窗口"_s, u"导出表格"_s, u"分类图表"_s,
                                 u"预算"_s, u"Ctrl+B"_s, u"Tab"_s, u"Esc"_s, f.programDir})
        QVERIFY2(page->text().contains(words), qPrintable(words));
    QVERIFY2(
        page->heightForWidth(page->width()) <= page->height(),
        qPrintable(
            u"the page is cut off: %1 of %2 pixels"_s.arg(page->heightForWidth(page->width())).arg(page->height())));
    QCOMPARE(help->findChild<QWidget*>(u"HelpNew"_s)->cursor().shape(), Qt::BitmapCursor);

    // Closed and opened again, it stays on the page; the defined buttons leave it.
    f.clickHelp(u"Picture1"_s);
    f.clickMain(u"Label7"_s);
    QVERIFY(page->isVisible());
    f.clickHelp(u"Picture3"_s);
    QVERIFY(!page->isVisible());
    QVERIFY(label1->isVisible());
    QCOMPARE(f.helpText(), kInstructions);
    f.clickHelp(u"HelpNew"_s);
    f.clickHelp(u"Picture2"_s);
    QVERIFY(label1->isVisible());
    QCOMPARE(f.helpText(), kIntroduction);
}

void TestShellWindows::helpFirstOpeningHidesScreens()
{
    Fixture f;
    f.clickMain(u"Label2"_s);
    QVERIFY(f.program->entryScreen(Side::Income)->isVisible());
    f.clickMain(u"Label7"_s);
    QVERIFY(!f.program->entryScreen(Side::Income)->isVisible());
    // Later openings do not hide it.
    f.clickMain(u"Label2"_s);
    f.clickMain(u"Label7"_s);
    QVERIFY(f.program->entryScreen(Side::Income)->isVisible());
    QVERIFY(f.program->helpWindow()->isVisible());
}

void TestShellWindows::miniSwitchAndReturn()
{
    Fixture f;
    f.clickMain(u"Label2"_s);
    // An open category editor keeps its state.
    QTest::mouseClick(f.program->entryScreen(Side::Income)->findChild<QWidget*>(u"Picture3"_s), Qt::LeftButton);
    QVERIFY(f.program->categoryEditor()->isVisible());
    const QPoint mainAt = f.main()->pos();

    // Neither the account editor nor the help window was opened: both are created hidden.
    f.clickMain(u"Picture1"_s);
    MiniWindow* mini = f.program->miniWindow();
    QVERIFY(mini->isVisible());
    QCOMPARE(mini->size(), QSize(255, 30));
    QVERIFY(mini->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(mini->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!f.main()->isVisible());
    QVERIFY(!f.program->accountEditor()->isVisible());
    QCOMPARE(f.program->accountEditor()->findChild<QLabel*>(u"Label6"_s)->text(), u"当前用户：匿名登录用户"_s);
    QVERIFY(!f.program->helpWindow()->isVisible());
    QCOMPARE(f.helpText(), kIntroduction);
    QVERIFY(!f.program->entryScreen(Side::Income)->isVisible());
    QVERIFY(!f.program->entryScreen(Side::Expense)->isVisible());
    QVERIFY(f.program->categoryEditor()->isVisible());

    auto* restore = mini->findChild<PictureButton*>(u"Picture1"_s);
    QCOMPARE(restore->shownPicture().cacheKey(), f.program->images().picture(Picture::Shrink).cacheKey());
    QCOMPARE(restore->geometry(), QRect(224, 5, 21, 22));
    QCOMPARE(restore->cursor().shape(), Qt::BitmapCursor);
    mini->move(300, 200);
    QTest::mouseClick(restore, Qt::LeftButton);
    QVERIFY(!mini->dragging());
    QVERIFY(!mini->isVisible());
    QVERIFY(f.main()->isVisible());
    QCOMPARE(f.main()->pos(), mainAt);
    QVERIFY(!f.program->entryScreen(Side::Income)->isVisible());
    QVERIFY(!f.program->helpWindow()->isVisible());

    // The mini window keeps its place for the next switch.
    f.clickMain(u"Picture1"_s);
    QVERIFY(mini->isVisible());
    QCOMPARE(mini->pos(), QPoint(300, 200));
    QVERIFY(f.messages.isEmpty());
}

void TestShellWindows::miniDrag()
{
    Fixture f;
    f.clickMain(u"Picture1"_s);
    MiniWindow* mini = f.program->miniWindow();
    mini->move(100, 100);

    // A right press, or a release without a press, does nothing.
    QTest::mousePress(mini, Qt::RightButton, {}, QPoint(40, 13));
    QVERIFY(!mini->dragging());
    QTest::mouseMove(mini, QPoint(80, 20));
    QTest::mouseRelease(mini, Qt::RightButton, {}, QPoint(80, 20));
    QTest::mouseRelease(mini, Qt::LeftButton, {}, QPoint(80, 20));
    QCOMPARE(mini->pos(), QPoint(100, 100));

    // The grabbed point stays under the pointer, also far off the strip.
    QTest::mousePress(mini, Qt::LeftButton, {}, QPoint(40, 13));
    QVERIFY(mini->dragging());
    QCOMPARE(QWidget::mouseGrabber(), mini);
    QTest::mouseMove(mini, QPoint(40 + 250, 13 + 120)); // the pointer at 390, 233 on the screen
    QCOMPARE(mini->pos(), QPoint(350, 220));
    QTest::mouseRelease(mini, Qt::LeftButton, {}, QPoint(40, 13));
    QVERIFY(!mini->dragging());
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QTest::mouseMove(mini, QPoint(100, 20));
    QCOMPARE(mini->pos(), QPoint(350, 220));

    // The place survives hiding.
    mini->hide();
    mini->show();
    QCOMPARE(mini->pos(), QPoint(350, 220));
}

void TestShellWindows::desktopEntryOnEveryStart()
{
    Fixture f;
    const QString entry = desktopEntryPath(f.dataHome);
    const QString icon = desktopIconPath(f.dataHome);
    // Written once the main window is on the screen, with the icon at every size the
    // package installs.
    QTRY_VERIFY(QFile::exists(entry));
    for (int pixels : kDesktopIconSizes)
        QCOMPARE(QImage(desktopIconPath(f.dataHome, pixels)).size(), QSize(pixels, pixels));

    const auto entryText = [&] {
        QFile file(entry);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString text = entryText();
    const QString program = f.session->programFilePath();
    // The package's entry but for Exec, the program's full path.
    QCOMPARE(
        text,
        u"[Desktop Entry]\nType=Application\nName=Tallumo\nName[zh_CN]=Tallumo软件\nGenericName=现金记账\n"
        u"Comment=记录每一笔收入和支出，统计收支，简单实用的个人现金账本\n"
        u"Keywords=记账;账本;理财;收支;现金;ledger;money;finance;\nExec=\"%1\"\nIcon=tallumo\nTerminal=false\n"
        u"Categories=Office;Finance;\nStartupWMClass=tallumo\n"_s.arg(QString(program).replace(u"\""_s, u"\\\\\""_s)));
    QVERIFY(text.contains(u"记账 程序, \\\\\"副本\\\\\"/tallumo\""_s));

    // A second start replaces the entry: one entry, no leftovers beside it.
    QFile stale(entry);
    QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("[Desktop Entry]\nExec=/elsewhere/tallumo\n");
    stale.close();
    f.start();
    QVERIFY(f.main()->isVisible());
    QTRY_COMPARE(entryText(), text);
    QCOMPARE(QDir(f.dataHome + u"/applications"_s).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"tallumo.desktop"_s});
    QCOMPARE(QDir(QFileInfo(icon).path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"tallumo.png"_s});
}

QTEST_MAIN(TestShellWindows)
#include "test_shell_windows.moc"
