/*
 * Packs the installation's data files into an in-memory zip, reads such a zip back with full
 * checks, and restores from it. makeZip reads every installation file, deflates them on two
 * threads, and writes the income and expense record counts into the zip comment. countsFromTail
 * reads those counts back from a copy's last bytes only. readZip checks every entry's path, size
 * and CRC, then loads each ledger directory from a temporary folder to prove it is readable.
 * restore first zips the current data into backup/, then writes each entry and removes the
 * installation files the copy lacks, putting changed files back if any step fails.
 */
#include "backup/backup_archive.h"

#include "base/file_replace.h"
#include "base/zip_memory.h"
#include "ledger/file_encoding.h"
#include "ledger/installation_layout.h"
#include "ledger/ledger_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <unzip.h>
#include <zip.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace backup {

namespace {

// Shared by copyName, copyTime and the before-restore file name, so all three names sort by time.
const QString kNameFormat = u"yyyyMMdd-HHmmss"_s;

// The installation's files relative to its program directory, in the layout's order.
QStringList relativeFiles()
{
    // installationFiles is asked for a fixed root and every path is made relative to it, so the
    // list is the same wherever the program lives, and makeZip, readZip and restore agree on it.
    const QString root = u"/installation"_s;
    const QDir dir(root);
    QStringList files;
    for (const QString& path : installationFiles(root))
        files.append(dir.relativeFilePath(path));
    return files;
}

// Lets a std::unique_ptr close the unzip handle on each return path of readZip.
struct UnzipCloser
{
    void operator()(void* zip) const { unzClose(zip); }
};

} // namespace

QString copyName(const QDateTime& when)
{
    // The name is the prefix, 8 date digits, a dash, 6 time digits, then ".zip", which is exactly
    // what copyTime's pattern accepts.
    return u"tallumo-"_s + when.toString(kNameFormat) + u".zip"_s;
}

std::optional<QDateTime> copyTime(const QString& name)
{
    // The pattern anchors both ends, so any extra prefix, suffix or other digit count is rejected.
    // fromString then rejects digits that form no real time, such as month 13.
    static const QRegularExpression pattern(u"^tallumo-(\\d{8}-\\d{6})\\.zip$"_s);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(match.captured(1), kNameFormat);
    if (!when.isValid())
        return std::nullopt;
    return when;
}

QString uploadName(const QString& name)
{
    return name + u".uploading"_s;
}

bool isUploadName(const QString& name)
{
    // chopped(10) drops the 10 characters of ".uploading", so only the upload name of a valid copy
    // name qualifies.
    return name.endsWith(u".uploading"_s) && copyTime(name.chopped(10)).has_value();
}

namespace {

const QRegularExpression& commentPattern()
{
    // Anchored, so the whole comment must match. At most 9 digits per count keeps toInt within int
    // range.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"tallumo-backup income=(\\d{1,9}) expense=(\\d{1,9})"_s));
    return pattern;
}

// One file of the zip, deflated raw (fastest level) with its CRC.
struct Part
{
    QByteArray name;
    QByteArray deflated;
    qint64 size = 0;
    uLong crc = 0;
    bool ok = false;
    std::optional<Side> records; // a record file: its records are counted
    int recordCount = 0;
};

// The count is taken even when deflating fails; makeZip then fails on part.ok, so the count is
// never used alone.
void deflatePart(Part& part, const QByteArray& bytes)
{
    // Counted as the loader reads the file, so the comment says what a restore finds.
    if (part.records)
        part.recordCount = RecordTable::fromFileBytes(prepareLedgerBytes(bytes).bytes).count();
    std::optional<DeflatedPart> deflated = ::deflatePart(bytes);
    if (!deflated)
        return;
    part.deflated = std::move(deflated->deflated);
    part.size = qint64(deflated->size);
    part.crc = deflated->crc;
    part.ok = true;
}

} // namespace

QByteArray countsComment(const RecordCounts& counts)
{
    return "tallumo-backup income=" + QByteArray::number(counts.income) +
           " expense=" + QByteArray::number(counts.expense);
}

