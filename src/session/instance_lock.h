#pragma once

#include <QString>

#include <vector>

// One running copy per installation. Each copy rewrites whole files from its own
// memory, so two copies on one program directory would undo each other's saves. The
// lock is an flock on the program directory itself, opened read-only and held for the
// whole run: it needs no file, no free space and no write permission, the system
// releases it when the process ends however it ends, so it never goes stale, and a copy
// of the folder is another folder with a lock of its own. The real folder of every
// ledger file is locked too: two installations that share a ledger file or folder
// through a link cannot both run.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& programDir);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class State {
        Held,      // this run owns the installation
        Busy,      // another running copy owns it
        Unlockable // no lock can be had here (a file system without locks)
    };
    // Takes the lock without waiting.
    State acquire();

    // The process id of the copy that holds the lock, after acquire() said Busy; 0 when
    // the system does not say.
    qint64 ownerPid() const { return m_ownerPid; }
    // Why no lock could be had, after acquire() said Unlockable.
    QString reason() const { return m_reason; }
    // After acquire() said Busy because a ledger folder reached through a link is another
    // running copy's: that folder. Empty when the program directory itself was busy.
    QString sharedFolder() const { return m_sharedFolder; }

private:
    bool lockLedgerFolders();
    void releaseAll();

    QString m_programDir;
    int m_fd = -1;
    std::vector<int> m_folderFds;
    QString m_sharedFolder;
    qint64 m_ownerPid = 0;
    QString m_reason;
};
