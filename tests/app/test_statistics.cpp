#include "program_fixture.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "base/gbk.h"
#include "export/export_runner.h"
#include "reports/category_chart_window.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "test_files.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// An anonymous login on 19 November 2005, with November records of two years.
struct Fixture : ProgramFixture
{
    Fixture() : ProgramFixture(QDate(2005, 11, 19))
    {
        writeRecords(Side::Income, {{u"20051105"_s, 500, u"工资"_s, u"十一月"_s},
                                    {u"20050312"_s, 80, u"奖金"_s, u"三月"_s},
                                    {u"20041110"_s, 300, u"兼职"_s, u"去年"_s}});
        writeRecords(Side::Expense,
                     {{u"20051105"_s, 200, u"餐饮"_s, u"聚餐"_s}, {u"20051120"_s, 50, u"交通"_s, u"车费"_s}});
        startAndLogIn();
    }

    MainWindow* main() { return program->mainWindow(); }
    void clickMain(const QString& label) { QTest::mouseClick(control(main(), label), Qt::LeftButton); }
    StatisticsScreen* openStatistics()
    {
        clickMain(u"Label4"_s);
        return program->statisticsScreen();
    }
};

void click(QWidget* window, const QString& name)
{
    QTest::mouseClick(control(window, name), Qt::LeftButton);
}

void choose(QWidget* window, const QString& list, const QString& item)
{
    auto* combo = control<QComboBox>(window, list);
    const int index = combo->findText(item);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
}

QString reportBox(QWidget* statistics)
{
    return control<QPlainTextEdit>(statistics, u"Text10"_s)->toPlainText();
}

// The pair of main window and opened window is centred across the screen, side by side.
void checkPair(MainWindow* main, QWidget* opened)
{
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    const double mainLeft = pixelsToTwips(screenWidth) / 2 - (pixelsToTwips(opened->width()) + main->widthTwips()) / 2;
    QCOMPARE(main->x(), twipsToPixels(mainLeft));
    QCOMPARE(opened->x(), main->x() + main->width());
    QCOMPARE(opened->y(), main->y());
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAndMonthReport();
    void closingKeepsListsBoxesAndReport();
    void bigWindowCopiesAndSaves();
    void refusedAndFailedSaves_data();
    void refusedAndFailedSaves();
    void monthCurve();
    void exportAndChartButtonsInFreeSpace();
    void exportFromTheScreen();
    void categoryChart();
    void curveWithinTheFixedScaleKeepsItsPixels();
    void curveOfLargeDaysFits();
};

