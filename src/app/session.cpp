#include "app/session.h"

#include "base/clock.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

Session::Session(const QString& programFilePath)
    : m_programFilePath(programFilePath), m_programDir(QFileInfo(programFilePath).absolutePath()),
      m_settings(InstallationSettings::load(m_programDir)), m_backup(m_settings.backupDays)
{
}

void Session::backUp(const QString& path) const
{
    if (auto reason = m_backup.beforeWrite(path); reason && !m_backupFailure)
        m_backupFailure = reason;
}

std::optional<QString> Session::takeBackupWarning()
{
    if (!m_backupFailure || m_backupWarned)
        return std::nullopt;
    m_backupWarned = true;
    return u"今天的备份副本无法建立，存盘照常进行，但没有备份：\n%1"_s.arg(*m_backupFailure);
}

std::optional<QString> Session::loadAccounts()
{
    AccountRead read = readAccountFile(QDir(m_programDir).filePath(u"user.ini"_s));
    m_accounts = read.table;
    return read.error;
}

std::optional<QString> Session::saveAccounts() const
{
    backUp(QDir(m_programDir).filePath(u"user.ini"_s));
    return writeAccountFile(QDir(m_programDir).filePath(u"user.ini"_s), m_accounts, m_settings.anonymousPassword);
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
    m_ledgerLoaded = true;
    return out.error;
}

std::optional<QString> Session::saveRecords(Side side) const
{
    backUp(QDir(ledgerDirectory()).filePath(ledgerFileName(recordFileOf(side))));
    return ::saveRecords(ledgerDirectory(), side, m_store.table(side));
}

std::optional<QString> Session::saveCategories(Side side) const
{
    backUp(QDir(ledgerDirectory()).filePath(ledgerFileName(categoryFileOf(side))));
    return ::saveCategories(ledgerDirectory(), side, m_store.categories(side), m_store.categorySource(side));
}

void Session::recordToday()
{
    m_todayText = Clock::longDateText(Clock::today());
    m_currentMonth = m_todayText.mid(5, 2);
}
