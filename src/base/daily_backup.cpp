#include "base/daily_backup.h"

#include "base/clock.h"
#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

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

int systemLink(const QByteArray& existing, const QByteArray& newName)
{
    return ::linkat(AT_FDCWD, existing.constData(), AT_FDCWD, newName.constData(), AT_SYMLINK_FOLLOW);
}

DailyBackup::LinkFunction& linkFunction()
{
    static DailyBackup::LinkFunction link = systemLink;
    return link;
}

// Copies the rest of in to out, in the kernel where it can (no pass through the
// program's memory), else through a buffer. Returns the errno of the failure, else 0.
int copyBytes(int in, int out)
{
    bool copiedAny = false;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        if (n == 0)
            return 0;
        if (errno == EINTR)
            continue;
        // File systems or kernels that cannot copy between these files: the buffer then.
        if (copiedAny || (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP))
            return errno;
        break;
    }
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (put == 0)
                return ENOSPC;
            done += put;
        }
    }
}

// Makes a rename in the folder durable, for the copy named. A file system that cannot
// flush a folder says so with EINVAL; that is no failure.
std::optional<QString> flushFolder(const QString& folder, const QString& copyPath)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fileErrorText(u"保存文件"_s, copyPath, errno, QString());
    const int err = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (err && err != EINVAL)
        return fileErrorText(u"保存文件"_s, copyPath, err, QString());
    return std::nullopt;
}

// The bytes of source as a new file at copyPath, made as the file replacer makes every
// file: a hidden temporary file beside it written whole and flushed to disk, renamed, and
// (when flush) the folder flushed; a kill leaves no part of a copy under the copy's name.
std::optional<QString> copyFile(const QString& source, const QString& copyPath, bool flush = true)
{
    QFile in(source);
    if (auto reason = openForReading(in))
        return reason;
    const SaveTemp temp = createSaveTemp(copyPath);
    if (temp.error)
        return temp.error;
    const QByteArray tempName = QFile::encodeName(temp.path);
    const int out = ::open(tempName.constData(), O_WRONLY | O_CLOEXEC);
    int err = out < 0 ? errno : 0;
    if (!err) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(out, 0666 & ~mask) != 0)
            err = errno;
    }
    if (!err)
        err = copyBytes(in.handle(), out);
    if (!err && ::fsync(out) != 0)
        err = errno;
    if (out >= 0 && ::close(out) != 0 && !err)
        err = errno;
    if (!err && ::rename(tempName.constData(), QFile::encodeName(copyPath).constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(tempName.constData());
        return fileErrorText(u"建立备份副本"_s, copyPath, err, QString());
    }
    if (!flush)
        return std::nullopt;
    return flushFolder(QFileInfo(copyPath).absolutePath(), copyPath);
}

} // namespace

void DailyBackup::setLinkFunction(LinkFunction link)
{
    linkFunction() = link ? std::move(link) : LinkFunction(systemLink);
}

DailyBackup::Place DailyBackup::placeOf(const QFileInfo& file) const
{
    Place place;
    // A file that does not exist yet (or is no regular file) has nothing to keep.
    if (!file.isFile()) {
        place.found = true;
        return place;
    }
    // Day folders are eight digits; a date without such a name (year 10000) gets none,
    // since it would sort and prune wrongly among the others.
    const QString dayName = Clock::dateText(m_day);
    if (!dayNamePattern().match(dayName).hasMatch()) {
        place.problem = fileErrorText(
            u"备份文件"_s, file.filePath(), 0,
            u"电脑的日期（%1）不能用作备份文件夹的名字 yyyymmdd，请检查电脑的日期"_s.arg(Clock::longDateText(m_day)));
        return place;
    }
    const QDir backupFolder(file.absoluteDir().filePath(u"backup"_s));
    place.backupFolder = backupFolder.path();
    place.dayFolder = backupFolder.filePath(dayName);
    place.copyPath = QDir(place.dayFolder).filePath(file.fileName());
    // A copy made earlier today (by an earlier run) already holds the day's first state.
    // Anything else of that name (a folder, a link) is no copy.
    const QFileInfo copy(place.copyPath);
    if (copy.isFile() && !copy.isSymLink()) {
        place.found = true;
        return place;
    }
    if (copy.exists() || copy.isSymLink()) {
        place.problem =
            fileErrorText(u"建立备份副本"_s, place.copyPath, 0, u"那里已有一个同名的文件夹或链接，不是备份副本"_s);
        return place;
    }
    for (const QString& folder : {place.backupFolder, place.dayFolder}) {
        if (auto problem = folderProblem(folder)) {
            place.problem = problem;
            return place;
        }
    }
    return place;
}

