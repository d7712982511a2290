#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kWritePiece = 1024 * 1024;

// The temporary file of a save beside the file it replaces: hidden, and named so that
// nobody takes it for a copy of their own (".sz.ini.tallumo-save-" and six characters).
QString savePrefix(const QString& fileName)
{
    return u"."_s + fileName + u".tallumo-save-"_s;
}
constexpr qsizetype kRandomPart = 6;

// Writes every byte to the descriptor; the errno of the write that failed, else 0.
int writeAll(int fd, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t written = ::write(fd, data + done, size_t(qMin(kWritePiece, size - done)));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        done += written;
    }
    return 0;
}

// The file a save must replace: where the name is a symbolic link, the file it leads to,
// so that a link the person made keeps pointing at the ledger.
QString finalTarget(const QString& path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The permissions the new file gets: those of the file it replaces, else the usual ones.
mode_t newFileMode(const QByteArray& target)
{
    struct stat st
    {
    };
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a rename in the folder durable. A file system that cannot sync a folder says so
// with EINVAL; that is no failure of the save.
int syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == EINVAL ? 0 : err;
}

} // namespace

std::optional<QString> unwritableFileProblem(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The mode bits are asked first: the superuser may write any file, but a file that
    // nobody may write was made read-only on purpose.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return fileErrorText(u"写入文件"_s, path, 0, u"文件是只读的"_s);
    if (::access(native.constData(), W_OK) == 0)
        return std::nullopt;
    const int err = errno;
    if (err == EACCES)
        return fileErrorText(u"写入文件"_s, path, 0, u"文件对您是只读的（没有写入它的权限）"_s);
    if (err == EPERM || err == EROFS)
        return fileErrorText(u"写入文件"_s, path, err, QString());
    return std::nullopt;
}

QString errnoText(int errnoValue)
{
    struct Known
    {
        int value;
        const char16_t* text;
    };
    static const Known known[] = {
        {0, u"未知错误"},
        {ENOSPC, u"磁盘空间已满"},
        {EDQUOT, u"磁盘空间已满"},
        {EACCES, u"没有权限"},
        {EPERM, u"没有权限"},
        {EROFS, u"磁盘或文件夹是只读的"},
        {ENOENT, u"文件夹不存在"},
        {ENOTDIR, u"路径中有一个文件占了文件夹的位置"},
        {EISDIR, u"这是一个文件夹，不是文件"},
        {EEXIST, u"已经有同名的文件或文件夹"},
        {ENOTEMPTY, u"文件夹不是空的"},
        {EFBIG, u"文件超过了系统允许的大小"},
        {ENAMETOOLONG, u"文件名太长"},
        {ELOOP, u"符号链接太多（可能是循环链接）"},
        {ETXTBSY, u"文件正在被运行，不能写入"},
        {EBUSY, u"文件或设备正忙"},
        {EXDEV, u"不能跨磁盘移动或链接"},
        {EMLINK, u"链接数已达上限"},
        {EIO, u"读写磁盘时出错"},
        {ENXIO, u"设备不存在或没有连接"},
        {ENODEV, u"设备不存在或没有连接"},
        {EINVAL, u"文件名或操作无效"},
        {EMFILE, u"同时打开的文件太多"},
        {ENFILE, u"同时打开的文件太多"},
        {ENOMEM, u"内存不足"},
        {EAGAIN, u"资源暂时不可用，请稍后再试"},
        {ENOLCK, u"文件系统不支持加锁"},
        {EOPNOTSUPP, u"文件系统不支持这项操作"},
        {ESTALE, u"网络文件已失效"},
        {EBADF, u"文件没有以可写方式打开"},
    };
    for (const Known& k : known) {
        if (k.value == errnoValue)
            return QString::fromUtf16(k.text);
    }
    return u"未知错误（错误号 %1）"_s.arg(errnoValue);
}

QString fileErrorText(const QString& what, const QString& path, int errnoValue, const QString& cause)
{
    const QString why = errnoValue == 0 && !cause.isEmpty() ? cause : errnoText(errnoValue);
    return u"%1 %2 失败：%3。"_s.arg(what, QDir::toNativeSeparators(path), why);
}

std::optional<QString> writeFully(QIODevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 piece = qMin(kWritePiece, bytes.size() - done);
        errno = 0;
        const qint64 written = device.write(bytes.constData() + done, piece);
        if (written != piece)
            return errnoText(errno ? errno : ENOSPC);
        done += written;
    }
    return std::nullopt;
}

QString replaceTarget(const QString& path)
{
    return finalTarget(path);
}

SaveTemp createSaveTemp(const QString& path)
{
    const QFileInfo info(finalTarget(path));
    QByteArray temp = QFile::encodeName(info.absoluteDir().absoluteFilePath(savePrefix(info.fileName()))) +
                      QByteArray(kRandomPart, 'X');
    errno = 0;
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return {{}, fileErrorText(u"写入文件"_s, info.filePath(), errno, QString())};
    ::close(fd);
    return {QFile::decodeName(temp), std::nullopt};
}

