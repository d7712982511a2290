/*
 * Turns month and year budget views into five-column table data for Qt item views, and paints the
 * bar column. Both models answer display, tooltip, alignment, colour and font roles from the rows
 * set through setView. They also add roles that carry numbers for BudgetBarDelegate: a spent
 * share, an over flag and a pace mark for month rows, and 24 numbers of monthly spending and
 * budgets for year rows. The delegate paints the ordinary cell background, then one progress bar
 * or twelve small bars, depending on which role holds data.
 */
#include "budget/budget_models.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Red marks an overspent remainder or bar, green a bar within budget, the track the empty bar, the
// pace ink the pace and budget marks, and the quiet grey the other-categories row.
const QColor kOverRed(0xc0, 0x39, 0x2b);
const QColor kBarGreen(0x45, 0x92, 0x55);
const QColor kTrack(0xe6, 0xef, 0xe2);
const QColor kPaceInk(0x1f, 0x4a, 0x2a);
const QColor kQuiet(0x8a, 0x9a, 0x8c);

QString yuan(qint64 value)
{
    return QString::number(value);
}

// Columns firstNumber to lastNumber hold numbers and align right; every other column aligns left.
QVariant alignRight(int column, int firstNumber, int lastNumber)
{
    if (column >= firstNumber && column <= lastNumber)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
}

// Only the total row is bold; every other row returns an empty variant, so the view keeps its
// default font.
QVariant boldFont(BudgetRowKind kind)
{
    if (kind != BudgetRowKind::Total)
        return {};
    QFont font;
    font.setBold(true);
    return font;
}

} // namespace

QString leftText(qint64 budget, qint64 spent)
{
    const qint64 left = budget - spent;
    // A negative remainder is shown as the positive overspend: a budget of 100 with 135 spent
    // gives "超支 35 元".
    return left < 0 ? u"超支 %1 元"_s.arg(-left) : yuan(left);
}

template <typename View>
QVariant BudgetTableModel<View>::header(int section, Qt::Orientation orientation, int role, const QString (&titles)[5])
{
    if (orientation != Qt::Horizontal)
        return {};
    // The titles are indexed by section directly, so section must be 0 to 4.
    if (role == Qt::DisplayRole)
        return titles[section];
    if (role == Qt::TextAlignmentRole)
        return alignRight(section, 1, 3);
    return {};
}

// The base's five columns and number columns are the models' own.
static_assert(BudgetMonthModel::ColumnCount == 5 && BudgetYearModel::ColumnCount == 5);
static_assert(BudgetMonthModel::BudgetColumn == 1 && BudgetMonthModel::LeftColumn == 3);
static_assert(BudgetYearModel::BudgetColumn == 1 && BudgetYearModel::LeftColumn == 3);

QVariant BudgetMonthModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString titles[] = {u"类别"_s, u"预算"_s, u"已支出"_s, u"剩余"_s, u"进度"_s};
    return header(section, orientation, role, titles);
}

QVariant BudgetMonthModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const BudgetMonthRow& r = rowAt(index.row());
    // A row counts as over only when it has a budget, so spending against no budget is never over.
    const bool over = r.budget && r.spent > *r.budget;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case CategoryColumn:
            return r.category;
        case BudgetColumn:
            // Only category rows invite editing in their tooltip; the total's budget is a sum, and
            // the other row has none.
            if (role == Qt::ToolTipRole && r.kind == BudgetRowKind::Category)
                return r.budget ? u"%1 元（双击或按回车修改，清空则取消）"_s.arg(*r.budget)
                                : u"没有预算（双击或按回车设置）"_s;
            if (role == Qt::ToolTipRole && r.kind == BudgetRowKind::Total)
                return u"各类别预算之和"_s;
            return r.budget ? yuan(*r.budget) : QString();
        case SpentColumn:
            return yuan(r.spent);
        case LeftColumn:
            return r.budget ? leftText(*r.budget, r.spent) : QString();
        case BarColumn:
            // The percentage keeps one decimal; without a positive budget the bar has no tooltip,
            // so there is no division by zero.
            if (role == Qt::ToolTipRole && r.budget && *r.budget > 0)
                return u"已用 %1%"_s.arg(double(r.spent) * 100 / double(*r.budget), 0, 'f', 1);
            return {};
        }
        return {};
    case Qt::TextAlignmentRole:
        return alignRight(index.column(), BudgetColumn, LeftColumn);
    case Qt::ForegroundRole:
        // Only the remaining column turns red, and only when the row is over.
        if (over && index.column() == LeftColumn)
            return kOverRed;
        if (r.kind == BudgetRowKind::Other)
            return kQuiet;
        return {};
    case Qt::FontRole:
        return boldFont(r.kind);
    case BarShareRole:
        if (!r.budget)
            return {};
        // The share of the budget used: 750 of 1000 gives 0.75. With a zero budget, any spending
        // gives 2.0, drawn as a full bar, and no spending gives 0.0.
        return *r.budget > 0 ? double(r.spent) / double(*r.budget) : (r.spent > 0 ? 2.0 : 0.0);
    case BarOverRole:
        return over;
    case BarPaceRole:
        // The pace mark appears only on rows with a budget, and only when the view has a pace.
        return r.budget && m_view.pace ? QVariant(*m_view.pace) : QVariant();
    case RowKindRole:
        return int(r.kind);
    }
    return {};
}

QVariant BudgetYearModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const QString titles[] = {u"类别"_s, u"年预算"_s, u"年支出"_s, u"剩余"_s, u"各月（1—12月）"_s};
    return header(section, orientation, role, titles);
}