void TestStatistics::screenAndMonthReport()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();
    QVERIFY(s->isVisible());
    checkPair(f.main(), s);
    QCOMPARE(s->size(), QSize(373, 273));

    // Lists filled once, in order, showing their placeholders; both boxes checked.
    const std::tuple<QString, QString, int, QString, QString> lists[] = {
        {u"Combo3"_s, u"月度选择"_s, 12, u"01"_s, u"12"_s},
        {u"Combo4"_s, u"季度选择"_s, 4, u"一季度"_s, u"四季度"_s},
        {u"Combo5"_s, u"年度选择"_s, 31, u"2003"_s, u"2033"_s},
    };
    for (const auto& [name, placeholder, count, first, last] : lists) {
        auto* combo = control<QComboBox>(s, name);
        QCOMPARE(combo->currentText(), placeholder);
        QCOMPARE(combo->count(), count);
        QCOMPARE(combo->itemText(0), first);
        QCOMPARE(combo->itemText(count - 1), last);
    }
    QVERIFY(control<QCheckBox>(s, u"Check1"_s)->isChecked());
    QVERIFY(control<QCheckBox>(s, u"Check2"_s)->isChecked());
    QCOMPARE(control(s, u"Text10"_s)->toolTip(), u"双击后进入大窗口查看"_s);
    for (const QString& name : {u"Picture1"_s, u"Picture2"_s, u"Picture3"_s, u"Picture4"_s, u"Picture5"_s})
        QCOMPARE(control(s, name)->cursor().shape(), Qt::BitmapCursor);

    // The report buttons swap to the shared pressed picture while held.
    auto* monthButton = control<PictureButton>(s, u"Picture1"_s);
    QTest::mousePress(monthButton, Qt::LeftButton);
    QCOMPARE(monthButton->shownPicture().toImage(), f.program->images().picture(Picture::StatisticsPressed).toImage());
    QTest::mouseRelease(monthButton, Qt::LeftButton);
    QCOMPARE(monthButton->shownPicture().toImage(), f.program->images().picture(Picture::Statistics).toImage());

    choose(s, u"Combo3"_s, u"11"_s);
    click(s, u"Picture1"_s);
    const QString sep = QString(45, u'-');
    QCOMPARE(reportBox(s),
             u"11月份个人理财情况统计\n\n收入情况明细表：\n"
             u"收入日期：2005年11月05日\n收入金额：500 元\n收入类别：工资\n收入说明：十一月\n"_s +
                 sep + u"\n收入日期：2004年11月10日\n收入金额：300 元\n收入类别：兼职\n收入说明：去年\n"_s + sep +
                 u"\n支出情况明细表：\n"
                 u"支出日期：2005年11月05日\n支出金额：200 元\n支出类别：餐饮\n支出说明：聚餐\n"_s +
                 sep + u"\n支出日期：2005年11月20日\n支出金额：50 元\n支出类别：交通\n支出说明：车费\n"_s + sep +
                 u"\n11月份总收入金额：800元\n11月份总支出金额：250元\n"_s);
    QCOMPARE(s->reportState().incomeTotal, qint64(800));

    // With both boxes clear the year button leaves the report as it was.
    const QString before = reportBox(s);
    click(s, u"Check1"_s);
    click(s, u"Check2"_s);
    QVERIFY(!control<QCheckBox>(s, u"Check1"_s)->isChecked());
    choose(s, u"Combo5"_s, u"2005"_s);
    click(s, u"Picture3"_s);
    QCOMPARE(reportBox(s), before);
    QVERIFY(f.messages.isEmpty());
}

void TestStatistics::closingKeepsListsBoxesAndReport()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();
    choose(s, u"Combo4"_s, u"一季度"_s);
    click(s, u"Check2"_s);
    click(s, u"Picture2"_s);
    const QString report = reportBox(s);
    QVERIFY(report.startsWith(u"一季度个人理财收入情况统计\n"_s));
    QVERIFY(report.contains(u"收入说明：三月\n"_s));

    click(s, u"Picture4"_s);
    QVERIFY(!s->isVisible());
    QCOMPARE(f.openStatistics(), s);
    QVERIFY(s->isVisible());
    QCOMPARE(control<QComboBox>(s, u"Combo4"_s)->currentText(), u"一季度"_s);
    QCOMPARE(control<QComboBox>(s, u"Combo3"_s)->currentText(), u"月度选择"_s);
    QVERIFY(control<QCheckBox>(s, u"Check1"_s)->isChecked());
    QVERIFY(!control<QCheckBox>(s, u"Check2"_s)->isChecked());
    QCOMPARE(reportBox(s), report);
    QCOMPARE(control<QComboBox>(s, u"Combo4"_s)->count(), 4);
}

