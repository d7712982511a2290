#pragma once

#include <QString>

#include <optional>

// The name of the file a report is saved to when the person asks for the default:
// today's date as yyyymmdd followed by 统计结果.txt.
QString defaultReportFileName();

// Where a report named by a person goes: the name taken as typed, relative to the
// program directory. A name that is absolute, that leaves the program directory
// through ".." or that holds a control character is refused with the reason.
struct ReportTarget
{
    QString path;
    std::optional<QString> refusal;
};
ReportTarget reportTarget(const QString& programDir, const QString& name);

// The bytes a save adds to the file: the text with every line break (CR LF, LF, or a
// line or paragraph separator of a text box) as CR LF, then one more CR LF, in GBK. The
// file has exactly the lines of the text: a lone CR, which is no line break of the
// text, is written as a space. Nothing when GBK cannot hold a character of the text.
std::optional<QByteArray> reportFileBytes(const QString& text);

// Saves a report: appends the text and CR LF, in GBK, to the named file in the program
// directory, creating the file when it does not exist. What the file held before is
// never changed: a write that fails half-way is taken back. Returns nothing on
// success, else the reason in words a person can read.
std::optional<QString> appendReport(const QString& programDir, const QString& name, const QString& text);
