#include "finder/match_list_model.h"

#include <QColor>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

int sideRank(Side side)
{
    return side == Side::Income ? 0 : 1;
}

} // namespace

MatchListModel::MatchListModel(const LedgerStore& store, QObject* parent) : QAbstractTableModel(parent), m_store(store)
{
}

void MatchListModel::setMatches(const SearchResult& result)
{
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(size_t(result.count()));
    for (Side side : {Side::Income, Side::Expense}) {
        for (int position : result.of(side))
            m_rows.push_back({side, position});
    }
    order();
    endResetModel();
}

void MatchListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    endResetModel();
}

int MatchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MatchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& r = m_rows[size_t(index.row())];
    const RecordTable& table = m_store.table(r.side);
    // A list left over from before a record was taken off shows nothing for it.
    if (r.position >= table.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return table.date(r.position);
        case SideColumn:
            return r.side == Side::Income ? u"收入"_s : u"支出"_s;
        case AmountColumn:
            return QString::number(table.amount(r.position));
        case CategoryColumn:
            return table.category(r.position);
        case DescriptionColumn:
            return table.description(r.position);
        case NumberColumn:
            return QString::number(r.position);
        }
        break;
    case Qt::ToolTipRole:
        if (index.column() == DescriptionColumn || index.column() == CategoryColumn)
            return table.text(r.position,
                              index.column() == CategoryColumn ? RecordField::Category : RecordField::Description);
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == AmountColumn || index.column() == NumberColumn)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        break;
    case Qt::ForegroundRole:
        // Income in the program's green, expense in the amber of the expense screen.
        if (index.column() == SideColumn || index.column() == AmountColumn)
            return r.side == Side::Income ? QColor(0, 128, 0) : QColor(0x9a, 0x5a, 0x10);
        return QColor(0x1f, 0x3a, 0x24);
    default:
        break;
    }
    return {};
}

QVariant MatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString titles[ColumnCount] = {u"日期"_s, u"收支"_s, u"金额"_s, u"类别"_s, u"说明"_s, u"记录号"_s};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

void MatchListModel::sort(int column, Qt::SortOrder order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Row> moved;
    moved.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        moved.push_back(m_rows[size_t(index.row())]);

    m_sortColumn = column;
    m_sortOrder = order;
    this->order();

    // Keep the selection on the same records.
    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const Row& r = moved[size_t(i)];
            const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                         [&](const Row& x) { return x.side == r.side && x.position == r.position; });
            after.append(index(int(it - m_rows.begin()), before[i].column()));
        }
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MatchListModel::order()
{
    const auto ledgerLess = [](const Row& a, const Row& b) {
        return sideRank(a.side) != sideRank(b.side) ? sideRank(a.side) < sideRank(b.side) : a.position < b.position;
    };
    const auto bytes = [this](const Row& r, RecordField field) {
        return m_store.table(r.side).lineBytes(r.position, field);
    };
    // -1, 0 or 1 by the chosen column; ties keep ledger order in either direction.
    const auto compare = [&](const Row& a, const Row& b) -> int {
        switch (m_sortColumn) {
        case DateColumn:
            return bytes(a, RecordField::Date).compare(bytes(b, RecordField::Date));
        case SideColumn:
            return sideRank(a.side) - sideRank(b.side);
        case AmountColumn: {
            const qint64 x = m_store.table(a.side).amount(a.position);
            const qint64 y = m_store.table(b.side).amount(b.position);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case CategoryColumn:
            return bytes(a, RecordField::Category).compare(bytes(b, RecordField::Category));
        case DescriptionColumn:
            return bytes(a, RecordField::Description).compare(bytes(b, RecordField::Description));
        case NumberColumn:
            return a.position < b.position ? -1 : a.position > b.position ? 1 : 0;
        default:
            return 0;
        }
    };
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount) {
        std::sort(m_rows.begin(), m_rows.end(), ledgerLess);
        return;
    }
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) {
        const int c = compare(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return ledgerLess(a, b);
    });
}
