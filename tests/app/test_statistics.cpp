#include "gui_support.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "app/session.h"
#include "base/clock.h"
#include "base/gbk.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "shell/installation.h"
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
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;
    QStringList messages;

    Fixture()
    {
        Clock::setSource([] { return QDate(2005, 11, 19); });
        ensureInstallation(dir.path(), u"mirabolt"_s);
        const RecordTable income = RecordTable::fromRecords({{u"20051105"_s, 500, u"工资"_s, u"十一月"_s},
                                                             {u"20050312"_s, 80, u"奖金"_s, u"三月"_s},
                                                             {u"20041110"_s, 300, u"兼职"_s, u"去年"_s}});
        saveRecords(dir.path(), Side::Income, income);
        const RecordTable expense = RecordTable::fromRecords(
            {{u"20051105"_s, 200, u"餐饮"_s, u"聚餐"_s}, {u"20051120"_s, 50, u"交通"_s, u"车费"_s}});
        saveRecords(dir.path(), Side::Expense, expense);

        setMessageHook([this](const QString& text) { messages.append(text); });
        session = std::make_unique<Session>(dir.filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
        LoginScreen* login = program->loginScreen();
        QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
    }
    ~Fixture()
    {
        setMessageHook({});
        Clock::setSource({});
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
    QCOMPARE(monthButton->shownPicture().toImage(), f.program->images().picture(2).toImage());
    QTest::mouseRelease(monthButton, Qt::LeftButton);
    QCOMPARE(monthButton->shownPicture().toImage(), f.program->images().picture(1).toImage());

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

QTEST_MAIN(TestStatistics)
#include "test_statistics.moc"
