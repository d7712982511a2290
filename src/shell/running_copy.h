#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// A second start on an installation that a running copy holds asks that copy to come to
// the front instead of starting. The two meet on a local socket whose name is made from
// the installation folder: the copy that holds the installation's lock listens on it,
// every other copy of the program has a line of its own. The socket lies in the
// person's runtime folder (or the temporary folder, with the user's id in its name) and
// only the person's own processes may connect.

// The full path of the socket of the installation in this folder.
QString runningCopySocketPath(const QString& installationDir);

// Listens, as the copy that holds the installation, for later starts asking it to come
// to the front.
class RunningCopyListener : public QObject
{
    Q_OBJECT
public:
    RunningCopyListener(const QString& installationDir, QObject* parent);

    // Starts listening; false when the socket cannot be made (later starts then only say
    // that the program runs). Call it only while holding the installation's lock: a
    // socket file left by an earlier run that ended without removing it is taken over.
    bool listen();

Q_SIGNALS:
    // A later start asked this copy to come to the front. The asking start is told so
    // when the handlers of this signal have returned.
    void comeForwardAsked();

private:
    void answer(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server;
};

// Asks the copy that holds the installation in this folder to come to the front, and
// waits at most waitMs for it to say that it did. False when no copy answered: none
// listens there, or it did not answer in time.
bool askRunningCopyForward(const QString& installationDir, int waitMs);
