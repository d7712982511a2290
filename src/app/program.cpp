#include "app/program.h"

#include "accounts/account_editor_window.h"
#include "accounts/login_screen.h"
#include "backup/backup_window.h"
#include "base/clock.h"
#include "budget/budget_window.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "finder/finder_window.h"
#include "import/import_window.h"
#include "reports/month_curve_window.h"
#include "reports/report_window.h"
#include "reports/statistics_screen.h"
#include "reports/summary.h"
#include "session/installation.h"
#include "session/session.h"
#include "session/settings.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "shell/mini_window.h"
#include "shell/program_group.h"
#include "shell/running_copy.h"
#include "ui/message_box.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The work that waits for the main window's first paint is done this many milliseconds
// after the window opened at the latest, also when the window is never painted.
constexpr int kAfterFirstPaintLatest = 2000;
// How long the end waits for the day's cloud backup at most.
constexpr int kEndBackupWait = 120000;
// How long a second start waits for the running copy to come to the front before it
// says that the program runs and ends.
constexpr int kComeForwardWait = 5000;
} // namespace

Program::Program(Session& session) : m_session(session) {}

Program::~Program()
{
    delete m_curve;
}

bool Program::start()
{
    if (auto refusal = m_session.claimInstallation()) {
        // A copy that answers on this installation's socket holds it: it comes to the
        // front instead. The message is for a copy that cannot be reached.
        if (askRunningCopyForward(m_session.programDir(), kComeForwardWait))
            m_handedOver = true;
        else
            showMessage(*refusal);
        end();
        return false;
    }
    auto* listener = new RunningCopyListener(m_session.programDir(), this);
    connect(listener, &RunningCopyListener::comeForwardAsked, this, &Program::comeForward);
    listener->listen();
    const SetupReport setup = ensureInstallation(m_session.programDir(), m_session.settings().anonymousPassword);
    if (setup.error) {
        showMessage(u"程序目录中缺少的文件无法创建，记账内容将无法保存。\n\n%1"_s.arg(*setup.error));
    }
    loginScreen()->showInFront();
    // While the person is at the login screen, the main window's artwork is drawn, so
    // that the summary shows sooner after the login click.
    QTimer::singleShot(0, this, [this] {
        m_images.backdrop(Backdrop::Main);
        m_images.picture(Picture::Shrink);
        m_images.picture(Picture::ShrinkPressed);
    });
    return true;
}

LoginScreen* Program::loginScreen()
{
    if (!m_login) {
        m_login = std::make_unique<LoginScreen>(m_session.accounts(), m_session.account(),
                                                m_session.settings().anonymousPassword, m_images);
        // JIARUSHUZU: the account table is read once, when the login screen opens.
        if (auto error = m_session.loadAccounts())
            showMessage(u"用户文件无法读取，只能匿名登录。\n\n%1"_s.arg(*error));
        connect(m_login.get(), &LoginScreen::anonymousLoginClicked, this, &Program::anonymousLogin);
        connect(m_login.get(), &LoginScreen::userLoginClicked, this, &Program::userLogin);
        connect(m_login.get(), &LoginScreen::exitClicked, this, &Program::exit);
        watchClosing(m_login.get());
    }
    return m_login.get();
}

MainWindow* Program::mainWindow()
{
    if (!m_main) {
        m_main = std::make_unique<MainWindow>(m_images);
        connect(m_main.get(), &MainWindow::exitClicked, this, &Program::exit);
        watchClosing(m_main.get());
        connect(m_main.get(), &MainWindow::incomeClicked, this, [this] { openEntryScreen(Side::Income); });
        connect(m_main.get(), &MainWindow::expenseClicked, this, [this] { openEntryScreen(Side::Expense); });
        connect(m_main.get(), &MainWindow::accountClicked, this, &Program::openAccountEditor);
        connect(m_main.get(), &MainWindow::helpClicked, this, &Program::openHelp);
        connect(m_main.get(), &MainWindow::miniClicked, this, &Program::switchToMini);
        connect(m_main.get(), &MainWindow::statisticsClicked, this, &Program::openStatisticsScreen);
        connect(m_main.get(), &MainWindow::monthCurveClicked, this, &Program::openMonthCurve);
        addFindShortcut(m_main.get(), SideChoice::Both);
        connect(m_main.get(), &MainWindow::importClicked, this, [this] { openImport(); });
        connect(m_main.get(), &MainWindow::fileDropped, this, [this](const QString& path) { openImport(path); });
        connect(m_main.get(), &MainWindow::budgetClicked, this, &Program::openBudget);
        connect(m_main.get(), &MainWindow::backupClicked, this, &Program::openBackup);
        addBudgetShortcut(m_main.get());
    }
    return m_main.get();
}

