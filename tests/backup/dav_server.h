#pragma once

// A real WebDAV server for the tests: `rclone serve webdav` on 127.0.0.1 with a free port,
// an account and optionally a self-signed certificate.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

class DavServer
{
public:
    static constexpr const char* kUser = "zhang";
    static constexpr const char* kPass = "app-pass-123";

    ~DavServer() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("rclone")).isEmpty(); }

    // A free port on 127.0.0.1.
    static int freePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    // Makes a self-signed certificate for 127.0.0.1 in the folder; false when openssl fails.
    static bool makeCertificate(const QString& folder)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                       folder + QStringLiteral("/cert.pem")});
        return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }

    // Serves root; with certFolder, over TLS with that folder's cert.pem and key.pem. With
    // tmpfsBytes, root is first mounted as a tmpfs of that size in a private mount
    // namespace (a disk that fills up). False when the server did not come up.
    bool start(const QString& root, const QString& certFolder = {}, int tmpfsBytes = 0)
    {
        m_port = freePort();
        QStringList args{QStringLiteral("serve"),
                         QStringLiteral("webdav"),
                         root,
                         QStringLiteral("--addr"),
                         QStringLiteral("127.0.0.1:%1").arg(m_port),
                         QStringLiteral("--user"),
                         QString::fromLatin1(kUser),
                         QStringLiteral("--pass"),
                         QString::fromLatin1(kPass),
                         QStringLiteral("--config"),
                         m_config.filePath(QStringLiteral("rclone.conf"))};
        m_tls = !certFolder.isEmpty();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (m_tls)
            args << QStringLiteral("--cert") << certFolder + QStringLiteral("/cert.pem") << QStringLiteral("--key")
                 << certFolder + QStringLiteral("/key.pem");
        if (tmpfsBytes > 0) {
            QString command =
                QStringLiteral("mount -t tmpfs -o size=%1 tmpfs \"$0\" && exec rclone \"$@\"").arg(tmpfsBytes);
            QStringList wrapped{QStringLiteral("--user"),
                                QStringLiteral("--map-root-user"),
                                QStringLiteral("--mount"),
                                QStringLiteral("sh"),
                                QStringLiteral("-c"),
                                command,
                                root};
            wrapped << args;
            m_process.start(QStringLiteral("unshare"), wrapped);
        } else {
            m_process.start(QStringLiteral("rclone"), args);
        }
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            if (m_process.state() != QProcess::Running)
                return false;
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (socket.waitForConnected(200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    QString url() const
    {
        return QStringLiteral("%1://127.0.0.1:%2/")
            .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_port);
    }

    // pause() freezes the server (it answers nothing, as a hung one); stop() ends it at
    // once, as a crash would, with its connections open: the system cuts them.
    void pause()
    {
        ::kill(pid_t(m_process.processId()), SIGSTOP);
        // The signal is delivered on its own time: wait until the server stands.
        QElapsedTimer waited;
        waited.start();
        while (!state().contains("(stopped)") && waited.elapsed() < 5000)
            QThread::msleep(5);
    }
    void resume() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // The server's line "State:" of /proc.
    QByteArray state()
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("State:"))
                return line;
        }
        return {};
    }
    QByteArray output() { return m_process.readAll(); }

private:
    QTemporaryDir m_config;
    QProcess m_process;
    int m_port = 0;
    bool m_tls = false;
};
