#pragma once

#include "reports/category_sums.h"
#include "reports/period_report.h"

#include <QWidget>

// fenlei: where the money went. For each side (expense first, then income) one
// horizontal bar a category, largest first, with the category, its sum and its share
// of the side's total, and the total above the bars. Drawn with QPainter, so it is
// sharp at any device pixel ratio; a bar's tool tip tells its number of records. A
// small tool window with a title bar; closing only hides it.
class CategoryChartWindow : public QWidget
{
    Q_OBJECT
public:
    explicit CategoryChartWindow(QWidget* parent = nullptr);

    // Sums the records at the positions by category and draws them; the caption says
    // which records they are.
    void showChart(const LedgerStore& store, const RecordPositions& positions, const QString& caption);
    const CategorySplit& split(Side side) const { return side == Side::Income ? m_income : m_expense; }
    const QString& caption() const { return m_caption; }
    // The tool tip of the bar under a point of the window; empty off the bars.
    QString toolTipAt(QPoint point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Esc closes the window, as the close button of its frame does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Bar
    {
        QRect area;
        QString tip;
    };
    void layOut();

    QString m_caption;
    CategorySplit m_expense;
    CategorySplit m_income;
    std::vector<Bar> m_bars;
};
