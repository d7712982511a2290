#include "ledger/ledger_store.h"

#include "base/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kChunk = 256 * 1024;

// Reads one file in chunks so the caller can show progress; a missing file is empty.
std::optional<QString> readInChunks(const QString& path, QByteArray& bytes, qint64& done, qint64 total,
                                    const LoadProgress& progress)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return u"无法读取账本文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    bytes.reserve(file.size());
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        done += chunk.size();
        if (progress)
            progress(qMin(done, total), total);
    }
    if (file.error() != QFileDevice::NoError)
        return u"读取账本文件 %1 失败：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

void sumAmounts(RecordTable& table)
{
    table.total = 0;
    for (const Record& r : table.records)
        table.total += r.amount;
}

} // namespace

LoadOutcome loadLedger(const QString& ledgerDir, const LoadProgress& progress)
{
    const QDir dir(ledgerDir);
    const LedgerFile order[] = {LedgerFile::Expense, LedgerFile::Income, LedgerFile::IncomeCategories,
                                LedgerFile::ExpenseCategories};
    qint64 total = 0;
    for (LedgerFile f : order)
        total += QFileInfo(dir.filePath(ledgerFileName(f))).size();
    qint64 done = 0;
    if (progress)
        progress(0, total);

    LoadOutcome out;
    for (LedgerFile f : order) {
        QByteArray bytes;
        if (auto err = readInChunks(dir.filePath(ledgerFileName(f)), bytes, done, total, progress)) {
            out.error = err;
            return out;
        }
        const QString text = gbk::decode(std::exchange(bytes, {}));
        switch (f) {
        case LedgerFile::Expense:
        case LedgerFile::Income: {
            RecordTable& t = out.store.table(f == LedgerFile::Income ? Side::Income : Side::Expense);
            t.records = parseRecordText(text);
            sumAmounts(t);
            break;
        }
        case LedgerFile::IncomeCategories:
            out.store.categories(Side::Income) = parseCategoryText(text);
            break;
        case LedgerFile::ExpenseCategories:
            out.store.categories(Side::Expense) = parseCategoryText(text);
            break;
        }
    }
    return out;
}

QString saveFailedMessage(const QString& reason)
{
    return u"存盘失败：%1\n这次的改动仍保留在程序中，下次存盘成功时会一并写入文件。"_s.arg(reason);
}

std::optional<QString> saveRecords(const QString& ledgerDir, Side side, const RecordTable& table)
{
    return writeLedgerText(QDir(ledgerDir).filePath(ledgerFileName(recordFileOf(side))), recordFileText(table.records));
}

std::optional<QString> saveCategories(const QString& ledgerDir, Side side, const QStringList& categories)
{
    return writeLedgerText(QDir(ledgerDir).filePath(ledgerFileName(categoryFileOf(side))),
                           categoryFileText(categories));
}
