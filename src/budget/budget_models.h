#pragma once

#include "budget/budget_view.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

// Roles the bar delegate reads.
enum BudgetRole {
    // Month list: spent ÷ budget (a double; none without a budget), over budget (bool), the
    // pace mark (a double 0..1; none outside the current month).
    BarShareRole = Qt::UserRole + 1,
    BarOverRole,
    BarPaceRole,
    // Year list: the twelve months as a list of 24 numbers, spent then budget (-1: none).
    MonthBarsRole,
    // The kind of the row (BudgetRowKind as an int).
    RowKindRole,
};

// What the month and year models share: a view whose rows are the table's rows, five
// columns (the category, then three numbers aligned right, then the bars) and a header
// of titles.
template <typename View> class BudgetTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setView(View view)
    {
        beginResetModel();
        m_view = std::move(view);
        endResetModel();
    }
    const View& view() const { return m_view; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_view.rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

protected:
    // The header of a column: its title, aligned as its cells are.
    static QVariant header(int section, Qt::Orientation orientation, int role, const QString (&titles)[5]);

    View m_view;
};

// BudgetList: the rows of a month view.
class BudgetMonthModel : public BudgetTableModel<BudgetMonthView>
{
    Q_OBJECT
public:
    enum Column { CategoryColumn, BudgetColumn, SpentColumn, LeftColumn, BarColumn, ColumnCount };

    using BudgetTableModel::BudgetTableModel;
    const BudgetMonthRow& rowAt(int row) const { return m_view.rows[size_t(row)]; }

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// BudgetYear: the rows of a year view.
class BudgetYearModel : public BudgetTableModel<BudgetYearView>
{
    Q_OBJECT
public:
    enum Column { CategoryColumn, BudgetColumn, SpentColumn, LeftColumn, MonthsColumn, ColumnCount };

    using BudgetTableModel::BudgetTableModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

// Paints the bar of a month row (spent against budget, red when over, the pace mark) and
// the twelve small bars of a year row.
class BudgetBarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "超支 35 元" or the remaining yuan, as the 剩余 column shows them.
QString leftText(qint64 budget, qint64 spent);
