#pragma once

#include "import/bill_reader.h"
#include "import/import_journal.h"
#include "ledger/installation_layout.h"
#include "ledger/ledger_store.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

// What the import remembers in the account's ledger folder, beside the ledger files:
// the order numbers of every row it imported (so no payment is imported twice) and, per
// bill category, the category the person chose for it.
class ImportMemory
{
public:
    // The two files, in the ledger folder of the account.
    static QString numbersFileName() { return layout::importNumbersFileName(); }
    static QString categoriesFileName() { return layout::importCategoriesFileName(); }

    // Reads both files; missing files are empty. A file that exists but cannot be read
    // gives the reason: importing then could count a payment twice.
    static std::optional<QString> load(const QString& ledgerDir, ImportMemory& memory);

    bool hasNumber(QStringView number) const { return !m_numbers.empty() && m_numbers.find(number) != m_numbers.end(); }
    std::optional<QString> category(Side side, QStringView billCategory) const;

    void addNumber(const QString& number) { m_numbers.insert(number); }
    void removeNumber(const QString& number) { m_numbers.erase(number); }
    // Whether a refund row was already taken off a payment imported earlier: the entries
    // deductionEntries() gave for that payment are kept, and the refund matches one.
    bool hasDeduction(const BillRow& refund) const;
    // The entries that say a payment was imported less the refund it names.
    static QStringList deductionEntries(const BillRow& payment);
    void setCategory(Side side, const QString& billCategory, const QString& category);

    // Write each file atomically (UTF-8, one entry a line).
    std::optional<QString> saveNumbers(const QString& ledgerDir) const;
    std::optional<QString> saveCategories(const QString& ledgerDir) const;

    int numberCount() const { return int(m_numbers.size()); }

private:
    // Looked up by a view of a bill's text, with no string made for it.
    struct TextHash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const noexcept { return qHash(text); }
    };
    std::unordered_set<QString, TextHash, std::equal_to<>> m_numbers;
    QHash<QString, QString> m_categories; // key: side letter, tab, bill category
};

enum class RowState {
    New,             // will be imported when checked
    AlreadyImported, // its order number, or the same date and description, is in the ledger
    Skipped,         // not a completed payment of either side, or a field could not be read
};

// One row of the preview.
struct ImportRow
{
    BillRow bill;
    RowState state = RowState::Skipped;
    QString reason;                  // why it is already imported or skipped
    QString description;             // as the record will hold it, ending with the exact amount
    bool replacedCharacters = false; // characters GBK cannot hold became "?"
    QString category;                // one of the side's categories
    bool categoryChosen = false;     // the person picked the category (not a default)
    bool checked = false;            // only new rows can be checked
    QStringList deducted;            // order numbers of this bill's refund rows taken off this payment
    std::int32_t yuan = 0;           // the whole-yuan amount this row gets while checked

    // The state column: 新 / 已导入 / the reason it is skipped, with notes.
    QString stateText() const;
};

// Counts and sums of the checked rows of one side.
struct SideTotals
{
    int count = 0;
    qint64 fen = 0;  // the exact sum
    qint64 yuan = 0; // what the ledger gets: the exact sum rounded to the yuan
};

// The preview of one bill against the ledger: rows in the order they will be added
// (by payment time), their state, category and whole-yuan amount.
class ImportPlan
{
public:
    ImportPlan() = default;
    ImportPlan(Bill bill, const LedgerStore& store, const ImportMemory& memory);

    BillFormat format() const { return m_format; }
    // The first and last payment dates of the bill, e.g. "20261101 至 20261130".
    QString period() const { return m_period; }
    const std::vector<ImportRow>& rows() const { return m_rows; }
    int size() const { return int(m_rows.size()); }

    // Checks or clears a new row; other rows stay unchecked. Amounts are re-rounded.
    void setChecked(int row, bool checked);
    // Sets a row's category, or that of every new row of the same side and bill category
    // (rows without a bill category are no group: they change alone). Returns the rows changed.
    std::vector<int> setCategory(int row, const QString& category, bool wholeGroup);

    SideTotals totals(Side side) const;
    int countIn(RowState state) const;
    // The status line: counts and sums per side.
    QString statusText() const;

    // After a confirm: the rows just added are now in the ledger.
    void markImported(const std::vector<int>& rows);

private:
    void round();

    BillFormat m_format = BillFormat::AlipayComputer;
    std::shared_ptr<const QString> m_texts; // where the rows' texts lie
    QString m_period;
    std::vector<ImportRow> m_rows;
};

// The description of a row: counterparty and goods, control characters as spaces, a
// character GBK cannot hold as "?" (replaced says whether one was), the note if any, then
// the exact amount.
QString importDescription(const BillRow& row, bool* replaced = nullptr, const QString& note = {});

// A text of a bill as one line for the preview: line breaks, tabs and other control
// characters as spaces, runs of spaces as one.
QString oneLineText(const QString& text);

// Splits fen amounts into whole yuan so that every prefix adds up to its exact sum
// rounded to the nearest yuan (halves up): each remainder is carried to the next
// amount, so the whole adds up to the exact total rounded, and no amount is negative.
std::vector<std::int32_t> roundCarrying(const std::vector<qint64>& fen);

struct ImportOutcome
{
    std::optional<QString> error;   // nothing was imported; the reason
    std::optional<QString> warning; // imported, but something the person should know
    int added[2] = {0, 0};          // records added: income, expense
    std::vector<int> rows;          // the plan's rows that were added
};

// Adds every checked row to the end of its table and saves each changed side once.
// Before the first ledger file is replaced, the whole intended import is written as the
// import journal; it is removed once the order numbers are written, so an import cut
// short at any instant is finished by finishImportJournal. When a save fails, the store
// and the files are put back as they were and nothing is marked imported. After the saves
// the order numbers are written (atomically), then the categories the person chose for
// bill categories the list lacks.
ImportOutcome commitImport(const ImportPlan& plan, LedgerStore& store, ImportMemory& memory, const QString& ledgerDir,
                           const SaveSideFn& save);
