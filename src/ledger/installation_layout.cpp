/*
 * Lists the file names that one ledger directory holds and the directories that hold them. It then
 * crosses the two lists into the full paths of an installation's files, after the account and
 * settings files of the program directory.
 */
#include "ledger/installation_layout.h"

#include "ledger/ledger_files.h"

#include <QDir>

namespace layout {

QStringList ledgerDirectoryFileNames()
{
    QStringList names;
    for (LedgerFile file :
         {LedgerFile::Income, LedgerFile::Expense, LedgerFile::IncomeCategories, LedgerFile::ExpenseCategories})
        names.append(ledgerFileName(file));
    names << importNumbersFileName() << importCategoriesFileName() << importJournalFileName() << budgetFileName();
    return names;
}

QStringList ledgerDirectories(const QString& programDir)
{
    // Slots 1 to 19 give user/user1 to user/user19, because the empty login name field never
    // equals "user" and so always takes the account-directory branch.
    constexpr int kAccountDirectories = 19;
    QStringList dirs{programDir};
    for (int slot = 1; slot <= kAccountDirectories; ++slot)
        dirs.append(LedgerDirectory(programDir, QString(), QString::number(slot)));
    return dirs;
}

} // namespace layout

QStringList installationFiles(const QString& programDir)
{
    const QDir dir(programDir);
    QStringList files{dir.filePath(layout::accountFileName()), dir.filePath(layout::settingsFileName())};
    const QStringList names = layout::ledgerDirectoryFileNames();
    for (const QString& ledgerDir : layout::ledgerDirectories(programDir)) {
        for (const QString& name : names)
            files.append(QDir(ledgerDir).filePath(name));
    }
    return files;
}
