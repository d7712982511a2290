#pragma once

#include <QLockFile>
#include <QString>

// One running copy per installation. Each copy rewrites whole files from its own
// memory, so two copies on one program directory would undo each other's saves. The
// lock is the file tallumo.lock in the program directory, held for the whole run.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& programDir);

    static QString fileName() { return QStringLiteral("tallumo.lock"); }

    enum class State {
        Held,      // this run owns the installation
        Busy,      // another running copy owns it
        Unlockable // the lock file cannot be made (a read-only folder)
    };
    // Takes the lock without waiting. A lock whose owner is no longer running (left by a
    // crash) is taken over; a lock is never taken from a running copy, however old.
    State acquire();

    // The process id of the copy that holds the lock, after acquire() said Busy; 0 when
    // the lock file does not say.
    qint64 ownerPid() const { return m_ownerPid; }
    // Why the lock file could not be made, after acquire() said Unlockable.
    QString reason() const { return m_reason; }

private:
    QLockFile m_file;
    qint64 m_ownerPid = 0;
    QString m_reason;
};
