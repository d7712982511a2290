#pragma once

#include "ledger/ledger_files.h"

#include <QString>

#include <vector>

// One bar of the category chart: a category, the sum of its records' amounts and how
// many records it holds.
struct CategorySum
{
    QString category;
    qint64 sum = 0;
    int count = 0;

    bool operator==(const CategorySum&) const = default;
};

// One side of the category chart: its bars, largest sum first, and the side's total.
struct CategorySplit
{
    std::vector<CategorySum> rows;
    qint64 total = 0;
    int count = 0;
};

// The name of the bar that sums every category beyond the largest ones.
inline constexpr char16_t kOtherCategories[] = u"其他";
// Its name when a category of the ledger shown among the bars is itself named 其他.
inline constexpr char16_t kOtherCategoriesBeside[] = u"其他（合计）";

// The records at the given positions of the table, summed by category (64-bit). The
// bars are sorted by sum, largest first (equal sums in the order the categories first
// appear among the records); the categories beyond the `largest` biggest are summed
// into one last bar named 其他 (其他（合计） when a bar shown is a category named 其他).
CategorySplit categorySplit(const RecordTable& table, const std::vector<int>& positions, int largest = 12);

// A share of the side's total in percent, with one decimal ("37.5%"; a share that rounds
// to zero is "0.0%", never "-0.0%"); empty when the total is not above zero, where a
// share means nothing.
QString shareText(qint64 sum, qint64 total);
