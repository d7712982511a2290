#pragma once

#include "backup/dav_settings.h"
#include "ledger/installation_layout.h"

#include <QString>

#include <optional>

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

// The cloud backup's settings, in the [webdav] group of the same file.
DavSettings loadDavSettings(const QString& programDir);
// Writes the [webdav] group through the file replacer; every other line of the file stays
// as it is, byte for byte. Returns the reason when the file could not be written.
std::optional<QString> saveDavSettings(const QString& programDir, const DavSettings& settings);
