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

    const QDir backupFolder(file.absoluteDir().filePath(u"backup"_s));
    const QString dayFolder = backupFolder.filePath(Clock::dateText(today));
    const QString copyPath = QDir(dayFolder).filePath(file.fileName());
    // A file that does not exist yet (or is no regular file) has nothing to keep; a copy
    // made earlier today (by an earlier run) already holds the day's first state.
    if (!file.isFile() || QFileInfo::exists(copyPath)) {
        m_done.insert(key);
        return std::nullopt;
    }
    const bool newDay = !QFileInfo::exists(dayFolder);
    if (auto reason = keepCopy(path, dayFolder, copyPath))
        return reason;
    m_done.insert(key);
    if (newDay)
        prune(backupFolder.path(), m_keepDays);
    return std::nullopt;
}

void DailyBackup::prune(const QString& backupFolder, int keepDays)
{
    static const QRegularExpression dayName(u"^[0-9]{8}$"_s);
    QStringList days;
    const QStringList folders = QDir(backupFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        if (dayName.match(name).hasMatch())
            days.append(name);
    }
    // yyyymmdd sorts by date as text; the newest come first.
    std::sort(days.begin(), days.end(), std::greater<>());
    for (qsizetype i = keepDays; i < days.size(); ++i)
        QDir(QDir(backupFolder).filePath(days[i])).removeRecursively();
}
