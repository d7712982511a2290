/*
 * A table model that shows a SearchResult as rows and reads each cell from LedgerStore only when
 * the view asks. A list row maps to a record either by ledger order, where income positions come
 * first and then expense positions, worked out from the per-side counts, or through m_sorted, a
 * vector of packed Keys that order builds once a column is chosen. row and rowOf translate in both
 * directions, and sort uses them to move persistent indexes so the selection stays on the same
 * records. setMatches applies the last chosen column order to each new result.
 */
#include "finder/match_list_model.h"

#include "base/field_text.h"

#include <QColor>

#include <algorithm>

using namespace Qt::StringLiterals;

MatchListModel::MatchListModel(const LedgerStore& store, QObject* parent) : QAbstractTableModel(parent), m_store(store)
{
}

void MatchListModel::setMatches(SearchResult result)
{
    beginResetModel();
    m_matches = std::move(result);
    // The last chosen column and direction stay in force, so a new search comes back sorted the
    // same way.
    order();
    endResetModel();
}

void MatchListModel::clear()
{
    beginResetModel();
    // The sort column is kept; only the keys go, and the next setMatches rebuilds them.
    m_matches = {};
    m_sorted = {};
    endResetModel();
}

MatchListModel::Row MatchListModel::row(int index) const
{
    // A non-empty m_sorted means a column order is in force. With zero matches it is empty either
    // way, and rowCount is then 0.
    if (!m_sorted.empty())
        return rowOfKey(m_sorted[size_t(index)]);
    // In ledger order, with 3 income and 5 expense matches, row 4 is expense match 4 - 3 = 1.
    const qsizetype income = m_matches.countOf(Side::Income);
    if (index < income)
        return {Side::Income, m_matches.positionAt(Side::Income, index)};
    return {Side::Expense, m_matches.positionAt(Side::Expense, index - income)};
}

int MatchListModel::rowOf(const Row& match) const
{
    if (!m_sorted.empty()) {
        // A linear search over the keys, packed the same way row stored them.
        const auto it = std::find(m_sorted.begin(), m_sorted.end(), keyOf(match));
        return it == m_sorted.end() ? -1 : int(it - m_sorted.begin());
    }
    const qsizetype at = m_matches.indexOf(match.side, match.position);
    if (at < 0)
        return -1;
    // This is the inverse of row: with 3 income matches, expense match 1 is row 3 + 1 = 4.
    return int((match.side == Side::Income ? 0 : m_matches.countOf(Side::Income)) + at);
}

int MatchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_matches.count());
}

int MatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MatchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row r = row(index.row());
    const RecordTable& table = m_store.table(r.side);
    // A list left over from before a record was taken off shows nothing for it.
    if (r.position >= table.count())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateColumn:
            return fieldtext::singleLine(table.date(r.position));
        case SideColumn:
            return r.side == Side::Income ? u"收入"_s : u"支出"_s;
        case AmountColumn:
            return QString::number(table.amount(r.position));
        // A tab, a CR or an LF kept in a field shows as a space, as in the entry screens.
        case CategoryColumn:
            return fieldtext::singleLine(table.category(r.position));
        case DescriptionColumn:
            return fieldtext::singleLine(table.description(r.position));
        case NumberColumn:
            return QString::number(r.position);
        }
        break;
    case Qt::ToolTipRole:
        // The tooltip gives the field through table.text rather than the single-line form used for
        // display.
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
        // Every other column on every row gets the same dark green text.
        return QColor(0x1f, 0x3a, 0x24);
    default:
        break;
    }
    return {};
}

QVariant MatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString titles[ColumnCount] = {u"日期"_s, u"收支"_s, u"金额"_s, u"类别"_s, u"说明"_s, u"记录号"_s};
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

void MatchListModel::sort(int column, Qt::SortOrder order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the view's selection and current row, are turned into side and
    // position before the rows move.
    const QModelIndexList before = persistentIndexList();
    std::vector<Row> moved;
    moved.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        moved.push_back(row(index.row()));

    m_sortColumn = column;
    m_sortOrder = order;
    // this-> is needed because the parameter named order hides the member function.
    this->order();

    // Keep the selection on the same records.
    if (!before.isEmpty()) {
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOf(moved[size_t(i)]), before[i].column()));
        changePersistentIndexList(before, after);
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MatchListModel::order()
{
    // Column -1 arrives here from the header's sort indicator when no column has been clicked.
    if (m_sortColumn < 0 || m_sortColumn >= ColumnCount) {
        // Ledger order is the search's own order.
        m_sorted = {};
        return;
    }
    // Sized for these matches alone: a longer list before keeps no room.
    m_sorted.clear();
    m_sorted.shrink_to_fit();
    m_sorted.reserve(size_t(m_matches.count()));
    // The keys are collected in ledger order, with income before expense and each side by its
    // table order.
    for (Side side : {Side::Income, Side::Expense}) {
        const qsizetype count = m_matches.countOf(side);
        for (qsizetype k = 0; k < count; ++k)
            m_sorted.push_back(keyOf({side, m_matches.positionAt(side, k)}));
    }

    const auto bytes = [this](Key k, RecordField field) {
        const Row r = rowOfKey(k);
        return m_store.table(r.side).lineBytes(r.position, field);
    };
    const auto amount = [this](Key k) {
        const Row r = rowOfKey(k);
        return m_store.table(r.side).amount(r.position);
    };
    // -1, 0 or 1 by the chosen column; ties keep ledger order in either direction.
    const auto compare = [&](Key a, Key b) -> int {
        switch (m_sortColumn) {
        case DateColumn:
            return bytes(a, RecordField::Date).compare(bytes(b, RecordField::Date));
        case SideColumn:
            // Income sorts before expense in ascending order.
            return (a & kExpenseBit) == (b & kExpenseBit) ? 0 : (a & kExpenseBit) ? 1 : -1;
        case AmountColumn: {
            const qint64 x = amount(a);
            const qint64 y = amount(b);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        case CategoryColumn:
            return bytes(a, RecordField::Category).compare(bytes(b, RecordField::Category));
        case DescriptionColumn:
            return bytes(a, RecordField::Description).compare(bytes(b, RecordField::Description));
        case NumberColumn: {
            // Positions are compared with the side bit removed. Income 5 and expense 5 therefore
            // tie, and the key tie-break puts the income record first.
            const Key x = a & ~kExpenseBit;
            const Key y = b & ~kExpenseBit;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        default:
            return 0;
        }
    };
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Ties fall back to comparing keys in ascending order in both directions. For two records with
    // equal amounts, income 2 (key 2) always comes before expense 0 (key 0x80000000).
    std::sort(m_sorted.begin(), m_sorted.end(), [&](Key a, Key b) {
        const int c = compare(a, b);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a < b;
    });
}
