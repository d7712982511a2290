#pragma once

#include "ledger/ledger_store.h"

#include <QPointF>
#include <QString>

#include <array>

// The drawing area of the month curve, in twips: 5445 wide, 3375 high.
inline constexpr int kCurveAreaWidth = 5445;
inline constexpr int kCurveAreaHeight = 3375;

// The income and expense of each day 1 to 31 of one month (index 0 is day 1), summed
// over every year of the ledger. 64-bit, so no day's sum can wrap.
struct DailyTotals
{
    std::array<qint64, 31> income{};
    std::array<qint64, 31> expense{};
};

// The daily totals of the month given as two digits ("01" to "12"). A record counts
// when characters 5-6 of its date equal the month; its day is the numeric value of
// characters 7-8, and a day outside 1 to 31 is left out.
DailyTotals monthDailyTotals(const LedgerStore& store, const QString& month);

// How amounts map onto the drawing area's height, in twips from its top.
//
// As designed the scale is fixed: 2 twips a yuan, zero 100 twips above the bottom.
// That scale is kept whenever every day of both curves falls on a visible pixel row, so
// a small ledger draws as it always did. When a day lies above or below the area, the
// scale is fitted instead: the largest magnitude, rounded up to two significant digits,
// becomes a grid line 225 twips below the top (or above the zero line's margin for
// negative days), and the zero line stays 100 twips above the bottom while the negative
// days fit under it, else it moves up just enough for them.
struct CurveScale
{
    double twipsPerYuan = 2.0;
    double zeroY = kCurveAreaHeight - 100;
    bool fitted = false;
    qint64 topValue = 0;    // fitted: the value of the top grid line, 0 when no day is above zero
    qint64 bottomValue = 0; // fitted: the (negative) value of the bottom grid line, 0 when none

    double y(qint64 value) const { return zeroY - twipsPerYuan * double(value); }
};
CurveScale curveScale(const DailyTotals& totals, int heightTwips = kCurveAreaHeight);

// The 31 points of one curve, in twips inside the drawing area: day 1 at x = 0, day d at
// x = 170 * d, y from the scale. In floating point, so nothing wraps or is held back.
std::array<QPointF, 31> curvePoints(const std::array<qint64, 31>& totals, const CurveScale& scale);

// A value rounded up to two significant digits (8500 stays, 8501 gives 8600); 0 and
// below give 0.
qint64 roundUpTwoDigits(qint64 value);

// The caption of the curve window: the first eight characters of the today text
// (yyyy年mm月) followed by 数据统计曲线.
QString monthCurveCaption(const QString& todayText);
