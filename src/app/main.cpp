#include "accounts/login_screen.h"
#include "app/program.h"
#include "app/session.h"
#include "ui/look.h"

#include <QApplication>
#include <QTimer>

namespace {

class FirstPaintQuit : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyLook(app);

    Session session(QCoreApplication::applicationFilePath());
    Program program(session);
    QObject::connect(&program, &Program::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    program.start();

    // For start-up timing: TALLUMO_QUIT_AFTER_SHOWN=1 ends the run as soon as the login
    // screen has been painted for the first time.
    FirstPaintQuit quitAfterPaint;
    if (qEnvironmentVariableIntValue("TALLUMO_QUIT_AFTER_SHOWN") == 1)
        program.loginScreen()->installEventFilter(&quitAfterPaint);
    return app.exec();
}
