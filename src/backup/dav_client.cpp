/*
 * Speaks WebDAV to one backup folder on a server: it checks the address, lists the folder with
 * PROPFIND and parses the multistatus answer, uploads, downloads and deletes old copies, and
 * reports through the progress and finished signals. Each public operation first calls start,
 * which refuses while another runs and sets m_busy; the callbacks then end in finish or fail,
 * which clear it and emit finished. Every request goes through send, whose callback chains the
 * next step. An upload therefore runs as nested callbacks: list (creating the folder), PUT under a
 * temporary name, MOVE to the real name, list again to check the size, then delete old copies one
 * at a time.
 */
#include "backup/dav_client.h"

#include "backup/backup_archive.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Only localhost and literal addresses can count as private. Any other host name fails to parse as
// an address and returns false, so plain http to a LAN host name is refused.
bool isPrivateHost(const QString& host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address(host);
    if (address.isNull())
        return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isLoopback())
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        return address.isInSubnet(QHostAddress(u"10.0.0.0"_s), 8) ||
               address.isInSubnet(QHostAddress(u"172.16.0.0"_s), 12) ||
               address.isInSubnet(QHostAddress(u"192.168.0.0"_s), 16);
    }
    // Apart from loopback, only unique local fc00::/7 addresses count for IPv6; link-local fe80::
    // addresses do not.
    return address.isInSubnet(QHostAddress(u"fc00::"_s), 7);
}

} // namespace

QString davSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return u"%1 字节"_s.arg(bytes);
    if (bytes < 1024 * 1024)
        return u"%1 KB"_s.arg(double(bytes) / 1024, 0, 'f', 1);
    return u"%1 MB"_s.arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

DavAddress checkDavAddress(const QString& text)
{
    DavAddress result;
    QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s)) {
        result.error = u"服务器地址无效，应当形如 https://dav.jianguoyun.com/dav/"_s;
        return result;
    }
    // Credentials come only from the fields and go in the Authorization header, never from the
    // address itself.
    if (!url.userInfo().isEmpty()) {
        result.error = u"服务器地址中不能带账号或密码，请填在下面的栏里。"_s;
        return result;
    }
    if (scheme == u"http"_s && !isPrivateHost(url.host())) {
        result.error = u"不加密的 http 只能用于本机或局域网地址，请使用 https。"_s;
        return result;
    }
    // folderUrl and fileUrl build paths by appending strings to this path, so the trailing slash
    // is required.
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    result.url = url;
    result.encrypted = scheme == u"https"_s;
    return result;
}

// The HTTP status decides before the network error, because an HTTP failure also carries a network
// error. Specific statuses come first, then the ranges: 502 gives the "server error (HTTP 502)"
// text. Only below 300, including 0 when no answer came, does the network error choose, e.g.
// HostNotFound gives the name-resolution text.
QString davFailureText(int networkError, int httpStatus, const QString& what)
{
    switch (httpStatus) {
    case 401:
        return u"%1失败：账号或应用密码错误。"_s.arg(what);
    case 403:
        return u"%1失败：服务器拒绝访问（403），该账号没有这个文件夹的权限。"_s.arg(what);
    case 404:
        return u"%1失败：服务器上找不到该地址或文件夹（404）。"_s.arg(what);
    case 409:
        return u"%1失败：远程文件夹的上级文件夹不存在（409）。"_s.arg(what);
    case 412:
        return u"%1失败：服务器上已有同名的备份（412）。"_s.arg(what);
    case 413:
        return u"%1失败：服务器不接受这么大的文件（413）。"_s.arg(what);
    case 507:
        return u"%1失败：云端空间已满（507）。"_s.arg(what);
    default:
        break;
    }
    if (httpStatus >= 500)
        return u"%1失败：服务器出错（HTTP %2），请稍后再试。"_s.arg(what).arg(httpStatus);
    if (httpStatus >= 300)
        return u"%1失败：服务器的回答出乎意料（HTTP %2）。"_s.arg(what).arg(httpStatus);
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::HostNotFoundError:
        return u"%1失败：找不到服务器（域名无法解析），请检查地址和网络。"_s.arg(what);
    case QNetworkReply::ConnectionRefusedError:
        return u"%1失败：服务器拒绝连接。"_s.arg(what);
    // A request cut off by the transfer timeout set in request ends as canceled, so both are told
    // as a timeout.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return u"%1失败：连接超时，服务器没有回应。"_s.arg(what);
    case QNetworkReply::RemoteHostClosedError:
        return u"%1失败：连接中途断开。"_s.arg(what);
    case QNetworkReply::SslHandshakeFailedError:
        return u"%1失败：服务器的证书不受信任，已拒绝连接（连接可能被人冒充）。"_s.arg(what);
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return u"%1失败：没有网络连接。"_s.arg(what);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return u"%1失败：代理服务器不可用。"_s.arg(what);
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::UnknownServerError:
        return u"%1失败：服务器的回答无法识别。"_s.arg(what);
    default:
        return u"%1失败：网络错误（%2）。"_s.arg(what).arg(networkError);
    }
}