EntryScreen* Program::entryScreen(Side side)
{
    std::unique_ptr<EntryScreen>& screen = side == Side::Income ? m_income : m_expense;
    if (!screen) {
        if (!ensureLedgerLoaded())
            return nullptr;
        screen = std::make_unique<EntryScreen>(
            side, m_session.store(),
            [this, side] {
                if (side == Side::Expense && m_expense)
                    expenseStored(m_expense->editor().mode() == EntryMode::Add ? m_expense->editor().position() - 1
                                                                               : m_expense->editor().position());
                return warnAboutBackups(m_session.saveRecords(side));
            },
            m_images);
        screen->giveHandCursors(m_images.handCursor());
        screen->setCategoryChoices(m_session.store().categories(side));
        watchClosing(screen.get());
        placeBesideMain(screen.get());
        // A screen opening hides the other one and the statistics screen.
        if (EntryScreen* other = (side == Side::Income ? m_expense : m_income).get(); other && !m_preparing)
            other->hide();
        if (StatisticsScreen* statistics = statisticsScreen(); statistics && !m_preparing)
            statistics->hide();
        connect(screen.get(), &EntryScreen::committed, this, &Program::RefreshSummary);
        connect(screen.get(), &EntryScreen::categoryEditorRequested, this, [this, side] { openCategoryEditor(side); });
        // An open finder shows its list again after every add or modify.
        connect(screen.get(), &EntryScreen::committed, this, [this] {
            if (m_finder)
                m_finder->recordsChanged();
        });
        const SideChoice findSide = side == Side::Income ? SideChoice::Income : SideChoice::Expense;
        connect(screen.get(), &EntryScreen::findRequested, this, [this, findSide] { openFinder(findSide); });
        addFindShortcut(screen.get(), findSide);
        addBudgetShortcut(screen.get());
        if (side == Side::Expense) {
            m_budgetLine = addBudgetLine(screen.get());
            connect(screen.get(), &EntryScreen::committed, this, &Program::showBudgetLine);
        }
    }
    return screen.get();
}

CategoryEditorWindow* Program::categoryEditor()
{
    if (!m_categories) {
        if (!ensureLedgerLoaded())
            return nullptr;
        m_categories = std::make_unique<CategoryEditorWindow>(
            m_session.store(), [this] { return warnAboutBackups(m_session.saveCategories(Side::Income)); },
            [this] { return warnAboutBackups(m_session.saveCategories(Side::Expense)); }, m_images);
        m_categories->giveHandCursor(m_images.handCursor());
        watchClosing(m_categories.get());
        placeBesideMain(m_categories.get());
        if (m_expense && !m_preparing)
            m_expense->hide();
        if (StatisticsScreen* statistics = statisticsScreen(); statistics && !m_preparing)
            statistics->hide();
        // CUNPAN / CUNPANa refill the matching entry screen's choices.
        connect(m_categories.get(), &CategoryEditorWindow::categoriesSaved, this, [this](Side side) {
            if (EntryScreen* screen = entryScreen(side))
                screen->setCategoryChoices(m_session.store().categories(side));
            if (m_budget && side == Side::Expense)
                m_budget->ledgerChanged();
        });
    }
    return m_categories.get();
}

AccountEditorWindow* Program::accountEditor()
{
    if (!m_accountEditor) {
        m_accountEditor = std::make_unique<AccountEditorWindow>(
            m_session.accounts(), m_session.account(), [this] { return warnAboutBackups(m_session.saveAccounts()); },
            m_images);
        m_accountEditor->giveHandCursors(m_images.handCursor());
        placeBesideMain(m_accountEditor.get());
        if (m_expense)
            m_expense->hide();
        if (m_statistics)
            m_statistics->hide();
        m_accountEditor->showCurrentAccount();
    }
    return m_accountEditor.get();
}

HelpWindow* Program::helpWindow()
{
    if (!m_help) {
        m_help = std::make_unique<HelpWindow>(m_images);
        m_help->giveHandCursors(m_images.handCursor());
        m_help->setLedgerFolder(m_session.ledgerDirectory());
        // Its creation steps hide the income screen, the statistics screen and the
        // expense screen, in that order.
        for (QWidget* screen : std::initializer_list<QWidget*>{m_income.get(), m_statistics.get(), m_expense.get()}) {
            if (screen)
                screen->hide();
        }
        placeBesideMain(m_help.get());
        m_help->rrjmjmJX();
    }
    return m_help.get();
}

