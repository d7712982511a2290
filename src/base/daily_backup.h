#pragma once

#include "base/file_replace.h"

#include <QDate>
#include <QFileInfo>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// Rolling daily copies of the program's files. On a calendar day, backup/yyyymmdd/ inside
// the folder that holds a file keeps the file as it was before the program first wrote it
// that day; later writes that day add nothing. Each backup/ keeps the newest day folders
// only, and never loses the folder of today: when the clock is behind the backups (a dead
// clock battery), nothing is pruned and the person is told once.
//
// The file a save replaces is kept as a hard link taken just before the rename (no bytes
// copied): from then on that old file is no live file any more, so nothing can change it.
// A link to a file that stays live would change with it when another program edits it in
// place, so the other files of its group (the ledger's files, which a person restores
// together) are copied at the group's first write of the day, and a file whose copy is
// there is not kept again. Where links fail (FAT or exFAT, another device) the bytes are
// copied.
class DailyBackup
{
public:
    // keepDays 0 turns the copies off.
    explicit DailyBackup(int keepDays = kDefaultDays) : m_keepDays(keepDays) {}

    static constexpr int kDefaultDays = 30;
    int keepDays() const { return m_keepDays; }

    // Call before the file at path is replaced, with the other files of its folder that
    // the day's backup must show together with it (group may hold path too). Copies the
    // group's files that lack today's copy; path itself is kept by the function this
    // returns in keep, which the file replacer calls just before its rename. problem is
    // the reason when a copy could not be made (also when today's date has no yyyymmdd
    // name); the write goes on all the same.
    struct Preparation
    {
        std::optional<QString> problem;
        bool keepAtRename = false; // call keepReplaced just before the rename
    };
    Preparation beforeWrite(const QString& path, const QStringList& group = {});

    // Keeps replacedFile (the file at path, or the file path links to) as today's copy of
    // path, as a hard link, else as a copy; the file replacer calls it just before its
    // rename when beforeWrite said so. Returns the reason when no copy could be made.
    std::optional<QString> keepReplaced(const QString& path, const QString& replacedFile);

    // How a hard link is made (linkat following links; 0 or -1 with errno). A test sets
    // one that fails to see the copies a file system without links gets.
    using LinkFunction = std::function<int(const QByteArray& existing, const QByteArray& newName)>;
    static void setLinkFunction(LinkFunction link);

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
    // Where today's copy of a file goes, or why it cannot go there; found tells that the
    // copy is there already (or that there is nothing to copy).
    struct Place
    {
        std::optional<QString> problem;
        QString backupFolder;
        QString dayFolder;
        QString copyPath;
        bool found = false;
    };
    Place placeOf(const QFileInfo& file) const;
    // Puts source into place.copyPath: a hard link when mayLink, a copy where that fails.
    // flush false leaves the flush of the day folder (which makes a copy's new name
    // durable) to the caller.
    std::optional<QString> keep(const QString& source, const Place& place, bool mayLink, bool flush = true);
    std::optional<QString> m_clockWarning;
    bool m_clockWarned = false;
};
