/*
 * Builds the benchmark ledgers from seeded random records and reads this process's memory figures
 * from /proc. makeRecords draws every value from one mt19937 seeded by the caller. LedgerFixture
 * saves two such tables, seed 1 as income and seed 2 as expense, with the starter categories into
 * its temporary folder. The memory helpers read single fields of /proc/self/status, and
 * resetPeakResident trims the heap before it clears the peak.
 */
#include "bench_data.h"

#include "session/installation.h"

#include <QDate>

#include <malloc.h>

#include <fstream>
#include <random>
#include <string>

using namespace Qt::StringLiterals;

namespace {

QString randomChinese(std::mt19937& rng, int minLen, int maxLen)
{
    // Common characters from the CJK block that GBK holds.
    static const QString pool = u"超市午饭晚餐早点地铁公交打车水果蔬菜衣服鞋子房租电费水费燃气话费网费书籍电影"
                                u"药品医院学费礼物红包工资奖金兼职理财利息退款报销家具电器维修保险旅游酒店机票"_s;
    std::uniform_int_distribution<int> len(minLen, maxLen);
    // The top is size - 1 because uniform_int_distribution includes both ends.
    std::uniform_int_distribution<int> pick(0, int(pool.size()) - 1);
    QString s;
    // The length is drawn before the characters, so the generator's order of draws is part of what
    // a seed gives.
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        s += pool[pick(rng)];
    return s;
}

} // namespace

std::vector<Record> makeRecords(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> amount(1, 5000);
    // Days 0 to 1825 from 2019-01-01 end on 2023-12-31, since 2020 has 366 days.
    std::uniform_int_distribution<int> day(0, 5 * 365);
    const QDate start(2019, 1, 1);
    std::vector<Record> records(static_cast<size_t>(count));
    // Each record draws day, amount, category and description in that order; reordering these
    // lines changes every record of a seed.
    for (Record& r : records) {
        r.date = start.addDays(day(rng)).toString(u"yyyyMMdd"_s);
        r.amount = amount(rng);
        r.category = randomChinese(rng, 2, 12);
        r.description = randomChinese(rng, 2, 12);
    }
    return records;
}

LedgerFixture::LedgerFixture(int perSide, bool keepIncome)
{
    income = RecordTable::fromRecords(makeRecords(perSide, 1));
    const RecordTable expense = RecordTable::fromRecords(makeRecords(perSide, 2));
    const QString d = dir.path();
    // A save reports failure as true; the first failing save stops the rest and aborts.
    if (saveRecords(d, Side::Income, income) || saveRecords(d, Side::Expense, expense) ||
        saveCategories(d, Side::Income, starterCategories(true)) ||
        saveCategories(d, Side::Expense, starterCategories(false)))
        std::abort();
    // The income file stays on disk; only the copy in memory is dropped.
    if (!keepIncome)
        income = {};
}

bool PaintWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        painted = true;
    // Returning false lets the paint event still reach the widget.
    return false;
}

namespace {

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            long kib = 0;
            status >> kib;
            return kib;
        }
        // Each key is the first token of its line, colon included, so the rest of a line is
        // skipped; a missing field gives 0.
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

} // namespace

long peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

long residentKiB()
{
    return statusKiB("VmRSS:");
}

void handMemoryBack()
{
    malloc_trim(0);
}

void resetPeakResident()
{
    // Hand freed memory back first, so the new peak starts from what is really in use.
    handMemoryBack();
    std::ofstream("/proc/self/clear_refs") << "5";
}
