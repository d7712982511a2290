#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFile;
class QIODevice;

// The one file replacer: writes the bytes to a hidden temporary file beside the file
// (".sz.ini.tallumo-save-XXXXXX"), flushes it to disk, renames it over the old file and
// flushes the folder, so the rename survives a power cut. The old file stays whole until
// the new one is complete: every write and the flush are checked before the rename, so
// a short write (a full disk) never replaces a file. A symbolic link in the file's place
// keeps pointing at it: the file it leads to is replaced. The new file keeps the old one's
// permissions. A file the person may not write (read-only by its mode, also for the
// superuser, or not writable for this user) is not replaced. Creates the folder when
// missing. Returns nothing on success, else the reason in words a person can read.
//
// beforeRename, when given, is called with the file about to be replaced (the link's
// target where path is a symbolic link) once the new file is complete and on disk, just
// before the rename, and only when a file is there to be replaced: the old file's bytes
// are still the ones the rename takes away (the day's backup links them there). It cannot
// stop the save.
using BeforeRename = std::function<void(const QString& replacedFile)>;
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes, const BeforeRename& beforeRename = {});

// The reason an existing regular file must not be written: its mode lets nobody write it
// (checked from the bits, since the superuser passes every access check), or this user
// may not write it. Nothing for a missing file or one that may be written.
std::optional<QString> unwritableFileProblem(const QString& path);

// Writes all the bytes to the device, in pieces, and checks that each piece was taken
// whole. Returns the device's reason when it took less.
std::optional<QString> writeFully(QIODevice& device, const QByteArray& bytes);

// The largest file the program reads: anything bigger is not one of its files.
inline constexpr qint64 kMaxReadBytes = 512LL * 1024 * 1024;

// Opens an existing file for reading, but only a regular file (links are followed) of
// at most kMaxReadBytes: a pipe, a device or a folder is refused without blocking.
// Returns the reason when the file cannot or must not be read.
std::optional<QString> openForReading(QFile& file);

// The same refusal without opening anything: the reason when the file exists but is not
// a regular file (after following links) or is larger than kMaxReadBytes. Nothing when
// the file is missing or fine. Never blocks, whatever the file is.
std::optional<QString> fileKindProblem(const QString& path);

// Whether a file name is a temporary file that replaceFile leaves behind when the
// program is killed during a save: exactly ".<file name>.tallumo-save-" and six ASCII
// letters or digits (e.g. ".sz.ini.tallumo-save-a1B2c3"). No other name is ever one.
bool isReplaceLeftover(const QString& name, const QString& fileName);

// The file replaceFile replaces for this path: where the name is a symbolic link, the
// file it leads to.
QString replaceTarget(const QString& path);

// An empty hidden temporary file beside the file that replaceFile would replace, named as
// replaceFile names its own (".<file name>.tallumo-save-XXXXXX"), for a writer that must
// build its file under a name of its own first: a kill leaves it where the next sweep of
// that folder finds it, never in the system's temporary folder.
struct SaveTemp
{
    QString path;
    std::optional<QString> error;
};
SaveTemp createSaveTemp(const QString& path);

// Removes the temporary files of interrupted saves in the folder: regular files (links
// are not followed) named exactly ".<name>.tallumo-save-" and six letters or digits,
// for a <name> that ofFile accepts. Returns the paths removed.
QStringList removeLeftoversIn(const QString& folder, const std::function<bool(const QString& fileName)>& ofFile);

// Reads a whole file. A missing file reads as empty; any other failure gives the reason.
struct FileRead
{
    QByteArray bytes;
    std::optional<QString> error;
};
FileRead readWholeFile(const QString& path);

// The cause behind a system error number, in Chinese: one table for every open, write,
// rename, folder creation and link; a number not in it reads "未知错误（错误号 N）".
QString errnoText(int errnoValue);

// A reason for a failed file operation in words a person can read, with the path. The
// cause comes from errnoText; a failure without an error number (errnoValue 0) gives the
// cause in the program's own Chinese words, never a library's English ones.
QString fileErrorText(const QString& what, const QString& path, int errnoValue, const QString& cause);
