#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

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

// One table of records. A record read from a file keeps the exact bytes of its lines,
// so what was only read is written back as it was (foreign bytes, hand-written amounts
// and all); a record added or changed in this run holds its fields encoded as GBK.
// Fields are decoded only when shown or reported; amounts are read once, for the total.
class RecordTable
{
public:
    // Reads a record file's bytes, cut into lines as line_scanner.h says. A well-formed
    // text of R records has 4R + 2 lines; any other text is read without its trailing
    // empty lines, every started group of four lines being a record, so nothing typed is
    // lost.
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

    // What changed in place, for those who keep something of every record (the finder's
    // texts): each replace and each record taken off the end logs its position. A reader
    // remembers the table's identity and how much of the log it has seen; another table
    // (a copy, a table assigned over this one, a cleared one) has another identity.
    std::uint64_t identity() const { return m_changes.identity(); }
    std::size_t changeCount() const { return m_changes.positions().size(); }
    // The positions changed after the first `seen` changes; some may be past the end now.
    std::span<const int> changesSince(std::size_t seen) const { return m_changes.positions().subspan(seen); }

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
    static_assert(sizeof(Entry) == 20);
    static constexpr std::uint8_t kTyped = 1; // the lines lie in m_typed rather than in m_source
    static constexpr std::uint8_t kWide = 2;

    // The log of changes in place. A copy starts a log of its own under a new identity;
    // a table moved from is left as a new one.
    class ChangeLog
    {
    public:
        ChangeLog() : m_identity(nextIdentity()) {}
        ChangeLog(const ChangeLog&) : m_identity(nextIdentity()) {}
        ChangeLog(ChangeLog&& other) noexcept
            : m_identity(std::exchange(other.m_identity, nextIdentity())), m_positions(std::move(other.m_positions))
        {
            other.m_positions.clear();
        }
        ChangeLog& operator=(const ChangeLog& other)
        {
            if (this != &other) {
                m_identity = nextIdentity();
                m_positions.clear();
            }
            return *this;
        }
        ChangeLog& operator=(ChangeLog&& other) noexcept
        {
            if (this != &other) {
                m_identity = std::exchange(other.m_identity, nextIdentity());
                m_positions = std::move(other.m_positions);
                other.m_positions.clear();
            }
            return *this;
        }
        ~ChangeLog() = default;

        void add(int position) { m_positions.push_back(position); }
        std::uint64_t identity() const { return m_identity; }
        std::span<const int> positions() const { return m_positions; }

    private:
        static std::uint64_t nextIdentity();
        std::uint64_t m_identity;
        std::vector<int> m_positions;
    };

    // Inlined into the load, which calls it for every record of a file.
    [[gnu::always_inline]] inline Entry encode(const Layout& layout, std::int32_t amount, bool typed);
    Entry wideEntry(const Layout& layout, std::int32_t amount, bool typed);
    Layout layout(const Entry& e) const;
    const QByteArray& buffer(const Entry& e) const { return (e.flags & kTyped) ? m_typed : m_source; }
    Entry entryFor(const RecordLines& lines, std::int32_t amount);

    QByteArray m_source; // the file as read, never changed
    QByteArray m_typed;  // lines added or changed in this run
    std::vector<Entry> m_entries;
    std::vector<Layout> m_wide;
    qint64 m_total = 0;
    ChangeLog m_changes;
};

// The amount line of a record file as a 32-bit integer: surrounding spaces ignored, a
// fraction rounded half to even; not a number or out of range gives 0.
std::int32_t amountFromLineBytes(QByteArrayView line);

// The whole text of a record file built from decoded records, as the installation's new
// files are written.
QString recordFileText(const std::vector<Record>& records);
