/*
 * Draws two panels, expenses first and then income. Each panel has a heading with the side's total
 * and record count, then one row per category: the name right-aligned, a bar scaled to the side's
 * largest magnitude, and the amount plus shareText's share when that is not empty. showChart fills
 * both splits from the store's tables at the given positions, then layOut sizes the window and
 * rebuilds the tooltip areas, and update repaints. layOut and paintEvent step through the same
 * geometry, so each tooltip area covers the row it was made for.
 */
#include "reports/category_chart_window.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The layout in pixels.
constexpr int kWidth = 560;
constexpr int kMargin = 12;
constexpr int kTitleHeight = 30;
constexpr int kHeadingHeight = 28;
constexpr int kRowHeight = 22;
constexpr int kPanelGap = 12;
constexpr int kNameRight = 136; // category names end here, right-aligned
constexpr int kBarLeft = 144;
constexpr int kBarWidth = 230;
constexpr int kValueLeft = kBarLeft + kBarWidth + 8;

const QColor kBackdrop(104, 165, 219);
const QColor kFrame(0, 0, 128);
const QColor kText(0, 64, 0);
const QColor kNegative(150, 150, 150);

QColor sideColour(Side side)
{
    return side == Side::Income ? QColor(0, 128, 0) : QColor(220, 40, 40);
}

// Room is kept for at least one row even when a split has none, so the empty-split line fits.
// Three rows give 28 + 3 × 22 + 8 = 102 pixels.
int panelHeight(const CategorySplit& split)
{
    return kHeadingHeight + int(std::max<size_t>(split.rows.size(), 1)) * kRowHeight + 8;
}

// An empty category is shown under a fixed placeholder, both in the drawn names and in the
// tooltips.
QString categoryText(const QString& category)
{
    return category.isEmpty() ? u"（无类别）"_s : category;
}

} // namespace

CategoryChartWindow::CategoryChartWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"fenlei"_s);
    setWindowTitle(u"分类图表"_s);
    // Laying out here gives the window a fixed size before any chart is shown; empty splits still
    // give one-row panels.
    layOut();
}

void CategoryChartWindow::showChart(const LedgerStore& store, const RecordPositions& positions, const QString& caption)
{
    m_caption = caption;
    m_expense = categorySplit(store.table(Side::Expense), positions.expense);
    m_income = categorySplit(store.table(Side::Income), positions.income);
    layOut();
    update();
}

void CategoryChartWindow::layOut()
{
    // With two expense rows and no income rows: 12 + 30 + (28 + 44 + 8) + 12 + (28 + 22 + 8) + 12
    // = 204 pixels.
    const int height = kMargin + kTitleHeight + panelHeight(m_expense) + kPanelGap + panelHeight(m_income) + kMargin;
    setFixedSize(kWidth, height);
    // The areas are rebuilt on every layout, expense rows first, in the same order and at the same
    // heights that paintEvent draws; if the orders differ, tooltips name the wrong rows.
    m_bars.clear();
    int top = kMargin + kTitleHeight;
    for (const CategorySplit* split : {&m_expense, &m_income}) {
        int y = top + kHeadingHeight;
        for (const CategorySum& row : split->rows) {
            // The hit area spans the whole row width across name, bar and value, not just the bar.
            m_bars.push_back({QRect(kMargin, y, kWidth - 2 * kMargin, kRowHeight),
                              u"%1：%2 笔记录"_s.arg(categoryText(row.category)).arg(row.count)});
            y += kRowHeight;
        }
        top += panelHeight(*split) + kPanelGap;
    }
}

QString CategoryChartWindow::toolTipAt(QPoint point) const
{
    for (const Bar& bar : m_bars) {
        if (bar.area.contains(point))
            return bar.tip;
    }
    return {};
}

bool CategoryChartWindow::event(QEvent* event)
{
    // Every tooltip event is answered here and never reaches QWidget. Pointing outside all rows
    // hides any tip that is showing.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void CategoryChartWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kBackdrop);

    QFont titleFont = font();
    titleFont.setPixelSize(15);
    titleFont.setBold(true);
    QFont headingFont = font();
    headingFont.setPixelSize(13);
    headingFont.setBold(true);
    QFont rowFont = font();
    rowFont.setPixelSize(12);

    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(kMargin, kMargin, kWidth - 2 * kMargin, kTitleHeight - 6), Qt::AlignLeft | Qt::AlignVCenter,
                     u"收支分类图表　"_s + m_caption);

    int top = kMargin + kTitleHeight;
    for (Side side : {Side::Expense, Side::Income}) {
        const CategorySplit& split = this->split(side);
        // The panel is drawn 4 pixels shorter than panelHeight, so that space adds to kPanelGap
        // between the panels.
        const QRect panel(kMargin, top, kWidth - 2 * kMargin, panelHeight(split) - 4);
        QPainterPath frame;
        // A half-pixel inset puts the 1-pixel stroke on pixel centres inside the panel.
        frame.addRoundedRect(QRectF(panel).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(frame, Qt::white);
        painter.setPen(QPen(kFrame, 1));
        painter.drawPath(frame);

        painter.setFont(headingFont);
        painter.setPen(sideColour(side));
        const QString heading = u"%1　合计 %2 元　共 %3 笔"_s.arg(side == Side::Income ? u"收入"_s : u"支出"_s)
                                    .arg(split.total)
                                    .arg(split.count);
        painter.drawText(QRect(panel.left() + 10, top, panel.width() - 20, kHeadingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, heading);

        painter.setFont(rowFont);
        int y = top + kHeadingHeight;
        if (split.rows.empty()) {
            painter.setPen(kText);
            painter.drawText(QRect(kBarLeft, y, kBarWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             u"没有记录"_s);
        }
        // Bars in proportion to the largest magnitude of the side.
        qint64 largest = 1;
        for (const CategorySum& row : split.rows)
            largest = std::max(largest, row.sum < 0 ? -row.sum : row.sum);
        const QFontMetrics metrics(rowFont);
        for (const CategorySum& row : split.rows) {
            painter.setPen(kText);
            const QString name = metrics.elidedText(categoryText(row.category), Qt::ElideRight, kNameRight - 24);
            painter.drawText(QRect(kMargin + 8, y, kNameRight - kMargin - 8, kRowHeight),
                             Qt::AlignRight | Qt::AlignVCenter, name);
            const qint64 magnitude = row.sum < 0 ? -row.sum : row.sum;
            // A non-zero sum always gets at least 1 pixel. With a largest magnitude of 5000, a sum
            // of 10 gives 230 × 10 / 5000 = 0.46, raised to 1. A sum of -5000 gives the full 230
            // pixels, drawn grey.
            const double length = std::max(magnitude > 0 ? 1.0 : 0.0, kBarWidth * double(magnitude) / double(largest));
            const QRectF bar(kBarLeft, y + 4, length, kRowHeight - 8);
            painter.fillRect(bar, row.sum < 0 ? kNegative : sideColour(side));
            painter.setPen(kText);
            QString value = QString::number(row.sum) + u" 元"_s;
            const QString share = shareText(row.sum, split.total);
            if (!share.isEmpty())
                value += u"  "_s + share;
            painter.drawText(QRect(kValueLeft, y, kWidth - kMargin - 8 - kValueLeft, kRowHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, value);
            y += kRowHeight;
        }
        top += panelHeight(split) + kPanelGap;
    }
}

void CategoryChartWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape closes the window; Escape with modifiers and all other keys go to
    // QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
