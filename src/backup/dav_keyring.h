#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The application password in the desktop's keyring (the Secret Service), under the
// service "tallumo-webdav" and the key "<address>|<account>". Never written anywhere else.
class DavKeyring : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static QString keyFor(const QString& url, const QString& user);

    // password: the stored one, or nothing (none stored, or no keyring: then available
    // is false).
    using ReadDone = std::function<void(std::optional<QString> password, bool available)>;
    void read(const QString& key, ReadDone done);
    // done(true) once the keyring holds it.
    void write(const QString& key, const QString& password, std::function<void(bool stored)> done);
};
