#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// Income or expense: the two sides of the ledger, each with a record table and a
// category list.
enum class Side { Income, Expense };

// The four files of one ledger directory.
enum class LedgerFile { Income, Expense, IncomeCategories, ExpenseCategories };

// A table or list holds at most this many entries (positions 0 to 100000).
inline constexpr int kLedgerSlots = 100001;

// One income or expense entry.
struct Record
{
    QString date; // meant as "yyyymmdd", never checked
    std::int32_t amount = 0;
    QString category;
    QString description;

    bool operator==(const Record&) const = default;
};

QString ledgerFileName(LedgerFile file);
LedgerFile recordFileOf(Side side);
LedgerFile categoryFileOf(Side side);

// LedgerDirectory: the program directory while the login name field reads "user"
// (the anonymous login, or an account named "user"); otherwise user/user<slot text>.
QString LedgerDirectory(const QString& programDir, const QString& loginNameField, const QString& slotText);

// Reads the records of a record file's text. A well-formed text of R records has
// 4R + 2 lines; any other text is read by dropping its trailing empty lines and taking
// every started group of four lines as a record, so nothing typed is lost.
std::vector<Record> parseRecordText(QStringView text);

// Reads the categories of a category file's text (C + 2 lines when well-formed; any
// other text is read without its trailing empty lines). Zero bytes hold no category.
QStringList parseCategoryText(QStringView text);

// The whole text of a record file: four lines a record, then one more CR LF.
QString recordFileText(const std::vector<Record>& records);
// The whole text of a category file: one line a category, then one more CR LF.
QString categoryFileText(const QStringList& categories);

// Encodes the text as GBK and replaces the file atomically. Returns the reason on failure.
std::optional<QString> writeLedgerText(const QString& path, const QString& text);