// Example: a 1024-byte tail whose comment is 34 bytes has its end record at 1024 - 22 - 34 = 968,
// and 968 + 22 + 34 equals the tail size.
std::optional<RecordCounts> countsFromTail(const QByteArray& tail)
{
    // The end record: signature, 16 bytes of counts and offsets, the comment's length,
    // then the comment, which ends the file. Searched from the end, as the comment may
    // hold anything.
    constexpr qsizetype kEndRecord = 22;
    // A little-endian 16-bit field; at + 20 is the comment length in the end record.
    const auto word = [&](qsizetype at) { return int(uchar(tail[at]) | uchar(tail[at + 1]) << 8); };
    // Starting at size - 22 keeps every read within the 22 bytes from at. A tail shorter than 22
    // bytes skips the loop and gives nothing.
    for (qsizetype at = tail.size() - kEndRecord; at >= 0; --at) {
        if (tail[at] != 'P' || tail[at + 1] != 'K' || tail[at + 2] != 5 || tail[at + 3] != 6)
            continue;
        // A "PK\5\6" inside the comment is skipped unless its stated comment length reaches
        // exactly to the end.
        if (at + kEndRecord + word(at + 20) != tail.size())
            continue;
        const QRegularExpressionMatch match = commentPattern().match(QString::fromLatin1(tail.mid(at + kEndRecord)));
        // The first candidate whose length fits decides: a foreign comment gives nothing, with no
        // further search.
        if (!match.hasMatch())
            return std::nullopt;
        return RecordCounts{match.captured(1).toInt(), match.captured(2).toInt()};
    }
    return std::nullopt;
}

// Files that do not exist are skipped. A file that exists but cannot be read aborts the whole zip
// with that read error.
Zip makeZip(const QString& programDir)
{
    Zip result;
    const QDir dir(programDir);
    std::vector<Part> parts;
    std::vector<QByteArray> contents;
    for (const QString& relative : relativeFiles()) {
        const QString path = dir.filePath(relative);
        if (!QFileInfo(path).isFile())
            continue;
        FileRead read = readWholeFile(path);
        if (read.error) {
            result.error = *read.error;
            return result;
        }
        Part part;
        part.name = relative.toUtf8();
        const QString fileName = QFileInfo(relative).fileName();
        // A part is a record file when its file name matches either side's record file name,
        // whichever ledger directory it sits in.
        for (const Side side : {Side::Income, Side::Expense}) {
            if (fileName == ledgerFileName(recordFileOf(side)))
                part.records = side;
        }
        parts.push_back(std::move(part));
        contents.push_back(std::move(read.bytes));
    }
    // The biggest file (the larger record file, as a rule) is deflated on a thread of its
    // own while this one deflates the rest.
    size_t biggest = 0;
    // Ties keep the earlier index. With no files, biggest stays 0 and is never used.
    for (size_t k = 0; k < contents.size(); ++k) {
        if (contents[k].size() > contents[biggest].size())
            biggest = k;
    }
    std::thread worker;
    // The worker and this thread write different Part objects, and neither vector grows while it
    // runs, so the references stay valid.
    if (!parts.empty())
        worker = std::thread([&] { deflatePart(parts[biggest], contents[biggest]); });
    qsizetype total = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k != biggest)
            deflatePart(parts[k], contents[k]);
    }
    if (worker.joinable())
        worker.join();
    // The estimate allows 128 bytes per entry for its local and central headers. The 1024 extra
    // below covers the end record and the comment.
    for (const Part& part : parts)
        total += part.deflated.size() + part.name.size() + 128;

    const QString failed = u"备份文件无法生成（内存不足）。"_s;
    ZipMemoryFile file(total + 1024);
    // The empty name and the memory file's I/O functions make minizip write into the buffer
    // instead of a disk file.
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, file.functions());
    if (!zip) {
        result.error = failed;
        return result;
    }
    zip_fileinfo info = zipInfoNow();
    bool ok = true;
    for (const Part& part : parts) {
        // Stored raw: the bytes were deflated above. Flag bit 11: the names are UTF-8.
        const int zip64 = part.size >= 0xFFFFFFFFLL ? 1 : 0;
        // Raw mode (the 1 after Z_BEST_SPEED) writes the bytes as already deflated. The && chain
        // stops writing entries after the first failure but keeps looping.
        ok = ok && part.ok &&
             zipOpenNewFileInZip4_64(zip, part.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_BEST_SPEED, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                     1 << 11, zip64) == ZIP_OK &&
             zipWriteInFileInZip(zip, part.deflated.constData(), unsigned(part.deflated.size())) == ZIP_OK &&
             zipCloseFileInZipRaw64(zip, ZPOS64_T(part.size), part.crc) == ZIP_OK;
    }
    // The counts come from the same bytes that went into the zip, so the comment matches what
    // readZip would count.
    for (const Part& part : parts) {
        if (part.records == Side::Income)
            result.counts.income += part.recordCount;
        else if (part.records == Side::Expense)
            result.counts.expense += part.recordCount;
    }
    const QByteArray comment = countsComment(result.counts);
    // zipClose comes first in the expression, so the zip is finalized even after an earlier
    // failure. A write past the buffer is caught by file.failed().
    ok = zipClose(zip, comment.constData()) == ZIP_OK && ok && !file.failed();
    if (!ok) {
        result.error = failed;
        return result;
    }
    result.bytes = file.takeWritten();
    result.files = int(parts.size());
    return result;
}

