#pragma once

#include "base/file_replace.h"
#include "ledger/ledger_files.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The whole ledger of the current account, held in memory for the run.
class LedgerStore
{
public:
    RecordTable& table(Side side) { return m_tables[side]; }
    const RecordTable& table(Side side) const { return m_tables[side]; }
    QStringList& categories(Side side) { return m_categories[side]; }
    const QStringList& categories(Side side) const { return m_categories[side]; }
    // The category file as it was read, so unchanged categories keep their bytes.
    CategorySource& categorySource(Side side) { return m_sources[side]; }
    const CategorySource& categorySource(Side side) const { return m_sources[side]; }

    // The bytes of the first listed category that a single-line field shows as the text
    // (control characters shown as spaces), so that picking a category stores it as the
    // list holds it: a category still as read keeps the bytes it was read with, foreign
    // bytes and all. Nothing when no listed category shows as the text.
    std::optional<QByteArray> listedCategoryBytes(Side side, const QString& shown) const;

    // The sum of one side's amounts.
    qint64 total(Side side) const { return table(side).total(); }
    // Remaining amount: income total minus expense total.
    qint64 remaining() const { return m_tables.income.total() - m_tables.expense.total(); }

private:
    PerSide<RecordTable> m_tables;
    PerSide<QStringList> m_categories;
    PerSide<CategorySource> m_sources;
};

// Called while the ledger is read: bytes read so far and in all of the files.
using LoadProgress = std::function<void(qint64 bytesDone, qint64 bytesTotal)>;

struct LoadOutcome
{
    LedgerStore store;
    std::optional<QString> error; // a file that exists but cannot be read
    QStringList notices;          // what the person is told once, e.g. a file read as UTF-8
};

// Reads the four files of a ledger directory, in the order expense records, income
// records, income categories, expense categories. A missing file reads as empty.
LoadOutcome loadLedger(const QString& ledgerDir, const LoadProgress& progress = {});

// What a person is told when a save failed: the reason, and that the change is kept.
QString saveFailedMessage(const QString& reason);
// Runs a save, when there is one, and gives that message when it failed.
std::optional<QString> saveFailure(const std::function<std::optional<QString>()>& save);

// CUNPAN of an entry screen: rewrites sz.ini or zc.ini from the whole table.
// beforeRename as for replaceFile.
std::optional<QString> saveRecords(const QString& ledgerDir, Side side, const RecordTable& table,
                                   const BeforeRename& beforeRename = {});
// CUNPAN / CUNPANa of the category editor: rewrites szlb.ini or zclb.ini. Categories
// that are still as read keep their bytes.
std::optional<QString> saveCategories(const QString& ledgerDir, Side side, const QStringList& categories,
                                      const CategorySource& source = {}, const BeforeRename& beforeRename = {});
