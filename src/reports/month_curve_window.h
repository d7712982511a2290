#pragma once

#include "reports/month_curve.h"

#include <QWidget>

class LedgerStore;

// Picture1 of the curve window: the drawing area. Paints both curves from the points
// it keeps, so the drawing comes back when the window is uncovered.
class CurveArea : public QWidget
{
    Q_OBJECT
public:
    explicit CurveArea(QWidget* parent);

    // Keeps the daily totals and draws them: income green, then expense red over it.
    void setTotals(const DailyTotals& totals);
    const CurveScale& scale() const { return m_scale; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CurveScale m_scale;
    std::array<QPointF, 31> m_income{};
    std::array<QPointF, 31> m_expense{};
    bool m_drawn = false;
};

// quxm: the month curve window, a small tool window with a title bar whose close
// button destroys it; the next opening creates it again.
class MonthCurveWindow : public QWidget
{
    Q_OBJECT
public:
    MonthCurveWindow();

    // DrawMonthCurve: sums the daily totals of the current month, draws both curves,
    // shows the window and sets its caption from the today text.
    void DrawMonthCurve(const LedgerStore& store, const QString& currentMonth, const QString& todayText);
    const DailyTotals& totals() const { return m_totals; }

Q_SIGNALS:
    // The person closed the window; it is deleted as soon as the event loop runs.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc closes the window, as the close button of its frame does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    CurveArea* m_area;
    DailyTotals m_totals;
};