void TestStatistics::bigWindowCopiesAndSaves()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();

    // Before any report the big window copies an empty box.
    click(s, u"Picture5"_s);
    ReportWindow* big = f.program->reportWindow();
    QVERIFY(big->isVisible());
    QCOMPARE(big->pos(), QPoint(f.main()->x() + f.main()->width(), f.main()->y()));
    QCOMPARE(control<QPlainTextEdit>(big, u"Text1"_s)->toPlainText(), QString());
    QCOMPARE(control(big, u"Picture23"_s)->cursor().shape(), Qt::ArrowCursor);
    click(big, u"Picture1"_s);
    QVERIFY(!big->isVisible());
    QVERIFY(s->isVisible());

    choose(s, u"Combo5"_s, u"2004"_s);
    click(s, u"Picture3"_s);
    const QString report = reportBox(s);
    QVERIFY(report.endsWith(u"2004年总收入金额：300元\n2004年总支出金额：0元\n"_s));
    // A double-click on the report box opens the big window too, with a fresh copy.
    QTest::mouseDClick(control<QPlainTextEdit>(s, u"Text10"_s)->viewport(), Qt::LeftButton);
    QVERIFY(big->isVisible());
    auto* text = control<QPlainTextEdit>(big, u"Text1"_s);
    QCOMPARE(text->toPlainText(), report);

    auto* status = control<QLabel>(big, u"Label1"_s);
    auto* name = control<QLineEdit>(big, u"Text2"_s);
    QTest::mouseClick(name, Qt::LeftButton);
    QCOMPARE(status->text(), u"请注意文件名后加 .txt文本文件扩展名。"_s);
    click(big, u"Picture2"_s);
    QCOMPARE(status->text(), u"未命名文件名，不能保存。"_s);

    click(big, u"Picture23"_s);
    QCOMPARE(name->text(), u"20051119统计结果.txt"_s);
    click(big, u"Picture2"_s);
    QCOMPARE(status->text(), u"统计结果已成功保存。"_s);

    // The edited text is saved and appended; the statistics screen keeps its report.
    text->moveCursor(QTextCursor::End);
    typeText(text, u"备注"_s);
    click(big, u"Picture2"_s);
    QCOMPARE(status->text(), u"统计结果已成功保存。"_s);
    QByteArray expected = gbk::encode(QString(report).replace(u"\n"_s, u"\r\n"_s) + u"\r\n"_s).value();
    expected += gbk::encode(QString(report + u"备注"_s).replace(u"\n"_s, u"\r\n"_s) + u"\r\n"_s).value();
    QCOMPARE(fileBytes(f.dir.filePath(u"20051119统计结果.txt"_s)), expected);
    QCOMPARE(reportBox(s), report);

    // The name box keeps its name; every opening copies the report again.
    click(big, u"Picture1"_s);
    click(s, u"Picture5"_s);
    QCOMPARE(name->text(), u"20051119统计结果.txt"_s);
    QCOMPARE(text->toPlainText(), report);
    QVERIFY(f.messages.isEmpty());
}

void TestStatistics::refusedAndFailedSaves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("setup"); // what the folder holds besides the installation
    QTest::newRow("absolute") << u"/tmp/tallumo_report_test.txt"_s << u"程序目录之内"_s << QString();
    QTest::newRow("leaves the folder") << u"../report.txt"_s << u"程序目录之内"_s << QString();
    QTest::newRow("missing folder") << u"nowhere/report.txt"_s << u"文件夹不存在"_s << QString();
    // The installation's own files and folders: a report there would become records.
    const QString own = u"本程序自己的文件"_s;
    for (const QString& name :
         {u"sz.ini"_s, u"user.ini"_s, u"szlb.ini"_s, u"tallumo.conf"_s, u"tallumo.lock"_s, u"user/user1/zc.ini"_s,
          u"user/../szlb.ini"_s, u"backup"_s, u"backup/r.txt"_s, u"user/r.txt"_s, u"tallumo"_s, u"ZC.INI"_s})
        QTest::newRow(qPrintable(name)) << name << own << QString();
    QTest::newRow("hard link of zc.ini") << u"copy.txt"_s << own << u"hard link"_s;
    QTest::newRow("link to the account folder") << u"mine/sz.ini"_s << own << u"link inside"_s;
    // Links out of the program directory, to a folder and to a file not there yet.
    QTest::newRow("folder link outside") << u"link/x.txt"_s << u"程序目录之内"_s << u"link outside"_s;
    QTest::newRow("dangling link outside") << u"new.txt"_s << u"程序目录之内"_s << u"dangling"_s;
    // A named pipe (with a reader, so that a blocking open would go through) and a folder.
    QTest::newRow("pipe") << u"pipe.txt"_s << u"不是普通文件"_s << u"pipe"_s;
    QTest::newRow("folder") << u"."_s << u"不是普通文件"_s << QString();
}

namespace {

// Every entry below the folder, links not followed, with the bytes of each regular file.
QStringList tree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = info.filePath();
        if (info.isSymLink())
            entry += u" -> "_s + info.symLinkTarget();
        else if (info.isFile())
            entry += u' ' + QString::fromLatin1(fileBytes(info.filePath()).toHex());
        entries.append(entry);
    }
    entries.sort();
    return entries;
}

} // namespace

