#pragma once

#include "ledger/installation_layout.h"
#include "ledger/ledger_store.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What one confirmed import is about to do, written beside the ledger before the first
// ledger file is replaced and removed after the last of its files is written. A journal
// found later means the program ended in the middle of that import; it is then finished.
struct ImportJournal
{
    struct SideRows
    {
        int before = 0;              // the side's record count before the import
        std::vector<Record> records; // the rows added to the end of the side, in order
    };
    SideRows sides[2];   // income, expense
    QStringList numbers; // the entries the import memory keeps (order numbers and the like)
    QStringList choices; // remembered categories: side letter, tab, bill category, tab, category

    static QString fileName() { return layout::importJournalFileName(); }

    // The file's bytes (UTF-8, one entry a line, fields escaped) and back. A text that is
    // not a whole journal gives nothing.
    QByteArray toBytes() const;
    static std::optional<ImportJournal> fromBytes(const QByteArray& bytes);
};

// Writes the journal through the file replacer; the reason when it could not be written.
std::optional<QString> writeImportJournal(const QString& ledgerDir, const ImportJournal& journal);
// Removes the journal; the reason when a journal is there and could not be removed.
std::optional<QString> removeImportJournal(const QString& ledgerDir);

// Rewrites one ledger file from the store (the same save as every other change).
using SaveSideFn = std::function<std::optional<QString>(Side side)>;

struct JournalFinish
{
    bool found = false;           // a journal was there
    std::optional<QString> error; // it could not be finished and stays; imports must wait
    QString message;              // what was completed, for the person
    int added[2] = {0, 0};        // rows the side files lacked and now hold
};

// Finishes an import that a journal describes: each side that does not yet hold the
// journal's rows gets them (and is saved), the import memory learns the journal's
// entries, and the journal is removed. A side holds its rows when its records from the
// journal's "before" count on, or its last ones, are the journal's rows.
JournalFinish finishImportJournal(const QString& ledgerDir, LedgerStore& store, const SaveSideFn& save);
