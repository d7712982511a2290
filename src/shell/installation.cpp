/*
 * Creates whatever is missing from a fresh installation. The account file comes first, then four
 * ledger files in the program directory and four in each slot directory from 1 up to kAccountSlots
 * minus one. Existing files are skipped. Once a write fails its reason is kept and nothing more is
 * written, and `created` lists every path written before that.
 */
#include "shell/installation.h"

#include "accounts/account_file.h"
#include "ledger/ledger_files.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QStringList starterCategories(bool income)
{
    if (income)
        return {u"工资"_s, u"奖金"_s, u"兼职"_s, u"投资收益"_s, u"礼金"_s, u"其他收入"_s};
    return {u"餐饮"_s, u"购物"_s, u"交通"_s, u"住房"_s, u"水电燃气"_s,
            u"通讯"_s, u"医疗"_s, u"娱乐"_s, u"教育"_s, u"其他支出"_s};
}

namespace {

void ensureLedger(const QString& dir, SetupReport& report)
{
    const QDir folder(dir);
    const std::pair<LedgerFile, QString> files[] = {
        {LedgerFile::Income, recordFileText({})},
        {LedgerFile::Expense, recordFileText({})},
        {LedgerFile::IncomeCategories, categoryFileText(starterCategories(true))},
        {LedgerFile::ExpenseCategories, categoryFileText(starterCategories(false))},
    };
    for (const auto& [file, text] : files) {
        const QString path = folder.filePath(ledgerFileName(file));
        // An existing file is never rewritten. After the first error every remaining file is
        // skipped, including those of later calls that share the report.
        if (report.error || QFileInfo::exists(path))
            continue;
        if (auto err = writeLedgerText(path, text))
            report.error = err;
        else
            report.created.append(path);
    }
}

} // namespace

SetupReport ensureInstallation(const QString& programDir, const QString& anonymousPassword)
{
    SetupReport report;
    const QDir dir(programDir);
    const QString accountPath = dir.filePath(u"user.ini"_s);
    if (!QFileInfo::exists(accountPath)) {
        // The account file uses the anonymous password. If it fails, ensureLedger below still runs
        // but writes nothing because the error is already set.
        if (auto err = writeAccountFile(accountPath, freshAccountTable(anonymousPassword), anonymousPassword))
            report.error = err;
        else
            report.created.append(accountPath);
    }
    ensureLedger(programDir, report);
    // Slot numbers start at 1, and the loop stops at the first slot whose files could not all be
    // written.
    for (int slot = 1; slot < kAccountSlots && !report.error; ++slot)
        ensureLedger(LedgerDirectory(programDir, QString(), QString::number(slot)), report);
    return report;
}