// Streams through the answer, resetting the per-response state at each response start and
// committing it at its end. Returns nullopt for malformed XML or when no multistatus element
// appeared; an empty list is a valid answer. Elements count only in the DAV: namespace, whatever
// prefix the server uses.
std::optional<QList<DavFile>> parseDavListing(const QByteArray& xml, const QUrl& folder)
{
    const QString dav = u"DAV:"_s;
    QXmlStreamReader reader(xml);
    QList<DavFile> files;
    bool sawMultistatus = false;
    // Decoded so it compares with decoded hrefs: "/dav/My%20Backups" becomes "/dav/My Backups/".
    QString folderPath = QUrl::fromPercentEncoding(folder.path(QUrl::FullyEncoded).toUtf8());
    if (!folderPath.endsWith(u'/'))
        folderPath += u'/';
    // The response being read.
    QString href;
    DavFile file;
    bool collection = false;
    bool okStatus = true;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.namespaceUri() != dav)
                continue;
            const auto name = reader.name();
            if (name == u"multistatus"_s) {
                sawMultistatus = true;
            } else if (name == u"response"_s) {
                href.clear();
                file = DavFile();
                collection = false;
                okStatus = true;
            } else if (name == u"href"_s) {
                href = reader.readElementText();
            } else if (name == u"collection"_s) {
                collection = true;
            } else if (name == u"getcontentlength"_s) {
                bool ok = false;
                const qint64 size = reader.readElementText().trimmed().toLongLong(&ok);
                file.size = ok ? size : -1;
            } else if (name == u"getlastmodified"_s) {
                file.modified = QDateTime::fromString(reader.readElementText().trimmed(), Qt::RFC2822Date);
            } else if (name == u"status"_s) {
                // A propstat's status: a 404 one lists the properties the server lacks.
                const QString status = reader.readElementText();
                // Statuses read like "HTTP/1.1 200 OK". A 200 leaves the flag alone, a 404 keeps
                // it, and anything else clears it and drops the response. So 200 plus 404
                // propstats are kept, while any 403 drops the file.
                if (!status.contains(u" 200"_s))
                    okStatus = okStatus && status.contains(u" 404"_s);
            }
        } else if (reader.isEndElement() && reader.namespaceUri() == dav && reader.name() == u"response"_s) {
            if (href.isEmpty() || !okStatus)
                continue;
            // The href is a path or a whole URL, percent-encoded.
            QString path = QUrl::fromPercentEncoding(QUrl(href).path(QUrl::FullyEncoded).toUtf8());
            // The folder itself appears in a Depth 1 listing, written with or without the trailing
            // slash, and is skipped, as are subfolders.
            if (collection || path == folderPath || path + u'/' == folderPath)
                continue;
            // A path ending in '/' is a folder even when the server left out the collection
            // element.
            if (path.endsWith(u'/'))
                continue;
            // The name is the last path segment. Size stays -1 when the length was missing or not
            // a number.
            file.name = path.mid(path.lastIndexOf(u'/') + 1);
            files.append(file);
        }
    }
    if (reader.hasError() || !sawMultistatus)
        return std::nullopt;
    return files;
}