// Whatever the name, a refused or failed save writes nothing: not into the ledger, not
// outside the program directory, not even an empty file.
void TestStatistics::refusedAndFailedSaves()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(QString, setup);
    Fixture f;
    QTemporaryDir outside;
    const QDir dir(f.dir.path());
    int reader = -1;
    if (setup == u"hard link"_s) {
        QVERIFY(::link(QFile::encodeName(dir.filePath(u"zc.ini"_s)).constData(),
                       QFile::encodeName(dir.filePath(u"copy.txt"_s)).constData()) == 0);
    } else if (setup == u"link inside"_s) {
        QVERIFY(QFile::link(u"user/user1"_s, dir.filePath(u"mine"_s)));
    } else if (setup == u"link outside"_s) {
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"link"_s)));
    } else if (setup == u"dangling"_s) {
        QVERIFY(QFile::link(outside.filePath(u"new.txt"_s), dir.filePath(u"new.txt"_s)));
    } else if (setup == u"pipe"_s) {
        const QByteArray pipe = QFile::encodeName(dir.filePath(u"pipe.txt"_s));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
    }
    StatisticsScreen* s = f.openStatistics();
    choose(s, u"Combo5"_s, u"2005"_s);
    click(s, u"Picture3"_s);
    click(s, u"Picture5"_s);
    ReportWindow* big = f.program->reportWindow();
    control<QLineEdit>(big, u"Text2"_s)->setText(name);
    const QStringList before = tree(dir.path());
    click(big, u"Picture2"_s);
    const QString status = control<QLabel>(big, u"Label1"_s)->text();
    QVERIFY2(status.contains(reason), qPrintable(status));
    QVERIFY(status != u"统计结果已成功保存。"_s);
    QCOMPARE(tree(dir.path()), before);
    QCOMPARE(tree(outside.path()), QStringList());
    QVERIFY(!QFile::exists(u"/tmp/tallumo_report_test.txt"_s));
    if (reader >= 0) {
        char byte = 0;
        QCOMPARE(::read(reader, &byte, 1), ssize_t(0)); // nothing went into the pipe
        ::close(reader);
    }
    QVERIFY(f.messages.isEmpty());
}

void TestStatistics::monthCurve()
{
    Fixture f;
    f.clickMain(u"Label5"_s);
    QPointer<MonthCurveWindow> curve = f.program->monthCurveWindow();
    QVERIFY(curve->isVisible());
    QCOMPARE(curve->windowTitle(), u"2005年11月数据统计曲线"_s);
    QCOMPARE(curve->size(), QSize(367, 251));
    checkPair(f.main(), curve);
    QCOMPARE(control<QLabel>(curve, u"Label1_0"_s)->text(), u"1"_s);
    QCOMPARE(control<QLabel>(curve, u"Label1_30"_s)->text(), u"31"_s);
    QCOMPARE(control(curve, u"Label1_30"_s)->geometry(), twipsRect(30 + 176 * 30, 3360, 165, 150));
    QWidget* area = control(curve, u"Picture1"_s);
    QCOMPARE(area->geometry(), twipsRect(30, 0, 5445, 3375));

    // Day 5: income 500 at y = 3375 - 1000 - 100, expense 200 at 3375 - 400 - 100;
    // day 10: last year's 300; day 20: expense 50; the zero line at 3275, in pixels.
    const QImage picture = area->grab().toImage();
    auto at = [&](int xTwips, int yTwips) { return picture.pixelColor(twipsToPixels(xTwips), twipsToPixels(yTwips)); };
    const QColor green(0, 128, 0), red(255, 0, 0);
    QCOMPARE(at(850, 2275), green);
    QCOMPARE(at(850, 2875), red);
    QCOMPARE(at(1700, 3375 - 600 - 100), green);
    QCOMPARE(at(3400, 3375 - 100 - 100), red);
    QCOMPARE(at(170 * 25, 3275), red); // both zero: the expense line lies over the income line
    QCOMPARE(at(170 * 25, 1500), picture.pixelColor(350, 5));

    // Closing destroys the window; the next opening makes a new one with the same curves.
    curve->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(curve.isNull());
    f.clickMain(u"Label5"_s);
    MonthCurveWindow* again = f.program->monthCurveWindow();
    QVERIFY(again->isVisible());
    QCOMPARE(control(again, u"Picture1"_s)->grab().toImage(), picture);
    QCOMPARE(again->totals().income[4], qint64(500));
    QVERIFY(f.messages.isEmpty());
}

