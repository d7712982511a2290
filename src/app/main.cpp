#include "accounts/login_screen.h"
#include "app/program.h"
#include "app/program_path.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/program_group.h"
#include "ui/look.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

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
    // The program places its own windows (screens against the main window, the mini
    // window where it was dragged), which a Wayland compositor does not allow. Unless the
    // person chose a platform, it runs on X11 (XWayland under Wayland) when an X display
    // is there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    // The window class the desktop entry's StartupWMClass names, whatever the file is called.
    QApplication::setApplicationName(QStringLiteral("tallumo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tallumo"));
    applyLook(app);

    // For tests of the whole program: TALLUMO_MESSAGES_TO_STDERR=1 writes the text of each
    // message box to standard error instead of showing it, and answers each question with
    // its first (safe) answer.
    if (qEnvironmentVariableIntValue("TALLUMO_MESSAGES_TO_STDERR") == 1) {
        setMessageHook([](const QString& text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); });
        setQuestionHook([](const QString& text) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
            return true;
        });
    }

    // Every file of the installation lives beside the program, or in the person's data
    // folder for an installed copy: without the program's exact path there is no telling
    // which, and the working folder is never taken instead.
    const ProgramPath own = ownProgramPath();
    if (own.refusal) {
        showMessage(*own.refusal);
        return 1;
    }
    const InstallationPlace place = installationPlace(QFileInfo(own.path).absolutePath(),
                                                      QStringLiteral(TALLUMO_INSTALL_BINDIR), desktopDataHome());
    Session session(own.path, place.installed ? place.dir : QString());
    Program program(session);
    QObject::connect(&program, &Program::ended, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!program.start())
        return program.handedOver() ? 0 : 1;

    // For start-up timing: TALLUMO_QUIT_AFTER_SHOWN=1 ends the run as soon as the login
    // screen has been painted for the first time.
    FirstPaintQuit quitAfterPaint;
    if (qEnvironmentVariableIntValue("TALLUMO_QUIT_AFTER_SHOWN") == 1)
        program.loginScreen()->installEventFilter(&quitAfterPaint);
    return app.exec();
}
