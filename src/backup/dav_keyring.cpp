/*
 * Stores and reads the cloud backup password through QtKeychain jobs, all under one service name.
 * Each call starts a job that is parented to this object, deletes itself, and reports once through
 * the given callback.
 */
#include "backup/dav_keyring.h"

#include <qt6keychain/keychain.h>

using namespace Qt::StringLiterals;

namespace {
const QString kService = u"tallumo-webdav"_s;
}

QString DavKeyring::keyFor(const QString& url, const QString& user)
{
    return url.trimmed() + u'|' + user.trimmed();
}

void DavKeyring::read(const QString& key, ReadDone done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done](QKeychain::Job* finished) {
        auto* reading = static_cast<QKeychain::ReadPasswordJob*>(finished);
        // A missing entry still means the keyring answered (available, no password); any other
        // error reports the keyring as unavailable.
        switch (reading->error()) {
        case QKeychain::NoError:
            done(reading->textData(), true);
            return;
        case QKeychain::EntryNotFound:
            done(std::nullopt, true);
            return;
        default:
            done(std::nullopt, false);
            return;
        }
    });
    job->start();
}

void DavKeyring::write(const QString& key, const QString& password, std::function<void(bool stored)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(password);
    connect(job, &QKeychain::Job::finished, this,
            [done](QKeychain::Job* finished) { done(finished->error() == QKeychain::NoError); });
    job->start();
}
