#pragma once

#include "ledger/file_encoding.h"
#include "ledger/record_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Income or expense: the two sides of the ledger, each with a record table and a
// category list.
enum class Side { Income, Expense };

// One value for each side, picked by the side: values[Side::Expense] is values.expense.
template <typename T> struct PerSide
{
    T income{};
    T expense{};

    T& operator[](Side side) { return side == Side::Income ? income : expense; }
    const T& operator[](Side side) const { return side == Side::Income ? income : expense; }
    bool operator==(const PerSide&) const = default;
};

// The four files of one ledger directory.
enum class LedgerFile { Income, Expense, IncomeCategories, ExpenseCategories };

// A table or list holds at most this many entries (positions 0 to 100000).
inline constexpr int kLedgerSlots = 100001;

QString ledgerFileName(LedgerFile file);
LedgerFile recordFileOf(Side side);
LedgerFile categoryFileOf(Side side);

// LedgerDirectory: the program directory while the login name field reads "user"
// (the anonymous login, or an account named "user"); otherwise user/user<slot text>.
QString LedgerDirectory(const QString& programDir, const QString& loginNameField, const QString& slotText);

// One category list's file as read: the categories' decoded texts and their bytes.
// A category whose text is still the one read is written back with its own bytes.
struct CategorySource
{
    QStringList texts;
    QList<QByteArray> bytes;
};

// Reads the categories of a category file (C + 2 lines when well-formed; any other text
// is read without its trailing empty lines, with the same line ends as record files).
// Zero bytes hold no category.
CategorySource parseCategoryBytes(const QByteArray& bytes);

// The whole category file for the list: one line a category, then one more CR LF.
// Returns the reason when a changed category cannot be stored.
std::optional<QString> categoryFileBytes(const QStringList& categories, const CategorySource& source,
                                         QByteArray& bytes);

// The whole text of a category file built from its categories, as the installation's
// new files are written.
QString categoryFileText(const QStringList& categories);