// Any failure returns Contents with error set. Entries read before the failure stay in the result,
// so callers must check error first.
Contents readZip(const QByteArray& bytes)
{
    Contents contents;
    const QString damaged = u"备份文件已损坏，无法使用。"_s;
    ZipMemoryFile file(bytes);
    // unzOpen2_64 reads from the in-memory bytes through the same memory-file functions makeZip
    // uses for writing.
    const std::unique_ptr<void, UnzipCloser> zip(unzOpen2_64("", file.functions()));
    if (!zip) {
        contents.error = u"下载的文件不是有效的备份。"_s;
        return contents;
    }
    const QStringList allowed = relativeFiles();
    const QSet<QString> allowedSet(allowed.cbegin(), allowed.cend());
    QSet<QString> seen;
    for (int at = unzGoToFirstFile(zip.get()); at == UNZ_OK; at = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        char name[512];
        // Names longer than the 512-byte buffer come back cut short. They then fail the
        // allowed-path check below.
        if (unzGetCurrentFileInfo64(zip.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            contents.error = damaged;
            return contents;
        }
        const QString path = QString::fromUtf8(name);
        // A second entry with the same path is rejected, so a restore cannot write one file twice.
        if (!allowedSet.contains(path) || seen.contains(path)) {
            contents.error = u"备份中有不属于本程序数据的文件：%1"_s.arg(path);
            return contents;
        }
        seen.insert(path);
        // The size declared in the header is capped before reserve, and the read loop enforces the
        // same cap.
        if (info.uncompressed_size > ZPOS64_T(kMaxReadBytes) || unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            contents.error = damaged;
            return contents;
        }
        QByteArray data;
        data.reserve(qsizetype(info.uncompressed_size));
        char buffer[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(zip.get(), buffer, sizeof buffer)) > 0) {
            if (data.size() + n > kMaxReadBytes)
                break;
            data.append(buffer, n);
        }
        // Closing after the last byte checks the entry's CRC.
        const bool whole = unzCloseCurrentFile(zip.get()) == UNZ_OK;
        // n is nonzero when the read returned an error (negative) or the loop broke at the cap
        // (positive). A size that differs from the header also counts as damage.
        if (n != 0 || !whole || ZPOS64_T(data.size()) != info.uncompressed_size) {
            contents.error = damaged;
            return contents;
        }
        contents.entries.push_back({path, data});
    }
    if (contents.entries.empty()) {
        contents.error = u"下载的文件不是有效的备份。"_s;
        return contents;
    }

    // Every ledger directory must load as the program would load it.
    QTemporaryDir staging;
    if (!staging.isValid()) {
        contents.error = u"无法创建临时文件夹来检查备份。"_s;
        return contents;
    }
    const QDir root(staging.path());
    for (const Entry& entry : contents.entries) {
        // Entries are laid out in the same relative layout under the temporary folder, which is
        // removed when staging goes out of scope.
        const QString path = root.filePath(entry.path);
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || writeFully(out, entry.bytes)) {
            contents.error = u"无法写入临时文件来检查备份。"_s;
            return contents;
        }
    }
    const QString incomeName = ledgerFileName(recordFileOf(Side::Income));
    const QString expenseName = ledgerFileName(recordFileOf(Side::Expense));
    // A ledger directory holding neither record file is not loaded and not counted among the
    // ledgers.
    for (const QString& ledgerDir : layout::ledgerDirectories(staging.path())) {
        if (!QFileInfo::exists(QDir(ledgerDir).filePath(incomeName)) &&
            !QFileInfo::exists(QDir(ledgerDir).filePath(expenseName)))
            continue;
        const LoadOutcome loaded = loadLedger(ledgerDir);
        if (loaded.error) {
            contents.error = u"备份中的账本无法读取：%1"_s.arg(*loaded.error);
            return contents;
        }
        ++contents.ledgers;
        contents.incomeRecords += loaded.store.table(Side::Income).count();
        contents.expenseRecords += loaded.store.table(Side::Expense).count();
    }
    return contents;
}

