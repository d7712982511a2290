// Saves pictures of the program's windows: builds an installation with a small demo
// ledger in a temporary folder, drives the real windows as a person would, and grabs
// the screen after each step. Usage: tallumo_screenshots <output folder>
#include "accounts/account_editor_window.h"
#include "accounts/login_screen.h"
#include "app/program.h"
#include "app/session.h"
#include "base/clock.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "ledger/ledger_store.h"
#include "reports/category_chart_window.h"
#include "reports/export_runner.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "shell/help_window.h"
#include "shell/installation.h"
#include "shell/main_window.h"
#include "shell/mini_window.h"
#include "ui/look.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString g_out;

void settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
}

void shoot(QWidget* window, const QString& name)
{
    settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = window->frameGeometry().adjusted(-8, -8, 8, 8);
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QDir(g_out).filePath(name + u".png"_s);
    shot.save(path);
    QTextStream(stdout) << path << Qt::endl;
}

void demoLedger(const QString& dir)
{
    const RecordTable income = RecordTable::fromRecords({{u"20261201"_s, 8500, u"工资"_s, u"十一月工资"_s},
                                                         {u"20261205"_s, 600, u"兼职"_s, u"周末翻译"_s},
                                                         {u"20261210"_s, 120, u"其他收入"_s, u"二手书"_s}});
    const RecordTable expense = RecordTable::fromRecords({{u"20261202"_s, 2300, u"住房"_s, u"房租"_s},
                                                          {u"20261203"_s, 86, u"购物"_s, u"超市"_s},
                                                          {u"20261206"_s, 35, u"餐饮"_s, u"午饭"_s},
                                                          {u"20261208"_s, 6, u"交通"_s, u"地铁"_s}});
    saveRecords(dir, Side::Income, income);
    saveRecords(dir, Side::Expense, expense);
}

