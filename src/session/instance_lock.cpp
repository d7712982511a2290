#include "session/instance_lock.h"

#include "base/file_replace.h"
#include "session/installation.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The process holding an flock on the file with this device and inode, as the system's
// lock table (/proc/locks) lists it; 0 when it does not say.
qint64 flockOwner(dev_t device, ino_t inode)
{
    std::FILE* table = std::fopen("/proc/locks", "re");
    if (!table)
        return 0;
    qint64 owner = 0;
    char line[512];
    while (owner == 0 && std::fgets(line, sizeof line, table)) {
        // "1: FLOCK  ADVISORY  WRITE 12345 fd:01:123456 0 EOF"
        char kind[16] = {};
        long long pid = 0;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long long ino = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %lld %x:%x:%llu", kind, &pid, &major, &minor, &ino) == 5 &&
            qstrcmp(kind, "FLOCK") == 0 && makedev(major, minor) == device && ino == inode && pid > 0)
            owner = pid;
    }
    std::fclose(table);
    return owner;
}

} // namespace

InstanceLock::InstanceLock(const QString& programDir) : m_programDir(programDir) {}

InstanceLock::~InstanceLock()
{
    releaseAll();
}

void InstanceLock::releaseAll()
{
    for (int fd : m_folderFds)
        ::close(fd);
    m_folderFds.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool InstanceLock::lockLedgerFolders()
{
    struct stat own
    {
    };
    if (::fstat(m_fd, &own) != 0)
        return true;
    std::vector<std::pair<dev_t, ino_t>> held{{own.st_dev, own.st_ino}};
    for (const QString& file : installationFiles(m_programDir)) {
        // The folder that really holds the file: a ledger file or folder reached through
        // a link may lie in another installation.
        const QFileInfo info(file);
        const QString real = info.canonicalFilePath();
        const QString folder =
            real.isEmpty() ? QFileInfo(info.absolutePath()).canonicalFilePath() : QFileInfo(real).absolutePath();
        if (folder.isEmpty())
            continue;
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 ||
            std::find(held.begin(), held.end(), std::pair{st.st_dev, st.st_ino}) != held.end()) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held.emplace_back(st.st_dev, st.st_ino);
            m_folderFds.push_back(fd);
            continue;
        }
        const int err = errno;
        if (err == EWOULDBLOCK) {
            m_ownerPid = flockOwner(st.st_dev, st.st_ino);
            m_sharedFolder = folder;
            ::close(fd);
            return false;
        }
        // A folder whose file system has no locks: the program directory's lock is all
        // that can be had for it.
        ::close(fd);
    }
    return true;
}

InstanceLock::State InstanceLock::acquire()
{
    if (m_fd >= 0)
        return State::Held;
    const int fd = ::open(QFile::encodeName(m_programDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_reason = fileErrorText(u"打开程序目录"_s, m_programDir, errno, QString());
        return State::Unlockable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_fd = fd;
        if (!lockLedgerFolders()) {
            releaseAll();
            return State::Busy;
        }
        return State::Held;
    }
    const int err = errno;
    if (err == EWOULDBLOCK) {
        struct stat st
        {
        };
        m_ownerPid = ::fstat(fd, &st) == 0 ? flockOwner(st.st_dev, st.st_ino) : 0;
        ::close(fd);
        return State::Busy;
    }
    ::close(fd);
    m_reason = fileErrorText(u"锁定程序目录"_s, m_programDir, err, QString());
    return State::Unlockable;
}
