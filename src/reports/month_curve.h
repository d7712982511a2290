#pragma once

#include "ledger/ledger_store.h"

#include <QPoint>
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

// The 31 points of one curve, in twips inside the drawing area of the given height:
// day 1 at x = 0, day d at x = 170 * d, y = height - 2 * total - 100 (2 twips a yuan,
// zero at 100 above the bottom). A point far outside the area is held at
// kCurveCoordinateLimit above or below it, so coordinates cannot overflow; the part of
// the curve inside the area is the same.
inline constexpr int kCurveCoordinateLimit = 1'000'000;
std::array<QPoint, 31> curvePoints(const std::array<qint64, 31>& totals, int heightTwips = kCurveAreaHeight);

// The caption of the curve window: the first eight characters of the today text
// (yyyy年mm月) followed by 数据统计曲线.
QString monthCurveCaption(const QString& todayText);
