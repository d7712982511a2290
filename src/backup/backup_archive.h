#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The backup zip: the installation's own data (the account file, the settings and every
// ledger directory's files that exist), never the program file and never backup/. Paths
// inside the zip are relative to the program directory ("sz.ini", "user/user3/zc.ini").
namespace backup {

// How many copies the server keeps: older ones of our own names are removed.
inline constexpr int kKeptCopies = 30;

// "tallumo-yyyyMMdd-HHmmss.zip": sorts by time, and no file of anyone else is named so.
QString copyName(const QDateTime& when);
// The time in one of our names, or nothing when the name is not exactly ours.
std::optional<QDateTime> copyTime(const QString& name);
// The name a copy is uploaded under before it is moved to its final name; also strict.
QString uploadName(const QString& copyName);
bool isUploadName(const QString& name);

// How many records a copy holds, summed over its ledger directories.
struct RecordCounts
{
    int income = 0;
    int expense = 0;
    friend bool operator==(const RecordCounts&, const RecordCounts&) = default;
};

// The zip's comment that carries the counts, so that a listing can show them from the
// copy's last bytes alone: "tallumo-backup income=12 expense=5".
QByteArray countsComment(const RecordCounts& counts);
// How many of a copy's last bytes always hold its end record (22 bytes) and our comment.
inline constexpr int kTailBytes = 1024;
// The counts of a zip whose last bytes are tail: nothing unless the tail ends with a zip's
// end record whose comment is exactly ours.
std::optional<RecordCounts> countsFromTail(const QByteArray& tail);

struct Zip
{
    QByteArray bytes;
    int files = 0;
    RecordCounts counts; // as written into the zip's comment
    std::optional<QString> error;
};
// Zips the installation's files as they are on disk now, with the records they hold
// counted from the same bytes into the zip's comment.
Zip makeZip(const QString& programDir);

struct Entry
{
    QString path; // relative to the program directory
    QByteArray bytes;
};
// What a copy holds, read whole and checked: every entry's CRC, every path one of the
// installation's own files, and every ledger directory's files readable by the loader.
struct Contents
{
    std::vector<Entry> entries;
    int ledgers = 0;        // ledger directories with a record file
    int incomeRecords = 0;  // summed over them
    int expenseRecords = 0; // summed over them
    std::optional<QString> error;
};
Contents readZip(const QByteArray& zip);

// One line a person reads about what a copy holds.
QString describe(const Contents& contents);

struct RestoreOutcome
{
    QString localCopy; // the zip of the data as it was, under backup/
    std::optional<QString> error;
};
// Replaces the installation's data with the copy's: first the data as it is now is zipped
// to backup/before-restore-yyyyMMdd-HHmmss.zip, then every file of the copy goes through
// the file replacer, and the installation's files that the copy does not hold are
// removed. Nothing is changed when the copy does not read whole, a file may not be
// written or the local copy fails; a failure half way puts back the files already changed.
RestoreOutcome restore(const QString& programDir, const Contents& contents, const QDateTime& now);

} // namespace backup