QVariant BudgetYearModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const BudgetYearRow& r = m_view.rows[size_t(index.row())];
    // The year budget and spending are sums over the twelve months, worked out by the row on each
    // call.
    const bool hasBudget = r.hasBudget();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case CategoryColumn:
            return r.category;
        case BudgetColumn:
            return hasBudget ? yuan(r.budget()) : QString();
        case SpentColumn:
            return yuan(r.spent());
        case LeftColumn:
            return hasBudget ? leftText(r.budget(), r.spent()) : QString();
        }
        return {};
    case Qt::ToolTipRole: {
        // Outside the months column the tooltip is the cell's own text.
        if (index.column() != MonthsColumn)
            return data(index, Qt::DisplayRole);
        QStringList lines;
        // One tooltip line per month, naming its budget only when that month has one.
        for (int m = 0; m < 12; ++m) {
            const auto& budget = r.monthBudgets[size_t(m)];
            lines.append(budget
                             ? u"%1月：已支出 %2 元，预算 %3 元"_s.arg(m + 1).arg(r.monthSpent[size_t(m)]).arg(*budget)
                             : u"%1月：已支出 %2 元"_s.arg(m + 1).arg(r.monthSpent[size_t(m)]));
        }
        return lines.join(u'\n');
    }
    case Qt::TextAlignmentRole:
        return alignRight(index.column(), BudgetColumn, LeftColumn);
    case Qt::ForegroundRole:
        // Over means the year's spending exceeds the sum of the months that have a budget.
        if (index.column() == LeftColumn && hasBudget && r.spent() > r.budget())
            return kOverRed;
        if (r.kind == BudgetRowKind::Other)
            return kQuiet;
        return {};
    case Qt::FontRole:
        return boldFont(r.kind);
    case MonthBarsRole: {
        // Spending for months 1 to 12 comes first, then their budgets at 12 to 23; -1 marks no
        // budget so the delegate can tell it from a budget of 0.
        QVariantList bars;
        for (int m = 0; m < 12; ++m)
            bars.append(double(r.monthSpent[size_t(m)]));
        for (int m = 0; m < 12; ++m)
            bars.append(r.monthBudgets[size_t(m)] ? double(*r.monthBudgets[size_t(m)]) : -1.0);
        return bars;
    }
    case RowKindRole:
        return int(r.kind);
    }
    return {};
}

void BudgetBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A cell with neither bar role set is painted as plain text.
    const QVariant share = index.data(BarShareRole);
    const QVariant months = index.data(MonthBarsRole);
    if (!share.isValid() && !months.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The row's background and selection as every other cell of it.
    QStyleOptionViewItem plain = option;
    // Painting with an invalid index and no text gives only the style's background under the bar.
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, QModelIndex());
    // Selected cells get the highlight filled in, so the bar column is highlighted like the rest
    // of its row.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Insets the cell a few pixels, a little more on the right, so the bar keeps clear of the
    // grid.
    const QRectF cell = QRectF(option.rect).adjusted(4, 4, -6, -4);
    if (share.isValid()) {
        const double part = share.toDouble();
        const bool over = index.data(BarOverRole).toBool();
        const QRectF track = cell.adjusted(0, 2, 0, -2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kTrack);
        painter->drawRoundedRect(track, 3, 3);
        // The fill is clamped to the track, so a share of 2.0 or any overspend draws a full bar,
        // coloured red by the over flag.
        const QRectF filled(track.left(), track.top(), track.width() * std::clamp(part, 0.0, 1.0), track.height());
        painter->setBrush(over ? kOverRed : kBarGreen);
        if (filled.width() > 0)
            painter->drawRoundedRect(filled, 3, 3);
        if (const QVariant pace = index.data(BarPaceRole); pace.isValid()) {
            // The pace, the fraction of the month gone, is drawn as a vertical line across the
            // whole cell height.
            const qreal x = track.left() + track.width() * std::clamp(pace.toDouble(), 0.0, 1.0);
            painter->setPen(QPen(kPaceInk, 1.5));
            painter->drawLine(QPointF(x, cell.top()), QPointF(x, cell.bottom()));
        }
    } else {
        const QVariantList values = months.toList();
        // All 24 values set one shared scale, budgets included, so a budget line never rises above
        // its slot; a -1 budget never raises it.
        double top = 0;
        for (const QVariant& v : values)
            top = std::max(top, v.toDouble());
        const qreal step = cell.width() / 12;
        // Nothing is drawn unless exactly 24 values came; the twelve slots sit side by side.
        for (int m = 0; m < 12 && values.size() == 24; ++m) {
            const double spent = values[m].toDouble();
            const double budget = values[m + 12].toDouble();
            const QRectF slot(cell.left() + m * step + 1, cell.top(), step - 2, cell.height());
            painter->setPen(Qt::NoPen);
            painter->setBrush(kTrack);
            painter->drawRect(slot);
            if (top > 0 && spent > 0) {
                // Any non-zero spending gets at least one pixel, so small months stay visible.
                const qreal h = std::max<qreal>(1, slot.height() * spent / top);
                // A slot is red only when it has a budget (not negative) and its spending exceeds
                // it.
                painter->setBrush(budget >= 0 && spent > budget ? kOverRed : kBarGreen);
                painter->drawRect(QRectF(slot.left(), slot.bottom() - h, slot.width(), h));
            }
            if (top > 0 && budget >= 0) {
                // The budget line uses the bars' scale: with a top of 2000, a budget of 500 sits a
                // quarter of the way up the slot.
                const qreal y = slot.bottom() - slot.height() * budget / top;
                painter->setPen(QPen(kPaceInk, 1));
                painter->drawLine(QPointF(slot.left() - 0.5, y), QPointF(slot.right() + 0.5, y));
            }
        }
    }
    painter->restore();
}
