#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// Slot 0 is the anonymous pair; slots 1 to 19 are named accounts.
inline constexpr int kAccountSlots = 20;
inline constexpr int kNoSlot = 20; // the slot number when no slot matched
inline const QString kFreePassword = QStringLiteral("no");
inline const QString kAnonymousName = QStringLiteral("user");

struct AccountTable
{
    std::array<QString, kAccountSlots> names;
    std::array<QString, kAccountSlots> passwords;

    bool isFree(int slot) const { return passwords[size_t(slot)] == kFreePassword; }
    bool operator==(const AccountTable&) const = default;
};

// ScrambleText: XORs the low byte of every UTF-16 code unit with lowKey and the high
// byte with highKey. Its own inverse.
QString ScrambleText(QStringView text, std::uint8_t lowKey, std::uint8_t highKey);
inline constexpr std::uint8_t kScrambleLowKey = 0x1D;
inline constexpr std::uint8_t kScrambleHighKey = 0x00;

// The table from the plain (unscrambled) account text; missing lines give empty texts.
AccountTable accountTableFromPlainText(QStringView plain);
// The plain account text: slot 0 as the anonymous pair, then slots 1 to 19.
QString plainAccountText(const AccountTable& table, const QString& anonymousPassword);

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

// Writes user.ini from the table, replacing the file atomically.
std::optional<QString> writeAccountFile(const QString& path, const AccountTable& table,
                                        const QString& anonymousPassword);

// The account table of a new installation: the anonymous pair and 19 free slots
// named user1 to user19.
AccountTable freshAccountTable(const QString& anonymousPassword);
