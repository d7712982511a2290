#pragma once

#include "ledger/ledger_store.h"

#include <QString>

#include <array>
#include <optional>

// The three kinds of period report of the statistics screen.
enum class PeriodKind { Month, Quarter, Year };

// What the report procedure keeps between requests: the totals of the last report and
// the months of the last recognised quarter (empty until a quarter name is chosen).
struct PeriodReportState
{
    qint64 incomeTotal = 0;
    qint64 expenseTotal = 0;
    std::array<QString, 3> quarterMonths;
};

// Check box values as a check box holds them: 0 clear, 1 checked, 2 greyed.
struct ReportOptions
{
    int income = 1;  // Check1, 收支统计
    int expense = 1; // Check2, 支出统计
};

// BuildPeriodReport: the report text of one period, every line ended by CR LF.
// Nothing when the options ask for no report (both boxes clear, or a box greyed): the
// report box then keeps what it shows. The key is matched exactly as typed; the totals
// are 64-bit, so a period whose amounts pass the 32-bit range still adds up truly.
std::optional<QString> BuildPeriodReport(PeriodKind kind, const QString& key, ReportOptions options,
                                         const LedgerStore& store, PeriodReportState& state);

// Characters from..from+length-1 (counting from 1) of a text; a part beyond its end is
// empty.
QStringView textPart(QStringView text, qsizetype from, qsizetype length);
