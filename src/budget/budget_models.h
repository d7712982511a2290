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

// BudgetList: the rows of a month view.
class BudgetMonthModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CategoryColumn, BudgetColumn, SpentColumn, LeftColumn, BarColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setView(BudgetMonthView view);
    const BudgetMonthView& view() const { return m_view; }
    const BudgetMonthRow& rowAt(int row) const { return m_view.rows[size_t(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BudgetMonthView m_view;
};

// BudgetYear: the rows of a year view.
class BudgetYearModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CategoryColumn, BudgetColumn, SpentColumn, LeftColumn, MonthsColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setView(BudgetYearView view);
    const BudgetYearView& view() const { return m_view; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BudgetYearView m_view;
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
