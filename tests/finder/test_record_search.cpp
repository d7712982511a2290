/*
 * Checks the record search without any window. Typed SearchFields go through parseSearch, which
 * gives either a RecordQuery or the bad field with a problem text. searchRecords applies the query
 * to a LedgerStore and returns record positions and sums per side, which searchSummary turns into
 * the status line. A RecordTextIndex is handed to each search and kept between searches, so tables
 * are changed, shortened, lengthened or replaced in between, and each answer is checked against a
 * fresh index or a direct scan of the texts. prepare starts decoding on a worker thread before any
 * search.
 */
#include "base/gbk.h"
#include "finder/record_search.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Positions = std::vector<int>;

// Six income and four expense records with known answers: short and non-numeric dates,
// Latin words in both cases, a negative amount, two amounts at the 32-bit limit, and a
// description whose bytes are not all GBK.
LedgerStore fixture()
{
    // The expected lists in queries_data are indexes into these tables in this order, so moving or
    // inserting a record here changes the answer of every row.
    LedgerStore store;
    store.table(Side::Income) = RecordTable::fromRecords({
        {u"20050101"_s, 500, u"工资"_s, u"一月工资"_s},
        {u"20050215"_s, 1200, u"奖金"_s, u"Bonus Q1"_s},
        {u"2005"_s, 30, u"其他"_s, u"短日期"_s},
        {u"abcdefgh"_s, 40, u"其他"_s, u"非数字日期"_s},
        {u"20051231"_s, 2147483647, u"理财"_s, u"大额收益"_s},
        {u"20060101"_s, 2147483647, u"理财"_s, u"大额收益二"_s},
    });
    RecordTable& expense = store.table(Side::Expense);
    expense = RecordTable::fromRecords({
        {u"20050102"_s, 50, u"餐饮"_s, u"午饭"_s},
        {u"20050310"_s, -20, u"退款"_s, u"午饭退款"_s},
        {u"20050311"_s, 80, u"交通"_s, u"打车 回家"_s},
    });
    // Raw lines let the description hold bytes that are not GBK text. This record becomes expense
    // position 3, which the abc row must still find.
    expense.append({QByteArray("20050401"), QByteArray("15"), *gbk::encode(u"餐饮"),
                    QByteArray("\xff"
                               "abc\xff")},
                   15);
    return store;
}

// Arguments follow the form's fields: words, from, to, minimum, maximum, then the side, which
// defaults to both. An empty QString is an unfilled field.
SearchFields fields(const QString& words, const QString& from = {}, const QString& to = {}, const QString& min = {},
                    const QString& max = {}, SideChoice side = SideChoice::Both)
{
    return {words, from, to, min, max, side};
}

} // namespace

// QTest::addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(SearchFields)
Q_DECLARE_METATYPE(SearchField)
Q_DECLARE_METATYPE(Positions)

class TestRecordSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void queries_data()
    {
        QTest::addColumn<SearchFields>("typed");
        QTest::addColumn<Positions>("income");
        QTest::addColumn<Positions>("expense");
        const Positions none;
        QTest::newRow("empty query: every record")
            << fields({}) << Positions{0, 1, 2, 3, 4, 5} << Positions{0, 1, 2, 3};
        // Ordinary and full-width spaces both separate words, so a field holding only spaces
        // counts as empty.
        QTest::newRow("only spaces") << fields(u"  \u3000 "_s) << Positions{0, 1, 2, 3, 4, 5} << Positions{0, 1, 2, 3};
        QTest::newRow("word in description") << fields(u"午饭"_s) << none << Positions{0, 1};
        QTest::newRow("word in category or description") << fields(u"工资"_s) << Positions{0} << none;
        QTest::newRow("every word must occur") << fields(u"午饭 退款"_s) << none << Positions{1};
        QTest::newRow("words in any order, full-width space") << fields(u"回家\u3000打车"_s) << none << Positions{2};
        QTest::newRow("Latin letters, any case") << fields(u"bONUS q1"_s) << Positions{1} << none;
        // 饮午 would span the end of the category 餐饮 and the start of the description 午饭. The two
        // fields are searched apart, so nothing matches.
        QTest::newRow("no match across category and description") << fields(u"饮午"_s) << none << none;
        QTest::newRow("non-GBK record found by its other text") << fields(u"abc"_s) << none << Positions{3};
        QTest::newRow("category") << fields(u"餐饮"_s) << none << Positions{0, 3};
        // Both bounds of 2005 cover the whole year. Yet income 2 (date 2005) and 3 (abcdefgh) are
        // left out, because only eight-digit dates take part; 20060101 falls after the range.
        QTest::newRow("year: eight-digit dates only")
            << fields({}, u"2005"_s, u"2005"_s) << Positions{0, 1, 4} << Positions{0, 1, 2, 3};
        // A lone lower bound: 200502 admits 20050215 and every later date, 20060101 included.
        QTest::newRow("from a month") << fields({}, u"200502"_s) << Positions{1, 4, 5} << Positions{1, 2, 3};
        QTest::newRow("to a day, inclusive") << fields({}, {}, u"20050215"_s) << Positions{0, 1} << Positions{0};
        // A month as the upper bound reaches its last day. 20050310 lies before the from day, so
        // only expense 2 (20050311) remains.
        QTest::newRow("day to end of month") << fields({}, u"20050311"_s, u"200503"_s) << none << Positions{2};
        QTest::newRow("dates with spaces around") << fields({}, u" 2006 "_s) << Positions{5} << none;
        // Bounds include their own value: minimum 50 keeps the expense of exactly 50 and drops 15
        // and -20.
        QTest::newRow("minimum, inclusive") << fields({}, {}, {}, u"50"_s) << Positions{0, 1, 4, 5} << Positions{0, 2};
        QTest::newRow("maximum zero: negative amount") << fields({}, {}, {}, {}, u"0"_s) << none << Positions{1};
        QTest::newRow("negative bounds") << fields({}, {}, {}, u"-20"_s, u"-20"_s) << none << Positions{1};
        QTest::newRow("bounds at the 32-bit limit") << fields({}, {}, {}, u"2147483647"_s) << Positions{4, 5} << none;
        QTest::newRow("income only") << fields({}, {}, {}, {}, {}, SideChoice::Income) << Positions{0, 1, 2, 3, 4, 5}
                                     << none;
        QTest::newRow("expense only, with a word")
            << fields(u"午饭"_s, {}, {}, {}, {}, SideChoice::Expense) << none << Positions{0, 1};
        QTest::newRow("word on the other side")
            << fields(u"午饭"_s, {}, {}, {}, {}, SideChoice::Income) << none << none;
        // Every condition must hold at once. Only 午饭退款 contains 饭, is dated in March and has an
        // amount (-20) between -100 and 0.
        QTest::newRow("all fields together")
            << fields(u"饭"_s, u"200503"_s, u"2005"_s, u"-100"_s, u"0"_s) << none << Positions{1};
    }
    void queries()
    {
        QFETCH(SearchFields, typed);
        QFETCH(Positions, income);
        QFETCH(Positions, expense);
        const LedgerStore store = fixture();
        const ParsedSearch parsed = parseSearch(typed);
        // A query that fails to parse leaves nothing to search, so its problem text is printed.
        QVERIFY2(parsed.query, qPrintable(parsed.problem));
        RecordTextIndex texts;
        const SearchResult result = searchRecords(store, *parsed.query, texts);
        QCOMPARE(result.of(Side::Income), income);
        QCOMPARE(result.of(Side::Expense), expense);
    }

    // The sums pass the 32-bit range and are exact; the status line names each side searched.
    void sumsAndSummary()
    {
        const LedgerStore store = fixture();
        RecordTextIndex texts;
        const SearchResult all = searchRecords(store, *parseSearch(fields({})).query, texts);
        // 500 + 1200 + 30 + 40 + 2 × 2147483647 = 4294969064, past the 32-bit range.
        QCOMPARE(all.sumOf(Side::Income), Q_INT64_C(4294969064));
        // 50 − 20 + 80 + 15 = 125: the negative amount subtracts.
        QCOMPARE(all.sumOf(Side::Expense), Q_INT64_C(125));
        QCOMPARE(searchSummary(all, SideChoice::Both), u"找到 10 笔：收入 6 笔 4294969064 元，支出 4 笔 125 元"_s);
        const SearchResult income =
            searchRecords(store, *parseSearch(fields({}, {}, {}, {}, {}, SideChoice::Income)).query, texts);
        QCOMPARE(searchSummary(income, SideChoice::Income), u"找到 6 笔：收入 6 笔 4294969064 元"_s);
        const SearchResult nothing = searchRecords(store, *parseSearch(fields(u"没有这个词"_s)).query, texts);
        // The chosen side is named even when nothing was found, with a count and sum of zero.
        QCOMPARE(searchSummary(nothing, SideChoice::Expense), u"找到 0 笔：支出 0 笔 0 元"_s);
    }

    void badInput_data()
    {
        QTest::addColumn<SearchFields>("typed");
        QTest::addColumn<SearchField>("field");
        QTest::addColumn<QString>("problem");
        QTest::newRow("letters in a date") << fields({}, u"2005x"_s) << SearchField::From << u"起始日期不对"_s;
        QTest::newRow("five digits") << fields({}, u"20051"_s) << SearchField::From << u"起始日期不对"_s;
        QTest::newRow("full-width digits") << fields({}, {}, u"２００５"_s) << SearchField::To << u"截止日期不对"_s;
        QTest::newRow("month 13") << fields({}, {}, u"200513"_s) << SearchField::To << u"截止日期不对"_s;
        QTest::newRow("day 32") << fields({}, {}, u"20050132"_s) << SearchField::To << u"截止日期不对"_s;
        // Neither date is malformed, but 2006 starts after the end of 200512, and the problem is
        // charged to the From field.
        QTest::newRow("from after to") << fields({}, u"2006"_s, u"200512"_s) << SearchField::From
                                       << u"起始日期晚于截止日期"_s;
        QTest::newRow("fraction") << fields({}, {}, {}, u"1.5"_s) << SearchField::Minimum << u"最小金额不对"_s;
        QTest::newRow("not a number") << fields({}, {}, {}, {}, u"abc"_s) << SearchField::Maximum << u"最大金额不对"_s;
        QTest::newRow("sign alone") << fields({}, {}, {}, {}, u"-"_s) << SearchField::Maximum << u"最大金额不对"_s;
        QTest::newRow("beyond 64 bits") << fields({}, {}, {}, u"99999999999999999999"_s) << SearchField::Minimum
                                        << u"最小金额不对"_s;
        // With 10 above 5, the problem is reported on Minimum, not on Maximum.
        QTest::newRow("minimum above maximum")
            << fields({}, {}, {}, u"10"_s, u"5"_s) << SearchField::Minimum << u"最小金额大于最大金额"_s;
    }
    void badInput()
    {
        QFETCH(SearchFields, typed);
        QFETCH(SearchField, field);
        QFETCH(QString, problem);
        const ParsedSearch parsed = parseSearch(typed);
        // A bad field yields no query at all, so a search never runs on only part of the fields.
        QVERIFY(!parsed.query);
        QCOMPARE(parsed.badField, field);
        // Only the start is compared, so the problem text may carry more detail after it.
        QVERIFY2(parsed.problem.startsWith(problem), qPrintable(parsed.problem));
    }

    // The kept texts and dates follow the table: an added record is read at the next
    // search, a changed one once it is named, also after many changes have packed the
    // buffer.
    void textIndexFollowsChanges()
    {
        LedgerStore store = fixture();
        RecordTable& expense = store.table(Side::Expense);
        RecordTextIndex texts;
        // Parsed once and reused, so every later search goes through the same index while the
        // table changes under it.
        const RecordQuery lunch = *parseSearch(fields(u"午饭"_s)).query;
        QCOMPARE(searchRecords(store, lunch, texts).of(Side::Expense), (Positions{0, 1}));

        const auto lines = [](const QString& description) {
            return RecordLines{QByteArray("20050501"), QByteArray("9"), *gbk::encode(u"餐饮"),
                               *gbk::encode(description)};
        };
        // Becomes position 4. The next search reads it through the same index without being told
        // of it.
        expense.append(lines(u"午饭加餐"_s), 9);
        QCOMPARE(searchRecords(store, lunch, texts).of(Side::Expense), (Positions{0, 1, 4}));
        // A field ending in half a character leaves the records after it in their place.
        expense.append({QByteArray("20050502"), QByteArray("9"), *gbk::encode(u"其他"), QByteArray("x\x81")}, 9);
        expense.append(lines(u"夜宵"_s), 9);
        // A new index must still place 夜宵 at 6 and x at 5, so the broken tail of record 5 must not
        // shift the records after it.
        RecordTextIndex fresh;
        QCOMPARE(searchRecords(store, *parseSearch(fields(u"夜宵"_s)).query, fresh).of(Side::Expense), (Positions{6}));
        QCOMPARE(searchRecords(store, *parseSearch(fields(u"x"_s)).query, fresh).of(Side::Expense), (Positions{5}));
        // Position 6 and then position 5 are taken off, leaving five records.
        expense.removeLast();
        expense.removeLast();
        // Fifty rewrites of position 0 alternate 晚饭 and 午饭. The last round, 49, is odd and leaves
        // 午饭.
        for (int round = 0; round < 50; ++round)
            expense.replace(0, lines(round % 2 ? u"午饭"_s : u"晚饭"_s), 9);
        expense.replace(4, lines(u"早点"_s), 9);
        // Position 0 reads 午饭 again, 1 is 午饭退款, and 4 has lost 午饭加餐 to 早点, so the answer is 0 and
        // 1.
        QCOMPARE(searchRecords(store, lunch, texts).of(Side::Expense), (Positions{0, 1}));
        expense.replace(0, lines(u"晚饭"_s), 9);
        QCOMPARE(searchRecords(store, lunch, texts).of(Side::Expense), (Positions{1}));
        QCOMPARE(searchRecords(store, *parseSearch(fields(u"早点"_s)).query, texts).of(Side::Expense), (Positions{4}));

        // The kept dates follow as well: a changed date, an added record, the last one
        // taken off and another added in its place.
        const auto dated = [](const char* date) {
            return RecordLines{QByteArray(date), QByteArray("9"), *gbk::encode(u"餐饮"), *gbk::encode(u"午饭")};
        };
        const RecordQuery march = *parseSearch(fields({}, u"200503"_s, u"200503"_s)).query;
        const RecordQuery yearZero = *parseSearch(fields({}, u"0000"_s, u"0000"_s)).query;
        // Expense 1 and 2 are dated in March. Positions 0 and 4 carry 20050501 from lines, and 3
        // is in April.
        QCOMPARE(searchRecords(store, march, texts).of(Side::Expense), (Positions{1, 2}));
        expense.replace(2, dated("00000101"), 9);
        expense.append(dated("20050331"), 9);
        // Position 2 now lies in year zero, and the new position 5 is on the 31st, so March gives
        // 1 and 5.
        QCOMPARE(searchRecords(store, march, texts).of(Side::Expense), (Positions{1, 5}));
        QCOMPARE(searchRecords(store, yearZero, texts).of(Side::Expense), (Positions{2}));
        expense.removeLast();
        expense.append(dated("20050401"), 9);
        // The record put back at position 5 is dated in April, so a kept date left over from the
        // removed 20050331 would wrongly match.
        QCOMPARE(searchRecords(store, march, texts).of(Side::Expense), (Positions{1}));
        expense.removeLast();
        // Position 2, now in year 0000, is left out; the other four are in 2005.
        QCOMPARE(searchRecords(store, *parseSearch(fields({}, u"2005"_s)).query, texts).of(Side::Expense),
                 (Positions{0, 1, 3, 4}));
    }

    // Over many blocks of records, after changes in the middle, records taken off across a
    // block's edge and new ones added, every word search still finds exactly the records
    // whose text holds the word, including words that occur in every record.
    void manyRecordsAgainstEveryText()
    {
        LedgerStore store;
        RecordTable& income = store.table(Side::Income);
        const auto lines = [](int n) {
            // Every third number gets Taxi instead of 午饭, and every fifth gets the category 交通, so
            // each word below matches a different spread of records; 号 ends every description.
            const QString description = (n % 3 ? u"午饭"_s : u"Taxi"_s) + QString::number(n) + u"号"_s;
            return RecordLines{QByteArray("20050101"), QByteArray::number(n),
                               *gbk::encode(n % 5 ? u"餐饮"_s : u"交通"_s), *gbk::encode(description)};
        };
        for (int n = 0; n < 150; ++n)
            income.append(lines(n), n);
        const auto check = [&](RecordTextIndex& texts) {
            for (const QString& word : {u"午饭"_s, u"taxi"_s, u"号"_s, u"7号"_s, u"交通"_s, u"1"_s, u"饮午"_s}) {
                Positions expected;
                for (int i = 0; i < income.count(); ++i) {
                    // The expected answer scans the decoded texts directly. Category and
                    // description are joined by a line break so a word cannot span both, and the
                    // text is lowered so Latin letters match in any case.
                    const QString text = income.category(i) + u"\n"_s + income.description(i);
                    if (text.toLower().contains(word))
                        expected.push_back(i);
                }
                const SearchResult found = searchRecords(store, *parseSearch(fields(word)).query, texts);
                QCOMPARE(found.of(Side::Income), expected);
            }
        };
        RecordTextIndex texts;
        check(texts);
        for (int position : {70, 33, 31, 32, 149})
            income.replace(position, lines(1000 + position), 1);
        check(texts);
        // From 150 records down to 95.
        for (int n = 0; n < 55; ++n)
            income.removeLast();
        check(texts);
        // Back up to 135 records, with new texts.
        for (int n = 0; n < 40; ++n)
            income.append(lines(2000 + n), n);
        check(texts);
        // As many taken off as added again between two searches; then other tables put in
        // the place of the one searched, copied and moved, of the same length.
        for (int n = 0; n < 3; ++n)
            income.removeLast();
        // Three off and three on leave the count at 135, while the last three texts differ.
        for (int n = 0; n < 3; ++n)
            income.append(lines(3000 + n), n);
        check(texts);
        RecordTable other;
        for (int n = 0; n < income.count(); ++n)
            other.append(lines(4000 + n), n);
        // Copy assignment puts a whole other table of the same length in place.
        income = other;
        check(texts);
        const int count = income.count();
        // Cleared and refilled to the same count with yet other texts.
        income.clear();
        for (int n = 0; n < count; ++n)
            income.append(lines(5000 + n), n);
        check(texts);
        // An index built only now must give the same answers as the one carried through every
        // change.
        RecordTextIndex fresh;
        check(fresh);
    }

    // Texts decoded on a worker thread: a search made before they are ready waits for
    // them and finds what texts decoded at the search find, also when the tables were
    // changed, shortened, lengthened or replaced after the worker took its copies.
    void preparedTextsCatchUp()
    {
        LedgerStore store;
        const auto lines = [](int n) {
            return RecordLines{QByteArray("20050101"), QByteArray::number(n),
                               *gbk::encode(n % 5 ? u"餐饮"_s : u"交通"_s),
                               *gbk::encode((n % 3 ? u"午饭"_s : u"Taxi"_s) + QString::number(n) + u"号"_s)};
        };
        for (int n = 0; n < 150; ++n) {
            store.table(Side::Income).append(lines(n), n);
            store.table(Side::Expense).append(lines(500 + n), n);
        }
        const auto sameAsFresh = [&](RecordTextIndex& prepared) {
            for (const QString& word : {u"午饭"_s, u"taxi"_s, u"7号"_s, u"交通"_s, u"99"_s, u"饮午"_s}) {
                const RecordQuery query = *parseSearch(fields(word)).query;
                RecordTextIndex fresh;
                // The reference answer comes from a new index that decodes the texts at this
                // search.
                const SearchResult expected = searchRecords(store, query, fresh);
                const SearchResult found = searchRecords(store, query, prepared);
                QCOMPARE(found.of(Side::Income), expected.of(Side::Income));
                QCOMPARE(found.of(Side::Expense), expected.of(Side::Expense));
                // Sums are compared too, so each matched record must bring its own amount, not
                // only its position.
                QCOMPARE(found.sums, expected.sums);
            }
        };
        RecordTextIndex atOnce;
        // prepare starts the worker and returns; the first search below waits for the texts it
        // decodes.
        atOnce.prepare(store);
        sameAsFresh(atOnce);
        // Once a search has waited, the worker is finished.
        QVERIFY(!atOnce.preparing());

        RecordTextIndex changedMeanwhile;
        changedMeanwhile.prepare(store);
        RecordTable& income = store.table(Side::Income);
        // Changes are made right after prepare, against the worker's copies: two records
        // rewritten, income cut from 150 to 110 and then grown to 120, and one expense record
        // added.
        income.replace(70, lines(1070), 1);
        income.replace(3, lines(1003), 1);
        for (int n = 0; n < 40; ++n)
            income.removeLast();
        for (int n = 0; n < 10; ++n)
            income.append(lines(2000 + n), n);
        store.table(Side::Expense).append(lines(3000), 1);
        sameAsFresh(changedMeanwhile);

        RecordTextIndex replacedMeanwhile;
        replacedMeanwhile.prepare(store);
        RecordTable other;
        for (int n = 0; n < income.count(); ++n)
            other.append(lines(4000 + n), n);
        // Income is replaced by a table of the same length, 120, so only its texts differ from the
        // worker's copies.
        income = other;
        sameAsFresh(replacedMeanwhile);
    }
};

// Runs the test slots under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestRecordSearch)
#include "test_record_search.moc"
