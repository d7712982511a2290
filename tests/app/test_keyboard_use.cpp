// The real program used with the keyboard alone: logging in, the main window's areas and
// their keys, an income record added through the Enter chain, and Esc closing screens.
#include "program_fixture.h"

#include "accounts/account_editor_window.h"
#include "accounts/account_file.h"
#include "categories/category_editor_window.h"
#include "finder/finder_window.h"
#include "import/import_window.h"
#include "import/test_bills.h"
#include "reports/category_chart_window.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "shell/help_window.h"
#include "shell/mini_window.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

namespace {

// The program on a fresh installation with the account 张三 / pass3 in slot 3, at the
// login screen, the focus where the window puts it when it comes up.
struct Fixture : ProgramFixture
{
    Fixture() : ProgramFixture(QDate(2026, 12, 13))
    {
        AccountTable table = freshAccountTable(u"mirabolt"_s);
        table.names[3] = u"张三"_s;
        table.passwords[3] = u"pass3"_s;
        writeAccountFile(dir.filePath(u"user.ini"_s), table, u"mirabolt"_s);
        setMessageHook([this](const QString& text) { messages.append(text); });
        session = std::make_unique<Session>(dir.filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
        activate(program->loginScreen());
    }

    // Presses a key where the focus is, as a person at the keyboard does.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }
    static void type(const QString& text) { typeText(focused(), text); }
};

} // namespace

class TestKeyboardUse : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anonymousLoginIncomeRecordAndEscape();
    void userLoginByEnterBeforeTheLastKeyIsReleased();
    void mainWindowTabOrder();
    void mainWindowKeys_data();
    void mainWindowKeys();
    void escapeClosesEachScreen();
    void escapeLeavesTheHubAlone();
};

