#include "ledger/ledger_store.h"

#include "base/field_text.h"
#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunk = 256 * 1024;

// Reads one file in chunks; a missing file is empty. Each chunk read is added to `done`
// and, if given, reported through `progress`. Only a regular file is read, so a pipe or a
// device can neither hang nor flood the load. The chunks go straight into one buffer of
// the file's size, which is not zero-filled first; a file that grows meanwhile is read on
// to its end, one that shrinks to its end.
std::optional<QString> readInChunks(const QString& path, QByteArray& bytes, std::atomic<qint64>& done,
                                    const std::function<void()>& progress)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (auto reason = openForReading(file))
        return u"无法读取账本文件：%1"_s.arg(*reason);
    bytes = QByteArray(qMin(file.size(), kMaxReadBytes + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > kMaxReadBytes)
                return u"账本文件 %1 太大，不是本程序的文件。"_s.arg(QDir::toNativeSeparators(path));
            bytes.resize(filled + kChunk);
        }
        errno = 0;
        const qint64 n = file.read(bytes.data() + filled, qMin<qint64>(kChunk, bytes.size() - filled));
        if (n <= 0)
            break;
        filled += n;
        done += n;
        if (progress)
            progress();
    }
    bytes.truncate(filled);
    if (filled > kMaxReadBytes)
        return u"账本文件 %1 太大，不是本程序的文件。"_s.arg(QDir::toNativeSeparators(path));
    if (file.error() != QFileDevice::NoError)
        return fileErrorText(u"读取账本文件"_s, path, errno, QString());
    return std::nullopt;
}

// One file of the ledger as read: its bytes ready for parsing, or why it could not be read.
struct ReadFile
{
    std::optional<QString> error;
    PreparedBytes prepared;
    RecordTable records; // filled for a record file
};

ReadFile readLedgerFile(const QString& path, bool records, std::atomic<qint64>& done,
                        const std::function<void()>& progress)
{
    ReadFile out;
    QByteArray raw;
    out.error = readInChunks(path, raw, done, progress);
    if (out.error)
        return out;
    out.prepared = prepareLedgerBytes(std::move(raw));
    if (records)
        out.records = RecordTable::fromFileBytes(out.prepared.bytes);
    return out;
}

QString utf8Notice(const QString& path)
{
    return u"文件 %1 是以UTF-8编码保存的（可能被其他编辑器改过），程序已按UTF-8读入。下次存盘时，这个文件将以GBK编码写回。"_s
        .arg(QDir::toNativeSeparators(path));
}

} // namespace

LoadOutcome loadLedger(const QString& ledgerDir, const LoadProgress& progress)
{
    const QDir dir(ledgerDir);
    const LedgerFile order[] = {LedgerFile::Expense, LedgerFile::Income, LedgerFile::IncomeCategories,
                                LedgerFile::ExpenseCategories};
    qint64 total = 0;
    for (LedgerFile f : order) {
        const QFileInfo info(dir.filePath(ledgerFileName(f)));
        if (info.isFile())
            total += info.size();
    }
    std::atomic<qint64> done = 0;
    if (progress)
        progress(0, total);
    const std::function<void()> report = [&] {
        if (progress)
            progress(qMin(done.load(), total), total);
    };

    // The two record files are the bulk of the work and independent of each other: the
    // expense file is read and walked on a second thread while this one does the rest
    // and reports the progress of both. Whatever either thread throws (memory running
    // out on a large file) reaches the caller of the load, after both have finished.
    ReadFile expense;
    std::exception_ptr expenseFailure;
    ReadFile others[3];
    {
        const std::jthread expenseReader([&] {
            try {
                expense = readLedgerFile(dir.filePath(ledgerFileName(LedgerFile::Expense)), true, done, {});
            } catch (...) {
                expenseFailure = std::current_exception();
            }
        });
        for (int i = 1; i < 4; ++i) {
            others[i - 1] =
                readLedgerFile(dir.filePath(ledgerFileName(order[i])), order[i] == LedgerFile::Income, done, report);
            if (others[i - 1].error)
                break;
        }
    }
    if (expenseFailure)
        std::rethrow_exception(expenseFailure);

    // What the files hold, in the order above; the first file that cannot be read is the
    // one reported.
    LoadOutcome out;
    for (int i = 0; i < 4; ++i) {
        ReadFile& file = i == 0 ? expense : others[i - 1];
        if (file.error) {
            out.error = file.error;
            return out;
        }
        if (file.prepared.wasUtf8)
            out.notices.append(utf8Notice(dir.filePath(ledgerFileName(order[i]))));
        switch (order[i]) {
        case LedgerFile::Expense:
        case LedgerFile::Income:
            out.store.table(order[i] == LedgerFile::Income ? Side::Income : Side::Expense) = std::move(file.records);
            break;
        case LedgerFile::IncomeCategories:
        case LedgerFile::ExpenseCategories: {
            const Side side = order[i] == LedgerFile::IncomeCategories ? Side::Income : Side::Expense;
            out.store.categorySource(side) = parseCategoryBytes(file.prepared.bytes);
            out.store.categories(side) = out.store.categorySource(side).texts;
            break;
        }
        }
    }
    if (progress)
        progress(total, total);
    return out;
}

std::optional<QByteArray> LedgerStore::listedCategoryBytes(Side side, const QString& shown) const
{
    const QStringList& list = categories(side);
    const CategorySource& source = categorySource(side);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& category = list[i];
        const bool shownAlike =
            fieldtext::hasControlCharacter(category) ? fieldtext::singleLine(category) == shown : category == shown;
        if (!shownAlike)
            continue;
        if (i < source.texts.size() && category == source.texts[i])
            return source.bytes[i];
        QByteArray bytes;
        if (encodeField(category, QString(), bytes))
            return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

QString saveFailedMessage(const QString& reason)
{
    return u"存盘失败：%1\n这次的改动仍保留在程序中，下次存盘成功时会一并写入文件。"_s.arg(reason);
}

std::optional<QString> saveFailure(const std::function<std::optional<QString>()>& save)
{
    if (!save)
        return std::nullopt;
    if (std::optional<QString> reason = save())
        return saveFailedMessage(*reason);
    return std::nullopt;
}

std::optional<QString> saveRecords(const QString& ledgerDir, Side side, const RecordTable& table,
                                   const BeforeRename& beforeRename)
{
    return replaceFile(QDir(ledgerDir).filePath(ledgerFileName(recordFileOf(side))), table.fileBytes(), beforeRename);
}

std::optional<QString> saveCategories(const QString& ledgerDir, Side side, const QStringList& categories,
                                      const CategorySource& source, const BeforeRename& beforeRename)
{
    QByteArray bytes;
    if (auto problem = categoryFileBytes(categories, source, bytes))
        return problem;
    return replaceFile(QDir(ledgerDir).filePath(ledgerFileName(categoryFileOf(side))), bytes, beforeRename);
}
