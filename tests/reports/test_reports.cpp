#include "base/clock.h"
#include "base/gbk.h"
#include "file_size_limit.h"
#include "ledger/ledger_store.h"
#include "reports/month_curve.h"
#include "reports/period_report.h"
#include "reports/report_file.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

using Records = QList<Record>;
using DayMap = QMap<int, qint64>;
using Lines = QStringList;

Q_DECLARE_METATYPE(PeriodKind)

namespace {

// A ledger as the program holds it after loading: the records are written as the two
// record files of a folder and read back by the loader.
LedgerStore makeStore(const Records& income, const Records& expense)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const Records& records) {
        QString text;
        for (const Record& r : records)
            text += r.date + u"\r\n"_s + QString::number(r.amount) + u"\r\n"_s + r.category + u"\r\n"_s +
                    r.description + u"\r\n"_s;
        text += u"\r\n"_s;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(gbk::encode(text).value()) < 0)
            qFatal("cannot write the test ledger");
    };
    write(u"sz.ini"_s, income);
    write(u"zc.ini"_s, expense);
    LoadOutcome out = loadLedger(dir.path());
    if (out.error)
        qFatal("cannot load the test ledger");
    return std::move(out.store);
}

// Lines joined as a report writes them: each ended by CR LF.
QString crlf(const Lines& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u"\r\n"_s;
    return text;
}

const QString kSep = QString(45, u'-');

// The five lines of one listed record.
Lines recordLines(const QString& word, const QString& y, const QString& m, const QString& d, const QString& amount,
                  const QString& category, const QString& description)
{
    return {word + u"日期："_s + y + u"年"_s + m + u"月"_s + d + u"日"_s, word + u"金额："_s + amount + u" 元"_s,
            word + u"类别："_s + category, word + u"说明："_s + description, kSep};
}

} // namespace

class TestReports : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void periodReport_data();
    void periodReport();
    void noReportLeavesTheBoxAlone_data();
    void noReportLeavesTheBoxAlone();
    void quarterMonthsSurviveUnknownKeys();
    void periodTotalsPassThe32BitRange();
    void boxLayoutKeepsRecordsTogether();
    void loneCrStaysInItsLine();
    void dailyTotals_data();
    void dailyTotals();
    void curvePointsAndCaption();
    void reportNames_data();
    void reportNames();
    void savesAppendByteExactly();
    void failedSavesLeaveTheFileAlone();
};

