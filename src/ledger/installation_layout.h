#pragma once

#include <QString>
#include <QStringList>

// The installation's own files and folders, in one place, so that every rule about names
// asks it: the start's checks of what may be read, the sweep of a killed save's
// leftovers, and the refusal of a report or export name that would reach them.
namespace layout {

// The account file and the settings, in the program directory only.
inline QString accountFileName()
{
    return QStringLiteral("user.ini");
}
inline QString settingsFileName()
{
    return QStringLiteral("tallumo.conf");
}
// Beside the four ledger files of every ledger directory: what the bill import
// remembers, its journal of an import under way, and the budgets.
inline QString importNumbersFileName()
{
    return QStringLiteral("imported_orders.txt");
}
inline QString importCategoriesFileName()
{
    return QStringLiteral("import_categories.txt");
}
inline QString importJournalFileName()
{
    return QStringLiteral("import_journal.txt");
}
inline QString budgetFileName()
{
    return QStringLiteral("yusuan.ini");
}

// The names of the files a ledger directory holds: the four ledger files and those above.
QStringList ledgerDirectoryFileNames();

// The program directory and the 19 account directories user/user1 to user/user19.
QStringList ledgerDirectories(const QString& programDir);

} // namespace layout

// The files of an installation that the program reads: user.ini, the program settings,
// and the files of layout::ledgerDirectoryFileNames() in the program directory and in
// user/user1 to user/user19.
QStringList installationFiles(const QString& programDir);
