// The helper of the import kill test: starts on a ledger the way the program does
// (finishing an import the last run left unfinished), reads a bill and confirms all of
// its new rows, then ends. The test kills it at random instants of the confirm.
//
// Usage: tallumo_import_confirmer <program directory> <bill file>
// Prints "ready" when the confirm is about to start and "done <ms>" when it has ended.

#include "import/bill_import.h"
#include "session/session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tallumo_import_confirmer <program directory> <bill file>\n");
        return 2;
    }
    const QString programDir = QString::fromLocal8Bit(argv[1]);
    Session session(QDir(programDir).filePath(QStringLiteral("tallumo")));
    session.account().nameField = kAnonymousName;
    if (auto error = session.loadLedger()) {
        std::fprintf(stderr, "load: %s\n", qUtf8Printable(*error));
        return 2;
    }
    if (auto told = session.finishInterruptedImport())
        std::fprintf(stderr, "start: %s\n", qUtf8Printable(*told));
    ImportMemory memory;
    if (auto error = ImportMemory::load(session.ledgerDirectory(), memory)) {
        std::fprintf(stderr, "memory: %s\n", qUtf8Printable(*error));
        return 2;
    }
    const BillRead read = readBillFile(QString::fromLocal8Bit(argv[2]));
    if (!read.bill) {
        std::fprintf(stderr, "bill: %s\n", qUtf8Printable(read.error));
        return 2;
    }
    const ImportPlan plan(*read.bill, session.store(), memory);
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const ImportOutcome out = commitImport(plan, session.store(), memory, session.ledgerDirectory(),
                                           [&](Side side) { return session.saveRecords(side); });
    if (out.error || out.warning) {
        std::fprintf(stderr, "confirm: %s\n", qUtf8Printable(out.error.value_or(out.warning.value_or(QString()))));
        return 3;
    }
    std::fprintf(stdout, "done %lld\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
