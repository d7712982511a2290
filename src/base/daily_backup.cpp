#include "base/daily_backup.h"

#include "base/clock.h"
#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The copy of the file as it is now. Every write of the program replaces a file by a
// rename, never in place, so a second name for the file's present content (a hard link)
// keeps exactly these bytes after the write, at no cost. Where the file system has no
// hard links the bytes are copied, atomically like every other file.
std::optional<QString> keepCopy(const QString& path, const QString& dayFolder, const QString& copyPath)
{
    if (!QDir().mkpath(dayFolder))
        return fileErrorText(u"创建备份文件夹"_s, dayFolder, errno, QString());
    if (::linkat(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, QFile::encodeName(copyPath).constData(),
                 AT_SYMLINK_FOLLOW) == 0)
        return std::nullopt;
    const FileRead read = readWholeFile(path);
    if (read.error)
        return read.error;
    return replaceFile(copyPath, read.bytes);
}

} // namespace

namespace {

const QRegularExpression& dayNamePattern()
{
    static const QRegularExpression pattern(u"^[0-9]{8}$"_s);
    return pattern;
}

// Why the copy cannot go to this folder: something that is not a folder has its name.
std::optional<QString> folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if ((info.exists() || info.isSymLink()) && !info.isDir())
        return fileErrorText(u"创建备份文件夹"_s, folder, 0, u"那里已有一个同名的文件，不是文件夹"_s);
    return std::nullopt;
}

} // namespace

std::optional<QString> DailyBackup::beforeWrite(const QString& path)
{
    if (m_keepDays <= 0)
        return std::nullopt;
    const QDate today = Clock::today();
    if (today != m_day) {
        m_day = today;
        m_done.clear();
    }
    const QFileInfo file(path);
    const QString key = file.absoluteFilePath();
    if (m_done.contains(key))
        return std::nullopt;
    // A file that does not exist yet (or is no regular file) has nothing to keep.
    if (!file.isFile()) {
        m_done.insert(key);
        return std::nullopt;
    }

    // Day folders are eight digits; a date without such a name (year 10000) gets none,
    // since it would sort and prune wrongly among the others.
    const QString dayName = Clock::dateText(today);
    if (!dayNamePattern().match(dayName).hasMatch()) {
        return fileErrorText(
            u"备份文件"_s, path, 0,
            u"电脑的日期（%1）不能用作备份文件夹的名字 yyyymmdd，请检查电脑的日期"_s.arg(Clock::longDateText(today)));
    }
    const QDir backupFolder(file.absoluteDir().filePath(u"backup"_s));
    const QString dayFolder = backupFolder.filePath(dayName);
    const QString copyPath = QDir(dayFolder).filePath(file.fileName());
    // A copy made earlier today (by an earlier run) already holds the day's first state.
    // Anything else of that name (a folder, a link) is no copy.
    const QFileInfo copy(copyPath);
    if (copy.isFile() && !copy.isSymLink()) {
        m_done.insert(key);
        return std::nullopt;
    }
    if (copy.exists() || copy.isSymLink())
        return fileErrorText(u"建立备份副本"_s, copyPath, 0, u"那里已有一个同名的文件夹或链接，不是备份副本"_s);
    for (const QString& folder : {backupFolder.path(), dayFolder}) {
        if (auto problem = folderProblem(folder))
            return problem;
    }

    const bool newDay = !QFileInfo::exists(dayFolder);
    if (auto reason = keepCopy(path, dayFolder, copyPath))
        return reason;
    m_done.insert(key);
    if (newDay && !prune(backupFolder.path(), m_keepDays, dayName) && !m_clockWarned && !m_clockWarning) {
        m_clockWarning = u"电脑的日期看来不对：今天是 %1，但 %2 中已有更晚日期的备份。\n"
                         u"今天的备份照常建立；为了不误删备份，旧的备份暂不清理。"
                         u"请检查电脑的日期和时间（例如主板电池没电了）。"_s.arg(
                             Clock::longDateText(today), QDir::toNativeSeparators(backupFolder.path()));
    }
    return std::nullopt;
}

std::optional<QString> DailyBackup::takeClockWarning()
{
    if (!m_clockWarning || m_clockWarned)
        return std::nullopt;
    m_clockWarned = true;
    return std::exchange(m_clockWarning, std::nullopt);
}

bool DailyBackup::prune(const QString& backupFolder, int keepDays, const QString& today)
{
    QStringList days;
    const QStringList folders = QDir(backupFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        if (dayNamePattern().match(name).hasMatch())
            days.append(name);
    }
    // yyyymmdd sorts by date as text; the newest come first.
    std::sort(days.begin(), days.end(), std::greater<>());
    // Today's folder below the kept ones means the clock is behind: which folders are
    // really the newest is unknown then, so none is removed.
    if (!today.isEmpty() && days.indexOf(today) >= keepDays)
        return false;
    for (qsizetype i = keepDays; i < days.size(); ++i)
        QDir(QDir(backupFolder).filePath(days[i])).removeRecursively();
    return true;
}
