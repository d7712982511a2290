#pragma once

#include "ledger/ledger_files.h"
#include "ui/image_store.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CategoryEditorWindow;
class EntryScreen;
class LoginScreen;
class MainWindow;
class MonthCurveWindow;
class ReportWindow;
class Session;
class StatisticsScreen;

// Owns the windows of one run. Each window is created on first use, hidden, runs its
// creation steps once, and is only hidden and shown afterwards.
class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(Session& session);
    ~Program() override;

    // Sets up what is missing of the installation and shows the login screen.
    void start();

    Session& session() { return m_session; }
    const ImageStore& images() const { return m_images; }

    LoginScreen* loginScreen();
    MainWindow* mainWindow();
    // shouzhi (income) or zhichu (expense); creating one needs the ledger, so the
    // first call loads it.
    EntryScreen* entryScreen(Side side);
    // xglb, created with the ledger.
    CategoryEditorWindow* categoryEditor();
    // tongji, created with the ledger (the entry screens hide it when they are created).
    StatisticsScreen* statisticsScreen();
    // chuli, the big window of the statistics screen.
    ReportWindow* reportWindow();
    // quxm; closing it destroys it, and the next use creates it again.
    MonthCurveWindow* monthCurveWindow();

    // Opens an entry screen beside the main window, the pair centred on the screen.
    void openEntryScreen(Side side);
    // Opens the category editor over the entry screen of that side, on its list.
    void openCategoryEditor(Side side);
    // Opens the statistics screen beside the main window, the pair centred.
    void openStatisticsScreen();
    // DCK: shows the big window over the statistics screen with a copy of its report.
    void openReportWindow();
    // Opens the month curve beside the main window, the pair centred, then draws it.
    void openMonthCurve();

    // Shows the main window; its first showing runs its opening steps, which load
    // the ledger of the current account.
    void openMainWindow();
    // The first use of the ledger store: reads the ledger, then hides the login screen.
    // Returns false when the ledger could not be read (the person has been told).
    bool ensureLedgerLoaded();
    // Rebuilds the summary of totals in the main window.
    void RefreshSummary();
    // Ends the program at once.
    void end();

Q_SIGNALS:
    void ended();

private:
    void anonymousLogin();
    void userLogin();
    // A new window's place: against the main window's right edge, level with its top.
    void placeBesideMain(QWidget* window);

    Session& m_session;
    ImageStore m_images;
    std::unique_ptr<LoginScreen> m_login;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<EntryScreen> m_income;
    std::unique_ptr<EntryScreen> m_expense;
    std::unique_ptr<CategoryEditorWindow> m_categories;
    std::unique_ptr<StatisticsScreen> m_statistics;
    std::unique_ptr<ReportWindow> m_report;
    // Owned by itself: the window deletes itself when the person closes it.
    QPointer<MonthCurveWindow> m_curve;
    bool m_mainOpened = false;
    bool m_loading = false;
};
