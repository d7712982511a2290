#pragma once

#include "finder/record_search.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the finder's list: one per matching record, read from the store when a
// row is shown. In ledger order the rows are the search's own positions, held once;
// a column order adds four bytes a row. Sorting orders the rows only; the records stay
// where they are.
class MatchListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { DateColumn, SideColumn, AmountColumn, CategoryColumn, DescriptionColumn, NumberColumn, ColumnCount };

    // One match: the side and the record's position in its table.
    struct Row
    {
        Side side;
        int position;
    };

    explicit MatchListModel(const LedgerStore& store, QObject* parent = nullptr);

    // Shows the matches of a search, in the order last chosen; the model keeps them.
    void setMatches(SearchResult result);
    // Shows no rows.
    void clear();
    // The matches shown, in table order per side, with their counts and sums.
    const SearchResult& matches() const { return m_matches; }
    Row row(int index) const;
    // The list row of a match, or -1 when it is not in the list.
    int rowOf(const Row& match) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the rows by a column; column -1 is ledger order (income, then expense, each
    // by position). Texts are ordered by their stored GBK bytes, which puts common
    // Chinese characters in pinyin order without decoding a single row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    // A match as one number: the position, with the top bit set for an expense record,
    // so that numeric order is ledger order.
    using Key = quint32;
    static constexpr Key kExpenseBit = 0x80000000u;
    static Key keyOf(const Row& r) { return Key(r.position) | (r.side == Side::Expense ? kExpenseBit : 0); }
    static Row rowOfKey(Key key) { return {key & kExpenseBit ? Side::Expense : Side::Income, int(key & ~kExpenseBit)}; }
    void order();

    const LedgerStore& m_store;
    SearchResult m_matches;
    // The rows in the chosen column's order; empty in ledger order.
    std::vector<Key> m_sorted;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
