#include "shell/running_copy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What a later start sends, and what the running copy answers once it has come forward.
constexpr QByteArrayView kAsk = "tallumo: come forward\n";
constexpr QByteArrayView kDone = "tallumo: done\n";

} // namespace

QString runningCopySocketPath(const QString& installationDir)
{
    // Two ways of naming one folder (a link, a trailing slash) give one socket.
    QString folder = QFileInfo(installationDir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QDir(installationDir).absolutePath());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The runtime folder belongs to the person alone; the temporary folder is shared, so
    // there the user's id keeps the names of different people apart.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool ownFolder = !runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir();
    const QString base = ownFolder ? runtime : QDir::tempPath();
    return QDir(base).filePath(u"tallumo-%1-%2"_s.arg(::getuid()).arg(QString::fromLatin1(hash)));
}

RunningCopyListener::RunningCopyListener(const QString& installationDir, QObject* parent)
    : QObject(parent), m_path(runningCopySocketPath(installationDir)), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            answer(socket);
        }
    });
}

bool RunningCopyListener::listen()
{
    // The lock is held: nobody else can be listening on this installation's socket, so
    // a socket file there was left by a run that was killed.
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

void RunningCopyListener::answer(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // Anything else than the short request is not a start of this program.
        if (socket->bytesAvailable() > kAsk.size())
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kAsk.size() + 1);
    if (line != kAsk) {
        socket->abort();
        return;
    }
    Q_EMIT comeForwardAsked();
    socket->write(kDone.data(), kDone.size());
    socket->disconnectFromServer();
}

bool askRunningCopyForward(const QString& installationDir, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    QLocalSocket socket;
    socket.connectToServer(runningCopySocketPath(installationDir));
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(kAsk.data(), kAsk.size());
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.endsWith('\n') && reply.size() <= kDone.size()) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.read(kDone.size() + 1 - reply.size());
    }
    return reply == kDone;
}
