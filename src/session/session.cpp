/*
 * Holds one run's state and routes every read and write of the installation through one object.
 * claimInstallation comes first; after it succeeds, the accounts are read, an account is chosen,
 * the ledger is loaded (which also reads the budgets) and an interrupted import is finished. Every
 * save goes through save(), which prepares the day's backup, writes through write() and records in
 * m_unsaved whether that file's last save failed, so that saveUnsavedChanges can retry it.
 */
#include "session/session.h"

#include "base/clock.h"
#include "base/file_replace.h"
#include "import/import_journal.h"
#include "session/installation.h"
#include "session/instance_lock.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString unreadableFileRefusal(const QString& problem)
{
    return u"程序目录中有不能读取的文件，为避免丢失记录，程序将退出。\n\n%1"_s.arg(problem);
}

} // namespace

// m_installedCopy is true exactly when an installation folder is given; otherwise the program
// file's folder is the program directory.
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
    // The lock object lives as long as the Session, so the lock is held for the whole run; it is
    // made only after the path check and the folder creation.
    m_lock = std::make_unique<InstanceLock>(m_programDir);
    switch (m_lock->acquire()) {
    case InstanceLock::State::Busy: {
        const QString owner = m_lock->ownerPid() > 0 ? u"（进程号 %1）"_s.arg(m_lock->ownerPid()) : QString();
        // A nonempty shared folder means a linked ledger folder belongs to another running copy,
        // rather than this program directory being busy.
        if (!m_lock->sharedFolder().isEmpty())
            return u"账本文件夹 %1 正由另一个正在运行的本程序使用%2（本安装的账本文件通过链接与它共用）。\n\n"
                   u"两个程序同时修改同一个账本会互相覆盖记录，请先关闭另一个程序。"_s.arg(
                       QDir::toNativeSeparators(m_lock->sharedFolder()), owner);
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
    // Files are checked only once the lock is held and the leftovers are gone, and before the
    // settings or any ledger is read.
    if (auto problem = installationFileProblem(m_programDir))
        return unreadableFileRefusal(*problem);
    m_settings = InstallationSettings::load(m_programDir);
    // The backup takes its number of days from the settings just read, so it can only be built
    // after they are loaded.
    m_backup = DailyBackup(m_settings.backupDays);
    return std::nullopt;
}

std::optional<QString> Session::loadAccounts()
{
    AccountRead read = readAccountFile(QDir(m_programDir).filePath(u"user.ini"_s));
    // The table is taken even when read.error is set; the caller decides what to do with the
    // error.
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
    if (m_ledgerLoaded)
        return std::nullopt;
    LoadOutcome out = ::loadLedger(ledgerDirectory(), progress);
    m_store = std::move(out.store);
    m_loadNotices = out.notices;
    // This is set even when the read failed, so a failed load is never tried again in this run.
    m_ledgerLoaded = true;
    // Budgets are read only after a successful ledger load.
    if (!out.error)
        loadBudgets();
    return out.error;
}

std::optional<QString> Session::finishInterruptedImport()
{
    // Records that the journal rewrites go through saveRecords, so they get the day's backup and
    // unsaved-change tracking like any other save.
    const JournalFinish finish =
        finishImportJournal(ledgerDirectory(), m_store, [this](Side side) { return saveRecords(side); });
    // An error takes precedence over a completion message; when no journal is found, nothing is
    // returned.
    if (finish.error)
        return finish.error;
    if (finish.found)
        return finish.message;
    return std::nullopt;
}

void Session::loadBudgets()
{
    // A budget file that cannot be read never stops the ledger: the run goes on without
    // budgets, and the file is left alone.
    const QString path = QDir(ledgerDirectory()).filePath(BudgetBook::fileName());
    const QString shown = QDir::toNativeSeparators(path);
    FileRead read = readWholeFile(path);
    // m_budgetsLocked makes saveBudgets refuse, so the unreadable file is never overwritten;
    // m_budgets is left unchanged.
    if (read.error) {
        m_budgetsLocked = u"预算文件 %1 无法读取，本次运行不能修改预算：%2"_s.arg(shown, *read.error);
        m_loadNotices.append(*m_budgetsLocked);
        return;
    }
    const PreparedBytes prepared = prepareLedgerBytes(std::move(read.bytes));
    if (prepared.wasUtf8)
        m_loadNotices.append(
            u"预算文件 %1 是以UTF-8编码保存的，程序已按UTF-8读入。下次修改预算时，这个文件将以GBK编码写回。"_s.arg(
                shown));
    m_budgets = BudgetBook::fromFileBytes(prepared.bytes);
    if (const QList<int>& bad = m_budgets.unreadableLines(); !bad.isEmpty()) {
        QStringList numbers;
        for (int n : bad.first(qMin<qsizetype>(bad.size(), 5)))
            numbers.append(QString::number(n));
        const QString more = bad.size() > 5 ? u" 等"_s : QString();
        m_loadNotices.append(
            u"预算文件 %1 中有 %2 行无法读取（第 %3%4 行），这些行原样保留在文件中，不计入预算。"_s.arg(
                shown, QString::number(bad.size()), numbers.join(u"、"_s), more));
    }
}

std::optional<QString> Session::saveBudgets()
{
    // The reason is returned as an error without calling save(), so a locked budget file never
    // enters m_unsaved.
    if (m_budgetsLocked)
        return m_budgetsLocked;
    return save(SavedFile::Budgets);
}

std::optional<QString> Session::saveRecords(Side side)
{
    return save(side == Side::Income ? SavedFile::IncomeRecords : SavedFile::ExpenseRecords);
}

std::optional<QString> Session::saveCategories(Side side)
{
    return save(side == Side::Income ? SavedFile::IncomeCategories : SavedFile::ExpenseCategories);
}

std::optional<QString> Session::write(SavedFile file, const BeforeRename& beforeRename) const
{
    // Records and categories are written from m_store into the current ledger folder, the account
    // file uses the settings' anonymous password, and budgets are written whole by replaceFile.
    switch (file) {
    case SavedFile::IncomeRecords:
        return ::saveRecords(ledgerDirectory(), Side::Income, m_store.table(Side::Income), beforeRename);
    case SavedFile::ExpenseRecords:
        return ::saveRecords(ledgerDirectory(), Side::Expense, m_store.table(Side::Expense), beforeRename);
    case SavedFile::IncomeCategories:
        return ::saveCategories(ledgerDirectory(), Side::Income, m_store.categories(Side::Income),
                                m_store.categorySource(Side::Income), beforeRename);
    case SavedFile::ExpenseCategories:
        return ::saveCategories(ledgerDirectory(), Side::Expense, m_store.categories(Side::Expense),
                                m_store.categorySource(Side::Expense), beforeRename);
    case SavedFile::Accounts:
        return writeAccountFile(QDir(m_programDir).filePath(u"user.ini"_s), m_accounts, m_settings.anonymousPassword,
                                beforeRename);
    case SavedFile::Budgets:
        return replaceFile(pathOf(file), m_budgets.fileBytes(), beforeRename);
    }
    return std::nullopt;
}

QString Session::pathOf(SavedFile file) const
{
    if (file == SavedFile::Accounts)
        return QDir(m_programDir).filePath(u"user.ini"_s);
    if (file == SavedFile::Budgets)
        return QDir(ledgerDirectory()).filePath(BudgetBook::fileName());
    // The four ledger files, in the order of SavedFile.
    static constexpr LedgerFile ledgerFiles[] = {LedgerFile::Income, LedgerFile::Expense, LedgerFile::IncomeCategories,
                                                 LedgerFile::ExpenseCategories};
    // int(file) indexes this table only for the first four enumerators, which is why Accounts and
    // Budgets return above; for example ExpenseCategories, value 3, maps to
    // LedgerFile::ExpenseCategories.
    return QDir(ledgerDirectory()).filePath(ledgerFileName(ledgerFiles[int(file)]));
}

std::optional<QString> Session::save(SavedFile file)
{
    // The day's first write of a file keeps the file as it was, and the first write into
    // the ledger's folder keeps the other ledger files with it, so that the day's folder
    // holds a ledger to restore; a backup that cannot be made never stops the save.
    QStringList group;
    // The account file lives in the program directory, so only the ledger folder's five files form
    // a backup group.
    if (file != SavedFile::Accounts) {
        for (SavedFile member : {SavedFile::IncomeRecords, SavedFile::ExpenseRecords, SavedFile::IncomeCategories,
                                 SavedFile::ExpenseCategories, SavedFile::Budgets})
            group.append(pathOf(member));
    }
    const QString path = pathOf(file);
    const DailyBackup::Preparation backup = m_backup.beforeWrite(path, group);
    std::optional<QString> backupProblem = backup.problem;
    BeforeRename keep;
    // Only the first backup problem of this save is kept, whether it comes from the preparation or
    // from the rename.
    if (backup.keepAtRename) {
        keep = [&](const QString& replaced) {
            if (auto problem = m_backup.keepReplaced(path, replaced); problem && !backupProblem)
                backupProblem = problem;
        };
    }
    std::optional<QString> error = write(file, keep);
    // m_backupFailure keeps the first failure of the whole run; a backup problem never becomes a
    // save error.
    if (backupProblem && !m_backupFailure)
        m_backupFailure = backupProblem;
    if (error)
        m_unsaved.insert(file);
    else
        m_unsaved.erase(file);
    return error;
}

std::optional<QString> Session::takeBackupWarning()
{
    QStringList warnings;
    // m_backupWarned makes the failure be reported once, although m_backupFailure stays set for
    // the rest of the run.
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
    // The loop walks a copy because save() erases files from m_unsaved as they succeed.
    const std::set<SavedFile> pending = m_unsaved;
    for (SavedFile file : pending) {
        const std::optional<QString> error = save(file);
        if (!error)
            continue;
        // Indexed by int(file): the six labels follow SavedFile's six enumerators in order.
        static const QString what[] = {u"收入记录"_s, u"支出记录"_s,     u"收入类别"_s,
                                       u"支出类别"_s, u"用户名和密码"_s, u"预算"_s};
        const QString label = u"%1（%2）"_s.arg(what[int(file)], QFileInfo(pathOf(file)).fileName());
        lost.append(u"%1：%2"_s.arg(label, *error));
    }
    return lost;
}

void Session::recordToday()
{
    // Each call overwrites both texts; currentMonth is the two characters starting at position 5
    // of the date text.
    m_todayText = Clock::longDateText(Clock::today());
    m_currentMonth = m_todayText.mid(5, 2);
}
