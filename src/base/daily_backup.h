#pragma once

#include <QDate>
#include <QSet>
#include <QString>

#include <optional>

// Rolling daily copies of the program's files. Before the first write of a file on a
// calendar day, the file as it is on disk is kept in backup/yyyymmdd/ inside the folder
// that holds it (as a hard link where the file system allows, else as a copy); later
// writes that day make no copy. Each backup/ keeps the newest day folders only, and
// never loses the folder of today: when the clock is behind the backups (a dead clock
// battery), nothing is pruned and the person is told once.
class DailyBackup
{
public:
    // keepDays 0 turns the copies off.
    explicit DailyBackup(int keepDays = kDefaultDays) : m_keepDays(keepDays) {}

    static constexpr int kDefaultDays = 30;
    int keepDays() const { return m_keepDays; }

    // Call before the file at path is replaced. Returns the reason when the copy could
    // not be made (also when today's date has no yyyymmdd name); the write goes on all
    // the same.
    std::optional<QString> beforeWrite(const QString& path);

    // Once per run: the warning that the clock looks wrong, after a day's copies went
    // into a folder older than the newest kept ones.
    std::optional<QString> takeClockWarning();

    // Removes all but the newest keepDays folders named yyyymmdd from the backup
    // folder; anything else in it is left alone. today, when given, is the folder of
    // today's copies: if it is not among the newest keepDays (the clock is behind the
    // backups), nothing is removed and this returns false.
    static bool prune(const QString& backupFolder, int keepDays, const QString& today = {});

private:
    int m_keepDays;
    QDate m_day;          // the day the paths below were copied on
    QSet<QString> m_done; // files copied (or found copied) on that day
    std::optional<QString> m_clockWarning;
    bool m_clockWarned = false;
};