// Redirects are followed except those to a less secure scheme, such as https to http.
DavClient::DavClient(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // Credentials are sent with each request and never kept by the network layer.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

DavClient::~DavClient() = default;

// Builds the Basic header from m_config on each call. Caching is off both ways, so listings and
// tail reads always come from the server and no backup bytes are stored in a cache.
QNetworkRequest DavClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    const QByteArray credentials = (m_config.user + u':' + m_config.password).toUtf8().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(m_config.timeoutMs);
    // Extra authorities add to the system ones rather than replacing them, and apply only to
    // https.
    if (url.scheme() == u"https"_s) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        if (!m_config.extraAuthorities.isEmpty())
            ssl.addCaCertificates(m_config.extraAuthorities);
        request.setSslConfiguration(ssl);
    }
    request.setHeader(QNetworkRequest::UserAgentHeader, u"Tallumo"_s);
    return request;
}

// Strips slashes on both ends: folder "/backups//" on base "/dav/" gives "/dav/backups/". This
// relies on m_base ending in '/', which checkDavAddress guarantees. An empty folder means the base
// itself.
QUrl DavClient::folderUrl() const
{
    QString folder = m_config.folder.trimmed();
    while (folder.startsWith(u'/'))
        folder.remove(0, 1);
    while (folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return m_base;
    QUrl url = m_base;
    url.setPath(m_base.path() + folder + u'/');
    return url;
}

// With folder "/dav/backups/" the result is "/dav/backups/" + name.
QUrl DavClient::fileUrl(const QString& name) const
{
    QUrl url = folderUrl();
    url.setPath(url.path() + name);
    return url;
}

// Extra headers are set after request's own, so they override them. The reply is only scheduled
// for deletion, so it stays readable while done runs. The connection's context is this, so done is
// not called once the client is gone.
QNetworkReply* DavClient::send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                               const QList<QPair<QByteArray, QByteArray>>& headers, const Done& done)
{
    QNetworkRequest req = request(url);
    for (const auto& [name, value] : headers)
        req.setRawHeader(name, value);
    QNetworkReply* reply = m_network->sendCustomRequest(req, method, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        reply->deleteLater();
        done(reply);
    });
    return reply;
}

// Checks run in order: busy, address, credentials. m_base and m_busy change only when all pass,
// and m_busy is cleared only by finish.
bool DavClient::start(DavResult& failure)
{
    if (m_busy) {
        failure.message = u"上一项云备份操作还没有结束。"_s;
        return false;
    }
    const DavAddress address = checkDavAddress(m_config.url);
    if (address.error) {
        failure.message = *address.error;
        return false;
    }
    if (m_config.user.isEmpty() || m_config.password.isEmpty()) {
        failure.message = u"请填写账号和应用密码。"_s;
        return false;
    }
    m_base = address.url;
    m_busy = true;
    return true;
}

// Busy is cleared before the signal, so a slot reacting to finished can start the next operation
// at once.
void DavClient::finish(DavResult result)
{
    m_busy = false;
    Q_EMIT finished(result);
}

void DavClient::fail(const QString& message)
{
    DavResult result;
    result.message = message;
    finish(result);
}

