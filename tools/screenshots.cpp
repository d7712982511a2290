// Saves pictures of the program's windows: builds an installation with a small demo
// ledger in a temporary folder, drives the real windows as a person would, and grabs
// the screen after each step. Usage: tallumo_screenshots <output folder>
#include "accounts/account_editor_window.h"
#include "accounts/login_screen.h"
#include "app/program.h"
#include "backup/backup_window.h"
#include "base/clock.h"
#include "budget/budget_window.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "export/export_runner.h"
#include "finder/finder_window.h"
#include "import/import_window.h"
#include "ledger/ledger_store.h"
#include "reports/category_chart_window.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/mini_window.h"
#include "ui/look.h"
#include "ui/message_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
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

// A WeChat Pay bill of about 30 rows: meals, shopping, transport, a salary, a transfer
// between one's own accounts, a closed order, a partial refund and a name with an emoji.
QString demoBill(const QString& dir)
{
    struct Row
    {
        const char16_t* time;
        const char16_t* kind;
        const char16_t* counterparty;
        const char16_t* goods;
        const char16_t* side;
        const char16_t* amount;
        const char16_t* status;
    };
    static const Row rows[] = {
        {u"2026-12-18 19:02:11", u"商户消费", u"美团", u"外卖订单", u"支出", u"23.50", u"支付成功"},
        {u"2026-12-18 08:15:40", u"扫二维码付款", u"早餐铺", u"/", u"支出", u"6.00", u"已转账"},
        {u"2026-12-17 21:30:02", u"商户消费", u"京东", u"洗衣液 2 瓶", u"支出", u"59.90", u"支付成功"},
        {u"2026-12-17 12:01:55", u"商户消费", u"食堂", u"午餐", u"支出", u"15.00", u"支付成功"},
        {u"2026-12-16 18:40:13", u"转账", u"小李", u"还饭钱", u"收入", u"45.00", u"已收钱"},
        {u"2026-12-16 09:05:27", u"商户消费", u"滴滴出行", u"快车", u"支出", u"18.70", u"支付成功"},
        {u"2026-12-15 20:12:09", u"零钱充值", u"招商银行", u"/", u"/", u"500.00", u"充值完成"},
        {u"2026-12-15 13:22:48", u"商户消费", u"奶茶店😀", u"珍珠奶茶", u"支出", u"12.00", u"支付成功"},
        {u"2026-12-14 10:00:00", u"商户消费", u"超市", u"水果", u"支出", u"32.80", u"已退款(￥8.80)"},
        {u"2026-12-14 08:30:31", u"扫二维码付款", u"地铁", u"乘车码", u"支出", u"4.00", u"支付成功"},
        {u"2026-12-13 19:45:00", u"商户消费", u"电影院", u"电影票", u"支出", u"45.00", u"支付成功"},
        {u"2026-12-13 11:11:11", u"商户消费", u"某网店", u"手机壳", u"支出", u"19.90", u"交易关闭"},
        {u"2026-12-12 18:20:20", u"商户消费", u"美团", u"外卖订单", u"支出", u"31.20", u"支付成功"},
        {u"2026-12-12 07:58:02", u"扫二维码付款", u"早餐铺", u"/", u"支出", u"7.50", u"支付成功"},
        {u"2026-12-11 22:03:44", u"商户消费", u"视频会员", u"月卡", u"支出", u"25.00", u"支付成功"},
        {u"2026-12-11 12:30:00", u"商户消费", u"食堂", u"午餐", u"支出", u"14.50", u"支付成功"},
        {u"2026-12-10 17:10:10", u"商户消费", u"药店", u"感冒药", u"支出", u"28.60", u"支付成功"},
        {u"2026-12-10 09:00:00", u"转账", u"公司", u"报销", u"收入", u"326.00", u"已收钱"},
        {u"2026-12-09 20:20:20", u"商户消费", u"菜市场", u"蔬菜", u"支出", u"16.30", u"支付成功"},
        {u"2026-12-09 08:10:00", u"扫二维码付款", u"地铁", u"乘车码", u"支出", u"4.00", u"支付成功"},
        {u"2026-12-08 19:00:00", u"群收款", u"同事聚餐", u"AA", u"支出", u"88.00", u"支付成功"},
        {u"2026-12-08 12:12:12", u"商户消费", u"便利店", u"饮料", u"支出", u"5.50", u"支付成功"},
        {u"2026-12-07 15:30:00", u"商户消费", u"书店", u"小说", u"支出", u"39.80", u"支付成功"},
        {u"2026-12-07 10:00:00", u"微信红包", u"妈妈", u"/", u"收入", u"200.00", u"已存入零钱"},
        {u"2026-12-06 18:00:00", u"商户消费", u"加油站", u"92号汽油", u"支出", u"300.00", u"支付成功"},
        {u"2026-12-05 21:00:00", u"商户消费", u"美团", u"外卖订单", u"支出", u"27.40", u"支付失败"},
        {u"2026-12-05 12:40:00", u"商户消费", u"食堂", u"午餐", u"支出", u"13.00", u"支付成功"},
        {u"2026-12-04 09:20:00", u"商户消费", u"理发店", u"剪发", u"支出", u"35.00", u"支付成功"},
        {u"2026-12-03 19:30:00", u"商户消费", u"水果店", u"苹果", u"支出", u"18.90", u"支付成功"},
        {u"2026-12-02 08:00:00", u"扫二维码付款", u"地铁", u"乘车码", u"支出", u"4.00", u"支付成功"},
    };
    QString t =
        u"微信支付账单明细,,,,,,,,,,\n起始时间：[2026-12-01 00:00:00] 终止时间：[2026-12-18 23:59:59],,,,,,,,,,\n"
        u"交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"_s;
    int n = 0;
    for (const Row& r : rows) {
        t += u"%1,\"%2\",\"%3\",\"%4\",%5,\"¥%6\",\"零钱\",\"%7\",42000%8\t,M%8\t,\"/\"\n"_s.arg(
            QString::fromUtf16(r.time), QString::fromUtf16(r.kind), QString::fromUtf16(r.counterparty),
            QString::fromUtf16(r.goods), QString::fromUtf16(r.side), QString::fromUtf16(r.amount),
            QString::fromUtf16(r.status), QString::number(++n));
    }
    const QString path = QDir(dir).filePath(u"微信支付账单(20261201-20261218).csv"_s);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("\xEF\xBB\xBF" + t.toUtf8());
    return path;
}

