#pragma once

#include "finder/record_search.h"
#include "ledger/ledger_files.h"
#include "ui/image_store.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AccountEditorWindow;
class BackupWindow;
class BudgetWindow;
class CategoryEditorWindow;
class EntryScreen;
class FinderWindow;
class HelpWindow;
class ImportWindow;
class QLabel;
class LoginScreen;
class MainWindow;
class MiniWindow;
class MonthCurveWindow;
class ReportWindow;
class Session;
class SkinnedWindow;
class StatisticsScreen;

// Owns the windows of one run. Each window is created on first use, hidden, runs its
// creation steps once, and is only hidden and shown afterwards.
class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(Session& session);
    ~Program() override;

    // Claims the installation for this run, sets up what is missing of it and shows the
    // login screen. When another copy runs on the installation, that copy is asked to
    // come to the front and this run ends. When the run may not go on otherwise (the
    // running copy does not answer, or a file of the installation must not be read) the
    // person is told and the program ends. Both return false; nothing has been written
    // then.
    bool start();
    // After start() returned false: the running copy came to the front in this run's
    // place, so nothing went wrong.
    bool handedOver() const { return m_handedOver; }
    // What a later start asks of the copy that runs: its main window comes to the front,
    // back from the mini window if it was there; before the login, the login screen.
    void comeForward();

    Session& session() { return m_session; }
    const ImageStore& images() const { return m_images; }

    LoginScreen* loginScreen();
    MainWindow* mainWindow();
    // shouzhi (income) or zhichu (expense); creating one needs the ledger, so the
    // first call loads it.
    EntryScreen* entryScreen(Side side);
    // xglb, created with the ledger.
    CategoryEditorWindow* categoryEditor();
    // Mima, help and MINI, created on first use with their creation steps.
    AccountEditorWindow* accountEditor();
    HelpWindow* helpWindow();
    MiniWindow* miniWindow();
    // tongji, created with the ledger (the entry screens hide it when they are created).
    StatisticsScreen* statisticsScreen();
    // chuli, the big window of the statistics screen.
    ReportWindow* reportWindow();
    // quxm; closing it destroys it, and the next use creates it again.
    MonthCurveWindow* monthCurveWindow();
    // chazhao, the record finder, created hidden after the first paint or on first use
    // (at first use it hides the entry screens and the statistics screen, as they hide
    // each other).
    FinderWindow* finderWindow();

    // Opens an entry screen beside the main window, the pair centred on the screen.
    void openEntryScreen(Side side);
    // Opens the category editor over the entry screen of that side, on its list.
    void openCategoryEditor(Side side);
    // Opens the account editor or the help window beside the main window.
    void openAccountEditor();
    void openHelp();
    // Hides the main window and the screens it opens, then shows the mini window.
    void switchToMini();
    // Hides the mini window and shows the main window alone.
    void restoreFromMini();
    // Opens the statistics screen beside the main window, the pair centred.
    void openStatisticsScreen();
    // DCK: shows the big window over the statistics screen with a copy of its report.
    void openReportWindow();
    // Opens the month curve beside the main window, the pair centred, then draws it.
    void openMonthCurve();
    // Opens the finder beside the main window, the pair centred. At its first opening its
    // side choice is the side of the screen it was opened from.
    void openFinder(SideChoice from);
    // Shows a record found by the finder on its entry screen, in modify mode, against the
    // main window's right edge.
    void showFoundRecord(Side side, int position);
    // daoru, the import of payment-app bills, created on first use with the ledger.
    ImportWindow* importWindow();
    // Opens daoru beside the main window with the bill at billPath in its preview;
    // without a path the person picks the file first. The finder calls this too.
    void openImport(const QString& billPath = {});
    // yusuan, the budgets, created on first use with the ledger.
    BudgetWindow* budgetWindow();
    // Opens the budgets beside the main window, the pair centred.
    void openBudget();
    // beifen, the cloud backup, created on first use (or hidden, by the daily backup).
    BackupWindow* backupWindow();
    // Opens the cloud backup beside the main window, the pair centred.
    void openBackup();

    // Shows the main window; its first showing runs its opening steps, which load
    // the ledger of the current account.
    void openMainWindow();
    // The first use of the ledger store: reads the ledger, then hides the login screen.
    // Returns false when the ledger could not be read (the person has been told).
    bool ensureLedgerLoaded();
    // Rebuilds the summary of totals in the main window.
    void RefreshSummary();
    // The exit areas (the main window's Label8, the login screen's exit): ends the
    // program at once, unless a file's last save failed and fails again; then the person
    // is told what would be lost and may stay.
    void exit();
    // Ends the program at once.
    void end();

