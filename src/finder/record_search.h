#pragma once

#include "ledger/ledger_store.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Which sides a search looks at: 全部 / 收入 / 支出.
enum class SideChoice { Both, Income, Expense };

// The fields of the finder as typed: the words, the date bounds, the amount bounds and
// the side.
struct SearchFields
{
    QString words;
    QString from;
    QString to;
    QString minimum;
    QString maximum;
    SideChoice side = SideChoice::Both;
};

// A field of the finder, to say which one holds what cannot be searched for.
enum class SearchField { Words, From, To, Minimum, Maximum };

// A search ready to run. Every bound is optional; a query without any matches every
// record of the chosen sides.
struct RecordQuery
{
    // Each word must occur in the category or the description; folded to lower case.
    QStringList words;
    // Inclusive bounds on a record's eight-digit date, compared as text: "20050101" for
    // a lower bound of "2005", "20051231" for an upper bound of "2005" ("20050331" for
    // "200503").
    std::optional<QByteArray> fromDate;
    std::optional<QByteArray> toDate;
    std::optional<qint64> minimum;
    std::optional<qint64> maximum;
    SideChoice side = SideChoice::Both;

    bool includes(Side s) const
    {
        return side == SideChoice::Both || (side == SideChoice::Income) == (s == Side::Income);
    }
    bool hasDateBound() const { return fromDate || toDate; }
    bool operator==(const RecordQuery&) const = default;
};

// What the finder's fields give: a query, or the field that is wrong and, in words for
// the person, what it takes.
struct ParsedSearch
{
    std::optional<RecordQuery> query;
    SearchField badField = SearchField::Words;
    QString problem;
};

ParsedSearch parseSearch(const SearchFields& fields);

// The matches of a search: the positions of the matching records in each table, in
// table order, and per side their count and the exact sum of their amounts. A side on
// which every record matches (the empty query) lists no positions: they are 0 to its
// count less one.
struct SearchResult
{
    PerSide<std::vector<int>> positions;
    PerSide<int> wholeSide{-1, -1}; // the record count of a side that matches whole
    PerSide<qint64> sums;

    // The positions of a side, listed.
    std::vector<int> of(Side side) const;
    qsizetype countOf(Side side) const
    {
        return wholeSide[side] >= 0 ? wholeSide[side] : qsizetype(positions[side].size());
    }
    // The position of a side's match number `index`, counted in table order.
    int positionAt(Side side, qsizetype index) const
    {
        return wholeSide[side] >= 0 ? int(index) : positions[side][size_t(index)];
    }
    // Which of a side's matches a record is, or -1 when it is none.
    qsizetype indexOf(Side side, int position) const;
    qint64 sumOf(Side side) const { return sums[side]; }
    qsizetype count() const { return countOf(Side::Income) + countOf(Side::Expense); }
};

// The searchable text of each record, decoded from its bytes once and kept: the
// category and the description folded to lower case, each followed by a line feed, one
// record after the other in one buffer per side. Beside it, once a search has bounded
// the date, each record's date as a number (see dateNumber). Records added, changed or
// taken off since the last look are found through the table's log of changes and read
// when a search next needs them.
class RecordTextIndex
{
public:
    RecordTextIndex();
    RecordTextIndex(RecordTextIndex&&) noexcept;
    RecordTextIndex& operator=(RecordTextIndex&&) noexcept;
    // Waits for a build still under way.
    ~RecordTextIndex();

    // Decodes the texts of both tables on a worker thread, from copies of the tables as
    // they are now, so that the first word search finds them ready. The next update
    // takes them over (waiting for the worker if it is not done yet) and then reads what
    // the tables' logs of changes say was added, changed or taken off since the copies,
    // as it does after any earlier update. Does nothing when texts are kept already.
    void prepare(const LedgerStore& store);
    // A build started by prepare has not been taken over yet.
    bool preparing() const { return m_prepared != nullptr; }

    // Makes the texts of the side's table current: decodes records added or changed since.
    void update(const RecordTable& table, Side side);
    // Makes the dates of the side's table current and returns them, one a record.
    const std::vector<quint32>& dates(const RecordTable& table, Side side);
    // All texts of a side, as of the last update.
    QStringView buffer(Side side) const { return of(side).buffer; }
    // Where the text of every kBlock-th record starts in the buffer, the first at 0; the
    // records between are found by their line feeds.
    static constexpr int kBlock = 32;
    const std::vector<quint32>& blockStarts(Side side) const { return of(side).blockStarts; }
    // Bytes kept, for measuring.
    qsizetype memoryBytes() const;

private:
    // How far a reader of a table has followed it: the table it read and how many of
    // its changes it has taken in.
    struct Followed
    {
        std::uint64_t table = 0;
        std::size_t changes = 0;
    };
    struct SideTexts
    {
        QString buffer;
        std::vector<quint32> blockStarts;
        int count = 0;          // records in the buffer
        std::vector<int> stale; // positions to decode again
        Followed textsOf;
        std::vector<quint32> dates;
        Followed datesOf;
    };
    SideTexts& of(Side side) { return m_sides[side]; }
    const SideTexts& of(Side side) const { return m_sides[side]; }
    // Takes over what prepare built, once its worker is done.
    void takePrepared();

    PerSide<SideTexts> m_sides;
    struct Prepared;
    std::unique_ptr<Prepared> m_prepared;
};

// A date of eight ASCII digits as one more than its number, so that numbers order as
// the texts do; 0 for any other date, which no date bound takes.
quint32 dateNumber(QByteArrayView date);

// Folds text for matching: letters to their case-folded form, each character alone, so
// positions and lengths stay as they are. A record's date takes part in date bounds only
// when it is eight digits.
QString foldForSearch(QStringView text);

// Runs a query over the store. The text index is consulted (and brought up to date)
// only when the query has words; other fields are read from the stored bytes.
SearchResult searchRecords(const LedgerStore& store, const RecordQuery& query, RecordTextIndex& texts);

// The status line of a search: "找到 12 笔：收入 3 笔 8500 元，支出 9 笔 1234 元".
QString searchSummary(const SearchResult& result, SideChoice side);
