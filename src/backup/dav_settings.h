#pragma once

#include <QDateTime>
#include <QString>

// What the cloud backup remembers between runs (never the password): the server, the
// account, the folder, whether to back up every day, and how the last backup went.
struct DavSettings
{
    QString url = QStringLiteral("https://dav.jianguoyun.com/dav/");
    QString user;
    QString folder = QStringLiteral("tallumo");
    bool autoBackup = false;
    QDateTime lastTime; // the last backup tried
    qint64 lastSize = 0;
    bool lastOk = false;
    QString lastStatus; // what the person was told about it
};