QStringList removeLeftoversIn(const QString& folder, const std::function<bool(const QString& fileName)>& ofFile)
{
    QStringList removed;
    constexpr qsizetype kMarkSize = 14; // ".tallumo-save-"
    // Regular files only, links not followed: a link is never one of the leftovers.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.size() <= 1 + kMarkSize + kRandomPart || !name.startsWith(u'.'))
            continue;
        const QString fileName = name.mid(1, name.size() - 1 - kMarkSize - kRandomPart);
        if (fileName.isEmpty() || !isReplaceLeftover(name, fileName) || !ofFile(fileName))
            continue;
        if (QFile::remove(entry.filePath()))
            removed.append(entry.filePath());
    }
    return removed;
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, const BeforeRename& beforeRename)
{
    const QString target = finalTarget(path);
    // A file the person may not write is not replaced behind their back by a rename.
    if (auto problem = unwritableFileProblem(target))
        return problem;
    const QFileInfo info(target);
    QDir folder = info.absoluteDir();
    errno = 0;
    if (!folder.exists() && !folder.mkpath(u"."_s))
        return fileErrorText(u"创建文件夹"_s, folder.absolutePath(), errno, QString());

    const QByteArray finalName = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp =
        QFile::encodeName(folder.absoluteFilePath(savePrefix(info.fileName()))) + QByteArray(kRandomPart, 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fileErrorText(u"写入文件"_s, target, errno, QString());

    // Every write reaches the file system at once and is checked, then the bytes are
    // flushed to the disk; only a complete file takes the old one's place.
    int err = ::fchmod(fd, newFileMode(finalName)) == 0 ? 0 : errno;
    if (!err)
        err = writeAll(fd, bytes.constData(), bytes.size());
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && beforeRename) {
        struct stat st
        {
        };
        if (::lstat(finalName.constData(), &st) == 0 && S_ISREG(st.st_mode))
            beforeRename(info.absoluteFilePath());
    }
    if (!err && ::rename(temp.constData(), finalName.constData()) != 0)
        err = errno;
    if (err) {
        ::unlink(temp.constData());
        return fileErrorText(u"写入文件"_s, target, err, QString());
    }
    if (const int syncErr = syncFolder(QFile::encodeName(folder.absolutePath())))
        return fileErrorText(u"保存文件"_s, target, syncErr, QString());
    return std::nullopt;
}

namespace {

QString notRegularText(const QString& path)
{
    return u"文件 %1 不是普通文件（可能是管道、设备或文件夹），程序不能读取它。"_s.arg(QDir::toNativeSeparators(path));
}

QString tooLargeText(const QString& path, qint64 size)
{
    return u"文件 %1 太大（%2 字节，上限为 %3 字节），不是本程序的文件。"_s.arg(QDir::toNativeSeparators(path))
        .arg(size)
        .arg(kMaxReadBytes);
}

// The refusal for a file of this kind and size, if any.
std::optional<QString> kindProblem(const QString& path, const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return notRegularText(path);
    if (st.st_size > kMaxReadBytes)
        return tooLargeText(path, qint64(st.st_size));
    return std::nullopt;
}

} // namespace

std::optional<QString> openForReading(QFile& file)
{
    const QString path = file.fileName();
    // O_NONBLOCK: opening a named pipe must not wait for a writer.
    errno = 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fileErrorText(u"读取文件"_s, path, errno, QString());
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return notRegularText(path);
    }
    if (auto problem = kindProblem(path, st)) {
        ::close(fd);
        return problem;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    errno = 0;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        return fileErrorText(u"读取文件"_s, path, err, QString());
    }
    return std::nullopt;
}

std::optional<QString> fileKindProblem(const QString& path)
{
    struct stat st
    {
    };
    // stat follows links; a missing file or a link to nothing is no concern here.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return kindProblem(path, st);
}

bool isReplaceLeftover(const QString& name, const QString& fileName)
{
    const QString prefix = savePrefix(fileName);
    if (name.size() != prefix.size() + kRandomPart || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

FileRead readWholeFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (auto reason = openForReading(file))
        return {{}, reason};
    FileRead result;
    // Read no more than the limit allows even if the file grew since it was checked.
    // Room is made for the size the file has (asking for the limit would map and fault
    // in a buffer of the limit's size at every read); a file that grew since is read on.
    errno = 0;
    const qint64 expected = std::min(file.size(), kMaxReadBytes);
    result.bytes = file.read(expected + 1);
    if (result.bytes.size() == expected + 1 && expected < kMaxReadBytes && file.error() == QFileDevice::NoError)
        result.bytes += file.read(kMaxReadBytes + 1 - result.bytes.size());
    if (file.error() != QFileDevice::NoError)
        result.error = fileErrorText(u"读取文件"_s, path, errno, QString());
    else if (result.bytes.size() > kMaxReadBytes)
        result.error = u"文件 %1 太大，不是本程序的文件。"_s.arg(QDir::toNativeSeparators(path));
    return result;
}
