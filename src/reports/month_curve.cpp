#include "reports/month_curve.h"

#include "base/numeric_value.h"
#include "reports/period_report.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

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

std::array<QPoint, 31> curvePoints(const std::array<qint64, 31>& totals, int heightTwips)
{
    std::array<QPoint, 31> points;
    const qint64 low = -qint64(kCurveCoordinateLimit);
    const qint64 high = qint64(heightTwips) + kCurveCoordinateLimit;
    for (int d = 1; d <= 31; ++d) {
        // A day sums at most 100001 amounts of 32 bits, so twice the sum fits in 64 bits.
        const qint64 y = std::clamp(qint64(heightTwips) - 2 * totals[size_t(d - 1)] - 100, low, high);
        points[size_t(d - 1)] = QPoint(d == 1 ? 0 : 170 * d, int(y));
    }
    return points;
}

QString monthCurveCaption(const QString& todayText)
{
    return todayText.left(8) + u"数据统计曲线"_s;
}
