#include "base/daily_backup.h"

#include "base/clock.h"
#include "base/file_replace.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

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
    const FileRead read = readWholeFile(path);
    if (read.error)
        return read.error;
    const bool newDay = !QFileInfo::exists(dayFolder);
    if (auto reason = replaceFile(copyPath, read.bytes))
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