// A bill of 200,000 rows (the demo bill's rows over and over), long enough to read that
// the window shows its progress.
QString bigDemoBill(const QString& dir)
{
    QFile demo(demoBill(dir));
    if (!demo.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = demo.readAll().split('\n');
    QByteArray bytes = lines.mid(0, 3).join('\n') + '\n';
    for (int i = 0; i < 200000; ++i) {
        QByteArray line = lines[3 + i % (lines.size() - 4)];
        bytes += line.replace("\t,M", QByteArray::number(i) + "\t,M") + '\n';
    }
    const QString path = QDir(dir).filePath(u"big.csv"_s);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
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
    // The keyboard's focus mark on a click area, after one Tab.
    QTest::keyClick(main, Qt::Key_Tab);
    shoot(main, u"main_focus"_s);

    // The income screen with a record being typed.
    QTest::mouseClick(child<QWidget>(main, u"Label2"_s), Qt::LeftButton);
    EntryScreen* income = program.entryScreen(Side::Income);
    QTest::keyClicks(child<QWidget>(income, u"Text2"_s), u"20261212"_s);
    QTest::keyClicks(child<QWidget>(income, u"Text1"_s), u"260"_s);
    child<QLineEdit>(income, u"Text3"_s)->setText(u"年终奖的一部分"_s);
    QTest::mouseClick(child<QWidget>(income, u"Text1"_s), Qt::LeftButton);
    shoot(income, u"income"_s);
    // The focus mark on a step label, then on a picture button.
    QTest::keyClick(child<QWidget>(income, u"Text1"_s), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shoot(income, u"income_focus_step"_s);
    child<QWidget>(income, u"Combo1"_s)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shoot(income, u"income_focus_button"_s);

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
    // A long password has no place to break a line: the box wraps it within the screen.
    QTimer::singleShot(200, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, u"message_long_password"_s);
            box->close();
        }
    });
    showMessage(u"密码修改完成，目前密码为："_s + QString(160, u'x') + u"，已自动保存，不要忘记您输入的密码。"_s,
                expense);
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
    QTest::mouseClick(child<QWidget>(help, u"HelpNew"_s), Qt::LeftButton);
    shoot(help, u"help_new"_s);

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
    child<QLineEdit>(report, u"Text2"_s)->setText(u"sz.ini"_s);
    QTest::mouseClick(child<QWidget>(report, u"Picture2"_s), Qt::LeftButton);
    shoot(report, u"report_own_file"_s);

    // The month curve of the current month: its 8500-yuan day fits the scale.
    QTest::mouseClick(child<QWidget>(main, u"Label5"_s), Qt::LeftButton);
    shoot(program.monthCurveWindow(), u"month_curve"_s);

    // The record finder with a few hundred matches: the ledger in memory first grows by a
    // year of small daily expenses (nothing of it is saved).
    {
        const QString kinds[][2] = {{u"餐饮"_s, u"午饭"_s},
                                    {u"交通"_s, u"地铁"_s},
                                    {u"餐饮"_s, u"晚饭和同事聚餐"_s},
                                    {u"购物"_s, u"超市"_s},
                                    {u"餐饮"_s, u"早点"_s}};
        RecordTable& expenses = session.store().table(Side::Expense);
        for (int i = 0; i < 730; ++i) {
            const QString* kind = kinds[i % 5];
            expenses.appendRecord(
                {QDate(2026, 1, 1).addDays(i / 2).toString(u"yyyyMMdd"_s), 8 + (i * 37) % 90, kind[0], kind[1]});
        }
    }
    QTest::mouseClick(child<QWidget>(main, u"Label3"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(expense, u"Picture5"_s), Qt::LeftButton);
    FinderWindow* finder = program.finderWindow();
    child<QLineEdit>(finder, u"FindText"_s)->setText(u"饭"_s);
    QTest::keyClicks(child<QWidget>(finder, u"FindFrom"_s), u"202603"_s);
    QTest::keyClick(child<QWidget>(finder, u"FindFrom"_s), Qt::Key_Return);
    auto* list = child<QAbstractItemView>(finder, u"FindList"_s);
    list->setCurrentIndex(list->model()->index(3, 0));
    shoot(finder, u"finder"_s);
    child<QLineEdit>(finder, u"FindTo"_s)->setText(u"2026年"_s);
    QTest::keyClick(child<QWidget>(finder, u"FindTo"_s), Qt::Key_Return);
    shoot(finder, u"finder_bad_date"_s);
    child<QLineEdit>(finder, u"FindTo"_s)->clear();
    QTest::keyClick(child<QWidget>(finder, u"FindTo"_s), Qt::Key_Return);
    // A double-click on a row: the expense screen at that record.
    const QModelIndex row = list->model()->index(3, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    shoot(expense, u"finder_jump"_s);
    expense->hide();
    finder->hide();
    // A big bill while it is read: the window shows how far the reading is.
    program.openImport(bigDemoBill(dir.path()));
    shoot(program.importWindow(), u"import_reading"_s);
    if (!QTest::qWaitFor([&] { return !program.importWindow()->reading(); }, 60000))
        qWarning("the big bill was not read in time");
    // The preview of a bill of about 30 rows, opened beside the main window; then cancelled.
    program.openImport(demoBill(dir.path()));
    if (!QTest::qWaitFor([&] { return !program.importWindow()->reading(); }, 10000))
        qWarning("the bill was not read in time");
    shoot(program.importWindow(), u"import"_s);
    // Its later rows: a partial refund and a name with an emoji (marked).
    child<QTableView>(program.importWindow(), u"ImportList"_s)->scrollToBottom();
    shoot(program.importWindow(), u"import_end"_s);
    QTest::mouseClick(child<QWidget>(program.importWindow(), u"ImportCancel"_s), Qt::LeftButton);

    // The budgets of December 2026, opened by the main window's 预算 button: a budget typed
    // into a category's cell, one over budget, the whole month's budget; then a wrong input.
    QTest::mouseClick(child<QWidget>(main, u"BudgetButton"_s), Qt::LeftButton);
    BudgetWindow* budget = program.budgetWindow();
    auto* budgetList = child<QTableView>(budget, u"BudgetList"_s);
    const auto setBudget = [&](const QString& category, const QString& yuan) {
        for (int r = 0; r < budgetList->model()->rowCount(); ++r) {
            if (budgetList->model()->index(r, 0).data().toString() != category)
                continue;
            budgetList->setCurrentIndex(budgetList->model()->index(r, 0));
            QTest::keyClick(budgetList, Qt::Key_Return);
            auto* edit = child<QLineEdit>(budget, u"BudgetEdit"_s);
            edit->setText(yuan);
            QTest::keyClick(edit, Qt::Key_Return);
            return;
        }
    };
    setBudget(u"餐饮"_s, u"1200"_s);
    setBudget(u"住房"_s, u"2000"_s);
    setBudget(u"交通"_s, u"300"_s);
    setBudget(u"购物"_s, u"800"_s);
    auto* whole = child<QLineEdit>(budget, u"BudgetTotal"_s);
    whole->setText(u"5000"_s);
    QTest::keyClick(whole, Qt::Key_Return);
    shoot(budget, u"budget"_s);
    setBudget(u"娱乐"_s, u"12.5"_s);
    shoot(budget, u"budget_bad_input"_s);
    QTest::keyClick(child<QLineEdit>(budget, u"BudgetEdit"_s), Qt::Key_Escape);
    // The year view.
    QTest::mouseClick(child<QWidget>(budget, u"BudgetViewSwitch"_s), Qt::LeftButton);
    shoot(budget, u"budget_year"_s);
    QTest::mouseClick(child<QWidget>(budget, u"BudgetViewSwitch"_s), Qt::LeftButton);

    // The cloud backup, opened by the main window's 云备份 button; then a server on the
    // local network over plain http, and the main window's mark of a failed daily backup.
    QTest::mouseClick(child<QWidget>(main, u"BackupButton"_s), Qt::LeftButton);
    BackupWindow* cloud = program.backupWindow();
    child<QLineEdit>(cloud, u"DavUser"_s)->setText(u"zhangsan@example.com"_s);
    child<QLineEdit>(cloud, u"DavPassword"_s)->setText(u"abcd1234efgh"_s);
    shoot(cloud, u"backup"_s);
    child<QLineEdit>(cloud, u"DavUrl"_s)->setText(u"http://192.168.1.20:8080/dav/"_s);
    shoot(cloud, u"backup_plain"_s);
    child<QLineEdit>(cloud, u"DavUrl"_s)->setText(u"https://dav.jianguoyun.com/dav/"_s);
    cloud->hide();
    main->showBackupProblem(u"上传失败：云端空间已满（507）。"_s);
    main->showInFront();
    shoot(main, u"main_backup_mark"_s);
    main->showBackupProblem(QString());

    // The expense screen's line after an add under budget, then one over it.
    QTest::mouseClick(child<QWidget>(main, u"Label3"_s), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>(expense, u"Command11"_s), Qt::LeftButton);
    const auto addExpense = [&](const QString& category, const QString& amount) {
        child<QLineEdit>(expense, u"Text5"_s)->setText(u"20261219"_s);
        child<QLineEdit>(expense, u"Text4"_s)->setText(amount);
        child<QComboBox>(expense, u"Combo2"_s)->setEditText(category);
        child<QLineEdit>(expense, u"Text6"_s)->setText(u"晚饭"_s);
        QTest::mouseClick(child<QWidget>(expense, u"Picture4"_s), Qt::LeftButton);
    };
    addExpense(u"餐饮"_s, u"30"_s);
    shoot(expense, u"expense_budget_left"_s);
    addExpense(u"交通"_s, u"200"_s);
    shoot(expense, u"expense_budget_over"_s);
    expense->hide();

    // Large figures and a long category name: a category list grown in memory and
    // expenses whose month sums pass 2^31 (nothing of it is saved).
    session.store().categories(Side::Expense).append(u"家庭日常生活用品及各种其他杂项开支"_s);
    for (int i = 0; i < 3; ++i) {
        session.store()
            .table(Side::Expense)
            .appendRecord({u"20261215"_s, 2147483647, u"家庭日常生活用品及各种其他杂项开支"_s, u"大额"_s});
        session.store().table(Side::Expense).appendRecord({u"20261216"_s, 2147483647, u"住房"_s, u"大额"_s});
        session.store()
            .table(Side::Expense)
            .appendRecord({u"20261217"_s, 2147483647, u"不在列表中的类别"_s, u"大额"_s});
    }
    program.openBudget();
    budget->ledgerChanged();
    setBudget(u"家庭日常生活用品及各种其他杂项开支"_s, u"2147483647"_s);
    shoot(budget, u"budget_large"_s);
    QTest::mouseClick(child<QWidget>(budget, u"BudgetViewSwitch"_s), Qt::LeftButton);
    shoot(budget, u"budget_large_year"_s);
    budget->hide();

    // The two boxes of a run's start and end: a second copy whose running copy does not
    // answer (it is this very process, busy starting the second), and the question at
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