std::optional<QString> DailyBackup::keep(const QString& source, const Place& place, bool mayLink, bool flush)
{
    const bool newDay = !QFileInfo::exists(place.dayFolder);
    errno = 0;
    if (!QDir().mkpath(place.dayFolder))
        return fileErrorText(u"创建备份文件夹"_s, place.dayFolder, errno, QString());
    bool kept = false;
    if (mayLink) {
        const QByteArray copyName = QFile::encodeName(place.copyPath);
        errno = 0;
        if (linkFunction()(QFile::encodeName(source), copyName) == 0) {
            // The new name is made durable as a copy's is, before the rename takes the
            // old one away.
            if (flush) {
                if (auto problem = flushFolder(place.dayFolder, place.copyPath))
                    return problem;
            }
            kept = true;
        } else if (errno == EEXIST) {
            // Something took the name since it was looked at: never written over.
            const QFileInfo copy(place.copyPath);
            if (!copy.isFile() || copy.isSymLink())
                return fileErrorText(u"建立备份副本"_s, place.copyPath, 0,
                                     u"那里已有一个同名的文件夹或链接，不是备份副本"_s);
            kept = true;
        }
    }
    if (!kept) {
        if (auto failed = copyFile(source, place.copyPath, flush))
            return failed;
    }
    if (newDay && !prune(place.backupFolder, m_keepDays, QFileInfo(place.dayFolder).fileName()) && !m_clockWarned &&
        !m_clockWarning) {
        m_clockWarning = u"电脑的日期看来不对：今天是 %1，但 %2 中已有更晚日期的备份。\n"
                         u"今天的备份照常建立；为了不误删备份，旧的备份暂不清理。"
                         u"请检查电脑的日期和时间（例如主板电池没电了）。"_s.arg(
                             Clock::longDateText(m_day), QDir::toNativeSeparators(place.backupFolder));
    }
    return std::nullopt;
}

DailyBackup::Preparation DailyBackup::beforeWrite(const QString& path, const QStringList& group)
{
    Preparation out;
    if (m_keepDays <= 0)
        return out;
    const QDate today = Clock::today();
    if (today != m_day) {
        m_day = today;
        m_done.clear();
    }
    const QFileInfo file(path);
    const QString key = file.absoluteFilePath();
    // The others of the group stay live files until their own first save, so another
    // program could still change them in place: they are copied now, not linked.
    QMap<QString, QString> unflushed; // day folder → a copy in it, for the reason
    for (const QString& member : group) {
        const QFileInfo other(member);
        const QString otherKey = other.absoluteFilePath();
        if (otherKey == key || m_done.contains(otherKey))
            continue;
        const Place place = placeOf(other);
        std::optional<QString> problem = place.problem;
        if (!problem && !place.found) {
            // One flush of the folder below makes all of these copies durable.
            problem = keep(otherKey, place, false, false);
            if (!problem)
                unflushed.insert(place.dayFolder, place.copyPath);
        }
        if (problem) {
            if (!out.problem)
                out.problem = problem;
            continue;
        }
        m_done.insert(otherKey);
    }
    for (auto it = unflushed.cbegin(); it != unflushed.cend(); ++it) {
        if (auto problem = flushFolder(it.key(), it.value()); problem && !out.problem)
            out.problem = problem;
    }
    if (m_done.contains(key))
        return out;
    const Place place = placeOf(file);
    if (place.problem) {
        if (!out.problem)
            out.problem = place.problem;
        return out;
    }
    if (place.found)
        m_done.insert(key);
    else
        out.keepAtRename = true;
    return out;
}

std::optional<QString> DailyBackup::keepReplaced(const QString& path, const QString& replacedFile)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    if (m_keepDays <= 0 || m_done.contains(key))
        return std::nullopt;
    // The place is looked at again: the save's write took time.
    const Place place = placeOf(QFileInfo(path));
    if (place.problem)
        return place.problem;
    if (!place.found) {
        // The file about to be replaced is linked: after the rename no name but the copy's
        // leads to it, so no program can change it any more.
        if (auto problem = keep(replacedFile, place, true))
            return problem;
    }
    m_done.insert(key);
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
