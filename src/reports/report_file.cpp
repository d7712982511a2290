#include "reports/report_file.h"

#include "base/clock.h"
#include "base/field_text.h"
#include "base/file_replace.h"
#include "base/gbk.h"
#include "ledger/installation_layout.h"
#include "ledger/ledger_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString defaultReportFileName()
{
    return Clock::dateText(Clock::today()) + u"统计结果.txt"_s;
}

namespace {

// Links followed in one name before it counts as a loop (the system's own limit).
constexpr int kMaxLinks = 40;

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : path.left(slash);
}

QString joined(const QString& folder, const QString& part)
{
    return folder.endsWith(u'/') ? folder + part : folder + u'/' + part;
}

// The target of a symbolic link as written in it; nothing when it cannot be read or its
// bytes have no exact text form.
std::optional<QString> linkTarget(const QString& path)
{
    QByteArray bytes(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), bytes.data(), size_t(bytes.size()));
    if (size <= 0 || size >= bytes.size())
        return std::nullopt;
    bytes.truncate(size);
    const QString target = QFile::decodeName(bytes);
    if (QFile::encodeName(target) != bytes)
        return std::nullopt;
    return target;
}

// The file the system reaches for name below the folder base (itself without links):
// each symbolic link of the part that exists is followed where it stands, and ".."
// steps out of the folder reached so far, exactly as opening the name would. Parts
// that do not exist are taken as written. Nothing when links loop or cannot be read.
std::optional<QString> resolvedPath(const QString& base, const QString& name)
{
    QStringList pending = name.split(u'/', Qt::SkipEmptyParts);
    QString current = base;
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == u"."_s)
            continue;
        if (part == u".."_s) {
            current = parentOf(current);
            continue;
        }
        const QString next = joined(current, part);
        struct stat st
        {
        };
        if (::lstat(QFile::encodeName(next).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            current = next;
            continue;
        }
        const std::optional<QString> target = linkTarget(next);
        if (!target || ++links > kMaxLinks)
            return std::nullopt;
        if (target->startsWith(u'/'))
            current = u"/"_s;
        pending = target->split(u'/', Qt::SkipEmptyParts) + pending;
    }
    return current;
}

// The folder itself with its links resolved, or as given when it cannot be resolved.
QString canonicalFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir(folder).absolutePath() : canonical;
}

// The installation's own files: what installationFiles() lists, the lock, the program.
QStringList ownFiles(const QString& programDir, const QString& programFile)
{
    // The name of the one-copy lock of earlier versions: a file of that name may be
    // one the person's installation still holds, so it is never a report's name.
    QStringList files = installationFiles(programDir) << QDir(programDir).filePath(u"tallumo.lock"_s);
    if (!programFile.isEmpty())
        files.append(programFile);
    return files;
}

// Whether the path below the program directory (relative, resolved) names one of the
// installation's own files or folders. Compared without regard to case, since a
// program directory on a stick may ignore case.
bool isOwnName(const QString& relative, const QStringList& ownRelative)
{
    for (const QString& folder : {u"user"_s, u"backup"_s}) {
        if (relative.compare(folder, Qt::CaseInsensitive) == 0 ||
            relative.startsWith(folder + u'/', Qt::CaseInsensitive))
            return true;
    }
    return std::any_of(ownRelative.cbegin(), ownRelative.cend(),
                       [&](const QString& own) { return relative.compare(own, Qt::CaseInsensitive) == 0; });
}

// Whether an existing path is the same file as one of the installation's own (a hard
// link, or another spelling on a file system that ignores case).
bool isOwnFile(const QString& path, const QStringList& own)
{
    struct stat target
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    return std::any_of(own.cbegin(), own.cend(), [&](const QString& file) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_dev == target.st_dev &&
               st.st_ino == target.st_ino;
    });
}

bool sameOrInside(const QString& path, const QString& own)
{
    return path.compare(own, Qt::CaseInsensitive) == 0 || path.startsWith(joined(own, QString()), Qt::CaseInsensitive);
}

// The installation's own folders (user/, every account folder, backup/) as named and
// with their links resolved.
QStringList ownFolders(const QString& programDir)
{
    const QDir dir(programDir);
    QStringList named{dir.filePath(u"user"_s), dir.filePath(u"backup"_s)};
    for (int slot = 1; slot <= 19; ++slot)
        named.append(LedgerDirectory(programDir, QString(), QString::number(slot)));
    QStringList folders;
    for (const QString& folder : std::as_const(named)) {
        folders.append(QDir::cleanPath(QDir(folder).absolutePath()));
        if (const std::optional<QString> real = resolvedPath(u"/"_s, QDir(folder).absolutePath()))
            folders.append(*real);
    }
    return folders;
}

const QString kOwnNameText = u"“%1”是本程序自己的文件或文件夹（账本、设置、程序、user 或 backup），请换一个文件名。"_s;

std::optional<QString> ownNameRefusal(const QString& programDir, const QString& programFile, const QString& resolved,
                                      const QString& name)
{
    const QString root = canonicalFolder(programDir);
    const QStringList folders = ownFolders(programDir);
    if (resolved.compare(root, Qt::CaseInsensitive) == 0 ||
        std::any_of(folders.cbegin(), folders.cend(), [&](const QString& own) { return sameOrInside(resolved, own); }))
        return kOwnNameText.arg(name);
    const QStringList own = ownFiles(programDir, programFile);
    for (const QString& file : own) {
        const QString absolute = QDir::cleanPath(QDir(file).absolutePath());
        const std::optional<QString> real = resolvedPath(u"/"_s, absolute);
        if (resolved.compare(absolute, Qt::CaseInsensitive) == 0 ||
            (real && resolved.compare(*real, Qt::CaseInsensitive) == 0))
            return kOwnNameText.arg(name);
    }
    if (isOwnFile(resolved, own))
        return kOwnNameText.arg(name);
    return std::nullopt;
}