// Name, Enter, password: the check disables the fields at the match and the focus moves
// on to the login button it made usable, so the next Enter logs in. On the main window
// Enter opens the income screen; the Enter chain adds a record; Esc closes the screen.
void TestKeyboardUse::anonymousLoginIncomeRecordAndEscape()
{
    Fixture f;
    LoginScreen* login = f.program->loginScreen();
    QCOMPARE(focused(), control(login, u"Text1"_s));
    f.type(u"user"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(focused(), control(login, u"Text2"_s));
    f.type(u"mirabolt"_s);
    QCOMPARE(focused(), control(login, u"Picture1"_s));
    f.press(Qt::Key_Return);

    MainWindow* main = f.program->mainWindow();
    QVERIFY(main->isVisible());
    QVERIFY(activate(main));
    QCOMPARE(focused(), control(main, u"Label2"_s));
    f.press(Qt::Key_Return);

    EntryScreen* income = f.program->entryScreen(Side::Income);
    QVERIFY(income->isVisible());
    QVERIFY(activate(income));
    QCOMPARE(focused(), control(income, u"Text2"_s));
    f.type(u"20261213"_s);
    f.press(Qt::Key_Return);
    f.type(u"120"_s);
    f.press(Qt::Key_Return);
    f.type(u"工资"_s);
    f.press(Qt::Key_Return);
    f.type(u"年终奖"_s);
    f.press(Qt::Key_Return);
    QCOMPARE(control<QLabel>(income, u"Label3"_s)->text(), u"数据添加完成"_s);
    QCOMPARE(f.session->store().table(Side::Income).count(), 1);
    QFile file(f.dir.filePath(u"sz.ini"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("20261213\r\n120\r\n"));

    // Tab past the fields reaches the screen's own buttons, in reading order.
    QCOMPARE(focused(), control(income, u"Text2"_s));
    f.press(Qt::Key_Tab);
    QCOMPARE(focused(), control(income, u"Picture2"_s));
    f.press(Qt::Key_Tab);
    QCOMPARE(focused(), control(income, u"Text1"_s));
    f.press(Qt::Key_Tab);
    QCOMPARE(focused(), control(income, u"Label4"_s));
    f.press(Qt::Key_Space);
    QCOMPARE(control<QLineEdit>(income, u"Text1"_s)->text(), u"1"_s);
    // The record buttons take Enter as well as Space: |< shows the first record.
    control(income, u"Command4"_s)->setFocus(Qt::TabFocusReason);
    f.press(Qt::Key_Return);
    QCOMPARE(control<QLabel>(income, u"Label20"_s)->text(), u"0"_s);
    QCOMPARE(control<QLineEdit>(income, u"Text3"_s)->text(), u"年终奖"_s);

    f.press(Qt::Key_Escape);
    QVERIFY(income->isHidden());
    QVERIFY(f.messages.isEmpty());
}

// A named account: at the release of the password's last key the focus is on the user
// login button, where Enter logs in. Enter can also come while that key is still down:
// the check runs then and the login goes ahead. A password that matches nothing logs
// nobody in.
void TestKeyboardUse::userLoginByEnterBeforeTheLastKeyIsReleased()
{
    {
        Fixture f;
        f.type(u"张三"_s);
        f.press(Qt::Key_Tab);
        f.type(u"pass3"_s);
        QCOMPARE(focused(), control(f.program->loginScreen(), u"Picture2"_s));
        f.press(Qt::Key_Return);
        QVERIFY(f.program->mainWindow()->isVisible());
        QCOMPARE(f.session->account().loginName, u"张三"_s);
    }
    Fixture f;
    LoginScreen* login = f.program->loginScreen();
    f.type(u"张三"_s);
    f.press(Qt::Key_Return);
    auto* password = control<QLineEdit>(login, u"Text2"_s);
    f.type(u"pass"_s);
    f.press(Qt::Key_Return);
    QVERIFY(login->isVisible());
    QVERIFY(!f.program->mainWindow()->isVisible());

    QTest::keyPress(password, Qt::Key_3);
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(f.program->mainWindow()->isVisible());
    QVERIFY(login->isHidden());
    QCOMPARE(f.session->account().slotNumber, 3);
    QCOMPARE(f.session->account().loginName, u"张三"_s);
}

void TestKeyboardUse::mainWindowTabOrder()
{
    Fixture f;
    f.startAndLogIn();
    MainWindow* main = f.program->mainWindow();
    QVERIFY(activate(main));
    const QStringList order{u"Label2"_s,     u"Label3"_s,       u"Label4"_s,       u"Label5"_s,
                            u"Label6"_s,     u"Label7"_s,       u"Label8"_s,       u"Picture1"_s,
                            u"ImportBill"_s, u"BudgetButton"_s, u"BackupButton"_s, u"Label2"_s};
    for (const QString& name : order) {
        QCOMPARE(focused(), control(main, name));
        Fixture::press(Qt::Key_Tab);
    }
}

void TestKeyboardUse::mainWindowKeys_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("opens");
    QTest::newRow("income") << u"Label2"_s << QKeySequence(Qt::Key_1)
                            << u"点击这里对每日的收入情况进行添加和修改（快捷键：1）"_s << u"shouzhi"_s;
    QTest::newRow("expense") << u"Label3"_s << QKeySequence(Qt::Key_2)
                             << u"点击这里对每日的支出情况进行添加和修改（快捷键：2）"_s << u"zhichu"_s;
    QTest::newRow("statistics") << u"Label4"_s << QKeySequence(Qt::Key_3)
                                << u"点击这里的收入、支出、债权债务等情况进行统计（快捷键：3）"_s << u"tongji"_s;
    QTest::newRow("month curve") << u"Label5"_s << QKeySequence(Qt::Key_4)
                                 << u"点击这里查看当前月份数据曲线（快捷键：4）"_s << u"quxm"_s;
    QTest::newRow("account editor") << u"Label6"_s << QKeySequence(Qt::Key_5)
                                    << u"点击这里完成新用户密码的添加修改（快捷键：5）"_s << u"Mima"_s;
    QTest::newRow("help") << u"Label7"_s << QKeySequence(Qt::Key_F1) << u"点击这里查看软件的使用说明（快捷键：F1）"_s
                          << u"help"_s;
    QTest::newRow("exit") << u"Label8"_s << QKeySequence(Qt::CTRL | Qt::Key_Q)
                          << u"点击这里将退出这个软件（快捷键：Ctrl+Q）"_s << QString();
}

// Each area's key does what its click does, and its tool tip names the key; Space on
// the area, reached by Tab, does the same.
void TestKeyboardUse::mainWindowKeys()
{
    QFETCH(QString, area);
    QFETCH(QKeySequence, key);
    QFETCH(QString, tip);
    QFETCH(QString, opens);
    for (bool byKey : {true, false}) {
        Fixture f;
        f.startAndLogIn();
        MainWindow* main = f.program->mainWindow();
        QVERIFY(activate(main));
        QCOMPARE(control(main, area)->toolTip(), tip);
        QSignalSpy ended(f.program.get(), &Program::ended);
        if (byKey) {
            QTest::keyClick(main, key[0].key(), key[0].keyboardModifiers());
        } else {
            control(main, area)->setFocus(Qt::TabFocusReason);
            Fixture::press(Qt::Key_Space);
        }
        if (opens.isEmpty()) {
            QCOMPARE(ended.count(), 1);
            continue;
        }
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY2(std::any_of(windows.cbegin(), windows.cend(),
                             [&](const QWidget* w) { return w->objectName() == opens && w->isVisible(); }),
                 qPrintable(opens));
        QCOMPARE(ended.count(), 0);
    }
}

// Esc, wherever the focus is in a screen, hides it as its arrow does; the month curve
// closes as by its frame's button.
void TestKeyboardUse::escapeClosesEachScreen()
{
    Fixture f;
    f.startAndLogIn();
    Program& p = *f.program;
    const std::vector<std::pair<std::function<void()>, std::function<QWidget*()>>> screens = {
        {[&] { p.openEntryScreen(Side::Expense); }, [&] { return p.entryScreen(Side::Expense); }},
        {[&] { p.openCategoryEditor(Side::Income); }, [&] { return p.categoryEditor(); }},
        {[&] { p.openStatisticsScreen(); }, [&] { return p.statisticsScreen(); }},
        {[&] { p.openReportWindow(); }, [&] { return p.reportWindow(); }},
        {[&] { p.openFinder(SideChoice::Both); }, [&] { return p.finderWindow(); }},
        {[&] { p.openHelp(); }, [&] { return p.helpWindow(); }},
        {[&] { p.openAccountEditor(); }, [&] { return p.accountEditor(); }},
    };
    for (const auto& [open, window] : screens) {
        open();
        QWidget* w = window();
        QVERIFY(activate(w));
        QVERIFY(focused() && focused()->window() == w);
        Fixture::press(Qt::Key_Escape);
        QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
    }

    p.openMonthCurve();
    QPointer<MonthCurveWindow> curve = p.monthCurveWindow();
    QVERIFY(activate(curve));
    QTest::keyClick(curve, Qt::Key_Escape);
    QTRY_VERIFY(curve.isNull());

    // The category chart, opened by Space on its button, closes as by its frame's button.
    p.openStatisticsScreen();
    QVERIFY(activate(p.statisticsScreen()));
    control(p.statisticsScreen(), u"Picture7"_s)->setFocus(Qt::TabFocusReason);
    Fixture::press(Qt::Key_Space);
    QWidget* chart = p.statisticsScreen()->categoryChart();
    QVERIFY(chart && chart->isVisible());
    QVERIFY(activate(chart));
    QTest::keyClick(chart, Qt::Key_Escape);
    QVERIFY(chart->isHidden());
    QVERIFY(p.statisticsScreen()->isVisible());

    // The import has no arrow: Esc leaves it as 取消 does, and nothing is imported.
    const QString bill = f.dir.filePath(u"bill.csv"_s);
    QFile billFile(bill);
    QVERIFY(billFile.open(QIODevice::WriteOnly));
    billFile.write(testbills::weChatText({testbills::Payment{}}).toUtf8());
    billFile.close();
    p.openImport(bill);
    ImportWindow* import = p.importWindow();
    QVERIFY(import->isVisible());
    QVERIFY(QTest::qWaitFor([import] { return !import->reading(); }, 30000));
    QCOMPARE(control<QTableView>(import, u"ImportList"_s)->model()->rowCount(), 1);
    QVERIFY(activate(import));
    Fixture::press(Qt::Key_Escape);
    QVERIFY(import->isHidden());
    QCOMPARE(f.session->store().table(Side::Expense).count(), 0);
    QVERIFY(f.messages.isEmpty());
}

// The login screen, the main window and the mini window have no arrow: Esc hides none.
void TestKeyboardUse::escapeLeavesTheHubAlone()
{
    Fixture f;
    QTest::keyClick(f.program->loginScreen(), Qt::Key_Escape);
    QVERIFY(f.program->loginScreen()->isVisible());
    f.startAndLogIn();
    MainWindow* main = f.program->mainWindow();
    QVERIFY(activate(main));
    Fixture::press(Qt::Key_Escape);
    QVERIFY(main->isVisible());
    f.program->switchToMini();
    QVERIFY(activate(f.program->miniWindow()));
    Fixture::press(Qt::Key_Escape);
    QVERIFY(f.program->miniWindow()->isVisible());
    // Enter on its button brings the main window back.
    Fixture::press(Qt::Key_Return);
    QVERIFY(main->isVisible());
    QVERIFY(f.program->miniWindow()->isHidden());
}

QTEST_MAIN(TestKeyboardUse)
#include "test_keyboard_use.moc"