QString describe(const Contents& contents)
{
    return u"%1 个账本，收入记录 %2 条，支出记录 %3 条"_s.arg(contents.ledgers)
        .arg(contents.incomeRecords)
        .arg(contents.expenseRecords);
}

// Order matters: the current data is saved before anything is touched, every target is checked for
// writability, and only then are files changed.
RestoreOutcome restore(const QString& programDir, const Contents& contents, const QDateTime& now)
{
    RestoreOutcome outcome;
    if (contents.error || contents.entries.empty()) {
        outcome.error = contents.error.value_or(u"下载的文件不是有效的备份。"_s);
        return outcome;
    }
    const QDir dir(programDir);
    // The current data is zipped the same way as an upload, so the local copy can itself be
    // restored later.
    const Zip current = makeZip(programDir);
    if (current.error) {
        outcome.error = u"无法先保存现有数据的副本，未恢复：%1"_s.arg(*current.error);
        return outcome;
    }
    // backup/ is not among the installation files, so this copy never enters later zips and is
    // never removed below.
    outcome.localCopy = dir.filePath(u"backup/before-restore-"_s + now.toString(kNameFormat) + u".zip"_s);
    if (const auto error = replaceFile(outcome.localCopy, current.bytes)) {
        outcome.error = u"无法先保存现有数据的副本，未恢复：%1"_s.arg(*error);
        return outcome;
    }
    // Every file to be written or removed is checked first, and what each holds now is
    // kept: a failure half way puts back the files already changed.
    QSet<QString> inCopy;
    for (const Entry& entry : contents.entries) {
        inCopy.insert(entry.path);
        if (const auto problem = unwritableFileProblem(dir.filePath(entry.path))) {
            outcome.error = u"没有恢复：%1"_s.arg(*problem);
            return outcome;
        }
    }
    struct Before
    {
        QString path;
        bool existed;
        QByteArray bytes;
    };
    std::vector<Before> changed;
    // Files are put back in reverse order of change: rewritten with their old bytes if they
    // existed, deleted if they were new.
    const auto rollBack = [&] {
        for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
            if (it->existed)
                replaceFile(it->path, it->bytes);
            else
                QFile::remove(it->path);
        }
    };
    // Records a file's prior state before it changes. A read failure aborts the restore before
    // that file is touched.
    const auto keep = [&](const QString& path) -> bool {
        const FileRead read = readWholeFile(path);
        if (read.error)
            return false;
        changed.push_back({path, QFileInfo(path).isFile(), read.bytes});
        return true;
    };
    for (const Entry& entry : contents.entries) {
        const QString path = dir.filePath(entry.path);
        if (!keep(path)) {
            rollBack();
            outcome.error = u"没有恢复：无法读取 %1"_s.arg(path);
            return outcome;
        }
        if (const auto error = replaceFile(path, entry.bytes)) {
            // The record for the file whose replacement failed is dropped, so only files already
            // changed are rolled back.
            changed.pop_back();
            rollBack();
            outcome.error = u"没有恢复：%1"_s.arg(*error);
            return outcome;
        }
    }
    // Installation files that the copy lacks are deleted, so the installation holds exactly the
    // copy's files.
    for (const QString& relative : relativeFiles()) {
        const QString path = dir.filePath(relative);
        if (inCopy.contains(relative) || !QFileInfo(path).isFile())
            continue;
        if (!keep(path) || !QFile::remove(path)) {
            // When keep succeeded but removal failed, the file is still there as it was. Its
            // record is dropped so rollback does not rewrite it.
            if (!changed.empty() && changed.back().path == path && QFileInfo(path).isFile())
                changed.pop_back();
            rollBack();
            outcome.error = u"没有恢复：无法删除 %1"_s.arg(path);
            return outcome;
        }
    }
    return outcome;
}

} // namespace backup
