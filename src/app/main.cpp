#include "app/program.h"
#include "app/session.h"
#include "ui/look.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyLook(app);
    // The program keeps running while only hidden windows are left (the mini window
    // hides everything else); it ends through its own exit areas.
    app.setQuitOnLastWindowClosed(false);

    Session session(QCoreApplication::applicationFilePath());
    Program program(session);
    QObject::connect(&program, &Program::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    program.start();

    // For start-up timing: TALLUMO_QUIT_AFTER_SHOWN=1 ends the run once the login
    // screen has been shown and painted.
    if (qEnvironmentVariableIntValue("TALLUMO_QUIT_AFTER_SHOWN") == 1)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
