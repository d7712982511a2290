/*
 * Holds one run's state for an installation: its directory, the instance lock, settings, accounts,
 * ledger store and the files whose last save failed. claimInstallation must run first; it checks
 * the program path, takes the lock, removes leftovers of an interrupted save, checks the
 * installation's files, then loads settings and the daily backup. Every save passes through
 * save(), which lets the daily backup copy the file before write() replaces it and records
 * failures in m_unsaved. saveUnsavedChanges retries those failures at the end, and backup problems
 * are handed out through takeBackupWarning.
 */
#include "app/session.h"

#include "base/clock.h"
#include "base/file_replace.h"
#include "shell/installation.h"
#include "shell/instance_lock.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString unreadableFileRefusal(const QString& problem)
{
    return u"程序目录中有不能读取的文件，为避免丢失记录，程序将退出。\n\n%1"_s.arg(problem);
}

} // namespace

// An empty installationDir means the program's own folder is the installation and m_installedCopy
// is false; a given directory marks an installed copy, whose folder claimInstallation may have to
// create.
Session::Session(const QString& programFilePath, const QString& installationDir)
    : m_programFilePath(programFilePath),
      m_programDir(installationDir.isEmpty() ? QFileInfo(programFilePath).absolutePath() : installationDir),
      m_installedCopy(!installationDir.isEmpty())
{
}

Session::~Session() = default;

std::optional<QString> Session::claimInstallation()
{
    // A program file not named by a full path would make the working folder the
    // installation, beside nothing of the person's.
    if (!QDir::isAbsolutePath(m_programFilePath))
        return u"无法确定本程序自己所在的位置，程序不能启动。"_s;
    // An installed copy's data folder is made at its first start.
    if (m_installedCopy && !QDir().mkpath(m_programDir))
        return u"无法建立保存记账内容的文件夹，程序将退出：\n\n%1"_s.arg(QDir::toNativeSeparators(m_programDir));
    m_lock = std::make_unique<InstanceLock>(m_programDir);
    switch (m_lock->acquire()) {
    case InstanceLock::State::Busy: {
        // The process number goes into the message only when ownerPid is positive; otherwise the
        // message names no process.
        const QString owner = m_lock->ownerPid() > 0 ? u"（进程号 %1）"_s.arg(m_lock->ownerPid()) : QString();
        return u"本程序已经在运行%1。\n\n同一个程序目录只能由一个正在运行的本程序使用，"
               u"否则两边的修改会互相覆盖。请使用已经打开的窗口。"_s.arg(owner);
    }
    case InstanceLock::State::Unlockable:
        // Without the lock a second copy could overwrite this one's saves: the run ends
        // before anything is written.
        return u"无法锁定程序目录，程序将退出，以免两个同时运行的本程序互相覆盖记录。\n\n%1"_s.arg(m_lock->reason());
    case InstanceLock::State::Held:
        // No save of this installation can be under way now: whatever temporary files
        // lie beside its files were left by a run that ended during a save.
        m_removedLeftovers = removeSaveLeftovers(m_programDir);
        break;
    }
    // A refusal here returns before settings and the backup are loaded, so they stay unset for a
    // run that cannot go on.
    if (auto problem = installationFileProblem(m_programDir))
        return unreadableFileRefusal(*problem);
    m_settings = InstallationSettings::load(m_programDir);
    m_backup = DailyBackup(m_settings.backupDays);
    return std::nullopt;
}

std::optional<QString> Session::loadAccounts()
{
    AccountRead read = readAccountFile(QDir(m_programDir).filePath(u"user.ini"_s));
    m_accounts = read.table;
    return read.error;
}

std::optional<QString> Session::saveAccounts()
{
    return save(SavedFile::Accounts);
}

QString Session::ledgerDirectory() const
{
    return LedgerDirectory(m_programDir, m_account.nameField, m_account.slotText);
}

std::optional<QString> Session::loadLedger(const LoadProgress& progress)
{
    // Only the first call loads anything, because m_ledgerLoaded is set even when that load
    // returned an error; later calls return no error. The store and notices are kept whether or
    // not the load failed.
    if (m_ledgerLoaded)
        return std::nullopt;
    LoadOutcome out = ::loadLedger(ledgerDirectory(), progress);
    m_store = std::move(out.store);
    m_loadNotices = out.notices;
    m_ledgerLoaded = true;
    return out.error;
}

