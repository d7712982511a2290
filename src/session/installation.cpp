/*
 * Decides where an installation lives, creates its missing files with starter content, checks its
 * existing files before they are read, and clears the temporary files an interrupted save leaves
 * behind. ensureInstallation writes user.ini first, then the four ledger files of the program
 * directory and of each numbered slot folder, and writes nothing more after the first failure.
 * installationFileProblem and removeSaveLeftovers take their file and folder lists from the
 * installation layout, so they follow whatever that layout names.
 */
#include "session/installation.h"

#include "accounts/account_file.h"
#include "base/file_replace.h"
#include "ledger/installation_layout.h"
#include "ledger/ledger_files.h"
#include "session/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

// The lists are fixed: six income categories and ten expense ones, in the order they are written.
QStringList starterCategories(bool income)
{
    if (income)
        return {u"工资"_s, u"奖金"_s, u"兼职"_s, u"投资收益"_s, u"礼金"_s, u"其他收入"_s};
    return {u"餐饮"_s, u"购物"_s, u"交通"_s, u"住房"_s, u"水电燃气"_s,
            u"通讯"_s, u"医疗"_s, u"娱乐"_s, u"教育"_s, u"其他支出"_s};
}

InstallationPlace installationPlace(const QString& programDir, const QString& installedBinDir, const QString& dataHome)
{
    const QString here = QFileInfo(programDir).canonicalFilePath();
    const QString bin = installedBinDir.isEmpty() ? QString() : QFileInfo(installedBinDir).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so an empty installedBinDir or a
    // missing folder never counts as the installed place.
    const bool atInstalledPlace = !here.isEmpty() && here == bin;
    // The person's own right to write, as the system decides it (root included, who may
    // run without the power to override permissions).
    const bool writable = ::access(QFile::encodeName(programDir).constData(), W_OK | X_OK) == 0;
    const bool holdsInstallation = QFileInfo::exists(QDir(programDir).filePath(u"user.ini"_s));
    // Example: a copy in a folder the person cannot write and that has no user.ini uses the data
    // folder; the same folder holding user.ini keeps its installation beside itself.
    if (atInstalledPlace || (!writable && !holdsInstallation))
        return {QDir(dataHome).filePath(u"tallumo"_s), true};
    return {programDir, false};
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
        // Once an error is recorded, every later file is skipped, so report.error stays the first
        // failure; an existing file is left as it is.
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
    // A new account file is built from the anonymous password alone.
    if (!QFileInfo::exists(accountPath)) {
        if (auto err = writeAccountFile(accountPath, freshAccountTable(anonymousPassword), anonymousPassword))
            report.error = err;
        else
            report.created.append(accountPath);
    }
    ensureLedger(programDir, report);
    // Covers slots 1 up to kAccountSlots minus one, each in the folder LedgerDirectory gives for
    // an empty name and that slot number.
    for (int slot = 1; slot < kAccountSlots && !report.error; ++slot)
        ensureLedger(LedgerDirectory(programDir, QString(), QString::number(slot)), report);
    return report;
}

std::optional<QString> installationFileProblem(const QString& programDir)
{
    for (const QString& path : installationFiles(programDir)) {
        // A budget file that cannot be read only leaves the run without budgets.
        if (QFileInfo(path).fileName() == layout::budgetFileName())
            continue;
        if (auto problem = fileKindProblem(path))
            return problem;
    }
    return std::nullopt;
}

QStringList removeSaveLeftovers(const QString& programDir)
{
    QStringList removed;
    const QStringList dirs = layout::ledgerDirectories(programDir);
    for (const QString& ledgerDir : dirs) {
        QStringList names = layout::ledgerDirectoryFileNames();
        if (ledgerDir == programDir)
            names.append(layout::accountFileName());
        const QDir dir(ledgerDir);
        // Regular files only, links not followed: a link is never one of the leftovers.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            const bool leftover =
                std::any_of(names.cbegin(), names.cend(), [&](const QString& f) { return isReplaceLeftover(name, f); });
            // A file that cannot be removed is passed over silently and left out of the returned
            // list.
            if (leftover && QFile::remove(entry.filePath()))
                removed.append(entry.filePath());
        }
    }
    return removed;
}
