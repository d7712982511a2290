// The helper of the crash test: saves the way the program does, in a loop, until it is
// killed. Each round adds one income record through the record editor (which rewrites
// sz.ini), then rewrites szlb.ini and user.ini for the same round, so that after a kill
// the test can tell from the files which round each one reached.
//
// Usage: tallumo_crash_saver <program directory> <records present before round 1>
// Prints "ready" once the ledger is loaded and the loop is about to start.

#include "crash_rounds.h"
#include "entry/record_editor.h"
#include "session/session.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tallumo_crash_saver <program directory> <seed records>\n");
        return 2;
    }
    const QString programDir = QString::fromLocal8Bit(argv[1]);
    const int seedRecords = QByteArray(argv[2]).toInt();

    Session session(QDir(programDir).filePath(QStringLiteral("tallumo")));
    session.account().nameField = kAnonymousName; // the ledger of the program directory
    if (auto error = session.loadLedger()) {
        std::fprintf(stderr, "load: %s\n", qUtf8Printable(*error));
        return 2;
    }
    if (auto error = session.loadAccounts()) {
        std::fprintf(stderr, "accounts: %s\n", qUtf8Printable(*error));
        return 2;
    }

    // The round the records reached; a kill may have left the other two files one behind.
    int round = session.store().table(Side::Income).count() - seedRecords;
    auto saveOthers = [&](int r) {
        session.store().categories(Side::Income) = crash::categoriesOfRound(r);
        crash::setAccountsOfRound(session.accounts(), r);
        return !session.saveCategories(Side::Income) && !session.saveAccounts();
    };
    if (round < 0 || !saveOthers(round)) {
        std::fprintf(stderr, "cannot continue from round %d\n", round);
        return 2;
    }

    RecordEditor editor(Side::Income, session.store(), [&] { return session.saveRecords(Side::Income); });
    editor.start();
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    for (;;) {
        ++round;
        const Record r = crash::recordOfRound(round);
        const EditorOutcome out =
            editor.commit({r.date, QString::number(r.amount), r.category, r.description}, CommitBy::Button);
        if (!out.stored || out.message) {
            std::fprintf(stderr, "round %d: %s\n", round, qUtf8Printable(out.message.value_or(QString())));
            return 3;
        }
        if (!saveOthers(round)) {
            std::fprintf(stderr, "round %d: category or account save failed\n", round);
            return 3;
        }
    }
}