namespace {

// The status of a reply, 0 when none came.
int statusOf(QNetworkReply* reply)
{
    // toInt of an absent attribute yields 0.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString failureOf(QNetworkReply* reply, const QString& what)
{
    return davFailureText(int(reply->error()), statusOf(reply), what);
}

// Asks for only the three properties that parseDavListing reads.
const QByteArray kPropfind = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/><d:getcontentlength/>"
                             "<d:getlastmodified/></d:prop></d:propfind>\n";

} // namespace

// On 404 with createMissing, it runs MKCOL and lists again with createMissing false, so a second
// 404 fails instead of looping. MKCOL must answer 201.
void DavClient::listFolder(bool createMissing, const std::function<void(const QList<DavFile>&)>& next)
{
    const QUrl folder = folderUrl();
    send("PROPFIND", folder, kPropfind, {{"Depth", "1"}, {"Content-Type", "application/xml; charset=utf-8"}},
         [this, folder, createMissing, next](QNetworkReply* reply) {
             const int status = statusOf(reply);
             if (status == 404 && createMissing) {
                 Q_EMIT progress(u"正在创建远程文件夹…"_s);
                 send("MKCOL", folder, {}, {}, [this, next](QNetworkReply* made) {
                     if (statusOf(made) != 201) {
                         fail(failureOf(made, u"创建远程文件夹"_s));
                         return;
                     }
                     listFolder(false, next);
                 });
                 return;
             }
             // A 2xx other than 207, e.g. 200 from a plain web server, gets the not-WebDAV text. A
             // 0 or 300-and-up status goes through davFailureText.
             if (status != 207) {
                 fail(status == 0 || status >= 300 ? failureOf(reply, u"列出远程文件夹"_s)
                                                   : u"列出远程文件夹失败：服务器的回答无法识别（HTTP %1），"
                                                     u"这个地址可能不是 WebDAV 服务。"_s.arg(status));
                 return;
             }
             const auto files = parseDavListing(reply->readAll(), folder);
             if (!files) {
                 fail(u"列出远程文件夹失败：服务器的回答无法识别，这个地址可能不是 WebDAV 服务。"_s);
                 return;
             }
             next(*files);
         });
}

namespace {

// Our own copies among the files, newest first.
QList<DavFile> ownCopies(const QList<DavFile>& files)
{
    // Keeps only files whose names backup::copyTime accepts and orders them by name, descending.
    QList<DavFile> copies;
    for (const DavFile& file : files) {
        if (backup::copyTime(file.name))
            copies.append(file);
    }
    std::sort(copies.begin(), copies.end(), [](const DavFile& a, const DavFile& b) { return a.name > b.name; });
    return copies;
}

} // namespace

// Unlike listCopies, a missing remote folder is created here.
void DavClient::testConnection()
{
    listOwnCopies(true, u"正在连接服务器…"_s, u"连接成功，远程文件夹中有 %1 份备份。"_s);
}

void DavClient::listCopies()
{
    listOwnCopies(false, u"正在列出云端的备份…"_s, u"云端有 %1 份备份。"_s);
}

// A refusal from start emits finished directly rather than through finish, since m_busy was not
// set by this call and may belong to an operation still running.
void DavClient::listOwnCopies(bool createMissing, const QString& asking, const QString& found)
{
    DavResult failure;
    if (!start(failure)) {
        Q_EMIT finished(failure);
        return;
    }
    Q_EMIT progress(asking);
    listFolder(createMissing, [this, found](const QList<DavFile>& files) {
        DavResult result;
        result.ok = true;
        result.copies = ownCopies(files);
        result.message = found.arg(result.copies.size());
        finishWithCounts(result);
    });
}

namespace {

// Whether a 206 answer's Content-Range ("bytes 100-1123/1124") ends at the end of a file
// of the listed size (-1 when the listing gave none).
bool rangeReachesEnd(const QByteArray& contentRange, qint64 size)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"bytes (\\d+)-(\\d+)/(\\d+)"_s));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(contentRange.trimmed()));
    if (!match.hasMatch())
        return false;
    const qint64 last = match.captured(2).toLongLong();
    const qint64 total = match.captured(3).toLongLong();
    return last + 1 == total && (size < 0 || total == size);
}

} // namespace

