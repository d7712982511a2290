#pragma once

#include "accounts/account_file.h"
#include "accounts/login_check.h"
#include "base/daily_backup.h"
#include "ledger/ledger_store.h"
#include "shell/settings.h"

#include <QString>

#include <optional>

// Everything one run of the program knows: where it lives, the accounts, who logged
// in, and the ledger of that account.
class Session
{
public:
    // programFilePath is the program's own file; the program directory is its folder.
    explicit Session(const QString& programFilePath);

    const QString& programDir() const { return m_programDir; }
    const QString& programFilePath() const { return m_programFilePath; }
    const InstallationSettings& settings() const { return m_settings; }

    // JIARUSHUZU: reads the account table from user.ini.
    std::optional<QString> loadAccounts();
    AccountTable& accounts() { return m_accounts; }
    const AccountTable& accounts() const { return m_accounts; }
    // Writes the account table to user.ini.
    std::optional<QString> saveAccounts() const;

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

    // Rewrite one ledger file from the store.
    std::optional<QString> saveRecords(Side side) const;
    std::optional<QString> saveCategories(Side side) const;

    // Why the day's backup copy of a file could not be made, once per run: the first
    // time it fails. Saves go on without the copy.
    std::optional<QString> takeBackupWarning();

    // Today's date, recorded once when the main window opens.
    void recordToday();
    const QString& todayText() const { return m_todayText; }
    const QString& currentMonth() const { return m_currentMonth; }

private:
    void backUp(const QString& path) const;

    QString m_programFilePath;
    QString m_programDir;
    InstallationSettings m_settings;
    AccountTable m_accounts;
    CurrentAccount m_account;
    LedgerStore m_store;
    bool m_ledgerLoaded = false;
    // Backups are bookkeeping of the saves, which are const towards what the run knows.
    mutable DailyBackup m_backup;
    mutable std::optional<QString> m_backupFailure;
    bool m_backupWarned = false;
    QStringList m_loadNotices;
    QString m_todayText;
    QString m_currentMonth;
};
