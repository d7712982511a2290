#pragma once

#include "gui_support.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "entry/entry_screen.h"
#include "ledger/ledger_store.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "ui/message_box.h"

#include <QDate>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The real program on an installation in a temporary folder, with the clock on a given
// day. A test writes the ledger's files into dir, then starts the program and logs in
// anonymously; the messages the program shows are collected instead of shown.
struct ProgramFixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;
    QStringList messages;

    explicit ProgramFixture(QDate today)
    {
        Clock::setSource([today] { return today; });
        ensureInstallation(dir.path(), u"mirabolt"_s);
    }
    ~ProgramFixture()
    {
        setMessageHook({});
        Clock::setSource({});
    }
    ProgramFixture(const ProgramFixture&) = delete;
    ProgramFixture& operator=(const ProgramFixture&) = delete;

    void writeRecords(Side side, const std::vector<Record>& records)
    {
        QVERIFY(!saveRecords(dir.path(), side, RecordTable::fromRecords(records)));
    }

    // Starts the program and logs in as the anonymous user, as a person clicks it.
    void startAndLogIn()
    {
        setMessageHook([this](const QString& text) { messages.append(text); });
        session = std::make_unique<Session>(dir.filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
        LoginScreen* login = program->loginScreen();
        QTest::mouseClick(control(login, u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(control(login, u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(control(login, u"Picture1"_s), Qt::LeftButton);
    }

    // Opens an entry screen from the main window, as a person clicks it.
    EntryScreen* open(Side side)
    {
        QTest::mouseClick(control(program->mainWindow(), side == Side::Income ? u"Label2"_s : u"Label3"_s),
                          Qt::LeftButton);
        EntryScreen* screen = program->entryScreen(side);
        activate(screen);
        return screen;
    }
};
