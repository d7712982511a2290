#pragma once

#include "ledger/ledger_store.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

// The four entry fields of the income or the expense screen, as typed.
struct EntryFields
{
    QString date;
    QString amount;
    QString category;
    QString description;

    bool operator==(const EntryFields&) const = default;
};

// Add mode works on the new-record position (the record count); modify mode on a
// stored record below it.
enum class EntryMode { Add, Modify };

// A field of the entry screen, to say where the keyboard focus goes.
enum class EntryField { Date, Amount, Category, Description };

// What started a record commit: the add/modify button, or Enter in the description field.
enum class CommitBy { Button, EnterKey };

// What the income screen and the expense screen do differently; everything else is
// common. An absent hint leaves the hint line as it is.
struct EntryTexts
{
    QString modifyHint;                          // after first record and previous record
    std::optional<QString> nextModifyHint;       // after next record moved to a stored record
    std::optional<QString> addStateHint;         // after next record or new record reached add mode
    std::optional<QString> refusedAddHint;       // after the message box of a refused add
    QString addedHint;                           // a stored add
    QString modifiedHint;                        // a stored modify
    bool descriptionDefaultOnEnter = true;       // Enter puts "无说明" into a short description too
    std::optional<QString> emptyDescriptionHint; // a key pressed in an empty description field
    QString startCategory;                       // the category field's text at the start position
    std::array<QString, 4> fieldNames;           // date, amount, category, description, as labelled
};

// One row per side: income (shouzhi) and expense (zhichu).
const EntryTexts& entryTexts(Side side);

// The caption of the invisible mode holder: "添加该笔记录" or "修改该笔记录".
QString entryModeCaption(EntryMode mode);

// What one operation of the editor asks its screen to show. The screen applies it in
// this order: fields, message box, hint line, focus. Position and mode are read from
// the editor afterwards (they are current after every operation).
struct EditorOutcome
{
    std::optional<EntryFields> show; // the four field texts to put on screen
    std::optional<QString> message;  // a modal message box
    std::optional<QString> hint;     // the new text of the hint line
    std::optional<EntryField> focus; // where the keyboard focus goes
    bool stored = false;             // the table changed and a save was attempted
    bool warning = false;            // the hint is a warning, shown in red
    // Nothing was done yet: the person is asked this first, and the commit runs only
    // after confirmOverwrite().
    std::optional<QString> question;
};

// The record position, the entry mode and the record commit of one entry screen,
// working on one table of the ledger store. The screen keeps the field texts; the
// editor keeps position and mode and decides every change to the table and totals.
class RecordEditor
{
public:
    // CUNPAN of the screen: rewrites the table's file from the store; returns the
    // reason when the file could not be written.
    using SaveFn = std::function<std::optional<QString>()>;

    // The editor starts at the start position of the table as it stands.
    RecordEditor(Side side, LedgerStore& store, SaveFn save);

    Side side() const { return m_side; }
    const EntryTexts& texts() const { return entryTexts(m_side); }
    // The record position display shows this number.
    int position() const { return m_position; }
    // The mode holder's caption and the add/modify button's picture follow this.
    EntryMode mode() const { return m_mode; }

    // Start position (the screen's first load): add mode at the record count, empty
    // fields and the start hint; a full table starts in modify mode at its last record,
    // with a warning that says so.
    EditorOutcome start();
    // First record: modify mode at position 0. On an empty table nothing happens.
    EditorOutcome first();
    // Previous record: modify mode one position back. At position 0 nothing happens.
    EditorOutcome previous();
    // Next record: modify mode at the following record, or add mode with empty fields
    // at the new-record position. At the last slot of a full table nothing happens.
    EditorOutcome next();
    // Goes to a stored record in modify mode, as browsing there does (the finder's jump).
    // A position outside the table changes nothing.
    EditorOutcome goTo(int position);
    // New record: add mode with empty fields at the record count. A full table is
    // refused with a message box.
    EditorOutcome newRecord();
    // The record commit: adds at the new-record position or rewrites the record at the
    // position, keeps the totals and saves. The outcome always carries the fields as
    // they stand afterwards. RefreshSummary is the screen's to call after every commit.
    EditorOutcome commit(const EntryFields& typed, CommitBy by);
    // On a full table the screen opens on its last record, where the habit of typing a
    // new record and pressing Enter would overwrite it: the first Enter commit there asks
    // (EditorOutcome::question) until the person confirms, or moves to a record.
    void confirmOverwrite() { m_askBeforeOverwrite = false; }

private:
    RecordTable& table() { return m_store.table(m_side); }
    bool tableFull() const;
    int lastReachable() const;
    void keepInTable();
    void startPosition(EditorOutcome& out);
    EntryFields recordFields(int position) const;
    QString shownText(int position, RecordField field) const;
    void showRecord(int position, EditorOutcome& out);
    void enterAddMode(EditorOutcome& out);
    void commitAdd(const EntryFields& fields, EditorOutcome& out);
    void commitModify(const EntryFields& fields, EditorOutcome& out);
    void refuseAdd(const QString& message, EntryField focus, EditorOutcome& out) const;
    std::optional<EntryField> encodeChanged(const EntryFields& fields, int keepFrom, RecordLines& lines,
                                            QString& problem) const;
    void save(const QString& successHint, EditorOutcome& out);

    Side m_side;
    LedgerStore& m_store;
    SaveFn m_save;
    int m_position = 0;
    EntryMode m_mode = EntryMode::Add;
    bool m_askBeforeOverwrite = false;
};
