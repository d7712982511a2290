#pragma once

#include "ledger/ledger_files.h"
#include "ui/image_store.h"

#include <QObject>

#include <memory>

class CategoryEditorWindow;
class EntryScreen;
class LoginScreen;
class MainWindow;
class Session;

// Owns the windows of one run. Each window is created on first use, hidden, runs its
// creation steps once, and is only hidden and shown afterwards.
class Program : public QObject
{
    Q_OBJECT
public:
    explicit Program(Session& session);
    ~Program() override;

    // Claims the installation for this run, sets up what is missing of it and shows the
    // login screen. When the run may not go on (another copy runs, or a file of the
    // installation must not be read) the person is told, the program ends, and this
    // returns false; nothing has been written then.
    bool start();

    Session& session() { return m_session; }
    const ImageStore& images() const { return m_images; }

    LoginScreen* loginScreen();
    MainWindow* mainWindow();
    // shouzhi (income) or zhichu (expense); creating one needs the ledger, so the
    // first call loads it.
    EntryScreen* entryScreen(Side side);
    // xglb, created with the ledger.
    CategoryEditorWindow* categoryEditor();

    // Opens an entry screen beside the main window, the pair centred on the screen.
    void openEntryScreen(Side side);
    // Opens the category editor over the entry screen of that side, on its list.
    void openCategoryEditor(Side side);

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
    // A new window's place: against the main window's right edge, level with its top.
    void placeBesideMain(QWidget* window);
    // Saves once more what failed to save; true when the program may end.
    bool mayEnd();
    // Lets the desktop's closing of this window pass through eventFilter.
    void watchClosing(QWidget* window);

    Session& m_session;
    ImageStore m_images;
    std::unique_ptr<LoginScreen> m_login;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<EntryScreen> m_income;
    std::unique_ptr<EntryScreen> m_expense;
    std::unique_ptr<CategoryEditorWindow> m_categories;
    bool m_mainOpened = false;
    bool m_loading = false;
    bool m_ending = false;
};
