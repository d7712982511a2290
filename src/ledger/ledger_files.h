#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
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

// The four lines of a record, in file order.
enum class RecordField { Date, Amount, Category, Description };
inline constexpr int kRecordLines = 4;

// One income or expense entry, decoded.
struct Record
{
    QString date; // meant as "yyyymmdd", never checked
    std::int32_t amount = 0;
    QString category;
    QString description;

    bool operator==(const Record&) const = default;
};

// The lines of one record as the file holds them: GBK bytes without line ends.
using RecordLines = std::array<QByteArray, kRecordLines>;

QString ledgerFileName(LedgerFile file);
LedgerFile recordFileOf(Side side);
LedgerFile categoryFileOf(Side side);

// LedgerDirectory: the program directory while the login name field reads "user"
// (the anonymous login, or an account named "user"); otherwise user/user<slot text>.
QString LedgerDirectory(const QString& programDir, const QString& loginNameField, const QString& slotText);

// One table of records. A record read from a file keeps the exact bytes of its lines,
// so what was only read is written back as it was (foreign bytes, hand-written amounts
// and all); a record added or changed in this run holds its fields encoded as GBK.
// Fields are decoded only when shown or reported; amounts are read once, for the total.
class RecordTable
{
public:
    // Reads a record file's bytes. A file that holds any CR LF is split at CR LF alone: an
    // LF without a CR before it stays in its field (shown as a space, written back as
    // read). A file without any CR LF is split at LF. CRs before a line end are not part
    // of the line, so CR LF, LF and CR CR LF files all read alike. A well-formed text of R
    // records has 4R + 2 lines; any other text is read without its trailing empty lines,
    // every started group of four lines being a record, so nothing typed is lost.
    static RecordTable fromFileBytes(const QByteArray& bytes);
    // A table of decoded records, as a new ledger or a test builds one. A record with a
    // field that cannot be stored is left out.
    static RecordTable fromRecords(const std::vector<Record>& records);

    int count() const { return int(m_entries.size()); }
    // The sum of the amounts, exact.
    qint64 total() const { return m_total; }

    // The amount as read for totals (0 for a line that is no whole number in range).
    std::int32_t amount(int i) const { return m_entries[size_t(i)].amount; }
    // A line's bytes as stored, and its text.
    QByteArrayView lineBytes(int i, RecordField field) const;
    QString text(int i, RecordField field) const;
    QString date(int i) const { return text(i, RecordField::Date); }
    QString category(int i) const { return text(i, RecordField::Category); }
    QString description(int i) const { return text(i, RecordField::Description); }
    Record record(int i) const;
    std::vector<Record> allRecords() const;

    // Adds a record at the end / rewrites record i, from its lines and the amount that
    // the total counts.
    void append(const RecordLines& lines, std::int32_t amount);
    void replace(int i, const RecordLines& lines, std::int32_t amount);
    // Adds a decoded record; returns the reason when a field cannot be stored.
    std::optional<QString> appendRecord(const Record& record);
    void removeLast();
    void clear() { *this = RecordTable(); }

    // The whole file: four CR LF-terminated lines a record, then one more CR LF.
    QByteArray fileBytes() const;

private:
    // Where a record's four lines lie in its buffer: line k spans begin + offset[k] to
    // begin + offset[k] + length[k]. Positions fit 32 bits: a file read is at most
    // kMaxReadBytes.
    struct Layout
    {
        std::uint32_t begin = 0;
        std::uint32_t offset[kRecordLines]{};
        std::uint32_t length[kRecordLines]{};
    };
    // 20 bytes a record. Nearly every record is short: its lines end within 64 KiB of its
    // start and are separated by at most 255 line-end bytes, which `end` and `gap` hold.
    // Any other record is wide: its layout lies in m_wide, at index `begin`.
    struct Entry
    {
        std::uint32_t begin = 0; // first byte of the record in its buffer, or its m_wide index
        std::int32_t amount = 0;
        std::uint16_t end[kRecordLines]{};    // the end of line k, from begin
        std::uint8_t gap[kRecordLines - 1]{}; // bytes from the end of line k to the start of line k + 1
        std::uint8_t flags = 0;
    };
    static constexpr std::uint8_t kTyped = 1; // the lines lie in m_typed rather than in m_source
    static constexpr std::uint8_t kWide = 2;

    Entry encode(const Layout& layout, std::int32_t amount, bool typed);
    Layout layout(const Entry& e) const;
    const QByteArray& buffer(const Entry& e) const { return (e.flags & kTyped) ? m_typed : m_source; }
    Entry entryFor(const RecordLines& lines, std::int32_t amount);

    QByteArray m_source; // the file as read, never changed
    QByteArray m_typed;  // lines added or changed in this run
    std::vector<Entry> m_entries;
    std::vector<Layout> m_wide;
    qint64 m_total = 0;
};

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

// How a text of a file's field becomes bytes: refused with a message naming the field
// when it holds a control character (it would break the line) or a character that GBK
// cannot hold.
std::optional<QString> encodeField(QStringView text, const QString& fieldName, QByteArray& bytes);

// The amount line of a record file as a 32-bit integer: surrounding spaces ignored, a
// fraction rounded half to even; not a number or out of range gives 0.
std::int32_t amountFromLineBytes(QByteArrayView line);

// The whole text of a record file / category file built from decoded entries, as the
// installation's new files are written.
QString recordFileText(const std::vector<Record>& records);
QString categoryFileText(const QStringList& categories);

// A ledger file's bytes made ready for reading: a file saved as UTF-8 by another editor
// (one that starts with a UTF-8 byte-order mark, or is valid UTF-8 and cannot be read
// as GBK) is turned into GBK, line by line, and wasUtf8 says so; a line GBK cannot hold
// keeps its bytes. Any other file, also one that reads both ways, is taken as GBK, as it is.
struct PreparedBytes
{
    QByteArray bytes;
    bool wasUtf8 = false;
};
PreparedBytes prepareLedgerBytes(QByteArray bytes);

// Encodes the text as GBK and replaces the file atomically. Returns the reason on failure.
std::optional<QString> writeLedgerText(const QString& path, const QString& text);
