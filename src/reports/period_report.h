#pragma once

#include "ledger/ledger_store.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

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

// How the lines of a report are ended.
enum class ReportLayout {
    // Every line ended by CR LF, as the report is saved.
    Text,
    // For a text box: the same lines, but a paragraph break (LF) only after every
    // kRecordsPerParagraph-th record and after the last line; the other lines end with a
    // line separator (U+2028). A box then holds one paragraph for several records
    // instead of one for each line, and takes a report of a million lines many times
    // faster. Read back as plain text it is the report with LF line ends.
    Box,
};
inline constexpr int kRecordsPerParagraph = 5;

// BuildPeriodReport: the report text of one period. Nothing when the options ask for
// no report (both boxes clear, or a box greyed): the report box then keeps what it
// shows. The key is matched exactly as typed; the totals are 64-bit, so a period whose
// amounts pass the 32-bit range still adds up truly.
std::optional<QString> BuildPeriodReport(PeriodKind kind, const QString& key, ReportOptions options,
                                         const LedgerStore& store, PeriodReportState& state,
                                         ReportLayout layout = ReportLayout::Text);

// Characters from..from+length-1 (counting from 1) of a text; a part beyond its end is
// empty.
QStringView textPart(QStringView text, qsizetype from, qsizetype length);

// Records chosen from the ledger, as positions in each side's table, in table order.
struct RecordPositions : PerSide<std::vector<int>>
{
    const std::vector<int>& of(Side side) const { return (*this)[side]; }
    size_t size() const { return income.size() + expense.size(); }
};

// Every record of the ledger.
RecordPositions allPositions(const LedgerStore& store);

// The records a period report lists: the same selection as BuildPeriodReport with the
// quarter months it used (the state after the report), and only the sides the options
// include. Nothing when the options ask for no report.
std::optional<RecordPositions> periodPositions(PeriodKind kind, const QString& key, ReportOptions options,
                                               const LedgerStore& store, const std::array<QString, 3>& quarterMonths);