MiniWindow* Program::miniWindow()
{
    if (!m_mini) {
        m_mini = std::make_unique<MiniWindow>(m_images);
        connect(m_mini.get(), &MiniWindow::restoreClicked, this, &Program::restoreFromMini);
    }
    return m_mini.get();
}

StatisticsScreen* Program::statisticsScreen()
{
    if (!m_statistics) {
        if (!ensureLedgerLoaded())
            return nullptr;
        m_statistics = std::make_unique<StatisticsScreen>(m_session.store(), m_images);
        m_statistics->giveHandCursors(m_images.handCursor());
        m_statistics->setExportFolder(m_session.programDir(), m_session.programFilePath());
        placeBesideMain(m_statistics.get());
        // Its creation steps hide the entry screens that exist.
        for (EntryScreen* screen : {m_income.get(), m_expense.get()}) {
            if (screen && !m_preparing)
                screen->hide();
        }
        connect(m_statistics.get(), &StatisticsScreen::bigWindowRequested, this, &Program::openReportWindow);
        addFindShortcut(m_statistics.get(), SideChoice::Both);
        addBudgetShortcut(m_statistics.get());
    }
    return m_statistics.get();
}

ReportWindow* Program::reportWindow()
{
    if (!m_report) {
        m_report = std::make_unique<ReportWindow>(m_session.programDir(), m_session.programFilePath(), m_images);
        placeBesideMain(m_report.get());
    }
    return m_report.get();
}

MonthCurveWindow* Program::monthCurveWindow()
{
    if (!m_curve) {
        m_curve = new MonthCurveWindow;
        // Forgotten at once on closing, so the next use creates a new window even before
        // the closed one is deleted.
        connect(m_curve, &MonthCurveWindow::closing, this, [this] { m_curve = nullptr; });
    }
    return m_curve;
}

FinderWindow* Program::finderWindow()
{
    if (!m_finder) {
        if (!ensureLedgerLoaded())
            return nullptr;
        m_finder = std::make_unique<FinderWindow>(m_session.store(), m_images);
        m_finder->giveHandCursor(m_images.handCursor());
        watchClosing(m_finder.get());
        placeBesideMain(m_finder.get());
        for (QWidget* screen : std::initializer_list<QWidget*>{m_income.get(), m_expense.get(), m_statistics.get()}) {
            if (screen && !m_preparing)
                screen->hide();
        }
        connect(m_finder.get(), &FinderWindow::recordChosen, this, &Program::showFoundRecord);
        m_finder->setExportFolder(m_session.programDir(), m_session.programFilePath());
        connect(m_finder.get(), &FinderWindow::importRequested, this, [this] { openImport(); });
    }
    return m_finder.get();
}

void Program::addFindShortcut(QWidget* window, SideChoice side)
{
    auto* shortcut = new QShortcut(QKeySequence::Find, window);
    connect(shortcut, &QShortcut::activated, this, [this, side] { openFinder(side); });
}

void Program::placeBesideMain(QWidget* window)
{
    MainWindow* main = mainWindow();
    window->move(main->x() + main->width(), main->y());
}

void Program::openEntryScreen(Side side)
{
    EntryScreen* screen = entryScreen(side);
    if (!screen)
        return;
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(screen->widthTwips());
    screen->moveTwips(left, main->topTwips());
    screen->showInFront();
    screen->focusDateField();
}

void Program::showBesideMain(SkinnedWindow* screen)
{
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(screen->widthTwips());
    screen->showInFront();
    screen->setLeftTwips(left);
}

void Program::openAccountEditor()
{
    showBesideMain(accountEditor());
}

void Program::openHelp()
{
    showBesideMain(helpWindow());
}

void Program::switchToMini()
{
    // In this order; a window of the list not created yet is created hidden.
    accountEditor()->hide();
    mainWindow()->hide();
    helpWindow()->hide();
    monthCurveWindow()->hide();
    if (StatisticsScreen* statistics = statisticsScreen())
        statistics->hide();
    for (Side side : {Side::Income, Side::Expense}) {
        if (EntryScreen* screen = entryScreen(side))
            screen->hide();
    }
    if (m_finder)
        m_finder->hide();
    if (m_budget)
        m_budget->hide();
    miniWindow()->showInFront();
}