namespace {

// Runs an export from the statistics screen into the path and waits for its outcome.
QString exportTo(StatisticsScreen* s, const QString& path)
{
    setSaveDialogHook([path](const QString&) { return path; });
    click(s, u"Picture6"_s);
    setSaveDialogHook({});
    if (!QTest::qWaitFor([s] { return !s->exporter()->busy(); }, 20000))
        return u"<still busy>"_s;
    QCoreApplication::processEvents();
    return control<QLabel>(s, u"statusLine"_s)->toolTip();
}

// The daily totals' ledger of the curve tests: one record a day of November.
LedgerStore curveLedger(qint64 incomeADay, qint64 expenseADay)
{
    std::vector<Record> income, expense;
    for (int d = 1; d <= 31; ++d) {
        const QString date = u"200511%1"_s.arg(d, 2, 10, QChar(u'0'));
        income.push_back({date, std::int32_t(incomeADay * ((d % 3) + 1) / 3), u"工资"_s, u""_s});
        expense.push_back({date, std::int32_t(expenseADay * ((d % 5) + 1) / 5), u"餐饮"_s, u""_s});
    }
    LedgerStore store;
    store.table(Side::Income) = RecordTable::fromRecords(income);
    store.table(Side::Expense) = RecordTable::fromRecords(expense);
    return store;
}

} // namespace

void TestStatistics::exportAndChartButtonsInFreeSpace()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();
    const QStringList added = {u"Picture6"_s, u"Picture7"_s, u"statusLine"_s};
    QWidget* exportButton = control(s, u"Picture6"_s);
    QWidget* chartButton = control(s, u"Picture7"_s);
    QVERIFY(exportButton->isVisible() && chartButton->isVisible());
    QVERIFY(!control(s, u"statusLine"_s)->isVisible());
    QCOMPARE(exportButton->cursor().shape(), Qt::BitmapCursor);
    // Inside the window, clear of every defined control.
    for (const QString& name : added) {
        const QRect area = control(s, name)->geometry();
        QVERIFY(s->rect().contains(area));
        for (QWidget* other : s->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!other->objectName().isEmpty() && !added.contains(other->objectName()))
                QVERIFY2(!other->geometry().intersects(area), qPrintable(name + u" over "_s + other->objectName()));
        }
    }
    // Without the new controls the screen is as it was: they change no pixel outside
    // their own places.
    const QImage with = s->grab().toImage();
    for (const QString& name : added)
        control(s, name)->hide();
    const QImage without = s->grab().toImage();
    exportButton->show();
    chartButton->show();
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QPoint p(x, y);
            if (exportButton->geometry().contains(p) || chartButton->geometry().contains(p))
                continue;
            QVERIFY2(with.pixel(p) == without.pixel(p), qPrintable(u"%1,%2"_s.arg(x).arg(y)));
        }
    }
    // The defined controls keep their places.
    QCOMPARE(control(s, u"Picture4"_s)->geometry(), twipsRect(5040, 180, 345, 345));
    QCOMPARE(control(s, u"Text10"_s)->geometry(), twipsRect(360, 2445, 4875, 1515));
    QCOMPARE(control(s, u"Picture5"_s)->geometry(), twipsRect(4095, 2055, 1080, 270));
}

