/*
 * Fills a fixed template with the store's remaining amount and each table's total and count, every
 * number written by QString::number.
 */
#include "reports/summary.h"

using namespace Qt::StringLiterals;

QString summaryText(const LedgerStore& store)
{
    const RecordTable& income = store.table(Side::Income);
    const RecordTable& expense = store.table(Side::Expense);
    return u"目前剩余金额：%1元\r\n收支总金额：%2元  收支总笔数：%3\r\n支出总金额：%4元  支出总笔数：%5\r\n"_s.arg(
        QString::number(store.remaining()), QString::number(income.total()), QString::number(income.count()),
        QString::number(expense.total()), QString::number(expense.count()));
}