void Program::restoreFromMini()
{
    miniWindow()->hide();
    mainWindow()->showInFront();
}

void Program::comeForward()
{
    if (m_loading)
        return; // the main window comes up by itself when the ledger is read
    SkinnedWindow* window = loginScreen();
    if (m_mainOpened) {
        if (m_mini && m_mini->isVisible())
            restoreFromMini();
        window = mainWindow();
    }
    // The desktop may have put the window away (show desktop, a minimising key).
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->showInFront();
    // A message waiting for its OK stays in front of the window it blocks.
    if (QWidget* box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}

void Program::openCategoryEditor(Side side)
{
    CategoryEditorWindow* editor = categoryEditor();
    EntryScreen* screen = entryScreen(side);
    if (!editor || !screen)
        return;
    editor->showInFront();
    editor->setLeftTwips(screen->leftTwips());
    editor->openOn(side);
}

void Program::openStatisticsScreen()
{
    StatisticsScreen* screen = statisticsScreen();
    if (!screen)
        return;
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(screen->widthTwips());
    screen->showInFront();
    screen->moveTwips(left, main->topTwips());
}

void Program::openReportWindow()
{
    ReportWindow* report = reportWindow();
    MainWindow* main = mainWindow();
    report->move(main->x() + main->width(), main->y());
    report->showInFront();
    if (StatisticsScreen* statistics = statisticsScreen())
        report->showReport(statistics->reportText());
}

void Program::openMonthCurve()
{
    if (!ensureLedgerLoaded())
        return;
    MonthCurveWindow* curve = monthCurveWindow();
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(pixelsToTwips(curve->width()));
    curve->move(twipsToPixels(left), main->y());
    curve->show();
    curve->raise();
    curve->activateWindow();
    curve->DrawMonthCurve(m_session.store(), m_session.currentMonth(), m_session.todayText());
}

void Program::openFinder(SideChoice from)
{
    FinderWindow* finder = finderWindow();
    if (!finder)
        return;
    if (!m_finderOpened)
        finder->chooseSide(from);
    m_finderOpened = true;
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(finder->widthTwips());
    finder->showInFront();
    finder->moveTwips(left, main->topTwips());
}

void Program::showFoundRecord(Side side, int position)
{
    EntryScreen* screen = entryScreen(side);
    if (!screen)
        return;
    // Against the main window where it stands: the finder stays where it is, behind.
    placeBesideMain(screen);
    screen->showInFront();
    screen->showRecordAt(position);
    screen->focusDateField();
}

ImportWindow* Program::importWindow()
{
    if (!m_import) {
        if (!ensureLedgerLoaded())
            return nullptr;
        m_import = std::make_unique<ImportWindow>(
            m_session.store(), m_session.ledgerDirectory(),
            [this](Side side) { return warnAboutBackups(m_session.saveRecords(side)); }, m_images);
        watchClosing(m_import.get());
        placeBesideMain(m_import.get());
        connect(m_import.get(), &ImportWindow::imported, this, &Program::RefreshSummary);
        connect(m_import.get(), &ImportWindow::imported, this, [this] {
            if (m_budget)
                m_budget->ledgerChanged();
        });
    }
    return m_import.get();
}

BudgetWindow* Program::budgetWindow()
{
    if (!m_budget) {
        if (!ensureLedgerLoaded())
            return nullptr;
        m_budget = std::make_unique<BudgetWindow>(
            m_session.store(), m_session.budgets(), m_session.spending(),
            [this] { return warnAboutBackups(m_session.saveBudgets()); }, [this] { return m_session.budgetsLocked(); },
            m_images);
        m_budget->giveHandCursor(m_images.handCursor());
        watchClosing(m_budget.get());
        placeBesideMain(m_budget.get());
        for (QWidget* screen : std::initializer_list<QWidget*>{m_income.get(), m_expense.get(), m_statistics.get()}) {
            if (screen)
                screen->hide();
        }
    }
    return m_budget.get();
}

void Program::openBudget()
{
    BudgetWindow* budget = budgetWindow();
    if (!budget)
        return;
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(budget->widthTwips());
    budget->showInFront();
    budget->moveTwips(left, main->topTwips());
}

BackupWindow* Program::backupWindow()
{
    if (!m_backup) {
        const QString dir = m_session.programDir();
        m_backup = std::make_unique<BackupWindow>(
            dir, loadDavSettings(dir), [dir](const DavSettings& settings) { return saveDavSettings(dir, settings); },
            [this]() -> std::optional<QString> {
                if (!m_session.hasUnsavedChanges())
                    return std::nullopt;
                const QStringList lost = m_session.saveUnsavedChanges();
                if (lost.isEmpty())
                    return std::nullopt;
                return lost.join(u'、');
            },
            m_images);
        m_backup->giveHandCursor(m_images.handCursor());
        watchClosing(m_backup.get());
        placeBesideMain(m_backup.get());
        connect(m_backup.get(), &BackupWindow::backupEnded, this,
                [this](bool ok, bool automatic, const QString& message) {
                    if (ok)
                        mainWindow()->showBackupProblem(QString());
                    else if (automatic)
                        mainWindow()->showBackupProblem(message);
                });
        // The ledger in memory is not the one on disk any more: the run ends without
        // saving anything over the restored data.
        connect(m_backup.get(), &BackupWindow::restored, this, [this](const QString& message) {
            showMessage(message, m_backup.get());
            m_ending = true;
            end();
        });
    }
    return m_backup.get();
}

void Program::openBackup()
{
    BackupWindow* window = backupWindow();
    MainWindow* main = mainWindow();
    const double left = main->centrePairWith(window->widthTwips());
    window->showInFront();
    window->moveTwips(left, main->topTwips());
}

void Program::dailyBackup(bool atEnd)
{
    if (!m_backup && !loadDavSettings(m_session.programDir()).autoBackup)
        return;
    BackupWindow* window = backupWindow();
    window->backupIfDue(QDate::currentDate());
    if (!atEnd || !window->busy())
        return;
    // The last chance of the day: the windows are gone, the backup finishes, then the end.
    for (QWidget* shown : QApplication::topLevelWidgets())
        shown->hide();
    QEventLoop wait;
    connect(window, &BackupWindow::backupEnded, &wait, &QEventLoop::quit);
    QTimer::singleShot(kEndBackupWait, &wait, &QEventLoop::quit);
    wait.exec();
}

void Program::addBudgetShortcut(QWidget* window)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), window);
    connect(shortcut, &QShortcut::activated, this, &Program::openBudget);
}

