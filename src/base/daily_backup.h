#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

// Rolling daily copies of the program's files. Before the first write of a file on a
// calendar day, the file as it is on disk is kept in backup/yyyymmdd/ inside the folder
// that holds it (as a hard link where the file system allows, else as a copy); later
// writes that day make no copy. Each backup/ keeps the newest day folders only.
class DailyBackup
{
public:
    // keepDays 0 turns the copies off.
    explicit DailyBackup(int keepDays = kDefaultDays) : m_keepDays(keepDays) {}

    static constexpr int kDefaultDays = 30;
    int keepDays() const { return m_keepDays; }

    // Call before the file at path is replaced. Returns the reason when the copy could
    // not be made; the write goes on all the same.
    std::optional<QString> beforeWrite(const QString& path);

    // Removes all but the newest keepDays folders named yyyymmdd from the backup
    // folder; anything else in it is left alone.
    static void prune(const QString& backupFolder, int keepDays);

private:
    int m_keepDays;
    QDate m_day;          // the day the paths below were copied on
    QSet<QString> m_done; // files copied (or found copied) on that day
};