QString notRegularText(const QString& name)
{
    return u"“%1”不是普通文件（是文件夹、管道或设备），统计结果不能写入。"_s.arg(name);
}

} // namespace

ReportTarget reportTarget(const QString& programDir, const QString& programFile, const QString& name)
{
    if (fieldtext::hasControlCharacter(name))
        return {{}, u"文件名中不能含有换行、制表符等控制字符。"_s};
    const QString outside = u"统计结果只能保存在程序目录之内：文件名不能以 / 开头，也不能用 .. 或链接走出程序目录。"_s;
    if (QDir::isAbsolutePath(name))
        return {{}, outside};
    const QString root = canonicalFolder(programDir);
    const std::optional<QString> path = resolvedPath(root, name);
    if (!path)
        return {{}, u"“%1”中的链接无法跟随（循环或无法读取），统计结果不能保存。"_s.arg(name)};
    const QString prefix = joined(root, QString());
    if (!path->startsWith(prefix) || path->size() == prefix.size())
        return {{}, *path == root ? notRegularText(name) : outside};

    const QStringList own = ownFiles(programDir, programFile);
    QStringList ownRelative;
    for (const QString& file : own) {
        const QString relative = QDir(programDir).relativeFilePath(file);
        if (!relative.startsWith(u"../"_s) && !relative.contains(u'/'))
            ownRelative.append(relative);
    }
    if (isOwnName(path->mid(prefix.size()), ownRelative) || isOwnFile(*path, own))
        return {{}, kOwnNameText.arg(name)};
    // The rule of every file a person names: an account folder reached through a link
    // is the installation's own as well.
    if (auto refusal = ownNameRefusal(programDir, programFile, *path, name))
        return {{}, refusal};
    return {*path, std::nullopt};
}

ReportTarget chosenFileTarget(const QString& programDir, const QString& programFile, const QString& path)
{
    const QString name = QDir::toNativeSeparators(path);
    if (fieldtext::hasControlCharacter(path))
        return {{}, u"文件名中不能含有换行、制表符等控制字符。"_s};
    const std::optional<QString> resolved = resolvedPath(u"/"_s, QDir(path).absolutePath());
    if (!resolved)
        return {{}, u"“%1”中的链接无法跟随（循环或无法读取），文件不能保存。"_s.arg(name)};
    if (!programDir.isEmpty()) {
        if (auto refusal = ownNameRefusal(programDir, programFile, *resolved, name))
            return {{}, refusal};
    }
    return {*resolved, std::nullopt};
}

std::optional<QByteArray> reportFileBytes(const QString& text)
{
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // CR LF ends a line; a lone CR inside a line would end it too in a text
            // viewer, so it is written as a space and the line stays one.
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
                lines += u"\r\n";
            } else {
                lines += u' ';
            }
        } else if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            lines += u"\r\n";
        } else {
            lines += c;
        }
    }
    lines += u"\r\n";
    return gbk::encode(lines);
}

std::optional<QString> appendReport(const QString& programDir, const QString& programFile, const QString& name,
                                    const QString& text)
{
    const ReportTarget target = reportTarget(programDir, programFile, name);
    if (target.refusal)
        return target.refusal;
    const std::optional<QByteArray> bytes = reportFileBytes(text);
    if (!bytes) {
        const char32_t bad = gbk::firstUnencodable(text).value_or(U'\uFFFD');
        return gbk::unencodableMessage(bad);
    }

    // Only a regular file: a device or a folder is no report, and a pipe would hold the
    // whole program in open. Opening never waits (O_NONBLOCK) and follows no link the
    // check above did not see (O_NOFOLLOW).
    const QByteArray native = QFile::encodeName(target.path);
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegularText(name);
    // A report file made read-only is not written to, whoever runs the program.
    if (auto problem = unwritableFileProblem(target.path))
        return problem;
    constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    bool created = true;
    errno = 0;
    int fd = ::open(native.constData(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        errno = 0;
        fd = ::open(native.constData(), flags);
    }
    if (fd < 0)
        return fileErrorText(u"写入文件"_s, target.path, errno, QString());
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegularText(name);
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    const qint64 before = st.st_size;

    // Unbuffered: a full disk shows at the write that failed, not in a late flush.
    QFile file;
    errno = 0;
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        const int err = errno;
        ::close(fd);
        if (created)
            ::unlink(native.constData());
        return fileErrorText(u"写入文件"_s, target.path, err, QString());
    }
    std::optional<QString> reason = writeFully(file, *bytes);
    if (!reason) {
        errno = 0;
        if (::fsync(file.handle()) != 0)
            reason = fileErrorText(u"写入文件"_s, target.path, errno, QString());
    } else {
        reason = u"写入文件 %1 失败：%2。"_s.arg(QDir::toNativeSeparators(target.path), *reason);
    }
    if (reason) {
        // Take back what was written: the file holds what it held before, and a file
        // this save created is gone again.
        if (created)
            ::unlink(native.constData());
        else
            file.resize(before);
        return reason;
    }
    file.close();
    return std::nullopt;
}
