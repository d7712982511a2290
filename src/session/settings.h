#pragma once

#include "ledger/installation_layout.h"

#include <QString>

// Settings of one installation, read from tallumo.conf in the program directory when
// that file exists. The anonymous login's password is kept here rather than in the code.
struct InstallationSettings
{
    QString anonymousPassword = QStringLiteral("mirabolt");
    // How many day folders of backups each backup/ keeps; 0 turns backups off.
    int backupDays = 30;

    static QString fileName() { return layout::settingsFileName(); }
    static InstallationSettings load(const QString& programDir);
};