void TestStatistics::exportFromTheScreen()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();
    const QByteArray income = fileBytes(f.dir.filePath(u"sz.ini"_s));
    const QByteArray expense = fileBytes(f.dir.filePath(u"zc.ini"_s));

    // No report yet: every record; the dialog starts in the program directory with
    // today's name.
    QString suggested;
    setSaveDialogHook([&](const QString& path) {
        suggested = path;
        return QString();
    });
    click(s, u"Picture6"_s);
    setSaveDialogHook({});
    QCOMPARE(suggested, QDir(f.dir.path()).filePath(u"收支明细-20051119.xlsx"_s));
    QVERIFY(!s->exporter()->busy());

    const QString all = f.dir.filePath(u"全部.csv"_s);
    QString status = exportTo(s, all);
    QVERIFY2(status.startsWith(u"已导出 5 条记录"_s), qPrintable(status));
    QCOMPARE(fileBytes(all).count("\r\n"), 6);

    // The November report: its four records.
    choose(s, u"Combo3"_s, u"11"_s);
    click(s, u"Picture1"_s);
    const QString november = f.dir.filePath(u"十一月.csv"_s);
    status = exportTo(s, november);
    QVERIFY2(status.startsWith(u"已导出 4 条记录"_s), qPrintable(status));
    QCOMPARE(fileBytes(november),
             QStringView(
                 u"\uFEFF日期,收支,金额,类别,说明\r\n20051105,收入,500,工资,十一月\r\n20041110,收入,300,兼职,去年\r\n"
                 u"20051105,支出,200,餐饮,聚餐\r\n20051120,支出,50,交通,车费\r\n")
                 .toUtf8());

    // A ledger file's name gets .xlsx: the ledger file is never replaced.
    status = exportTo(s, f.dir.filePath(u"sz.ini"_s));
    QVERIFY2(status.contains(u"sz.ini.xlsx"_s), qPrintable(status));
    QVERIFY(fileBytes(f.dir.filePath(u"sz.ini.xlsx"_s)).startsWith("PK"));

    // Asked about replacing the file that is really written, and only that one.
    QStringList questions;
    setQuestionHook([&](const QString& text) {
        questions.append(text);
        return false; // the second answer: replace
    });
    status = exportTo(s, f.dir.filePath(u"sz.ini"_s));
    setQuestionHook({});
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains(u"sz.ini.xlsx 已经存在"_s), qPrintable(questions[0]));
    QVERIFY2(status.contains(u"sz.ini.xlsx"_s), qPrintable(status));

    // A link to a ledger file is refused whatever its ending: nothing is asked, the ledger
    // file keeps its bytes.
    QVERIFY(QFile::link(f.dir.filePath(u"sz.ini"_s), f.dir.filePath(u"link.csv"_s)));
    status = exportTo(s, f.dir.filePath(u"link.csv"_s));
    QVERIFY2(status.startsWith(u"导出失败："_s) && status.contains(u"本程序自己的文件"_s), qPrintable(status));

    // A folder that cannot be made: the status line tells why, nothing is left.
    writeFileBytes(f.dir.filePath(u"plain"_s), "x");
    status = exportTo(s, f.dir.filePath(u"plain/导出.xlsx"_s));
    QVERIFY2(status.startsWith(u"导出失败："_s), qPrintable(status));
    QVERIFY(control(s, u"statusLine"_s)->isVisible());
    QVERIFY(control(s, u"Picture6"_s)->isEnabled());

    QCOMPARE(fileBytes(f.dir.filePath(u"sz.ini"_s)), income);
    QCOMPARE(fileBytes(f.dir.filePath(u"zc.ini"_s)), expense);
    QVERIFY(f.messages.isEmpty());
}

