#include "base/clock.h"
#include "base/gbk.h"
#include "budget/budget_book.h"
#include "budget/budget_view.h"
#include "session/installation.h"
#include "session/session.h"
#include "test_files.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// A store with the expense categories 餐饮, 交通, 住房 and the given expense records.
LedgerStore storeWith(const std::vector<Record>& expenses)
{
    LedgerStore store;
    store.table(Side::Expense) = RecordTable::fromRecords(expenses);
    store.categorySource(Side::Expense) =
        parseCategoryBytes(*gbk::encode(categoryFileText({u"餐饮"_s, u"交通"_s, u"住房"_s})));
    store.categories(Side::Expense) = {u"餐饮"_s, u"交通"_s, u"住房"_s};
    return store;
}

QByteArray gbkOf(const QString& text)
{
    QByteArray bytes;
    if (encodeField(text, QString(), bytes))
        qFatal("not GBK");
    return bytes;
}

// What a month of a category spent, by reading every record's decoded date the plain
// way: eight digits, the month 01 to 12.
std::map<std::pair<int, QString>, qint64> bruteForce(const RecordTable& table)
{
    std::map<std::pair<int, QString>, qint64> sums;
    for (int i = 0; i < table.count(); ++i) {
        const QString date = table.date(i);
        bool digits = date.size() == 8;
        for (QChar c : date)
            digits = digits && c.isDigit() && c.unicode() < 0x80;
        if (!digits)
            continue;
        const int month = QStringView(date).mid(4, 2).toInt();
        if (month < 1 || month > 12)
            continue;
        sums[{QStringView(date).left(6).toInt(), table.category(i)}] += table.amount(i);
        sums[{QStringView(date).left(6).toInt(), u"*"_s}] += table.amount(i);
    }
    return sums;
}

// Random records with odd dates among them and amounts near 2^31.
std::vector<Record> oddRecords(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    static const QString dates[] = {u"20260301"_s,         u"20260331"_s, u"20260415"_s, u"20250301"_s,
                                    u"2026030"_s,          u"202603xx"_s, u"20260001"_s, u"20261301"_s,
                                    u"２０２６０３０１"_s, u""_s,         u"20261231"_s, u"20260199"_s};
    static const QString categories[] = {u"餐饮"_s, u"交通"_s, u"住房"_s, u"不在列表"_s, u"餐饮 "_s};
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        const qint32 amount = random.bounded(4) == 0 ? 2147483647 - random.bounded(100) : random.bounded(5000) - 100;
        records.push_back({dates[random.bounded(12)], amount, categories[random.bounded(5)], u"x"_s});
    }
    return records;
}

void compareWithBruteForce(const LedgerStore& store, const SpendingTally& tally, const BudgetBook& book)
{
    const auto sums = bruteForce(store.table(Side::Expense));
    auto sum = [&](int month, const QString& category) {
        const auto it = sums.find({month, category});
        return it == sums.end() ? qint64(0) : it->second;
    };
    for (int month : {202603, 202604, 202512, 202601, 202612, 202503, 202602}) {
        QCOMPARE(tally.monthTotal(month), sum(month, u"*"_s));
        const BudgetMonthView view = budgetMonthView(store, book, tally, month, QDate(2026, 3, 10));
        qint64 listed = 0;
        for (const QString& c : store.categories(Side::Expense))
            listed += sum(month, c);
        for (const BudgetMonthRow& row : view.rows) {
            if (row.kind == BudgetRowKind::Category)
                QCOMPARE(row.spent, sum(month, row.category));
            else if (row.kind == BudgetRowKind::Other)
                QCOMPARE(row.spent, sum(month, u"*"_s) - listed);
            else {
                QCOMPARE(row.spent, sum(month, u"*"_s));
            }
        }
    }
    const BudgetYearView year = budgetYearView(store, book, tally, 2026);
    for (const BudgetYearRow& row : year.rows) {
        for (int m = 0; m < 12; ++m) {
            if (row.kind == BudgetRowKind::Category)
                QCOMPARE(row.monthSpent[size_t(m)], sum(202601 + m, row.category));
            if (row.kind == BudgetRowKind::Total)
                QCOMPARE(row.monthSpent[size_t(m)], sum(202601 + m, u"*"_s));
        }
    }
}

} // namespace

