#include "app/program.h"

#include "accounts/login_screen.h"
#include "app/session.h"
#include "reports/summary.h"
#include "shell/installation.h"
#include "shell/main_window.h"
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Qt::StringLiterals;

Program::Program(Session& session)
    : m_session(session)
{
}

Program::~Program() = default;

void Program::start()
{
    const SetupReport setup = ensureInstallation(m_session.programDir(), m_session.settings().anonymousPassword);
    if (setup.error) {
        showMessage(u"程序目录中缺少的文件无法创建，记账内容将无法保存。\n\n%1"_s.arg(*setup.error));
    }
    loginScreen()->showInFront();
}

LoginScreen* Program::loginScreen()
{
    if (!m_login) {
        m_login = std::make_unique<LoginScreen>(m_session, m_images);
        // JIARUSHUZU: the account table is read once, when the login screen opens.
        if (auto error = m_session.loadAccounts())
            showMessage(u"用户文件无法读取，只能匿名登录。\n\n%1"_s.arg(*error));
        connect(m_login.get(), &LoginScreen::anonymousLoginClicked, this, &Program::anonymousLogin);
        connect(m_login.get(), &LoginScreen::userLoginClicked, this, &Program::userLogin);
        connect(m_login.get(), &LoginScreen::exitClicked, this, &Program::end);
    }
    return m_login.get();
}

MainWindow* Program::mainWindow()
{
    if (!m_main) {
        m_main = std::make_unique<MainWindow>(m_images);
        connect(m_main.get(), &MainWindow::exitClicked, this, &Program::end);
    }
    return m_main.get();
}

void Program::anonymousLogin()
{
    // The login screen stays visible with its strip while the ledger loads.
    openMainWindow();
}

void Program::userLogin()
{
    loginScreen()->hide();
    openMainWindow();
    m_session.account().loginName = m_session.account().nameField;
}

void Program::openMainWindow()
{
    MainWindow* main = mainWindow();
    if (!m_mainOpened) {
        if (m_loading)
            return;
        main->centreOnScreen();
        if (!ensureLedgerLoaded()) {
            end();
            return;
        }
        main->giveHandCursors(m_images.handCursor());
        RefreshSummary();
        m_session.recordToday();
        m_mainOpened = true;
    }
    main->showInFront();
}

bool Program::ensureLedgerLoaded()
{
    if (m_session.ledgerLoaded())
        return true;
    if (m_loading)
        return false;
    m_loading = true;
    LoginScreen* login = loginScreen();
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto error = m_session.loadLedger([&](qint64 done, qint64 total) {
        login->setProgress(done, total);
        // Let the login screen repaint now and then, not after every chunk.
        if (login->isVisible() && sinceEvents.elapsed() >= 15) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    });
    m_loading = false;
    if (error) {
        showMessage(u"账本文件无法读取，为避免覆盖其中的记录，程序将退出。\n\n%1"_s.arg(*error));
        return false;
    }
    login->hide();
    return true;
}

void Program::RefreshSummary()
{
    mainWindow()->showSummary(summaryText(m_session.store()));
}

void Program::end()
{
    if (m_main)
        m_main->close();
    Q_EMIT ended();
}
