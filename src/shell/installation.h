#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The starter category lists written into a new ledger.
QStringList starterCategories(bool income);

struct SetupReport
{
    QStringList created;          // files written because they were missing
    std::optional<QString> error; // the first file that could not be written
};

// Creates whatever of the installation is missing in the program directory: user.ini,
// the four ledger files of the program directory and of user/user1 to user/user19.
// An existing file is never touched.
SetupReport ensureInstallation(const QString& programDir, const QString& anonymousPassword);