void Program::expenseStored(int position)
{
    m_storedExpense = position;
    // A tally not counted yet counts the record as it is when first needed.
    m_session.spending().recordChanged(m_session.store().table(Side::Expense), position);
}

void Program::showBudgetLine()
{
    const int position = std::exchange(m_storedExpense, -1);
    if (position < 0 || !m_budgetLine)
        return;
    std::optional<BudgetLine> line;
    if (m_session.budgets().anyBudget()) {
        syncSpending(m_session.store(), m_session.spending());
        line = budgetLineFor(m_session.store(), m_session.budgets(), m_session.spending(), position, Clock::today());
    }
    showBudgetLineText(m_budgetLine, line);
    if (m_budget)
        m_budget->ledgerChanged();
}

void Program::openImport(const QString& billPath)
{
    ImportWindow* window = importWindow();
    if (!window)
        return;
    QString path = billPath;
    if (path.isEmpty()) {
        path = QFileDialog::getOpenFileName(mainWindow(), u"选择要导入的账单"_s, QDir::homePath(),
                                            u"支付宝、微信支付账单 (*.csv *.xlsx);;所有文件 (*)"_s);
        if (path.isEmpty())
            return;
    }
    showBesideMain(window);
    window->openBill(path);
}

void Program::anonymousLogin()
{
    // The login screen stays visible with its strip while the ledger loads.
    openMainWindow();
}

void Program::userLogin()
{
    loginScreen()->hide();
    openMainWindow();
    m_session.account().loginName = m_session.account().nameField;
}

void Program::openMainWindow()
{
    MainWindow* main = mainWindow();
    if (!m_mainOpened) {
        if (m_loading)
            return;
        main->centreOnScreen();
        if (!ensureLedgerLoaded()) {
            end();
            return;
        }
        main->giveHandCursors(m_images.handCursor());
        connect(main, &MainWindow::firstPainted, this,
                [this] { QTimer::singleShot(0, this, &Program::afterFirstPaint); });
        QTimer::singleShot(kAfterFirstPaintLatest, this, &Program::afterFirstPaint);
        RefreshSummary();
        m_session.recordToday();
        m_mainOpened = true;
    }
    main->showInFront();
}