void TestReports::periodReport_data()
{
    QTest::addColumn<PeriodKind>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("incomeBox");
    QTest::addColumn<int>("expenseBox");
    QTest::addColumn<Records>("income");
    QTest::addColumn<Records>("expense");
    QTest::addColumn<Lines>("expected");

    const Records example_income{{u"20050312"_s, 500, u"工资"_s, u"三月工资"_s}};
    const Records example_expense{{u"20040301"_s, 20, u"餐饮"_s, u"午饭"_s}};
    QTest::newRow("worked example")
        << PeriodKind::Month << u"03"_s << 1 << 1 << example_income << example_expense
        << (Lines{u"03月份个人理财情况统计"_s, QString(), u"收入情况明细表："_s} +
            recordLines(u"收入"_s, u"2005"_s, u"03"_s, u"12"_s, u"500"_s, u"工资"_s, u"三月工资"_s) +
            Lines{u"支出情况明细表："_s} +
            recordLines(u"支出"_s, u"2004"_s, u"03"_s, u"01"_s, u"20"_s, u"餐饮"_s, u"午饭"_s) +
            Lines{u"03月份总收入金额：500元"_s, u"03月份总支出金额：20元"_s});

    QTest::newRow("period without records")
        << PeriodKind::Month << u"12"_s << 1 << 1 << example_income << example_expense
        << Lines{u"12月份个人理财情况统计"_s, QString(),
                 u"收入情况明细表："_s,       u"支出情况明细表："_s,
                 u"12月份总收入金额：0元"_s,  u"12月份总支出金额：0元"_s};
    QTest::newRow("placeholder key, empty ledger")
        << PeriodKind::Month << u"月度选择"_s << 1 << 1 << Records{} << Records{}
        << Lines{u"月度选择月份个人理财情况统计"_s,
                 QString(),
                 u"收入情况明细表："_s,
                 u"支出情况明细表："_s,
                 u"月度选择月份总收入金额：0元"_s,
                 u"月度选择月份总支出金额：0元"_s};

    // Form B and C: one side only, with its own title and total.
    QTest::newRow("income only") << PeriodKind::Year << u"2005"_s << 1 << 0 << example_income << example_expense
                                 << (Lines{u"2005年个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s} +
                                     recordLines(u"收入"_s, u"2005"_s, u"03"_s, u"12"_s, u"500"_s, u"工资"_s,
                                                 u"三月工资"_s) +
                                     Lines{u"2005年总收入金额：500元"_s});
    QTest::newRow("expense only") << PeriodKind::Quarter << u"一季度"_s << 0 << 1 << example_income << example_expense
                                  << (Lines{u"一季度个人理财支出情况统计"_s, QString(), u"支出情况明细表："_s} +
                                      recordLines(u"支出"_s, u"2004"_s, u"03"_s, u"01"_s, u"20"_s, u"餐饮"_s,
                                                  u"午饭"_s) +
                                      Lines{u"一季度总支出金额：20元"_s});

    // The month of every year, in table order; the year report takes the first four
    // characters; negative amounts keep their sign.
    const Records mixed{
        {u"20061105"_s, 7, u"a"_s, u"x"_s}, {u"20051101"_s, -3, u"b"_s, u"y"_s}, {u"20051201"_s, 9, u"c"_s, u"z"_s}};
    QTest::newRow("month of every year, table order")
        << PeriodKind::Month << u"11"_s << 1 << 0 << mixed << Records{}
        << (Lines{u"11月份个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s} +
            recordLines(u"收入"_s, u"2006"_s, u"11"_s, u"05"_s, u"7"_s, u"a"_s, u"x"_s) +
            recordLines(u"收入"_s, u"2005"_s, u"11"_s, u"01"_s, u"-3"_s, u"b"_s, u"y"_s) +
            Lines{u"11月份总收入金额：4元"_s});
    QTest::newRow("year") << PeriodKind::Year << u"2005"_s << 0 << 1 << Records{} << mixed
                          << (Lines{u"2005年个人理财支出情况统计"_s, QString(), u"支出情况明细表："_s} +
                              recordLines(u"支出"_s, u"2005"_s, u"11"_s, u"01"_s, u"-3"_s, u"b"_s, u"y"_s) +
                              recordLines(u"支出"_s, u"2005"_s, u"12"_s, u"01"_s, u"9"_s, u"c"_s, u"z"_s) +
                              Lines{u"2005年总支出金额：6元"_s});

    // Short and odd date texts: a part beyond the end is empty.
    const Records odd{
        {u"200503"_s, 1, u"k"_s, u"d"_s}, {u"2005"_s, 2, u"k"_s, u"d"_s}, {u"2005x3"_s, 4, u"k"_s, u"d"_s}};
    QTest::newRow("date without day") << PeriodKind::Month << u"03"_s << 1 << 0 << odd << Records{}
                                      << (Lines{u"03月份个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s} +
                                          recordLines(u"收入"_s, u"2005"_s, u"03"_s, QString(), u"1"_s, u"k"_s,
                                                      u"d"_s) +
                                          Lines{u"03月份总收入金额：1元"_s});
    QTest::newRow("empty key matches a date without month")
        << PeriodKind::Month << QString() << 1 << 0 << odd << Records{}
        << (Lines{u"月份个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s} +
            recordLines(u"收入"_s, u"2005"_s, QString(), QString(), u"2"_s, u"k"_s, u"d"_s) +
            Lines{u"月份总收入金额：2元"_s});
    QTest::newRow("odd month text") << PeriodKind::Month << u"x3"_s << 1 << 0 << odd << Records{}
                                    << (Lines{u"x3月份个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s} +
                                        recordLines(u"收入"_s, u"2005"_s, u"x3"_s, QString(), u"4"_s, u"k"_s, u"d"_s) +
                                        Lines{u"x3月份总收入金额：4元"_s});
}

void TestReports::periodReport()
{
    QFETCH(PeriodKind, kind);
    QFETCH(QString, key);
    QFETCH(int, incomeBox);
    QFETCH(int, expenseBox);
    QFETCH(Records, income);
    QFETCH(Records, expense);
    QFETCH(Lines, expected);

    const LedgerStore store = makeStore(income, expense);
    PeriodReportState state;
    const std::optional<QString> text = BuildPeriodReport(kind, key, {incomeBox, expenseBox}, store, state);
    QVERIFY(text);
    QCOMPARE(*text, crlf(expected));
}

void TestReports::noReportLeavesTheBoxAlone_data()
{
    QTest::addColumn<int>("incomeBox");
    QTest::addColumn<int>("expenseBox");
    QTest::newRow("both clear") << 0 << 0;
    QTest::newRow("income greyed") << 2 << 1;
    QTest::newRow("expense greyed") << 1 << 2;
    QTest::newRow("both greyed") << 2 << 2;
    QTest::newRow("greyed and clear") << 0 << 2;
}

void TestReports::noReportLeavesTheBoxAlone()
{
    QFETCH(int, incomeBox);
    QFETCH(int, expenseBox);
    const LedgerStore store = makeStore({{u"20050312"_s, 500, u"工资"_s, u"三月"_s}}, {});
    PeriodReportState state;
    state.incomeTotal = 11;
    state.expenseTotal = 22;
    QVERIFY(!BuildPeriodReport(PeriodKind::Month, u"03"_s, {incomeBox, expenseBox}, store, state));
    // Nothing was reset either.
    QCOMPARE(state.incomeTotal, qint64(11));
    QCOMPARE(state.expenseTotal, qint64(22));
}

void TestReports::quarterMonthsSurviveUnknownKeys()
{
    const LedgerStore store = makeStore({{u"20050115"_s, 1, u"a"_s, u"jan"_s},
                                         {u"20050420"_s, 10, u"a"_s, u"apr"_s},
                                         {u"20050630"_s, 100, u"a"_s, u"jun"_s}},
                                        {});
    PeriodReportState state;
    // Before any quarter was chosen, an unknown key matches nothing.
    QCOMPARE(BuildPeriodReport(PeriodKind::Quarter, u"季度选择"_s, {1, 0}, store, state).value(),
             crlf({u"季度选择个人理财收入情况统计"_s, QString(), u"收入情况明细表："_s, u"季度选择总收入金额：0元"_s}));
    QVERIFY(BuildPeriodReport(PeriodKind::Quarter, u"二季度"_s, {1, 0}, store, state));
    QCOMPARE(state.incomeTotal, qint64(110));
    // Afterwards it lists the months of the last recognised quarter under its own name.
    const QString text = BuildPeriodReport(PeriodKind::Quarter, u"第二季"_s, {1, 0}, store, state).value();
    QVERIFY(text.startsWith(u"第二季个人理财收入情况统计\r\n"_s));
    QVERIFY(text.contains(u"说明：apr\r\n"_s));
    QVERIFY(text.contains(u"说明：jun\r\n"_s));
    QVERIFY(!text.contains(u"说明：jan"_s));
    QVERIFY(text.endsWith(u"第二季总收入金额：110元\r\n"_s));
    // The month and year reports do not touch the quarter months.
    BuildPeriodReport(PeriodKind::Month, u"01"_s, {1, 0}, store, state);
    QCOMPARE(state.quarterMonths, (std::array<QString, 3>{u"04"_s, u"05"_s, u"06"_s}));
    BuildPeriodReport(PeriodKind::Quarter, u"四季度"_s, {1, 0}, store, state);
    QCOMPARE(state.quarterMonths, (std::array<QString, 3>{u"10"_s, u"11"_s, u"12"_s}));
}

void TestReports::periodTotalsPassThe32BitRange()
{
    const LedgerStore store =
        makeStore({{u"20050101"_s, 2'000'000'000, u"a"_s, u"x"_s}, {u"20050102"_s, 2'000'000'000, u"a"_s, u"y"_s}},
                  {{u"20050103"_s, -2'147'483'647, u"b"_s, u"z"_s}, {u"20050104"_s, -2'147'483'647, u"b"_s, u"w"_s}});
    PeriodReportState state;
    const QString text = BuildPeriodReport(PeriodKind::Year, u"2005"_s, {1, 1}, store, state).value();
    QVERIFY(text.endsWith(u"2005年总收入金额：4000000000元\r\n2005年总支出金额：-4294967294元\r\n"_s));
    QCOMPARE(state.incomeTotal, 4'000'000'000LL);
    QCOMPARE(state.expenseTotal, -4'294'967'294LL);
}

void TestReports::boxLayoutKeepsRecordsTogether()
{
    Records seven;
    for (int i = 1; i <= 7; ++i)
        seven.append({u"2005030%1"_s.arg(i), i, u"k"_s, u"d"_s});
    const LedgerStore store = makeStore(seven, {{u"20050301"_s, 9, u"k"_s, u"d"_s}});
    PeriodReportState textState, boxState;
    const QString text = BuildPeriodReport(PeriodKind::Month, u"03"_s, {1, 1}, store, textState).value();
    const QString box =
        BuildPeriodReport(PeriodKind::Month, u"03"_s, {1, 1}, store, boxState, ReportLayout::Box).value();
    // The same lines; paragraphs end after the fifth record and after the last line.
    QCOMPARE(QString(box).replace(QChar::LineSeparator, u'\n').replace(u"\n"_s, u"\r\n"_s), text);
    const QStringList paragraphs = box.split(u'\n');
    QCOMPARE(paragraphs.size(), 3);
    QVERIFY(paragraphs[0].endsWith(u"收入说明：d"_s + QChar(QChar::LineSeparator) + kSep));
    QVERIFY(paragraphs[1].endsWith(u"03月份总支出金额：9元"_s));
    QCOMPARE(paragraphs[2], QString());
    QCOMPARE(boxState.incomeTotal, textState.incomeTotal);
}

// A lone CR read from a file in a field is no line break of the report: neither the
// report box nor the saved file gains a line from it.
void TestReports::loneCrStaysInItsLine()
{
    const LedgerStore store = makeStore({{u"20050301"_s, 5, u"k\rx"_s, u"a\rb"_s}}, {});
    PeriodReportState textState, boxState;
    const QString text = BuildPeriodReport(PeriodKind::Month, u"03"_s, {1, 0}, store, textState).value();
    const QString box =
        BuildPeriodReport(PeriodKind::Month, u"03"_s, {1, 0}, store, boxState, ReportLayout::Box).value();
    QVERIFY(text.contains(u"收入类别：k x\r\n收入说明：a b\r\n"_s));
    QCOMPARE(QString(box).replace(QChar::LineSeparator, u'\n').replace(u"\n"_s, u"\r\n"_s), text);
    const QByteArray bytes = reportFileBytes(text).value();
    QCOMPARE(bytes.count("\r\n"), text.count(u"\r\n"_s) + 1);
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
}

void TestReports::dailyTotals_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<Records>("income");
    QTest::addColumn<Records>("expense");
    QTest::addColumn<DayMap>("incomeDays");
    QTest::addColumn<DayMap>("expenseDays");

    QTest::newRow("empty ledger") << u"11"_s << Records{} << Records{} << DayMap{} << DayMap{};
    QTest::newRow("other years count, same day adds up") << u"11"_s
                                                         << Records{{u"20051105"_s, 100, u"a"_s, u""_s},
                                                                    {u"19991105"_s, 20, u"a"_s, u""_s},
                                                                    {u"20051205"_s, 7, u"a"_s, u""_s}}
                                                         << Records{{u"20051131"_s, 3, u"b"_s, u""_s},
                                                                    {u"20051101"_s, 4, u"b"_s, u""_s},
                                                                    {u"20051101"_s, 5, u"b"_s, u""_s}}
                                                         << DayMap{{5, 120}} << DayMap{{1, 9}, {31, 3}};
    QTest::newRow("days 00 and 32 are left out")
        << u"03"_s << Records{{u"20050300"_s, 1, u"a"_s, u""_s}, {u"20050332"_s, 2, u"a"_s, u""_s}}
        << Records{{u"20050399"_s, 3, u"b"_s, u""_s}} << DayMap{} << DayMap{};
    // The day is the leading number of characters 7-8: "5x" is day 5, " 7" is day 7,
    // "x5" and an empty day give 0 and are left out.
    QTest::newRow("leading number rule") << u"03"_s
                                         << Records{{u"2005035x"_s, 1, u"a"_s, u""_s},
                                                    {u"200503 7"_s, 2, u"a"_s, u""_s},
                                                    {u"200503x5"_s, 4, u"a"_s, u""_s},
                                                    {u"200503"_s, 8, u"a"_s, u""_s},
                                                    {u"2005033"_s, 16, u"a"_s, u""_s}}
                                         << Records{} << DayMap{{5, 1}, {7, 2}, {3, 16}} << DayMap{};
    QTest::newRow("sums beyond 32 bits") << u"01"_s
                                         << Records{{u"20050102"_s, 2'000'000'000, u"a"_s, u""_s},
                                                    {u"20060102"_s, 2'000'000'000, u"a"_s, u""_s}}
                                         << Records{} << DayMap{{2, 4'000'000'000LL}} << DayMap{};
}

void TestReports::dailyTotals()
{
    QFETCH(QString, month);
    QFETCH(Records, income);
    QFETCH(Records, expense);
    QFETCH(DayMap, incomeDays);
    QFETCH(DayMap, expenseDays);

    const DailyTotals totals = monthDailyTotals(makeStore(income, expense), month);
    for (int d = 1; d <= 31; ++d) {
        QCOMPARE(totals.income[size_t(d - 1)], incomeDays.value(d));
        QCOMPARE(totals.expense[size_t(d - 1)], expenseDays.value(d));
    }
}

void TestReports::curvePointsAndCaption()
{
    // Within the fixed scale: 2 twips a yuan, zero at 100 twips above the bottom.
    DailyTotals small;
    small.income[0] = 10;    // day 1
    small.income[9] = 500;   // day 10
    small.expense[30] = -45; // day 31, on the last pixel row
    small.expense[3] = 1637; // day 4, on the top row
    const CurveScale fixed = curveScale(small);
    QVERIFY(!fixed.fitted);
    QCOMPARE(fixed.twipsPerYuan, 2.0);
    QCOMPARE(fixed.zeroY, 3275.0);
    const std::array<QPointF, 31> points = curvePoints(small.income, fixed);
    QCOMPARE(points[0], QPointF(0, 3375 - 20 - 100));
    QCOMPARE(points[1], QPointF(340, 3275));
    QCOMPARE(points[9], QPointF(1700, 3375 - 1000 - 100));
    QCOMPARE(curvePoints(small.expense, fixed)[30], QPointF(5270, 3375 + 90 - 100));
    DailyTotals below = small;
    below.expense[30] = -50; // off the last row
    QVERIFY(curveScale(below).fitted);

    // A day above or below the area fits the scale: the largest magnitude rounded up to
    // two digits lies on the top grid line, 225 twips below the top; the zero line stays
    // while the negative days show under it.
    const struct
    {
        const char* name;
        qint64 high, low; // the largest and the smallest day
        qint64 top, bottom;
        double zeroY;
    } cases[] = {
        {"just above the top", 1646, 0, 1700, 0, 3275},
        {"8500 a day", 8500, 0, 8500, 0, 3275},
        {"past 32 bits", 3LL * 2147483647, 0, 6500000000, 0, 3275},
        {"small negative days keep the zero line", 8500, -100, 8500, -100, 3275},
        {"large negative days move it up", 8500, -8500, 8500, -8500, 225 + 3050 / 2.0},
        {"only negative days", 0, -2000, 0, -2000, 225},
    };
    for (const auto& c : cases) {
        DailyTotals totals;
        totals.income[4] = c.high;
        totals.expense[20] = c.low;
        const CurveScale scale = curveScale(totals);
        QVERIFY2(scale.fitted, c.name);
        QVERIFY2(scale.topValue == c.top, c.name);
        QVERIFY2(scale.bottomValue == c.bottom, c.name);
        QVERIFY2(qAbs(scale.zeroY - c.zeroY) < 1e-6, c.name);
        // Every day of both curves lies inside the area, the grid lines too.
        for (const auto* side : {&totals.income, &totals.expense}) {
            for (const QPointF& p : curvePoints(*side, scale))
                QVERIFY2(p.y() >= 225 - 1e-6 && qRound(p.y() / 15) <= 224, c.name);
        }
        if (c.top > 0)
            QVERIFY2(qAbs(scale.y(c.top) - 225) < 1e-6, c.name);
    }
    QCOMPARE(roundUpTwoDigits(8500), qint64(8500));
    QCOMPARE(roundUpTwoDigits(8501), qint64(8600));
    QCOMPARE(roundUpTwoDigits(99), qint64(99));
    QCOMPARE(roundUpTwoDigits(0), qint64(0));

    QCOMPARE(monthCurveCaption(u"2005年11月19日"_s), u"2005年11月数据统计曲线"_s);
}

void TestReports::reportNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("inside"); // the path below the program directory, or empty when refused
    QTest::newRow("plain") << u"20051119统计结果.txt"_s << u"20051119统计结果.txt"_s;
    QTest::newRow("without extension") << u"report"_s << u"report"_s;
    QTest::newRow("sub folder") << u"sub/r.txt"_s << u"sub/r.txt"_s;
    QTest::newRow("dots that stay inside") << u"sub/../r.txt"_s << u"r.txt"_s;
    QTest::newRow("a ledger name in a folder of the person's") << u"sub/sz.ini"_s << u"sub/sz.ini"_s;
    QTest::newRow("names like the program's own") << u"backup.txt"_s << u"backup.txt"_s;
    QTest::newRow("link to a folder inside") << u"inside/r.txt"_s << u"sub/r.txt"_s;
    // The link leads to sub/deeper; ".." then steps out of sub/deeper, not out of the link.
    QTest::newRow("dots after a link") << u"deep/../r.txt"_s << u"sub/r.txt"_s;
    QTest::newRow("absolute") << u"/tmp/r.txt"_s << QString();
    QTest::newRow("parent") << u"../r.txt"_s << QString();
    QTest::newRow("parent further down") << u"sub/../../r.txt"_s << QString();
    QTest::newRow("line break") << u"a\nb.txt"_s << QString();
    QTest::newRow("tab") << u"a\tb.txt"_s << QString();
    QTest::newRow("ledger file") << u"zclb.ini"_s << QString();
    QTest::newRow("account folder") << u"user/user19/r.txt"_s << QString();
    QTest::newRow("program file") << u"tallumo"_s << QString();
    QTest::newRow("links in a loop") << u"loop/r.txt"_s << QString();
    QTest::newRow("the folder itself") << u"sub/.."_s << QString();
}

void TestReports::reportNames()
{
    QFETCH(QString, name);
    QFETCH(QString, inside);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"sub/deeper"_s));
    QVERIFY(QFile::link(u"sub"_s, dir.filePath(u"inside"_s)));
    QVERIFY(QFile::link(u"sub/deeper"_s, dir.filePath(u"deep"_s)));
    QVERIFY(QFile::link(u"loop"_s, dir.filePath(u"loop"_s)));
    const QString program = dir.filePath(u"tallumo"_s);
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    const ReportTarget target = reportTarget(dir.path(), program, name);
    if (inside.isEmpty()) {
        QVERIFY(target.refusal);
        QVERIFY(!target.refusal->isEmpty());
        QVERIFY(appendReport(dir.path(), program, name, u"r"_s));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System), before);
    } else {
        QVERIFY2(!target.refusal, qPrintable(target.refusal.value_or(QString())));
        QCOMPARE(target.path, QFileInfo(dir.path()).canonicalFilePath() + u'/' + inside);
    }
}

void TestReports::savesAppendByteExactly()
{
    QTemporaryDir dir;
    Clock::setSource([] { return QDate(2005, 11, 19); });
    const QString name = defaultReportFileName();
    Clock::setSource({});
    QCOMPARE(name, u"20051119统计结果.txt"_s);

    const QString path = dir.filePath(name);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    // A report as the window hands it over: its line breaks as the text box keeps them.
    QVERIFY(!appendReport(dir.path(), QString(), name, u"03月份个人理财情况统计\n\n收入情况明细表：\n"_s));
    QVERIFY(!appendReport(dir.path(), QString(), name, u"改过的\r\n"_s));
    // Line and paragraph separators of a text box are line breaks too; a lone CR is none
    // and is written as a space.
    QVERIFY(!appendReport(dir.path(), QString(), name, u"a\u2028b\u2029c\rd"_s));
    QCOMPARE(fileBytes(path),
             QByteArray("old\r\n") +
                 gbk::encode(u"03月份个人理财情况统计\r\n\r\n收入情况明细表：\r\n\r\n改过的\r\n\r\na\r\nb\r\nc d\r\n"_s)
                     .value());

    // A missing file is created; a name with folder parts is relative to the program directory.
    QVERIFY(QDir(dir.path()).mkdir(u"sub"_s));
    QVERIFY(!appendReport(dir.path(), QString(), u"sub/r"_s, u"x"_s));
    QCOMPARE(fileBytes(dir.filePath(u"sub/r"_s)), QByteArray("x\r\n"));
}

void TestReports::failedSavesLeaveTheFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"r.txt"_s);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    // Text GBK cannot hold: refused with the character named, nothing written.
    const std::optional<QString> emoji = appendReport(dir.path(), QString(), u"r.txt"_s, u"好😀"_s);
    QVERIFY(emoji);
    QVERIFY(emoji->contains(u"U+1F600"_s));
    QCOMPARE(fileBytes(path), QByteArray("old\r\n"));

    // A folder that does not exist, and a name that is a folder.
    const std::optional<QString> missing = appendReport(dir.path(), QString(), u"nowhere/r.txt"_s, u"x"_s);
    QVERIFY(missing);
    QVERIFY(missing->contains(u"文件夹不存在"_s));
    QVERIFY(!QFile::exists(dir.filePath(u"nowhere"_s)));
    QVERIFY(appendReport(dir.path(), QString(), u"."_s, u"x"_s));

    // A write that fails (the file size limit stands in for a full disk): the reason is
    // given, an existing file keeps its bytes, and a file the save created is gone again.
    {
        const FileSizeLimit limit(7); // two more bytes: the first write goes through in part
        const std::optional<QString> full = appendReport(dir.path(), QString(), u"r.txt"_s, u"more"_s);
        QVERIFY(full);
        QVERIFY2(full->contains(u"r.txt"_s), qPrintable(*full));
        const std::optional<QString> fresh = appendReport(dir.path(), QString(), u"new.txt"_s, u"more than five"_s);
        QVERIFY(fresh);
    }
    QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath(u"new.txt"_s)));

    // A report file made read-only is not written to, also by the superuser.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const std::optional<QString> readOnly = appendReport(dir.path(), QString(), u"r.txt"_s, u"more"_s);
    QVERIFY(readOnly && readOnly->contains(u"只读"_s));
    QCOMPARE(fileBytes(path), QByteArray("old\r\n"));
}

QTEST_GUILESS_MAIN(TestReports)
#include "test_reports.moc"