// With no copies there would be no replies to count down, so it finishes at once.
void DavClient::finishWithCounts(DavResult result)
{
    if (result.copies.isEmpty()) {
        finish(result);
        return;
    }
    Q_EMIT progress(u"正在读取各份备份的记录数…"_s);
    // Each copy's last bytes only, all asked at once; whatever does not answer as asked
    // leaves that copy's counts unknown, never guessed.
    auto pending = std::make_shared<DavResult>(std::move(result));
    // Counts replies still out. Each callback writes only its own index k into the shared result,
    // and the last one to arrive calls finish.
    auto left = std::make_shared<qsizetype>(pending->copies.size());
    // A suffix range asks for the last N bytes. Identity encoding keeps Content-Range in terms of
    // the stored file bytes.
    const QByteArray range = "bytes=-" + QByteArray::number(backup::kTailBytes);
    for (qsizetype k = 0; k < pending->copies.size(); ++k) {
        const DavFile copy = pending->copies[k];
        QNetworkReply* reply = send("GET", fileUrl(copy.name), {}, {{"Range", range}, {"Accept-Encoding", "identity"}},
                                    [this, pending, left, k, copy](QNetworkReply* got) {
                                        if (got->error() == QNetworkReply::NoError && statusOf(got) == 206 &&
                                            rangeReachesEnd(got->rawHeader("Content-Range"), copy.size)) {
                                            // Reads one byte more than allowed: if kTailBytes + 1
                                            // bytes arrive, the answer was too long and the counts
                                            // stay unset.
                                            const QByteArray tail = got->read(backup::kTailBytes + 1);
                                            if (tail.size() <= backup::kTailBytes && got->atEnd())
                                                pending->copies[k].counts = backup::countsFromTail(tail);
                                        }
                                        if (--*left == 0)
                                            finish(*pending);
                                    });
        // A server that ignores the range answers with the whole copy: it is cut off at
        // once rather than downloaded, as is any answer longer than asked.
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
            const int status = statusOf(reply);
            // An abort still ends the reply with finished and an error, so the callback above
            // still counts it down.
            if (status >= 200 && status < 300 && status != 206)
                reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, reply, [reply] {
            if (reply->bytesAvailable() > backup::kTailBytes)
                reply->abort();
        });
    }
}

// Chains these steps: ensure the folder exists, PUT under a temporary name, MOVE into place,
// re-list to verify, then rotate.
void DavClient::upload(const QByteArray& zip, const QString& name)
{
    DavResult failure;
    if (!start(failure)) {
        Q_EMIT finished(failure);
        return;
    }
    Q_EMIT progress(u"正在连接服务器…"_s);
    // The listing only makes sure the folder exists; its contents are ignored here.
    listFolder(true, [this, zip, name](const QList<DavFile>&) {
        Q_EMIT progress(u"正在上传 %1（%2）…"_s.arg(name, davSizeText(zip.size())));
        // A partial upload stays under the temporary name, which ownCopies does not pick up as a
        // copy.
        const QUrl temporary = fileUrl(backup::uploadName(name));
        // How much of the copy went out, so that a connection lost on the way is told as such.
        auto sent = std::make_shared<qint64>(0);
        QNetworkReply* reply =
            send("PUT", temporary, zip, {{"Content-Type", "application/zip"}},
                 [this, zip, name, temporary, sent](QNetworkReply* put) {
                     const int status = statusOf(put);
                     if (put->error() != QNetworkReply::NoError || (status != 201 && status != 204 && status != 200)) {
                         QString message = failureOf(put, u"上传"_s);
                         // Status 0 with bytes sent means the connection dropped mid-way, e.g.
                         // told as 3.2 MB sent of 10.0 MB.
                         if (status == 0 && *sent > 0)
                             message = u"上传失败：上传中连接断开（已发送 %1，共 %2），这份备份没有完成。"_s.arg(
                                 davSizeText(*sent), davSizeText(zip.size()));
                         // The half copy under the temporary name goes, where the server still answers.
                         send("DELETE", temporary, {}, {}, [this, message](QNetworkReply*) { fail(message); });
                         // The DELETE's outcome is ignored and fail runs either way.
                         return;
                     }
                     Q_EMIT progress(u"正在确认上传…"_s);
                     const QByteArray destination = fileUrl(name).toEncoded();
                     // With Overwrite F an existing copy of the same name is not replaced; the
                     // server's 412 is told as a same-name backup.
                     send("MOVE", temporary, {}, {{"Destination", destination}, {"Overwrite", "F"}},
                          [this, zip, name, temporary](QNetworkReply* moved) {
                              const int moveStatus = statusOf(moved);
                              if (moveStatus != 201 && moveStatus != 204) {
                                  const QString message = failureOf(moved, u"上传后改名"_s);
                                  send("DELETE", temporary, {}, {}, [this, message](QNetworkReply*) { fail(message); });
                                  return;
                              }
                              listFolder(false, [this, zip, name](const QList<DavFile>& files) {
                                  const auto found =
                                      std::find_if(files.cbegin(), files.cend(),
                                                   [&](const DavFile& file) { return file.name == name; });
                                  // A listed size of -1 also fails this check, so the server must
                                  // report the exact length.
                                  if (found == files.cend() || found->size != zip.size()) {
                                      fail(u"上传后核对失败：服务器上的 %1 大小不对（应为 %2 字节）。"_s.arg(name).arg(
                                          zip.size()));
                                      return;
                                  }
                                  DavResult result;
                                  result.ok = true;
                                  result.name = name;
                                  result.size = zip.size();
                                  QList<DavFile> copies = ownCopies(files);
                                  // Our own half uploads that an earlier failure left behind.
                                  for (const DavFile& file : files) {
                                      // The current temporary name is excluded from this list.
                                      if (backup::isUploadName(file.name) && file.name != backup::uploadName(name))
                                          copies.append(file);
                                  }
                                  rotate(copies, result);
                              });
                          });
                 });
        // Keeps the largest count seen, read by the failure message above.
        connect(reply, &QNetworkReply::uploadProgress, this,
                [sent](qint64 bytes, qint64) { *sent = std::max(*sent, bytes); });
    });
}

