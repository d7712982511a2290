#pragma once

#include "finder/record_search.h"

#include <QAbstractTableModel>

#include <vector>

// The rows of the finder's list: one per matching record, read from the store when a
// row is shown, so a list of every record costs a few bytes a row. Sorting orders the
// rows only; the records stay where they are.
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

    // Shows the matches of a search, in the order last chosen.
    void setMatches(const SearchResult& result);
    // Shows no rows.
    void clear();
    const Row& row(int index) const { return m_rows[size_t(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the rows by a column; column -1 is ledger order (income, then expense, each
    // by position). Texts are ordered by their stored GBK bytes, which puts common
    // Chinese characters in pinyin order without decoding a single row.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void order();

    const LedgerStore& m_store;
    std::vector<Row> m_rows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
