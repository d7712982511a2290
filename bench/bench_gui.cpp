// Window timings on the offscreen platform: the login screen shown, the anonymous
// login up to the summary shown with 100001 + 100001 records, one add through the
// income screen at the end of a nearly full table, a year report shown in the
// statistics screen and the month curve opened over the full ledger.
#include "bench_data.h"
#include "bench_floors.h"
#include "bench_years.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "base/gbk.h"
#include "budget/budget_view.h"
#include "budget/budget_window.h"
#include "entry/entry_screen.h"
#include "finder/finder_window.h"
#include "reports/category_chart_window.h"
#include "reports/month_curve_window.h"
#include "reports/statistics_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "shell/program_group.h"
#include "ui/look.h"
#include "ui/message_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

LedgerFixture& full()
{
    static LedgerFixture f(kLedgerSlots, false);
    return f;
}

void BM_StartToLoginShown(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        Session session(QDir(dir.path()).filePath(u"tallumo"_s));
        Program program(session);
        program.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(program.loginScreen()->isVisible());
        state.PauseTiming();
        program.loginScreen()->hide();
        state.ResumeTiming();
    }
}

// One anonymous login from the login screen: the time from the click on the anonymous
// login button to the main window painted with its summary (MainWindow::firstPainted), or
// -1 if it was not painted. What the program does after that first paint, when the event
// loop is free again, runs after the wait. `before` takes the memory held just before the
// click.
qint64 timeOneLogin(const QString& dir, long* before)
{
    auto session = std::make_unique<Session>(QDir(dir).filePath(u"tallumo"_s));
    auto program = std::make_unique<Program>(*session);
    program->start();
    LoginScreen* login = program->loginScreen();
    QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
    QWidget* anonymous = login->findChild<QWidget*>(u"Picture1"_s);
    QCoreApplication::processEvents();
    if (before && *before == 0)
        *before = residentKiB();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(anonymous, Qt::LeftButton);
    // The main window exists now; its first paint comes from the event loop.
    qint64 shownNs = -1;
    QObject::connect(program->mainWindow(), &MainWindow::firstPainted, [&] { shownNs = clock.nsecsElapsed(); });
    while (shownNs < 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    benchmark::DoNotOptimize(program->mainWindow()->findChild<QLabel*>(u"Label1"_s)->text().size());
    // The work after the first paint, then the end of the run.
    QTest::qWait(1);
    QCoreApplication::processEvents();
    return shownNs;
}

// cold:1 logs in with memory faulted in afresh, as a new process does (the freed memory is
// handed back before each login); cold:0 with memory used before, after one login that is
// not timed. The peak is that of every login run.
void BM_AnonymousLoginToSummary(benchmark::State& state)
{
    const QString dir = full().dir.path();
    const bool cold = state.range(0) != 0;
    resetPeakResident();
    long before = 0;
    if (!cold)
        timeOneLogin(dir, &before);
    for (auto _ : state) {
        if (cold)
            handMemoryBack();
        const qint64 shownNs = timeOneLogin(dir, &before);
        if (shownNs < 0) {
            state.SkipWithError("the main window was not painted");
            break;
        }
        state.SetIterationTime(double(shownNs) / 1e9);
    }
    state.counters["peak_MiB"] = double(peakResidentKiB()) / 1024.0;
    state.counters["before_login_MiB"] = double(before) / 1024.0;
}

// The controls of an entry screen that an add fills in: the button that goes to the
// new-record place, then the date, amount, category and description fields.
struct EntryControls
{
    const char16_t* newRecordButton;
    const char16_t* date;
    const char16_t* amount;
    const char16_t* category;
    const char16_t* description;
};
struct EntryTexts
{
    const char16_t* date;
    const char16_t* amount;
    const char16_t* category;
    const char16_t* description;
};

// Times adds through an entry screen whose table holds 100000 records: from the click on
// the add button to its hint painted (the event loop paints it when it gets to it). Each
// add lands in the last slot: the one before is taken back first.
void timeAdds(benchmark::State& state, QWidget* screen, RecordTable& table, const EntryControls& controls,
              const EntryTexts& texts, QWidget* commit, QLabel* hint, const std::function<void()>& beforeEach = {})
{
    PaintWatch watch;
    hint->installEventFilter(&watch);
    QCoreApplication::processEvents();
    auto text = [](const char16_t* t) { return QString::fromUtf16(t); };
    for (auto _ : state) {
        state.PauseTiming();
        if (table.count() == kLedgerSlots) {
            table.removeLast();
            QTest::mouseClick(screen->findChild<QWidget*>(text(controls.newRecordButton)), Qt::LeftButton);
        }
        screen->findChild<QLineEdit*>(text(controls.date))->setText(text(texts.date));
        screen->findChild<QLineEdit*>(text(controls.amount))->setText(text(texts.amount));
        screen->findChild<QComboBox*>(text(controls.category))->setEditText(text(texts.category));
        screen->findChild<QLineEdit*>(text(controls.description))->setText(text(texts.description));
        hint->setText(QString());
        if (beforeEach)
            beforeEach();
        QCoreApplication::processEvents();
        watch.painted = false;
        state.ResumeTiming();
        QTest::mouseClick(commit, Qt::LeftButton);
        QElapsedTimer patience;
        patience.start();
        while (!watch.painted && patience.elapsed() < 10000)
            QCoreApplication::processEvents();
    }
    hint->removeEventFilter(&watch);
}

// One add through the income screen when the table holds 100000 records: from the click
// on the add button to its hint painted, with the file replaced on disk and the summary
// rebuilt on the way, as a person sees it. firstOfDay:1 makes every add the first of a
// new day, so that it makes the day's backup of the ledger's files first.
void BM_AddThroughIncomeScreen(benchmark::State& state)
{
    static LedgerFixture fixture(kLedgerSlots - 1, false);
    const bool firstOfDay = state.range(0) == 1;
    QDate day(2026, 1, 1);
    Clock::setSource([&] { return day; });
    const QString backups = QDir(fixture.dir.path()).filePath(u"backup"_s);
    QDir(backups).removeRecursively();
    auto session = std::make_unique<Session>(QDir(fixture.dir.path()).filePath(u"tallumo"_s));
    auto program = std::make_unique<Program>(*session);
    program->start();
    LoginScreen* login = program->loginScreen();
    QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
    QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
    QTest::mouseClick(login->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
    QTest::mouseClick(program->mainWindow()->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
    EntryScreen* income = program->entryScreen(Side::Income);
    QWidget* commit = income->findChild<QWidget*>(u"Picture4"_s);
    auto* hint = income->findChild<QLabel*>(u"Label3"_s);
    RecordTable& table = session->store().table(Side::Income);
    // Without firstOfDay, the day's backup is made before the timed adds.
    if (!firstOfDay && session->saveRecords(Side::Income))
        state.SkipWithError("the save before the adds failed");
    timeAdds(state, income, table, {u"Command7", u"Text2", u"Text1", u"Combo1", u"Text3"},
             {u"20261212", u"120", u"工资", u"年终奖"}, commit, hint, [&] {
                 if (firstOfDay) {
                     QDir(backups).removeRecursively();
                     day = day.addDays(1);
                 }
             });
    if (table.count() != kLedgerSlots || hint->text() != u"数据添加完成"_s)
        state.SkipWithError("the add was not stored");
    program.reset();
    session.reset();
    Clock::setSource({});
}

// The desktop menu entry as the main window's opening makes sure of it: the icon drawn,
// both files compared and, on a first start (range 1), written.
void BM_DesktopMenuEntry(benchmark::State& state)
{
    const bool firstStart = state.range(0) == 1;
    QTemporaryDir dir;
    const ImageStore images;
    for (auto _ : state) {
        if (firstStart) {
            state.PauseTiming();
            QFile::remove(desktopEntryPath(dir.path()));
            for (int pixels : kDesktopIconSizes)
                QFile::remove(desktopIconPath(dir.path(), pixels));
            state.ResumeTiming();
        }
        // As the program does it: the icon drawn at every size.
        const DesktopMenu menu{dir.path(), [&images](int pixels) { return images.programIconPng(pixels); }};
        MakeProgramGroup(menu, u"Tallumo"_s, QString(), QString(), kShowGroupRequest);
        MakeProgramGroup(menu, u"Tallumo"_s, u"/opt/tallumo/tallumo"_s, u"Tallumo"_s, kAddItemRequest);
    }
}

// A run logged in anonymously on the ledger of a folder.
struct Run
{
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;

    explicit Run(const QString& dir)
        : session(std::make_unique<Session>(QDir(dir).filePath(u"tallumo"_s))),
          program(std::make_unique<Program>(*session))
    {
        program->start();
        LoginScreen* login = program->loginScreen();
        QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
};

// The year report through the statistics screen, built and shown in Text10, over
// 100001 + 100001 records of state.range(0) years (30: about 1/30 listed; 1: all).
void BM_YearReportShown(benchmark::State& state)
{
    const YearLedger ledger(kLedgerSlots, int(state.range(0)));
    Run run(ledger.dir.path());
    QTest::mouseClick(run.program->mainWindow()->findChild<QWidget*>(u"Label4"_s), Qt::LeftButton);
    StatisticsScreen* screen = run.program->statisticsScreen();
    screen->findChild<QComboBox*>(u"Combo5"_s)->setEditText(u"2000"_s);
    QWidget* yearButton = screen->findChild<QWidget*>(u"Picture3"_s);
    auto* box = screen->findChild<QPlainTextEdit*>(u"Text10"_s);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        box->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QTest::mouseClick(yearButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    if (!box->toPlainText().startsWith(u"2000年个人理财情况统计"_s))
        state.SkipWithError("no report shown");
    state.counters["lines"] = double(box->blockCount());
}

// Opening the month curve from the main window over the full ledger: the window
// created, the daily totals summed and both curves painted.
void BM_OpenMonthCurve(benchmark::State& state)
{
    Run run(full().dir.path());
    QWidget* curveLabel = run.program->mainWindow()->findChild<QWidget*>(u"Label5"_s);
    for (auto _ : state) {
        QTest::mouseClick(curveLabel, Qt::LeftButton);
        QCoreApplication::processEvents();
        state.PauseTiming();
        run.program->monthCurveWindow()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// Runs the event loop, a slice of `sliceMs` at a time, until the program has done the
// work that waits for the main window's first paint (its hidden screens exist), or 5 s.
void waitUntilSettled(int sliceMs)
{
    QElapsedTimer patience;
    patience.start();
    const auto settled = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(),
                           [](const QWidget* w) { return w->objectName() == u"xglb"_s; });
    };
    while (!settled() && patience.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
}

// A search typed into the finder over the full ledger and ended with Enter: the matches
// found, the list shown and painted, the status line written. Range 0: one word;
// range 1: a date range; range 2: one word as the first search after login, typed
// 300 ms after the main window's first paint; range 3: the same the moment the work after
// the first paint has run, while the finder's texts may still be decoded.
void BM_FinderSearchShown(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const QString field = kind == 1 ? u"FindFrom"_s : u"FindText"_s;
    const QString text = kind == 1 ? u"2021"_s : u"电影"_s;
    std::unique_ptr<Run> run;
    FinderWindow* finder = nullptr;
    const auto fresh = [&] {
        run.reset();
        run = std::make_unique<Run>(full().dir.path());
        if (kind >= 2) {
            // The main window's first paint, then the work that waits for it (the hidden
            // windows); kind 2 then gives the person the time it takes to open the finder
            // and type a word, kind 3 none.
            waitUntilSettled(5);
            if (kind == 2)
                QTest::qWait(300);
        }
        run->program->openFinder(SideChoice::Both);
        finder = run->program->finderWindow();
        if (kind == 1)
            finder->findChild<QLineEdit*>(u"FindTo"_s)->setText(u"202106"_s);
        QCoreApplication::processEvents();
    };
    fresh();
    auto* edit = finder->findChild<QLineEdit*>(field);
    for (auto _ : state) {
        state.PauseTiming();
        if (kind >= 2) {
            fresh();
            edit = finder->findChild<QLineEdit*>(field);
        }
        edit->setText(text);
        state.ResumeTiming();
        QTest::keyClick(edit, Qt::Key_Return);
        finder->repaint();
        state.PauseTiming();
        edit->clear();
        finder->search();
        state.ResumeTiming();
    }
    state.counters["matches"] = 0;
    edit->setText(text);
    finder->search();
    state.counters["matches"] = double(finder->matches().count());
}

// A double-click on a row of the finder listing every record, up to the entry screen
// showing that record in modify mode.
void BM_FinderJumpToRecord(benchmark::State& state)
{
    Run run(full().dir.path());
    run.program->openFinder(SideChoice::Both);
    FinderWindow* finder = run.program->finderWindow();
    auto* list = finder->findChild<QAbstractItemView*>(u"FindList"_s);
    QCoreApplication::processEvents();
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = row == 0 ? 1 : 0;
        const QPoint at = list->visualRect(list->model()->index(row, 4)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        state.ResumeTiming();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        run.program->entryScreen(Side::Income)->repaint();
    }
    if (!run.program->entryScreen(Side::Income)->isVisible())
        state.SkipWithError("no entry screen shown");
}

// Memory: the peak of the program with the finder open on every record of the full
// ledger, after a word search has decoded every text, above the same program before
// the finder was opened.
void BM_FinderMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Run run(full().dir.path());
        // The program settles first: after the main window's first paint it creates its
        // hidden screens and the desktop menu entry, which are no part of the finder.
        waitUntilSettled(20);
        QCoreApplication::processEvents();
        resetPeakResident();
        const long before = peakResidentKiB();
        run.program->openFinder(SideChoice::Both);
        FinderWindow* finder = run.program->finderWindow();
        auto* words = finder->findChild<QLineEdit*>(u"FindText"_s);
        words->setText(u"电影"_s);
        finder->search();
        words->clear();
        finder->search();
        finder->repaint();
        QCoreApplication::processEvents();
        const long after = peakResidentKiB();
        state.counters["finder_MiB"] = double(after - before) / 1024.0;
        state.counters["rows"] = double(finder->matches().count());
    }
}

// Opening the category chart from the statistics screen over the full ledger, with no
// report made (every record): the sums of both sides and the window painted.
void BM_OpenCategoryChart(benchmark::State& state)
{
    Run run(full().dir.path());
    QTest::mouseClick(run.program->mainWindow()->findChild<QWidget*>(u"Label4"_s), Qt::LeftButton);
    StatisticsScreen* screen = run.program->statisticsScreen();
    QWidget* chartButton = screen->findChild<QWidget*>(u"Picture7"_s);
    for (auto _ : state) {
        QTest::mouseClick(chartButton, Qt::LeftButton);
        screen->categoryChart()->repaint();
        state.PauseTiming();
        screen->categoryChart()->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A ledger for the budgets: 100001 income records and perSide expense records over
// 2019 to 2023, every other one in a category of the expense list (the rest keep their
// one-off categories), and with budgets each listed category has a budget from January
// 2019 on and the whole month one too.
struct BudgetLedger
{
    QTemporaryDir dir;
    BudgetLedger(int perSide, bool budgets)
    {
        const QString d = dir.path();
        const QStringList listed = starterCategories(false);
        std::vector<Record> expense = makeRecords(perSide, 2);
        for (size_t i = 0; i < expense.size(); i += 2)
            expense[i].category = listed[int(i / 2) % listed.size()];
        if (saveRecords(d, Side::Income, RecordTable::fromRecords(makeRecords(kLedgerSlots, 1))) ||
            saveRecords(d, Side::Expense, RecordTable::fromRecords(expense)) ||
            saveCategories(d, Side::Income, starterCategories(true)) || saveCategories(d, Side::Expense, listed))
            std::abort();
        if (!budgets)
            return;
        QByteArray file;
        for (const QString& category : listed)
            file += "201901\t" + *gbk::encode(category) + "\t30000\r\n";
        file += "201901\t200000\r\n";
        QFile f(QDir(d).filePath(BudgetBook::fileName()));
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
            std::abort();
    }
};

// The budget window opened with the 预算 button over 100001 + 100001 records, with a
// budget for every category, until painted: the month's figures summed and shown.
// cold:1 counts every expense record first (as the first opening would if the program
// had not counted them after the main window's first paint); cold:0 only sums the month
// from the running tally, as every later opening after a change of the ledger does.
void BM_OpenBudgetWindow(benchmark::State& state)
{
    static BudgetLedger ledger(kLedgerSlots, true);
    const bool cold = state.range(0) == 1;
    Clock::setSource([] { return QDate(2021, 6, 15); });
    Run run(ledger.dir.path());
    QWidget* button = run.program->mainWindow()->findChild<QWidget*>(u"BudgetButton"_s);
    for (auto _ : state) {
        QTest::mouseClick(button, Qt::LeftButton);
        run.program->budgetWindow()->repaint();
        state.PauseTiming();
        run.program->budgetWindow()->hide();
        if (cold)
            run.session->spending() = SpendingTally();
        run.program->budgetWindow()->ledgerChanged();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    auto* list = run.program->budgetWindow()->findChild<QAbstractItemView*>(u"BudgetList"_s);
    if (list->model()->index(0, 1).data().toString() != u"30000"_s)
        state.SkipWithError("no budgets shown");
    Clock::setSource({});
}

// One add through the expense screen when the table holds 100000 records, from the click
// to its hint painted, as BM_AddThroughIncomeScreen; budget:1 with a budget for the
// record's category, so the screen's budget line is written too, budget:0 without.
void BM_AddThroughExpenseScreen(benchmark::State& state)
{
    const bool budgets = state.range(0) == 1;
    BudgetLedger ledger(kLedgerSlots - 1, budgets);
    Clock::setSource([] { return QDate(2021, 6, 15); });
    auto run = std::make_unique<Run>(ledger.dir.path());
    QTest::mouseClick(run->program->mainWindow()->findChild<QWidget*>(u"Label3"_s), Qt::LeftButton);
    // What the program does after the main window's first paint (with budgets: counting
    // the expense records) is done before the person's first add.
    QElapsedTimer settling;
    settling.start();
    while (budgets && !run->session->spending().built() && settling.elapsed() < 5000)
        QTest::qWait(5);
    QCoreApplication::processEvents();
    EntryScreen* expense = run->program->entryScreen(Side::Expense);
    QWidget* commit = expense->findChild<QWidget*>(u"Picture4"_s);
    auto* hint = expense->findChild<QLabel*>(u"Label1"_s);
    RecordTable& table = run->session->store().table(Side::Expense);
    timeAdds(state, expense, table, {u"Command11", u"Text5", u"Text4", u"Combo2", u"Text6"},
             {u"20210614", u"120", u"餐饮", u"午饭"}, commit, hint);
    auto* line = expense->findChild<QLabel*>(u"BudgetLine"_s);
    if (table.count() != kLedgerSlots || line->isVisibleTo(expense) != budgets)
        state.SkipWithError("the add or its budget line is not as expected");
    run.reset();
    Clock::setSource({});
}

// The budget line's own work after an add to a table of 100001 expense records: the
// added record counted, the tally brought up to the table and the line worded.
void BM_BudgetLineAfterAdd(benchmark::State& state)
{
    static BudgetLedger ledger(kLedgerSlots, true);
    Session session(QDir(ledger.dir.path()).filePath(u"tallumo"_s));
    session.account().nameField = u"user"_s;
    if (session.loadLedger())
        std::abort();
    syncSpending(session.store(), session.spending());
    const int last = session.store().table(Side::Expense).count() - 1;
    const QDate today(2021, 6, 15);
    for (auto _ : state) {
        session.spending().recordChanged(session.store().table(Side::Expense), last);
        syncSpending(session.store(), session.spending());
        benchmark::DoNotOptimize(budgetLineFor(session.store(), session.budgets(), session.spending(), last, today));
    }
}

} // namespace

BENCHMARK(BM_FinderSearchShown)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FinderSearchShown)
    ->ArgName("kind")
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly();
BENCHMARK(BM_FinderJumpToRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_FinderMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenCategoryChart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_DesktopMenuEntry)
    ->ArgName("first_start")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_YearReportShown)
    ->Arg(30)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_OpenMonthCurve)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_StartToLoginShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_AnonymousLoginToSummary)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

BENCHMARK(BM_AddThroughIncomeScreen)
    ->ArgName("firstOfDay")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

BENCHMARK(BM_OpenBudgetWindow)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_AddThroughExpenseScreen)
    ->ArgName("budget")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_BudgetLineAfterAdd)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window writes the desktop menu entry: keep it out of the real home.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    applyLook(app);
    setMessageHook([](const QString& text) { qWarning("message: %s", qPrintable(text)); });
    registerFloorBenchmarks([] { return full().dir.path(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
