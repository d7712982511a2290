#include "shell/instance_lock.h"

#include <QDir>

using namespace Qt::StringLiterals;

InstanceLock::InstanceLock(const QString& programDir) : m_file(QDir(programDir).filePath(fileName()))
{
    // Only a lock whose process is gone is stale; the age of the file says nothing, as a
    // run may last for days.
    m_file.setStaleLockTime(0);
}

InstanceLock::State InstanceLock::acquire()
{
    if (m_file.isLocked())
        return State::Held;
    if (m_file.tryLock(0))
        return State::Held;
    switch (m_file.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString app;
        m_ownerPid = m_file.getLockInfo(&pid, &host, &app) ? pid : 0;
        return State::Busy;
    }
    case QLockFile::PermissionError:
        m_reason = u"没有写入权限"_s;
        return State::Unlockable;
    default:
        m_reason = u"未知错误"_s;
        return State::Unlockable;
    }
}