// The new copy is in the list, so it counts among those kept. The first kKeptCopies names that
// copyTime accepts are kept; older ones and every leftover half upload are deleted. With
// kKeptCopies 3, five copies and one half upload, the two oldest and the half upload go.
void DavClient::rotate(QList<DavFile> copies, DavResult result)
{
    // copies: ours, newest first, then leftover half uploads.
    int kept = 0;
    QList<DavFile> doomed;
    for (const DavFile& file : copies) {
        if (backup::copyTime(file.name) && ++kept <= backup::kKeptCopies)
            continue;
        doomed.append(file);
    }
    if (doomed.isEmpty()) {
        result.message = u"已备份 %1（%2）。"_s.arg(result.name, davSizeText(result.size));
        finish(result);
        return;
    }
    // One DELETE at a time. Each success removes the file from copies and recurses, recomputing
    // the doomed list, so the list shrinks until nothing is doomed.
    const DavFile next = doomed.takeFirst();
    send("DELETE", fileUrl(next.name), {}, {}, [this, next, copies, result](QNetworkReply* reply) mutable {
        const int status = statusOf(reply);
        // 404 counts as deleted, since the file is already gone. Any other failure stops the
        // rotation, but result.ok stays true.
        if (status != 204 && status != 200 && status != 404) {
            // The backup itself is on the server; only the clean-up fell short.
            result.message = u"已备份 %1（%2），但旧备份 %3 未能删除：%4"_s.arg(result.name, davSizeText(result.size),
                                                                                next.name, failureOf(reply, u"删除"_s));
            finish(result);
            return;
        }
        result.removed.append(next.name);
        copies.removeIf([&](const DavFile& file) { return file.name == next.name; });
        rotate(copies, result);
    });
}

// Only 200 counts as success. The whole copy is held in memory in result.bytes.
void DavClient::download(const QString& name)
{
    DavResult failure;
    if (!start(failure)) {
        Q_EMIT finished(failure);
        return;
    }
    Q_EMIT progress(u"正在下载 %1…"_s.arg(name));
    send("GET", fileUrl(name), {}, {}, [this, name](QNetworkReply* reply) {
        if (reply->error() != QNetworkReply::NoError || statusOf(reply) != 200) {
            fail(failureOf(reply, u"下载"_s));
            return;
        }
        DavResult result;
        result.ok = true;
        result.name = name;
        result.bytes = reply->readAll();
        result.size = result.bytes.size();
        result.message = u"已下载 %1（%2）。"_s.arg(name, davSizeText(result.size));
        finish(result);
    });
}
