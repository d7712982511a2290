#pragma once

#include "backup/backup_archive.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Where the copies go: the server's address, the account and the folder on it.
struct DavConfig
{
    QString url;
    QString user;
    QString password;
    QString folder;
    // Certificates trusted besides the system's (a private server's own authority).
    QList<QSslCertificate> extraAuthorities;
    // A request that sends or receives nothing for this long has failed.
    int timeoutMs = 30000;
};

// Whether the address may be used, and whether what goes over it is encrypted: https
// anywhere, plain http only to this machine or a private network address.
struct DavAddress
{
    QUrl url; // the address with a trailing slash
    bool encrypted = false;
    std::optional<QString> error;
};
DavAddress checkDavAddress(const QString& text);

// One file in the remote folder.
struct DavFile
{
    QString name;
    qint64 size = -1;
    QDateTime modified;
    // A copy's record counts from its zip comment; nothing when unknown.
    std::optional<backup::RecordCounts> counts;
};

struct DavResult
{
    bool ok = false;
    QString message;       // what the person reads, in Chinese
    QList<DavFile> copies; // listing: our own copies, newest first
    QByteArray bytes;      // download: the copy
    QString name;          // upload: the final name; download: the name asked for
    qint64 size = 0;       // upload: bytes sent and found on the server
    QStringList removed;   // upload: older copies deleted by the rotation
};

// A WebDAV client on the event loop: every operation runs asynchronously and ends with
// one finished() signal. One operation at a time.
class DavClient : public QObject
{
    Q_OBJECT

public:
    explicit DavClient(QObject* parent = nullptr);
    ~DavClient() override;

    void setConfig(const DavConfig& config) { m_config = config; }
    bool busy() const { return m_busy; }

    // Lists the folder (creating it when missing) to prove address, account and folder;
    // the copies come as from listCopies().
    void testConnection();
    // Uploads the zip under a temporary name, moves it to name (never over an existing
    // file), lists the folder to check its size, then removes our copies beyond the newest
    // backup::kKeptCopies. Nothing else in the folder is touched.
    void upload(const QByteArray& zip, const QString& name);
    // Our copies in the folder, newest first, each with the record counts of its zip
    // comment, read from its last bytes alone.
    void listCopies();
    // Downloads one copy.
    void download(const QString& name);

Q_SIGNALS:
    void progress(const QString& text);
    void finished(const DavResult& result);

private:
    using Done = std::function<void(QNetworkReply* reply)>;
    // Sends one request; done runs with the reply after it ended (reply is deleted after).
    QNetworkReply* send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers, const Done& done);
    QNetworkRequest request(const QUrl& url) const;
    QUrl folderUrl() const;
    QUrl fileUrl(const QString& name) const;
    bool start(DavResult& failure);
    void finish(DavResult result);
    void fail(const QString& message);
    // The folder's listing, creating the folder when it is missing; then next.
    void listFolder(bool createMissing, const std::function<void(const QList<DavFile>&)>& next);
    void rotate(QList<DavFile> copies, DavResult result);
    // Reads the counts of result.copies, then finishes with result.
    // Lists the folder's copies of ours (creating the folder when asked and missing),
    // telling asking while it runs and found, with the count, when done.
    void listOwnCopies(bool createMissing, const QString& asking, const QString& found);
    void finishWithCounts(DavResult result);

    DavConfig m_config;
    QUrl m_base;
    QNetworkAccessManager* m_network;
    bool m_busy = false;
};

// A size as a person reads it: "812 字节", "3.4 KB", "10.2 MB".
QString davSizeText(qint64 bytes);

// The words a person reads for a failed request: the network's error or the server's
// answer, in Chinese. what says what was being done ("上传", "列出文件夹").
QString davFailureText(int networkError, int httpStatus, const QString& what);

// The files (not folders) of a PROPFIND answer of depth 1, or nothing when the answer is
// not a WebDAV listing.
std::optional<QList<DavFile>> parseDavListing(const QByteArray& xml, const QUrl& folder);
