#pragma once

#include "ledger/installation_layout.h"

#include <QString>
#include <QStringList>

#include <optional>

// Where one copy of the program keeps its installation (user.ini, the ledgers, settings,
// backups, import memory and the lock; the same files and layout in either place).
struct InstallationPlace
{
    QString dir;
    // An installed copy keeps it in the person's data folder and leaves the desktop entry
    // to its package; a portable copy keeps it beside itself.
    bool installed = false;
};

// The place for a program in programDir. An installed copy sits in installedBinDir (where
// the build installs the program, recorded when it was built), or in a folder this person
// cannot write that holds no installation of its own: its installation lives in
// dataHome/tallumo. Any other copy, the one `make run` starts or one on a stick, keeps
// its installation beside itself, as does one in a read-only folder that already holds
// user.ini.
InstallationPlace installationPlace(const QString& programDir, const QString& installedBinDir, const QString& dataHome);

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

// Refuses an installation holding a file the program must not read: a pipe, a device,
// a folder or a file larger than the program's limit (a budget file is not refused: the
// run then goes on without budgets). Returns the reason, naming the
// first such file; nothing when every existing file is a regular file of sane size.
// Opens nothing, so a pipe cannot make it wait.
std::optional<QString> installationFileProblem(const QString& programDir);

// Removes the temporary files that an interrupted save leaves beside user.ini and
// the ledger files (e.g. ".sz.ini.tallumo-save-a1B2c3"), and nothing else: only regular
// files whose names follow that pattern exactly (isReplaceLeftover). Returns the paths removed. Only to be called while
// the installation's lock is held, when no save of this installation can be under way.
QStringList removeSaveLeftovers(const QString& programDir);
