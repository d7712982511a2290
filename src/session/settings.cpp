#include "session/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

InstallationSettings InstallationSettings::load(const QString& programDir)
{
    InstallationSettings settings;
    const QString path = QDir(programDir).filePath(fileName());
    if (!QFileInfo::exists(path))
        return settings;
    const QSettings file(path, QSettings::IniFormat);
    const QString password = file.value(u"anonymous/password"_s).toString();
    // A password containing a line break would corrupt the account file; keep the default then.
    if (!password.isEmpty() && !password.contains(u'\r') && !password.contains(u'\n'))
        settings.anonymousPassword = password;
    bool ok = false;
    const int days = file.value(u"backup/days"_s).toInt(&ok);
    if (ok && days >= 0)
        settings.backupDays = days;
    return settings;
}