protected:
    // A window closed by the desktop: when it is the last one shown, the program ends,
    // so it is an exit like the exit areas.
    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void ended();

private:
    void anonymousLogin();
    void userLogin();
    // Passes a save's result on, after telling the person once per run that the day's
    // backup copies cannot be made.
    std::optional<QString> warnAboutBackups(std::optional<QString> saveResult);
    // A new window's place: against the main window's right edge, level with its top.
    void placeBesideMain(QWidget* window);
    // Moves the main window so that it and the screen are centred as a pair, shows the
    // screen and puts it against the main window's right edge.
    void showBesideMain(SkinnedWindow* screen);
    // What the main window's opening steps leave until the summary is on the screen, run
    // once when the event loop is free after the first paint (or a little later if that
    // never comes): the hidden windows created, then MakeProgramGroup, the desktop
    // menu's item that starts this program.
    void afterFirstPaint();
    // Creates the entry screens, the statistics screen, the category editor and the
    // finder, hidden, without the hiding that their creation does otherwise, and starts
    // the decoding of the finder's texts on a worker thread.
    void prepareHiddenWindows();
    // Saves once more what failed to save; true when the program may end.
    bool mayEnd();
    // Lets the desktop's closing of this window pass through eventFilter.
    void watchClosing(QWidget* window);
    // Ctrl+F in this window opens the finder on that side.
    void addFindShortcut(QWidget* window, SideChoice side);
    // Ctrl+B in this window opens the budgets.
    void addBudgetShortcut(QWidget* window);
    // An expense record was stored at position: the budgets count it, and the expense
    // screen says what is left of its category's budget for its month.
    void expenseStored(int position);
    void showBudgetLine();
    // After a save, and at the end: the daily cloud backup when it is on and none
    // succeeded today. atEnd waits for it (the windows hidden), at most kEndBackupWait.
    void dailyBackup(bool atEnd);

    Session& m_session;
    ImageStore m_images;
    std::unique_ptr<LoginScreen> m_login;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<EntryScreen> m_income;
    std::unique_ptr<EntryScreen> m_expense;
    std::unique_ptr<CategoryEditorWindow> m_categories;
    std::unique_ptr<AccountEditorWindow> m_accountEditor;
    std::unique_ptr<HelpWindow> m_help;
    std::unique_ptr<MiniWindow> m_mini;
    std::unique_ptr<StatisticsScreen> m_statistics;
    std::unique_ptr<ReportWindow> m_report;
    std::unique_ptr<FinderWindow> m_finder;
    // Owned by itself: the window deletes itself when the person closes it.
    QPointer<MonthCurveWindow> m_curve;
    std::unique_ptr<ImportWindow> m_import;
    std::unique_ptr<BudgetWindow> m_budget;
    std::unique_ptr<BackupWindow> m_backup;
    // The expense screen's line under its fields about the budget left, and the record
    // it speaks of (-1: none stored since the last commit).
    QLabel* m_budgetLine = nullptr;
    int m_storedExpense = -1;
    bool m_mainOpened = false;
    bool m_afterFirstPaintDone = false;
    bool m_preparing = false;    // prepareHiddenWindows is creating windows
    bool m_finderOpened = false; // the finder has been shown once
    bool m_loading = false;
    bool m_ending = false;
    bool m_handedOver = false;
};
