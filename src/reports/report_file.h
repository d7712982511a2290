#pragma once

#include <QString>

#include <optional>

// The name of the file a report is saved to when the person asks for the default:
// today's date as yyyymmdd followed by 统计结果.txt.
QString defaultReportFileName();

// Where a report named by a person goes: the name taken as typed, relative to the
// program directory, with every symbolic link followed as the system follows it. A
// name is refused, with the reason, when it is absolute, holds a control character,
// or leads (through "..", a link or a hard link) outside the program directory or to
// one of the installation's own files and folders: user.ini, the ledger files,
// tallumo.conf, tallumo.lock, the program file programFile, anything under user/ or
// backup/. The statistics only read the ledger; a report never goes into it.
struct ReportTarget
{
    QString path; // with every link resolved: the file that is written
    std::optional<QString> refusal;
};
ReportTarget reportTarget(const QString& programDir, const QString& programFile, const QString& name);

// The one rule for every file written under a name the person chose (a report, an
// exported table): after ".." and every link are resolved, a name that is or lies inside
// one of the installation's own files or folders (the program directory itself, user/
// and every account folder, backup/, user.ini, the ledger files, the settings, the lock,
// the program file) is refused with the reason; a hard link to such a file as well.
// `path` is absolute; ReportTarget::path is the file that is written.
ReportTarget chosenFileTarget(const QString& programDir, const QString& programFile, const QString& path);

// The bytes a save adds to the file: the text with every line break (CR LF, LF, or a
// line or paragraph separator of a text box) as CR LF, then one more CR LF, in GBK. The
// file has exactly the lines of the text: a lone CR, which is no line break of the
// text, is written as a space. Nothing when GBK cannot hold a character of the text.
std::optional<QByteArray> reportFileBytes(const QString& text);

// Saves a report: appends the text and CR LF, in GBK, to the named file in the program
// directory (checked by reportTarget), creating the file when it does not exist. Only a
// regular file is written: a pipe, a device or a folder is refused without waiting. What
// the file held before is never changed: a write that fails half-way is taken back, and
// a file this save created is removed again. Returns nothing on success, else the
// reason in words a person can read.
std::optional<QString> appendReport(const QString& programDir, const QString& programFile, const QString& name,
                                    const QString& text);