void TestStatistics::categoryChart()
{
    Fixture f;
    StatisticsScreen* s = f.openStatistics();
    // With no report: every record.
    click(s, u"Picture7"_s);
    CategoryChartWindow* chart = s->categoryChart();
    QVERIFY(chart && chart->isVisible());
    QCOMPARE(chart->objectName(), u"fenlei"_s);
    QCOMPARE(chart->caption(), u"全部记录"_s);
    QCOMPARE(chart->split(Side::Income).total, qint64(880));

    choose(s, u"Combo3"_s, u"11"_s);
    click(s, u"Picture1"_s);
    click(s, u"Picture7"_s);
    QCOMPARE(chart->caption(), u"11月份"_s);
    const CategorySplit& spent = chart->split(Side::Expense);
    QVERIFY((spent.rows == std::vector<CategorySum>{{u"餐饮"_s, 200, 1}, {u"交通"_s, 50, 1}}));
    QCOMPARE(spent.total, qint64(250));
    QCOMPARE(chart->split(Side::Income).total, qint64(800));

    // The picture: the expense panel's bars start at x 144, 230 px for the largest, in
    // proportion below it; each row is 22 px, the first at y 70.
    const QImage picture = chart->grab().toImage();
    const QColor red(220, 40, 40);
    QCOMPARE(picture.pixelColor(150, 81), red);
    QCOMPARE(picture.pixelColor(144 + 225, 81), red);
    QCOMPARE(picture.pixelColor(144 + 50, 103), red);
    QCOMPARE(picture.pixelColor(144 + 65, 103), QColor(Qt::white));
    QCOMPARE(chart->toolTipAt(QPoint(200, 81)), u"餐饮：1 笔记录"_s);
    QCOMPARE(chart->toolTipAt(QPoint(200, 103)), u"交通：1 笔记录"_s);
    QCOMPARE(chart->toolTipAt(QPoint(200, 5)), QString());
}

void TestStatistics::curveWithinTheFixedScaleKeepsItsPixels()
{
    // Days up to 1500 yuan of income and expense, and negative ones, fit the fixed scale.
    LedgerStore store = curveLedger(1500, -40);
    MonthCurveWindow window;
    window.DrawMonthCurve(store, u"11"_s, u"2005年11月19日"_s);
    QWidget* area = control(&window, u"Picture1"_s);
    QVERIFY(!window.findChild<CurveArea*>()->scale().fitted);
    const QImage drawn = area->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The drawing as it has always been made: 2 twips a yuan, whole pixels, one-pixel
    // lines without smoothing.
    QImage before(drawn.size(), QImage::Format_RGB32);
    before.fill(drawn.pixelColor(drawn.width() - 1, 0));
    QPainter painter(&before);
    const DailyTotals totals = monthDailyTotals(store, u"11"_s);
    for (const auto& [days, colour] :
         {std::pair{totals.income, QColor(0, 128, 0)}, {totals.expense, QColor(255, 0, 0)}}) {
        QPoint pixels[31];
        for (int d = 1; d <= 31; ++d) {
            const qint64 y = 3375 - 2 * days[size_t(d - 1)] - 100;
            pixels[d - 1] = QPoint(twipsToPixels(d == 1 ? 0 : 170 * d), twipsToPixels(double(y)));
        }
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(pixels, 31);
    }
    painter.end();
    QCOMPARE(drawn, before);
}

void TestStatistics::curveOfLargeDaysFits()
{
    // Income up to 8500 yuan a day: above the fixed scale's top at about 1637.
    LedgerStore store = curveLedger(8500, 3000);
    MonthCurveWindow window;
    window.DrawMonthCurve(store, u"11"_s, u"2005年11月19日"_s);
    CurveArea* area = window.findChild<CurveArea*>();
    QVERIFY(area->scale().fitted);
    QCOMPARE(area->scale().topValue, qint64(8500));
    const QImage drawn = area->grab().toImage();
    const DailyTotals totals = monthDailyTotals(store, u"11"_s);
    // Every day's point is drawn inside the area, in its colour.
    for (const auto& [days, colour] :
         {std::pair{totals.income, QColor(0, 128, 0)}, {totals.expense, QColor(255, 0, 0)}}) {
        const std::array<QPointF, 31> points = curvePoints(days, area->scale());
        for (int d = 1; d <= 31; ++d) {
            const QPoint pixel = (points[size_t(d - 1)] / kTwipsPerPixel).toPoint();
            QVERIFY2(drawn.rect().contains(pixel), qPrintable(QString::number(d)));
            bool found = false;
            for (int dx = -1; dx <= 1 && !found; ++dx) {
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    const QPoint p = pixel + QPoint(dx, dy);
                    found = drawn.rect().contains(p) && drawn.pixelColor(p) == colour;
                }
            }
            QVERIFY2(found, qPrintable(u"day %1"_s.arg(d)));
        }
    }
}

QTEST_MAIN(TestStatistics)
#include "test_statistics.moc"
