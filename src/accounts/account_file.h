#pragma once

#include "base/file_replace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// Slot 0 is the anonymous pair; slots 1 to 19 are named accounts.
inline constexpr int kAccountSlots = 20;
inline constexpr int kNoSlot = 20; // the slot number when no slot matched
inline const QString kFreePassword = QStringLiteral("no");
inline const QString kAnonymousName = QStringLiteral("user");

// The plain lines of user.ini as read: each line's text and the bytes of the file it
// came from, so that a slot nobody changed is written back exactly as it was read.
struct AccountSource
{
    QStringList texts;
    QList<QByteArray> bytes;
};

struct AccountTable
{
    std::array<QString, kAccountSlots> names;
    std::array<QString, kAccountSlots> passwords;
    AccountSource source; // the file as read; empty for a table built in memory

    // A slot is free when its password is "no", or when it holds nothing at all (a short
    // or empty user.ini gives such slots).
    bool isFree(int slot) const
    {
        const size_t k = size_t(slot);
        return passwords[k] == kFreePassword || (names[k].isEmpty() && passwords[k].isEmpty());
    }
    // Two tables are equal when their names and passwords are.
    bool operator==(const AccountTable& other) const { return names == other.names && passwords == other.passwords; }
};

// ScrambleText: XORs the low byte of every UTF-16 code unit with lowKey and the high
// byte with highKey. Its own inverse.
QString ScrambleText(QStringView text, std::uint8_t lowKey, std::uint8_t highKey);
inline constexpr std::uint8_t kScrambleLowKey = 0x1D;
inline constexpr std::uint8_t kScrambleHighKey = 0x00;

// The table from the bytes of user.ini: the file splits into plain lines at the
// scrambled CR LF; missing lines give empty texts, lines after line 39 are ignored. The
// table keeps each line's bytes as read.
AccountTable accountTableFromBytes(QByteArrayView bytes);

struct AccountRead
{
    AccountTable table;
    std::optional<QString> error;
};
// JIARUSHUZU: reads user.ini at the path; a missing file gives an empty table.
AccountRead readAccountFile(const QString& path);

// Why a name or password cannot be stored: a control character, or a scrambled form
// that GBK cannot hold. Nothing when it can be stored.
std::optional<QString> accountTextProblem(const QString& text);

// The bytes of user.ini for the table: slot 0 as the anonymous pair, then slots 1 to 19,
// scrambled, each line ended by a scrambled CR LF, then one CR LF. A line whose text is
// still the one read keeps the bytes it was read with, whatever they hold; only a changed
// name or password is checked and encoded, and a problem with it is returned.
std::optional<QString> accountFileBytes(const AccountTable& table, const QString& anonymousPassword, QByteArray& bytes);

// Writes user.ini from the table (accountFileBytes), replacing the file atomically;
// beforeRename as for replaceFile.
std::optional<QString> writeAccountFile(const QString& path, const AccountTable& table,
                                        const QString& anonymousPassword, const BeforeRename& beforeRename = {});

// The account table of a new installation: the anonymous pair and 19 free slots
// named user1 to user19.
AccountTable freshAccountTable(const QString& anonymousPassword);