class TestBudget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Clock::setSource({}); }

    // The month and year sums against a plain sum over every record, with dates that are
    // short, not digits, of month 00 and 13, and totals past 2^31; then again after
    // records were added, changed and taken away, as the tally follows them.
    void sumsMatchEveryRecord()
    {
        LedgerStore store = storeWith(oddRecords(3000, 7));
        SpendingTally tally;
        BudgetBook book;
        syncSpending(store, tally);
        compareWithBruteForce(store, tally, book);
        QVERIFY(tally.monthTotal(202603) > qint64(1) << 31);

        RecordTable& table = store.table(Side::Expense);
        const std::vector<Record> more = oddRecords(200, 8);
        for (const Record& r : more)
            QVERIFY(!table.appendRecord(r));
        tally.recordChanged(table, table.count() - 1);
        for (int position : {0, 17, 1500, table.count() - 1}) {
            RecordLines lines{QByteArray("20260302"), QByteArray("2147483647"), gbkOf(u"交通"_s), QByteArray("y")};
            table.replace(position, lines, 2147483647);
            tally.recordChanged(table, position);
        }
        compareWithBruteForce(store, tally, book);
        for (int i = 0; i < 300; ++i)
            table.removeLast();
        syncSpending(store, tally);
        compareWithBruteForce(store, tally, book);
        // A category added to the list is counted from then on, over every record.
        store.categories(Side::Expense).append(u"不在列表"_s);
        syncSpending(store, tally);
        compareWithBruteForce(store, tally, book);
        QCOMPARE(budgetMonthView(store, book, tally, 202603, {}).rows.size(), size_t(6));
    }

    // A budget holds from its month on until changed: set in March it is seen in April and
    // not in February; a change in May leaves March as it was; an empty change removes it.
    void budgetHoldsFromItsMonthOn()
    {
        BudgetBook book;
        const QByteArray food = gbkOf(u"餐饮"_s);
        QVERIFY(book.set(202603, food, 500));
        QCOMPARE(book.budget(202602, food), std::nullopt);
        QCOMPARE(book.budget(202603, food), 500);
        QCOMPARE(book.budget(202604, food), 500);
        QCOMPARE(book.budget(202703, food), 500);
        QVERIFY(book.set(202605, food, 800));
        QCOMPARE(book.budget(202604, food), 500);
        QCOMPARE(book.budget(202605, food), 800);
        QVERIFY(book.set(202607, food, std::nullopt));
        QCOMPARE(book.budget(202606, food), 800);
        QCOMPARE(book.budget(202607, food), std::nullopt);
        // Already so: nothing to write.
        QVERIFY(!book.set(202608, food, std::nullopt));
        QVERIFY(!book.set(202606, food, 800));
        QCOMPARE(book.budget(202603, gbkOf(u"交通"_s)), std::nullopt);
        // A later change of the same month wins.
        QVERIFY(book.set(202603, food, 450));
        QCOMPARE(book.budget(202604, food), 450);
        QVERIFY(book.setWhole(202603, 3000));
        QCOMPARE(book.wholeBudget(202602), std::nullopt);
        QCOMPARE(book.wholeBudget(202612), 3000);

        // The views: the row's budget, the total of budgets, the pace only this month.
        LedgerStore store = storeWith({{u"20260402"_s, 700, u"餐饮"_s, u"a"_s}, {u"20260403"_s, 5, u"交通"_s, u"b"_s}});
        SpendingTally tally;
        syncSpending(store, tally);
        BudgetMonthView april = budgetMonthView(store, book, tally, 202604, QDate(2026, 4, 15));
        QCOMPARE(april.rows.front().category, u"餐饮"_s);
        QCOMPARE(april.rows.front().budget, 450);
        QCOMPARE(april.rows.front().spent, 700);
        QCOMPARE(april.rows.back().kind, BudgetRowKind::Total);
        QCOMPARE(april.rows.back().budget, 450);
        QCOMPARE(april.rows.back().spent, 705);
        QCOMPARE(april.wholeBudget, 3000);
        QCOMPARE(april.pace, 0.5);
        QCOMPARE(budgetMonthView(store, book, tally, 202602, QDate(2026, 4, 15)).pace, std::nullopt);
        QCOMPARE(budgetMonthView(store, book, tally, 202602, QDate(2026, 4, 15)).rows.front().budget, std::nullopt);
        const BudgetYearView year = budgetYearView(store, book, tally, 2026);
        QCOMPARE(year.rows.front().budget(), 450 * 2 + 800 * 2);
        QCOMPARE(year.rows.back().monthBudgets[2], 3000);

        // The expense screen's line for a record of that month.
        const auto line = budgetLineFor(store, book, tally, 0, QDate(2026, 4, 20));
        QVERIFY(line);
        QCOMPARE(line->text, u"本月餐饮已超预算 250 元"_s);
        QVERIFY(line->over);
        QVERIFY(book.set(202604, food, 820));
        QCOMPARE(budgetLineFor(store, book, tally, 0, QDate(2026, 4, 20))->text, u"本月餐饮预算剩余 120 元"_s);
        QCOMPARE(budgetLineFor(store, book, tally, 0, QDate(2026, 5, 1))->text, u"2026年04月餐饮预算剩余 120 元"_s);
        QCOMPARE(budgetLineFor(store, book, tally, 1, QDate(2026, 4, 20)), std::nullopt);
    }

    // The file: read and written back byte for byte, a line that cannot be read kept as it
    // is and named, a change added as a line of its own in GBK with CR LF.
    void fileKeepsItsBytes()
    {
        const QByteArray food = gbkOf(u"餐饮"_s);
        const QByteArray text = "202603\t" + food +
                                "\t500\r\n" // a category
                                "hello\r\n" // not a change
                                "202613\t" +
                                food +
                                "\t5\r\n" // month 13
                                "202604\t" +
                                food +
                                "\t-5\r\n" // negative
                                "202604\t" +
                                food +
                                "\t2147483648\r\n"
                                "\r\n"                  // an empty line is no change
                                "202604\t\xff\xfe\t7\n" // foreign bytes, LF alone
                                "202605\t3000";         // the whole month, no line end
        BudgetBook book = BudgetBook::fromFileBytes(text);
        QCOMPARE(book.fileBytes(), text);
        QCOMPARE(book.unreadableLines(), (QList<int>{2, 3, 4, 5}));
        QCOMPARE(book.budget(202612, food), 500);
        QCOMPARE(book.budget(202604, QByteArray("\xff\xfe")), 7);
        QCOMPARE(book.wholeBudget(202605), 3000);

        QVERIFY(book.set(202606, gbkOf(u"交通"_s), 80));
        QCOMPARE(book.fileBytes(), text + "\r\n202606\t" + gbkOf(u"交通"_s) + "\t80\r\n");
        QVERIFY(book.setWhole(202607, std::nullopt));
        QVERIFY(book.fileBytes().endsWith("\t80\r\n202607\t\r\n"));
        // What it wrote reads back as the same budgets.
        const BudgetBook again = BudgetBook::fromFileBytes(book.fileBytes());
        QCOMPARE(again.fileBytes(), book.fileBytes());
        QCOMPARE(again.budget(202606, gbkOf(u"交通"_s)), 80);
        QCOMPARE(again.wholeBudget(202607), std::nullopt);
        QCOMPARE(again.unreadableLines(), book.unreadableLines());
    }

    void typedBudgets_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("yuan"); // -1: removed
        QTest::addColumn<QString>("problem");
        QTest::newRow("whole") << u" 1500 "_s << qint64(1500) << QString();
        QTest::newRow("zero") << u"0"_s << qint64(0) << QString();
        QTest::newRow("leading zeros") << u"00042"_s << qint64(42) << QString();
        QTest::newRow("largest") << u"2147483647"_s << qint64(2147483647) << QString();
        QTest::newRow("empty removes") << u"  "_s << qint64(-1) << QString();
        QTest::newRow("fraction") << u"12.5"_s << qint64(-1) << u"预算要填整数元，例如 1500；清空则取消预算。"_s;
        QTest::newRow("letters") << u"abc"_s << qint64(-1) << u"预算要填整数元，例如 1500；清空则取消预算。"_s;
        QTest::newRow("full width") << u"１５"_s << qint64(-1) << u"预算要填整数元，例如 1500；清空则取消预算。"_s;
        QTest::newRow("negative") << u"-5"_s << qint64(-1) << u"预算不能是负数。"_s;
        QTest::newRow("beyond") << u"2147483648"_s << qint64(-1) << u"预算最多 2147483647 元。"_s;
        QTest::newRow("far beyond") << u"99999999999999999999"_s << qint64(-1) << u"预算最多 2147483647 元。"_s;
    }
    void typedBudgets()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, yuan);
        QFETCH(QString, problem);
        const BudgetInput input = parseBudgetInput(typed);
        QCOMPARE(input.problem.value_or(QString()), problem);
        QCOMPARE(input.yuan.value_or(-1), yuan);
    }

    // Through the session: a missing file is no budget; a damaged one is told once and
    // saves; a change goes through the day's backup; a file that cannot be read leaves
    // the ledger loaded and the file untouched.
    void sessionLoadsAndSavesBudgets()
    {
        QTemporaryDir dir;
        Clock::setSource([] { return QDate(2026, 3, 12); });
        ensureInstallation(dir.path(), u"mirabolt"_s);
        const QString path = dir.filePath(BudgetBook::fileName());
        {
            Session session(dir.filePath(u"tallumo"_s));
            session.account().nameField = u"user"_s;
            QVERIFY(!session.loadLedger());
            QVERIFY(!session.budgets().anyBudget());
            QVERIFY(session.loadNotices().isEmpty());
        }
        const QByteArray damaged = "202603\t" + gbkOf(u"餐饮"_s) + "\t500\r\nnonsense\r\n";
        writeFileBytes(path, damaged);
        {
            Session session(dir.filePath(u"tallumo"_s));
            session.account().nameField = u"user"_s;
            QVERIFY(!session.loadLedger());
            QCOMPARE(session.loadNotices().size(), 1);
            QVERIFY(session.loadNotices().front().contains(u"第 2 行"_s));
            QVERIFY(session.budgets().set(202603, gbkOf(u"交通"_s), 90));
            QVERIFY(!session.saveBudgets());
            QCOMPARE(fileBytes(path), damaged + "202603\t" + gbkOf(u"交通"_s) + "\t90\r\n");
            QCOMPARE(fileBytes(dir.filePath(u"backup/20260312/yusuan.ini"_s)), damaged);
        }
        // A folder in the file's place: the start goes on, budgets cannot be changed.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkpath(BudgetBook::fileName() + u"/inside"_s));
        QCOMPARE(installationFileProblem(dir.path()), std::nullopt);
        Session session(dir.filePath(u"tallumo"_s));
        session.account().nameField = u"user"_s;
        QVERIFY(!session.loadLedger());
        QVERIFY(session.budgetsLocked());
        QVERIFY(session.budgets().set(202603, gbkOf(u"交通"_s), 90));
        QVERIFY(session.saveBudgets());
        QVERIFY(QFileInfo(path).isDir());
        // Its name and its leftovers belong to the installation.
        writeFileBytes(dir.filePath(u".yusuan.ini.tallumo-save-a1B2c3"_s), "half");
        QVERIFY(removeSaveLeftovers(dir.path()).contains(dir.filePath(u".yusuan.ini.tallumo-save-a1B2c3"_s)));
        QVERIFY(installationFiles(dir.path()).contains(path));
        QVERIFY(installationFiles(dir.path()).contains(QDir(dir.filePath(u"user/user7"_s)).filePath(u"yusuan.ini"_s)));
    }
};

QTEST_GUILESS_MAIN(TestBudget)
#include "test_budget.moc"