void Program::afterFirstPaint()
{
    if (m_afterFirstPaintDone)
        return;
    m_afterFirstPaintDone = true;
    prepareHiddenWindows();
    // With budgets, what the expense records spent is counted now, not at the first add.
    if (m_session.ledgerLoaded() && m_session.budgets().anyBudget())
        syncSpending(m_session.store(), m_session.spending());
    // MakeProgramGroup: the desktop menu's item that starts this program. An installed
    // copy's entry comes with its package.
    if (m_session.installedCopy())
        return;
    const DesktopMenu menu{desktopDataHome(), [this](int pixels) { return m_images.programIconPng(pixels); }};
    MakeProgramGroup(menu, u"Tallumo"_s, QString(), QString(), kShowGroupRequest);
    MakeProgramGroup(menu, u"Tallumo"_s, m_session.programFilePath(), u"Tallumo"_s, kAddItemRequest);
}

void Program::prepareHiddenWindows()
{
    if (!m_session.ledgerLoaded())
        return;
    // All of them exist hidden from now on, as if created when the ledger was loaded: a
    // window created here hides none of the others, which may have been opened meanwhile.
    m_preparing = true;
    for (Side side : {Side::Income, Side::Expense})
        entryScreen(side);
    categoryEditor();
    // The finder too, and the texts its word search reads are decoded on a worker
    // thread now, so that the first search finds them ready.
    if (FinderWindow* finder = finderWindow())
        finder->prepareTexts();
    m_preparing = false;
}

bool Program::ensureLedgerLoaded()
{
    if (m_session.ledgerLoaded())
        return true;
    if (m_loading)
        return false;
    m_loading = true;
    LoginScreen* login = loginScreen();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto error = m_session.loadLedger([&](qint64 done, qint64 total) {
        login->setProgress(done, total);
        // Let the login screen repaint now and then, not after every chunk.
        if (login->isVisible() && sinceEvents.elapsed() >= 15) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    });
    m_loading = false;
    if (error) {
        showMessage(u"账本文件无法读取，为避免覆盖其中的记录，程序将退出。\n\n%1"_s.arg(*error));
        return false;
    }
    // The entry screens, the statistics screen and the category editor, which show what
    // was loaded, are created hidden once the main window is on the screen
    // (prepareHiddenWindows), or when first used.
    login->hide();
    for (const QString& notice : m_session.loadNotices())
        showMessage(notice);
    // A bill import the last run ended in the middle of is finished before anything else.
    if (auto finished = warnAboutBackups(m_session.finishInterruptedImport()))
        showMessage(*finished);
    return true;
}

std::optional<QString> Program::warnAboutBackups(std::optional<QString> saveResult)
{
    if (auto warning = m_session.takeBackupWarning())
        showMessage(*warning);
    // The daily cloud backup starts after the save has returned, never delaying it.
    if (!saveResult)
        QTimer::singleShot(0, this, [this] { dailyBackup(false); });
    return saveResult;
}

void Program::RefreshSummary()
{
    mainWindow()->showSummary(summaryText(m_session.store()));
}

void Program::exit()
{
    if (mayEnd())
        end();
}

bool Program::mayEnd()
{
    if (!m_session.hasUnsavedChanges())
        return true;
    const QStringList lost = m_session.saveUnsavedChanges();
    if (lost.isEmpty())
        return true;
    const QString text =
        u"以下内容保存失败，现在退出将丢失这些修改：\n\n%1\n\n"
        u"留在程序中可以先排除问题（例如腾出磁盘空间），修改会在下一次保存时写入。"_s.arg(lost.join(u'\n'));
    return !askQuestion(text, u"留在程序中"_s, u"仍然退出"_s);
}

void Program::watchClosing(QWidget* window)
{
    window->installEventFilter(this);
}

bool Program::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || m_ending)
        return QObject::eventFilter(watched, event);
    auto* window = qobject_cast<QWidget*>(watched);
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool othersShown = std::any_of(windows.cbegin(), windows.cend(), [&](const QWidget* w) {
        return w != window && w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip);
    });
    if (!window || !window->isVisible() || othersShown)
        return QObject::eventFilter(watched, event);
    if (!mayEnd()) {
        event->ignore();
        return true;
    }
    m_ending = true;
    return QObject::eventFilter(watched, event);
}

void Program::end()
{
    if (!m_ending)
        dailyBackup(true);
    m_ending = true;
    if (m_main)
        m_main->close();
    Q_EMIT ended();
}
