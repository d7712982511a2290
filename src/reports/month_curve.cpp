/*
 * Turns one month of the ledger into two drawable curves. monthDailyTotals sums each side's
 * records by day; curveScale then picks a fixed or fitted scale from those totals; curvePoints
 * maps each day through that scale to twip coordinates. The scale must be computed from the same
 * totals before any points are made from it.
 */
#include "reports/month_curve.h"

#include "base/numeric_value.h"
#include "reports/period_report.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reads every record of one side's table and adds each amount to its day's slot. Records of other
// months and days that are not whole numbers from 1 to 31 are skipped.
void addSide(const RecordTable& table, const QString& month, std::array<qint64, 31>& days)
{
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        const QString date = table.date(i);
        if (textPart(date, 5, 2) != month)
            continue;
        const double day = numericValue(textPart(date, 7, 2));
        // Only a whole day 1 to 31 has a place on the curve.
        if (day >= 1 && day <= 31 && day == std::floor(day))
            days[size_t(day) - 1] += table.amount(i);
    }
}

} // namespace

DailyTotals monthDailyTotals(const LedgerStore& store, const QString& month)
{
    DailyTotals totals;
    addSide(store.table(Side::Income), month, totals.income);
    addSide(store.table(Side::Expense), month, totals.expense);
    return totals;
}

// Multiplies the step by ten until value/step drops below 100, then rounds up to that step. For
// 8501 the step becomes 100, and (8501 + 99) / 100 * 100 gives 8600.
qint64 roundUpTwoDigits(qint64 value)
{
    if (value <= 0)
        return 0;
    qint64 step = 1;
    while (value / step >= 100)
        step *= 10;
    return (value + step - 1) / step * step;
}

CurveScale curveScale(const DailyTotals& totals, int heightTwips)
{
    CurveScale scale;
    scale.zeroY = heightTwips - 100;
    // Drawn at 15 twips a pixel: a day fits when it lands on one of the area's pixel rows.
    const double lastRow = std::round(heightTwips / 15.0) - 1;
    qint64 highest = 0, lowest = 0;
    bool fits = true;
    for (const auto* side : {&totals.income, &totals.expense}) {
        for (qint64 v : *side) {
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
            // With the default height of 3375, lastRow is 224. A day of 1700 lands at 3275 - 3400
            // = -125 twips, which is row -8, so it does not fit.
            const double row = std::round(scale.y(v) / 15.0);
            if (row < 0 || row > lastRow)
                fits = false;
        }
    }
    if (fits)
        return scale;

    constexpr double kTopMargin = 225;
    scale.fitted = true;
    scale.topValue = roundUpTwoDigits(highest);
    scale.bottomValue = -roundUpTwoDigits(-lowest);
    const double span = scale.zeroY - kTopMargin;
    if (scale.topValue > 0) {
        // The zero line stays where it is while the negative days still show under it.
        scale.twipsPerYuan = span / double(scale.topValue);
        // Negative days may fall at most 85 twips below zero: the 100-twip bottom margin less one
        // pixel row.
        if (double(-scale.bottomValue) * scale.twipsPerYuan <= 100 - 15)
            return scale;
    }
    // Here the span covers both grid lines. With a top of 1000 and a bottom of -1000, there are
    // 3050/2000 = 1.525 twips a yuan, and zero moves up to 225 + 1525 = 1750.
    scale.twipsPerYuan = span / double(scale.topValue - scale.bottomValue);
    scale.zeroY = kTopMargin + double(scale.topValue) * scale.twipsPerYuan;
    return scale;
}

std::array<QPointF, 31> curvePoints(const std::array<qint64, 31>& totals, const CurveScale& scale)
{
    std::array<QPointF, 31> points;
    for (int d = 1; d <= 31; ++d)
        points[size_t(d - 1)] = QPointF(d == 1 ? 0 : 170 * d, scale.y(totals[size_t(d - 1)]));
    return points;
}

QString monthCurveCaption(const QString& todayText)
{
    return todayText.left(8) + u"数据统计曲线"_s;
}