template <typename T> T* child(QWidget* window, const QString& name)
{
    return window->findChild<T*>(name);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyLook(app);
    if (argc < 2) {
        QTextStream(stderr) << "usage: tallumo_screenshots <output folder>" << Qt::endl;
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    setMessageHook([](const QString& text) { QTextStream(stdout) << "message: " << text << Qt::endl; });

    // The demo ledger is of December 2026; the month curve shows the month of "today".
    Clock::setSource([] { return QDate(2026, 12, 19); });
    QTemporaryDir dir;
    // The main window writes the desktop menu entry: into the temporary folder, never
    // into the real home.
    qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath(u"data-home"_s).toLocal8Bit());
    ensureInstallation(dir.path(), u"mirabolt"_s);
    demoLedger(dir.path());
    Session session(QDir(dir.path()).filePath(u"tallumo"_s));
    Program program(session);
    program.start();

    LoginScreen* login = program.loginScreen();
    shoot(login, u"login"_s);
    QTest::mouseClick(child<QWidget>(login, u"Picture4"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(login, u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(login, u"Label2"_s), Qt::LeftButton);
    shoot(login, u"login_anonymous"_s);

    QTest::mouseClick(child<QWidget>(login, u"Picture1"_s), Qt::LeftButton);
    MainWindow* main = program.mainWindow();
    shoot(main, u"main"_s);

    // The income screen with a record being typed.
    QTest::mouseClick(child<QWidget>(main, u"Label2"_s), Qt::LeftButton);
    EntryScreen* income = program.entryScreen(Side::Income);
    QTest::keyClicks(child<QWidget>(income, u"Text2"_s), u"20261212"_s);
    QTest::keyClicks(child<QWidget>(income, u"Text1"_s), u"260"_s);
    child<QLineEdit>(income, u"Text3"_s)->setText(u"年终奖的一部分"_s);
    QTest::mouseClick(child<QWidget>(income, u"Text1"_s), Qt::LeftButton);
    shoot(income, u"income"_s);

    // The expense screen browsing a stored record in modify mode.
    QTest::mouseClick(child<QWidget>(main, u"Label3"_s), Qt::LeftButton);
    EntryScreen* expense = program.entryScreen(Side::Expense);
    QTest::mouseClick(child<QWidget>(expense, u"Command8"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(expense, u"Command10"_s), Qt::LeftButton);
    shoot(expense, u"expense"_s);

    // The category editor opened from the expense screen.
    QTest::mouseClick(child<QWidget>(expense, u"Picture3"_s), Qt::LeftButton);
    CategoryEditorWindow* editor = program.categoryEditor();
    QTest::mouseClick(child<QWidget>(editor, u"Command4"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(editor, u"Command6"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(editor, u"Text1"_s), Qt::LeftButton);
    shoot(editor, u"categories"_s);

    // The message box opened from the expense screen (green text there, not in the box).
    setMessageHook({});
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, u"message_box"_s);
            box->close();
        }
    });
    showMessage(u"数据未输全，不能添加！"_s, expense);
    setMessageHook([](const QString& text) { QTextStream(stdout) << "message: " << text << Qt::endl; });

    // The summary with 11-digit totals and with the largest totals a full ledger can hold.
    main->showSummary(u"目前剩余金额：1234567892元\r\n收支总金额：99999999999元  收支总笔数：100001\r\n"
                      u"支出总金额：98765432107元  支出总笔数：100001\r\n"_s);
    shoot(main, u"main_summary_11_digits"_s);
    main->showSummary(u"目前剩余金额：-214750512183647元\r\n收支总金额：0元  收支总笔数：0\r\n"
                      u"支出总金额：214750512183647元  支出总笔数：100001\r\n"_s);
    shoot(main, u"main_summary_15_digits"_s);
    // The account editor after the anonymous login, then with a new account taken.
    QTest::mouseClick(child<QWidget>(main, u"Label6"_s), Qt::LeftButton);
    AccountEditorWindow* accounts = program.accountEditor();
    shoot(accounts, u"accounts_anonymous"_s);
    QTest::mouseClick(child<QWidget>(accounts, u"Picture2"_s), Qt::LeftButton);
    child<QLineEdit>(accounts, u"Text3"_s)->setText(u"小王"_s + u"的账本"_s);
    child<QLineEdit>(accounts, u"Text1"_s)->setText(u"secret"_s);
    shoot(accounts, u"accounts"_s);

    // The help window on its introduction, then on the instructions.
    QTest::mouseClick(child<QWidget>(main, u"Label7"_s), Qt::LeftButton);
    HelpWindow* help = program.helpWindow();
    shoot(help, u"help"_s);
    QTest::mouseClick(child<QWidget>(help, u"Picture3"_s), Qt::LeftButton);
    shoot(help, u"help_instructions"_s);

    // The mini window.
    QTest::mouseClick(child<QWidget>(main, u"Picture1"_s), Qt::LeftButton);
    MiniWindow* mini = program.miniWindow();
    mini->move(40, 40);
    shoot(mini, u"mini"_s);

    // The icon of the desktop menu entry.
    QFile icon(QDir(g_out).filePath(u"icon.png"_s));
    if (icon.open(QIODevice::WriteOnly))
        icon.write(program.images().programIconPng(64));
    // The statistics screen with this month's report.
    QTest::mouseClick(child<QWidget>(main, u"Label4"_s), Qt::LeftButton);
    StatisticsScreen* statistics = program.statisticsScreen();
    QComboBox* months = child<QComboBox>(statistics, u"Combo3"_s);
    months->setCurrentIndex(months->findText(u"12"_s));
    QTest::mouseClick(child<QWidget>(statistics, u"Picture1"_s), Qt::LeftButton);
    shoot(statistics, u"statistics"_s);

    // The report's records exported to a spreadsheet, the outcome in the status line;
    // then the category chart of the same records.
    const QString exported = QDir(dir.path()).filePath(u"收支明细-20261219.xlsx"_s);
    setSaveDialogHook([exported](const QString&) { return exported; });
    QTest::mouseClick(child<QWidget>(statistics, u"Picture6"_s), Qt::LeftButton);
    setSaveDialogHook({});
    while (statistics->exporter()->busy())
        QTest::qWait(20);
    shoot(statistics, u"statistics_exported"_s);
    QTest::mouseClick(child<QWidget>(statistics, u"Picture7"_s), Qt::LeftButton);
    shoot(statistics->categoryChart(), u"category_chart"_s);
    statistics->categoryChart()->hide();

    // The big window after saving the report under the default name.
    QTest::mouseClick(child<QWidget>(statistics, u"Picture5"_s), Qt::LeftButton);
    ReportWindow* report = program.reportWindow();
    QTest::mouseClick(child<QWidget>(report, u"Picture23"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(report, u"Picture2"_s), Qt::LeftButton);
    shoot(report, u"report"_s);
    child<QLineEdit>(report, u"Text2"_s)->setText(u"nowhere/报表.txt"_s);
    QTest::mouseClick(child<QWidget>(report, u"Picture2"_s), Qt::LeftButton);
    shoot(report, u"report_failed"_s);

    // The month curve of the current month: its 8500-yuan day fits the scale.
    QTest::mouseClick(child<QWidget>(main, u"Label5"_s), Qt::LeftButton);
    shoot(program.monthCurveWindow(), u"month_curve"_s);

    // The two boxes of a run's start and end: a second copy refused, and the question at
    // exit when a failed save fails again. Each is grabbed while it is up, then closed.
    auto shootNextBox = [](const QString& name) {
        QTimer::singleShot(300, [name] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                shoot(box, name);
                box->close();
            }
        });
    };
    setMessageHook({});
    {
        Session secondSession(QDir(dir.path()).filePath(u"tallumo"_s));
        Program second(secondSession);
        shootNextBox(u"second_copy"_s);
        second.start();
    }
    setMessageHook([](const QString& text) { QTextStream(stdout) << "message: " << text << Qt::endl; });
    QFile::remove(QDir(dir.path()).filePath(u"sz.ini"_s));
    QDir(dir.path()).mkpath(u"sz.ini/blocker"_s);
    QTest::mouseClick(child<QWidget>(main, u"Label2"_s), Qt::LeftButton);
    child<QLineEdit>(income, u"Text2"_s)->setText(u"20261212"_s);
    child<QLineEdit>(income, u"Text1"_s)->setText(u"260"_s);
    child<QComboBox>(income, u"Combo1"_s)->setEditText(u"奖金"_s);
    child<QLineEdit>(income, u"Text3"_s)->setText(u"年终奖的一部分"_s);
    QTest::mouseClick(child<QWidget>(income, u"Picture4"_s), Qt::LeftButton);
    shootNextBox(u"exit_question"_s);
    QTest::mouseClick(child<QWidget>(main, u"Label8"_s), Qt::LeftButton);
    return 0;
}
