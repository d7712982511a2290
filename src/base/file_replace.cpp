#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kWritePiece = 1024 * 1024;

// The usual causes of a failed write, in the person's language; others keep the
// system's own words.
QString causeText(int errnoValue, const QString& fallback)
{
    switch (errnoValue) {
    case ENOSPC:
    case EDQUOT:
        return u"磁盘空间已满"_s;
    case EACCES:
    case EPERM:
        return u"没有写入权限"_s;
    case EROFS:
        return u"磁盘或文件夹是只读的"_s;
    case ENOENT:
    case ENOTDIR:
        return u"文件夹不存在"_s;
    case EFBIG:
        return u"文件超过了系统允许的大小"_s;
    case EIO:
        return u"读写磁盘时出错"_s;
    default:
        return fallback.isEmpty() ? u"未知错误"_s : fallback;
    }
}

} // namespace

QString fileErrorText(const QString& what, const QString& path, int errnoValue, const QString& fallback)
{
    return u"%1 %2 失败：%3。"_s.arg(what, QDir::toNativeSeparators(path), causeText(errnoValue, fallback));
}

std::optional<QString> writeFully(QIODevice& device, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 piece = qMin(kWritePiece, bytes.size() - done);
        errno = 0;
        const qint64 written = device.write(bytes.constData() + done, piece);
        if (written != piece) {
            const int err = errno ? errno : ENOSPC;
            return causeText(err, device.errorString());
        }
        done += written;
    }
    return std::nullopt;
}

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(u"."_s))
        return fileErrorText(u"创建文件夹"_s, folder.absolutePath(), errno, QString());

    // Unbuffered: every write reaches the file system at once, so a full disk shows
    // at the write that failed rather than in a late flush.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fileErrorText(u"写入文件"_s, path, errno, file.errorString());
    if (auto reason = writeFully(file, bytes)) {
        file.cancelWriting();
        return u"写入文件 %1 失败：%2。"_s.arg(QDir::toNativeSeparators(path), *reason);
    }
    errno = 0;
    if (!file.flush() || ::fsync(file.handle()) != 0) {
        const int err = errno;
        const QString fallback = file.errorString();
        file.cancelWriting();
        return fileErrorText(u"写入文件"_s, path, err, fallback);
    }
    errno = 0;
    if (!file.commit())
        return fileErrorText(u"保存文件"_s, path, errno, file.errorString());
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
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fileErrorText(u"读取文件"_s, path, 0, file.errorString());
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
    constexpr qsizetype kRandomPart = 6;
    if (name.size() != fileName.size() + 1 + kRandomPart || !name.startsWith(fileName) || name[fileName.size()] != u'.')
        return false;
    for (qsizetype i = fileName.size() + 1; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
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
    result.bytes = file.read(kMaxReadBytes + 1);
    if (file.error() != QFileDevice::NoError)
        result.error = fileErrorText(u"读取文件"_s, path, 0, file.errorString());
    else if (result.bytes.size() > kMaxReadBytes)
        result.error = u"文件 %1 太大，不是本程序的文件。"_s.arg(QDir::toNativeSeparators(path));
    return result;
}