std::optional<QString> Session::saveRecords(Side side)
{
    return save(side == Side::Income ? SavedFile::IncomeRecords : SavedFile::ExpenseRecords);
}

std::optional<QString> Session::saveCategories(Side side)
{
    return save(side == Side::Income ? SavedFile::IncomeCategories : SavedFile::ExpenseCategories);
}

std::optional<QString> Session::write(SavedFile file) const
{
    switch (file) {
    case SavedFile::IncomeRecords:
        return ::saveRecords(ledgerDirectory(), Side::Income, m_store.table(Side::Income));
    case SavedFile::ExpenseRecords:
        return ::saveRecords(ledgerDirectory(), Side::Expense, m_store.table(Side::Expense));
    case SavedFile::IncomeCategories:
        return ::saveCategories(ledgerDirectory(), Side::Income, m_store.categories(Side::Income),
                                m_store.categorySource(Side::Income));
    case SavedFile::ExpenseCategories:
        return ::saveCategories(ledgerDirectory(), Side::Expense, m_store.categories(Side::Expense),
                                m_store.categorySource(Side::Expense));
    case SavedFile::Accounts:
        return writeAccountFile(QDir(m_programDir).filePath(u"user.ini"_s), m_accounts, m_settings.anonymousPassword);
    }
    // Reached only for a value outside SavedFile.
    return std::nullopt;
}

QString Session::pathOf(SavedFile file) const
{
    if (file == SavedFile::Accounts)
        return QDir(m_programDir).filePath(u"user.ini"_s);
    // The four ledger files, in the order of SavedFile.
    static constexpr LedgerFile ledgerFiles[] = {LedgerFile::Income, LedgerFile::Expense, LedgerFile::IncomeCategories,
                                                 LedgerFile::ExpenseCategories};
    // Accounts was handled above, so int(file) is 0 to 3 here; for example, ExpenseCategories at
    // index 3 selects LedgerFile::ExpenseCategories.
    return QDir(ledgerDirectory()).filePath(ledgerFileName(ledgerFiles[int(file)]));
}

std::optional<QString> Session::save(SavedFile file)
{
    // The day's first write of a file keeps the file as it was; a backup that cannot be
    // made never stops the save.
    if (auto reason = m_backup.beforeWrite(pathOf(file)); reason && !m_backupFailure)
        m_backupFailure = reason;
    std::optional<QString> error = write(file);
    // m_unsaved holds each file whose last save failed, and a later successful save of that file
    // removes it.
    if (error)
        m_unsaved.insert(file);
    else
        m_unsaved.erase(file);
    return error;
}

std::optional<QString> Session::takeBackupWarning()
{
    QStringList warnings;
    // The backup failure is reported once per run, while the clock warning is whatever
    // takeClockWarning gives on each call; both are joined by a blank line.
    if (m_backupFailure && !m_backupWarned) {
        m_backupWarned = true;
        warnings.append(u"今天的备份副本无法建立，存盘照常进行，但没有备份：\n%1"_s.arg(*m_backupFailure));
    }
    if (auto clock = m_backup.takeClockWarning())
        warnings.append(*clock);
    if (warnings.isEmpty())
        return std::nullopt;
    return warnings.join(u"\n\n"_s);
}

QStringList Session::saveUnsavedChanges()
{
    QStringList lost;
    // A copy is iterated because save() erases entries from m_unsaved during the loop.
    const std::set<SavedFile> pending = m_unsaved;
    for (SavedFile file : pending) {
        const std::optional<QString> error = save(file);
        if (!error)
            continue;
        // These labels follow SavedFile's order, with the accounts file fifth, the same indexing
        // pathOf relies on.
        static const QString what[] = {u"收入记录"_s, u"支出记录"_s, u"收入类别"_s, u"支出类别"_s, u"用户名和密码"_s};
        const QString label = u"%1（%2）"_s.arg(what[int(file)], QFileInfo(pathOf(file)).fileName());
        lost.append(u"%1：%2"_s.arg(label, *error));
    }
    return lost;
}

void Session::recordToday()
{
    m_todayText = Clock::longDateText(Clock::today());
    // The month is the two characters at index 5 of the long date text, so it depends on
    // longDateText keeping that layout.
    m_currentMonth = m_todayText.mid(5, 2);
}
