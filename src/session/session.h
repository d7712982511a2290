#pragma once

#include "accounts/account_file.h"
#include "accounts/login_check.h"
#include "base/daily_backup.h"
#include "budget/budget_view.h"
#include "ledger/ledger_store.h"
#include "session/settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>

class InstanceLock;

// Everything one run of the program knows: where it lives, the accounts, who logged
// in, and the ledger of that account.
class Session
{
public:
    // programFilePath is the program's own file. The program directory, where every file
    // of the installation lives, is installationDir when given (an installed copy's data
    // folder), else the program file's folder.
    explicit Session(const QString& programFilePath, const QString& installationDir = {});
    ~Session();

    // The first step of a run, before anything of the installation is read or written:
    // takes the installation's lock (a second running copy is refused), removes the
    // leftovers of saves interrupted by a crash, refuses files that are pipes, devices or
    // too large, and reads the settings. Returns why the run must end, in words for the
    // person; nothing when it may go on.
    std::optional<QString> claimInstallation();
    // The temporary copies removed by claimInstallation().
    const QStringList& removedLeftovers() const { return m_removedLeftovers; }

    const QString& programDir() const { return m_programDir; }
    // Whether the installation lives apart from the program (an installed copy).
    bool installedCopy() const { return m_installedCopy; }
    const QString& programFilePath() const { return m_programFilePath; }
    const InstallationSettings& settings() const { return m_settings; }

    // JIARUSHUZU: reads the account table from user.ini.
    std::optional<QString> loadAccounts();
    AccountTable& accounts() { return m_accounts; }
    const AccountTable& accounts() const { return m_accounts; }
    // Writes the account table to user.ini.
    std::optional<QString> saveAccounts();

    CurrentAccount& account() { return m_account; }
    const CurrentAccount& account() const { return m_account; }

    // The folder of the current account's four ledger files.
    QString ledgerDirectory() const;

    // Reads the ledger of the current account, once; later calls do nothing.
    std::optional<QString> loadLedger(const LoadProgress& progress = {});
    bool ledgerLoaded() const { return m_ledgerLoaded; }
    // What the load found worth telling the person once (a file read as UTF-8).
    const QStringList& loadNotices() const { return m_loadNotices; }
    LedgerStore& store() { return m_store; }
    const LedgerStore& store() const { return m_store; }

    // Finishes a bill import that a run ended in the middle of (its journal lies beside the
    // ledger): the ledger gets the rows it lacks, the order numbers are remembered. Returns
    // what to tell the person: what was completed, or why it could not be; nothing when no
    // import was left unfinished.
    std::optional<QString> finishInterruptedImport();

    // Rewrite one ledger file from the store.
    std::optional<QString> saveRecords(Side side);
    std::optional<QString> saveCategories(Side side);

    // The budgets of the ledger directory, read with the ledger, and what the expense
    // records spent by month and category.
    BudgetBook& budgets() { return m_budgets; }
    SpendingTally& spending() { return m_spending; }
    // Why the budget file cannot be changed in this run: it exists but could not be read,
    // and writing it would lose what it holds. Nothing when it can be.
    const std::optional<QString>& budgetsLocked() const { return m_budgetsLocked; }
    // Rewrites yusuan.ini from the budgets.
    std::optional<QString> saveBudgets();

    // Whether a file's last save failed, so that memory holds changes the disk lacks.
    bool hasUnsavedChanges() const { return !m_unsaved.empty(); }
    // Saves once more each file whose last save failed. Returns, one line per file that
    // failed again, what it holds and why; empty when everything is on disk now.
    QStringList saveUnsavedChanges();

    // Why the day's backup copy of a file could not be made, once per run: the first
    // time it fails. Saves go on without the copy. Also, once per run, that the clock
    // looks wrong (today is older than the kept backups).
    std::optional<QString> takeBackupWarning();

    // Today's date, recorded once when the main window opens.
    void recordToday();
    const QString& todayText() const { return m_todayText; }
    const QString& currentMonth() const { return m_currentMonth; }

private:
    // The files a run writes; the four ledger files come first, in LedgerFile order.
    enum class SavedFile { IncomeRecords, ExpenseRecords, IncomeCategories, ExpenseCategories, Accounts, Budgets };
    std::optional<QString> save(SavedFile file);
    // Reads yusuan.ini of the ledger directory, telling once what could not be read.
    void loadBudgets();
    std::optional<QString> write(SavedFile file, const BeforeRename& beforeRename) const;
    QString pathOf(SavedFile file) const;

    QString m_programFilePath;
    QString m_programDir;
    bool m_installedCopy = false;
    InstallationSettings m_settings;
    AccountTable m_accounts;
    CurrentAccount m_account;
    LedgerStore m_store;
    bool m_ledgerLoaded = false;
    QString m_todayText;
    QString m_currentMonth;
    std::unique_ptr<InstanceLock> m_lock;
    QStringList m_removedLeftovers;
    // The files whose last save failed.
    std::set<SavedFile> m_unsaved;
    DailyBackup m_backup;
    std::optional<QString> m_backupFailure;
    bool m_backupWarned = false;
    QStringList m_loadNotices;
    BudgetBook m_budgets;
    SpendingTally m_spending;
    std::optional<QString> m_budgetsLocked;
};
