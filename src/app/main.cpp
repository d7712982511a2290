#include "app/session.h"
#include "shell/installation.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Session session(QCoreApplication::applicationFilePath());
    const SetupReport report = ensureInstallation(session.programDir(), session.settings().anonymousPassword);
    QTextStream out(stdout);
    if (report.error) {
        out << *report.error << Qt::endl;
        return 1;
    }
    out << QStringLiteral("安装目录已就绪：") << session.programDir() << Qt::endl;
    return 0;
}
