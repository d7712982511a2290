/*
 * Qt Test cases drive RecordEditor, which browses and commits records of one side's RecordTable
 * inside a LedgerStore. Each case fills the tables with fixtureRecord values, builds the editor
 * with a SaveSpy callback, and drives it with navigation calls or commit(). It then checks the
 * EditorOutcome fields (show, hint, message, focus, stored, warning) along with the table, its
 * total, and store.remaining(). Browsing must never save. A commit either changes the table and
 * saves once, or leaves the table, position and mode as they were. Further cases cover totals
 * beyond 32 bits, a failing save, a full table, writing real files through Session, and keeping
 * the original bytes of fields the person left alone.
 */
#include "base/gbk.h"
#include "entry/record_editor.h"
#include "session/session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

using namespace Qt::StringLiterals;

// Registering these types as metatypes lets them be used as QTest data columns and read with
// QFETCH.
Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(EntryMode)
Q_DECLARE_METATYPE(CommitBy)
Q_DECLARE_METATYPE(EntryFields)
Q_DECLARE_METATYPE(Record)

char* toString(const EntryFields& f)
{
    // QCOMPARE prints mismatched values through toString overloads like these, so a failure shows
    // all four fields.
    return QTest::toString(u"{%1 | %2 | %3 | %4}"_s.arg(f.date, f.amount, f.category, f.description));
}

char* toString(const Record& r)
{
    // The amount is an int, so it gets its own arg() call between the string arguments.
    return QTest::toString(u"{%1 | %2 | %3 | %4}"_s.arg(r.date).arg(r.amount).arg(r.category, r.description));
}

namespace {

const QString kStartHint = u"修改或添加记录时，本软件将自动存盘"_s;
const QString kIncomplete = u"数据未输全，不能添加！"_s;
// Expected for an amount that is not plainly a whole number in the 32-bit int range; the limits in
// the text are those of int.
const QString kBadAmount =
    u"金额必须是整数（例如 120），不能含有小数、逗号或其他字符，且必须在-2147483648到2147483647之间。"_s;
// The income and expense screens word the same state differently, so each row picks the hint that
// matches its side.
const QString kIncomeModify = u"您处于收支类型的修改状态"_s;
const QString kExpenseModify = u"您正处于数据修改状态"_s;
const QString kExpenseAddState = u"您正处于数据添加状态"_s;
const QString kExpenseRefused = u"添加数据失败，检查数据输入的正确性"_s;
const QString kIncomeAdded = u"数据添加完成"_s;
const QString kExpenseAdded = u"您已成功地添加了该笔数据"_s;
const QString kIncomeModified = u"数据修改完成"_s;
const QString kExpenseModified = u"您已成功地修改了该笔数据"_s;
const QString kEmptyDescription = u"说明没内容，请您尽量输入说明"_s;

// What a navigation shows, besides a stored record's index.
constexpr int kNothing = -1;     // no fields are put on screen
constexpr int kCleared = -2;     // all four fields empty
constexpr int kStartFields = -3; // the start position's fields
// The new-record position as the starting point of a commit.
constexpr int kNew = -1;
constexpr int kNoFocus = -1;

// Fixture amounts: income 100, 200, 300; expense 30, 50, -4 (a negative amount is shown
// with its sign).
Record fixtureRecord(Side side, int k)
{
    // Amounts repeat every three records, so record 1 is 200 on the income side and 50 on the
    // expense side. The date's last digit is k % 9 + 1; record 0 is dated 20050301.
    static const int income[] = {100, 200, 300};
    static const int expense[] = {30, 50, -4};
    const int amount = side == Side::Income ? income[k % 3] : expense[k % 3];
    return {u"2005030%1"_s.arg(k % 9 + 1), amount, u"类别%1"_s.arg(k), u"说明%1"_s.arg(k)};
}

EntryFields fieldsOf(const Record& r)
{
    // The amount is shown through QString::number, so the fixture's -4 shows as "-4".
    return {r.date, QString::number(r.amount), r.category, r.description};
}

qint64 sumOf(const RecordTable& t)
{
    // Sums in qint64 on its own, so the checks can compare total() against a value that cannot
    // overflow even with two records of 2147483647.
    const std::vector<Record> records = t.allRecords();
    return std::accumulate(records.begin(), records.end(), qint64(0),
                           [](qint64 s, const Record& r) { return s + r.amount; });
}

void fill(LedgerStore& store, Side side, int count)
{
    RecordTable& t = store.table(side);
    // Clearing first means the table holds exactly count records whatever it held before.
    t.clear();
    for (int k = 0; k < count; ++k)
        QVERIFY(!t.appendRecord(fixtureRecord(side, k)));
}

// Stands in for CUNPAN: counts the calls, remembers the table as it was at the call,
// and fails with a reason while one is set.
struct SaveSpy
{
    // Only a reference to the store is kept, so the store must outlive the spy and its callback.
    SaveSpy(const LedgerStore& s, Side d) : store(s), side(d) {}

    const LedgerStore& store;
    Side side;
    int calls = 0;
    std::vector<Record> saved;
    // While this holds a reason, each save reports it as a failure; reset() lets later saves
    // succeed.
    std::optional<QString> failWith;

    RecordEditor::SaveFn fn()
    {
        // The callback captures this, so the spy has to stay alive and in place while the editor
        // holds the callback.
        return [this] {
            ++calls;
            // Copying the records at call time shows what the table held when the save ran.
            saved = store.table(side).allRecords();
            return failWith;
        };
    }
};

// Maps operation names to editor calls and keeps only the last outcome. "goto N" reads N from
// after its five-character prefix, and "add" commits a fixed valid record by button. For an
// unknown name, QFAIL records the failure and returns from apply.
void apply(RecordEditor& editor, const QString& op, EditorOutcome& out)
{
    if (op == u"first")
        out = editor.first();
    else if (op == u"previous")
        out = editor.previous();
    else if (op == u"next")
        out = editor.next();
    else if (op == u"new")
        out = editor.newRecord();
    else if (op.startsWith(u"goto "))
        out = editor.goTo(op.mid(5).toInt());
    else if (op == u"add")
        out = editor.commit({u"20050312"_s, u"1"_s, u"K"_s, u"SS"_s}, CommitBy::Button);
    else
        QFAIL(qPrintable(u"unknown operation "_s + op));
}

} // namespace

// Qt Test runs each private slot as a test function; a slot named X_data supplies the rows for
// slot X.
class TestRecordEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void navigation_data();
    void navigation();
    void commit_data();
    void commit();
    void totalsBeyond32Bits();
    void failedSaveKeepsTheChange();
    void fullTable_data();
    void fullTable();
    void savesThroughSession();
    void modifyKeepsUntouchedLines();
    void shownFieldsKeepTheirBytes();
};

// Each row gives the side, the fixture size and the operations after start(). It expects a
// position and mode, what is shown (a record index or one of the kNothing, kCleared, kStartFields
// codes) and the hint.
void TestRecordEditor::navigation_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("position");
    QTest::addColumn<EntryMode>("mode");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("hint");

    const Side I = Side::Income;
    const Side E = Side::Expense;
    const EntryMode A = EntryMode::Add;
    const EntryMode M = EntryMode::Modify;
    const QString none;

    // start() places the editor at the new-record position, which equals the record count, in add
    // mode.
    QTest::newRow("start of 7 records") << I << 7 << QStringList() << 7 << A << kStartFields << kStartHint;
    QTest::newRow("start of an empty expense table") << E << 0 << QStringList() << 0 << A << kStartFields << kStartHint;
    QTest::newRow("first, income") << I << 3 << QStringList{u"first"_s} << 0 << M << 0 << kIncomeModify;
    QTest::newRow("first, expense") << E << 3 << QStringList{u"first"_s} << 0 << M << 0 << kExpenseModify;
    QTest::newRow("previous from the new-record position")
        << E << 3 << QStringList{u"previous"_s} << 2 << M << 2 << kExpenseModify;
    // Previous at index 0 shows nothing and gives no hint.
    QTest::newRow("previous at 0 does nothing")
        << I << 3 << QStringList{u"first"_s, u"previous"_s} << 0 << M << kNothing << none;
    // On the income screen, moving to a record gives no hint; the expense row below expects the
    // modify hint for the same move.
    QTest::newRow("next to a record, income: no hint")
        << I << 3 << QStringList{u"first"_s, u"next"_s} << 1 << M << 1 << none;
    QTest::newRow("next to a record, expense")
        << E << 3 << QStringList{u"first"_s, u"next"_s} << 1 << M << 1 << kExpenseModify;
    // Next from the last record, index 2 of 3, moves to 3 in add mode and clears the fields; only
    // the expense screen gives the add-state hint.
    QTest::newRow("next from the last record, income")
        << I << 3 << QStringList{u"previous"_s, u"next"_s} << 3 << A << kCleared << none;
    QTest::newRow("next from the last record, expense")
        << E << 3 << QStringList{u"previous"_s, u"next"_s} << 3 << A << kCleared << kExpenseAddState;
    QTest::newRow("next at the new-record position clears again")
        << E << 3 << QStringList{u"next"_s} << 3 << A << kCleared << kExpenseAddState;
    QTest::newRow("new record from modify mode, income")
        << I << 3 << QStringList{u"first"_s, u"next"_s, u"new"_s} << 3 << A << kCleared << none;
    QTest::newRow("new record from modify mode, expense")
        << E << 3 << QStringList{u"first"_s, u"new"_s} << 3 << A << kCleared << kExpenseAddState;
    // On an empty table, first has no record to show, so the editor stays in add mode at 0.
    QTest::newRow("first on an empty table stays in add mode")
        << I << 0 << QStringList{u"first"_s} << 0 << A << kNothing << none;
    QTest::newRow("previous on an empty table") << E << 0 << QStringList{u"previous"_s} << 0 << A << kNothing << none;
    QTest::newRow("first, then next on a one-record table")
        << E << 1 << QStringList{u"first"_s, u"next"_s} << 1 << A << kCleared << kExpenseAddState;
    QTest::newRow("go to a record, income") << I << 3 << QStringList{u"goto 1"_s} << 1 << M << 1 << kIncomeModify;
    QTest::newRow("go to the last record, expense")
        << E << 3 << QStringList{u"first"_s, u"goto 2"_s} << 2 << M << 2 << kExpenseModify;
    // goTo(3) on 3 records names the new-record position, where the editor already is, so nothing
    // is shown.
    QTest::newRow("go to the new-record position does nothing")
        << E << 3 << QStringList{u"goto 3"_s} << 3 << A << kNothing << none;
    // A negative target leaves the editor on record 0.
    QTest::newRow("go to a negative position does nothing")
        << I << 3 << QStringList{u"first"_s, u"goto -1"_s} << 0 << M << kNothing << none;
}

void TestRecordEditor::navigation()
{
    QFETCH(Side, side);
    QFETCH(int, count);
    QFETCH(QStringList, ops);
    QFETCH(int, position);
    QFETCH(EntryMode, mode);
    QFETCH(int, shown);
    QFETCH(QString, hint);

    LedgerStore store;
    fill(store, side, count);
    const std::vector<Record> before = store.table(side).allRecords();
    SaveSpy spy{store, side};
    RecordEditor editor(side, store, spy.fn());
    EditorOutcome out = editor.start();
    for (const QString& op : ops)
        apply(editor, op, out);

    QCOMPARE(editor.position(), position);
    QCOMPARE(editor.mode(), mode);
    QCOMPARE(out.hint.value_or(QString()), hint);
    QVERIFY(!out.message);
    QVERIFY(!out.stored);
    // Maps the shown code to the fields expected in out.show, or to no fields at all for kNothing.
    switch (shown) {
    case kNothing:
        QVERIFY(!out.show);
        break;
    case kCleared:
        QCOMPARE(out.show, EntryFields{});
        break;
    case kStartFields:
        // The expense screen starts with 购物 in its category field.
        QCOMPARE(out.show, (EntryFields{{}, {}, side == Side::Expense ? u"购物"_s : QString(), {}}));
        break;
    default:
        QCOMPARE(out.show, fieldsOf(fixtureRecord(side, shown)));
    }
    // Browsing never writes.
    QCOMPARE(spy.calls, 0);
    QCOMPARE(store.table(side).allRecords(), before);
}

// Each row gives the side, where to commit (kNew or a record index), Enter or button, and the
// typed fields. It expects a message, hint, fields shown afterwards, focus field (or kNoFocus),
// whether the record was stored, and the stored record.
void TestRecordEditor::commit_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("at"); // kNew, or the record to modify
    QTest::addColumn<CommitBy>("by");
    QTest::addColumn<EntryFields>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<EntryFields>("after");
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<Record>("record");

    const Side I = Side::Income;
    const Side E = Side::Expense;
    const CommitBy B = CommitBy::Button;
    const CommitBy Enter = CommitBy::EnterKey;
    // EntryField values as ints, so they fit the int focus column alongside kNoFocus.
    const int date = int(EntryField::Date);
    const int amount = int(EntryField::Amount);
    const QString none;
    const EntryFields cleared;
    const EntryFields typed{u"20050312"_s, u"120"_s, u"工资"_s, u"三月"_s};
    const Record r120{u"20050312"_s, 120, u"工资"_s, u"三月"_s};
    // with copies the typed fields and replaces one of them through a pointer to member; stored
    // does the same for the expected Record.
    const auto with = [&](QString EntryFields::*field, const QString& text) {
        EntryFields f = typed;
        f.*field = text;
        return f;
    };
    const auto amountOf = [&](const QString& text) { return with(&EntryFields::amount, text); };
    const auto stored = [&](QString Record::*field, const QString& text) {
        Record r = r120;
        r.*field = text;
        return r;
    };

    // Adds.
    QTest::newRow("add 120, income") << I << kNew << B << typed << none << kIncomeAdded << cleared << date << true
                                     << r120;
    // An expense add gives its own success hint, returns focus to the date field and clears the
    // fields.
    QTest::newRow("add, expense: save then success hint")
        << E << kNew << B << typed << none << kExpenseAdded << cleared << date << true << r120;
    QTest::newRow("add by Enter, income")
        << I << kNew << Enter << typed << none << kIncomeAdded << cleared << date << true << r120;
    // On the expense screen, Enter stores an empty description as 无说明, and the hint gives
    // description advice instead of the success text.
    QTest::newRow("add by Enter, expense: the cleared description gets the advice")
        << E << kNew << Enter << with(&EntryFields::description, u""_s) << none << kEmptyDescription << cleared << date
        << true << stored(&Record::description, u"无说明"_s);
    QTest::newRow("button: empty description becomes 无说明")
        << I << kNew << B << with(&EntryFields::description, u""_s) << none << kIncomeAdded << cleared << date << true
        << stored(&Record::description, u"无说明"_s);
    // With the button, a one-character description is replaced by 无说明 just like an empty one.
    QTest::newRow("button: one character is replaced too")
        << E << kNew << B << with(&EntryFields::description, u"a"_s) << none << kExpenseAdded << cleared << date << true
        << stored(&Record::description, u"无说明"_s);
    // A single emoji is two UTF-16 units but counts as one character, so it is replaced as well.
    QTest::newRow("one emoji is one character")
        << E << kNew << B << with(&EntryFields::description, u"😀"_s) << none << kExpenseAdded << cleared << date << true
        << stored(&Record::description, u"无说明"_s);
    QTest::newRow("two characters are kept")
        << I << kNew << B << with(&EntryFields::description, u"午饭"_s) << none << kIncomeAdded << cleared << date
        << true << stored(&Record::description, u"午饭"_s);
    // Spaces around the amount are ignored when parsing, so " 120 " stores 120.
    QTest::newRow("amount with surrounding spaces")
        << I << kNew << B << amountOf(u" 120 "_s) << none << kIncomeAdded << cleared << date << true << r120;
    // 2147483647, the largest int, is accepted as an amount.
    QTest::newRow("largest amount") << I << kNew << B << amountOf(u"2147483647"_s) << none << kIncomeAdded << cleared
                                    << date << true << Record{u"20050312"_s, 2147483647, u"工资"_s, u"三月"_s};

    // Incomplete adds.
    QTest::newRow("Enter, income: empty description is not defaulted")
        << I << kNew << Enter << with(&EntryFields::description, u""_s) << kIncomplete << none
        << with(&EntryFields::description, u""_s) << date << false << Record{};
    // On an add, an amount of 0 counts as missing. The expense screen adds its refusal hint, while
    // the income screen gives none.
    QTest::newRow("amount 0, income") << I << kNew << B << amountOf(u"0"_s) << kIncomplete << none << amountOf(u"0"_s)
                                      << date << false << Record{};
    QTest::newRow("amount 0, expense") << E << kNew << B << amountOf(u"0"_s) << kIncomplete << kExpenseRefused
                                       << amountOf(u"0"_s) << date << false << Record{};
    QTest::newRow("amount without a number") << E << kNew << B << amountOf(u"abc"_s) << kIncomplete << kExpenseRefused
                                             << amountOf(u"abc"_s) << date << false << Record{};
    // Full-width digits alone parse to 0 and are refused as incomplete. The mixed "12０" in the
    // loop below is refused as a bad amount instead.
    QTest::newRow("full-width digits are worth 0") << I << kNew << B << amountOf(u"１２０"_s) << kIncomplete << none
                                                   << amountOf(u"１２０"_s) << date << false << Record{};
    QTest::newRow("empty date") << E << kNew << B << with(&EntryFields::date, u""_s) << kIncomplete << kExpenseRefused
                                << with(&EntryFields::date, u""_s) << date << false << Record{};
    QTest::newRow("empty category") << I << kNew << B << with(&EntryFields::category, u""_s) << kIncomplete << none
                                    << with(&EntryFields::category, u""_s) << date << false << Record{};
    // A refused add by Enter on the expense screen keeps the refusal hint: the
    // description was defaulted, so it is not empty.
    QTest::newRow("refused by Enter, expense")
        << E << kNew << Enter << EntryFields{u""_s, u"5"_s, u"K"_s, u""_s} << kIncomplete << kExpenseRefused
        << EntryFields{u""_s, u"5"_s, u"K"_s, u"无说明"_s} << date << false << Record{};

    // A negative amount is neither refused nor stored; the default still stands.
    QTest::newRow("negative amount: nothing at all")
        << I << kNew << B << amountOf(u"-5"_s) << none << none << amountOf(u"-5"_s) << kNoFocus << false << Record{};
    // Enter on the expense screen defaults the description before the negative amount is ignored,
    // so the shown fields contain 无说明.
    QTest::newRow("negative amount by Enter, expense: description defaulted")
        << E << kNew << Enter << EntryFields{u"d"_s, u"-5"_s, u"K"_s, u""_s} << none << none
        << EntryFields{u"d"_s, u"-5"_s, u"K"_s, u"无说明"_s} << kNoFocus << false << Record{};

    // Amounts that are not plainly a 32-bit whole number.
    for (const QString& bad : {u"12.5"_s, u"12abc"_s, u"1,000"_s, u"99999999999"_s, u"1e3"_s, u"12０"_s, u"1 2"_s}) {
        QTest::addRow("add, amount %s, income", qPrintable(bad))
            << I << kNew << B << amountOf(bad) << kBadAmount << none << amountOf(bad) << amount << false << Record{};
    }
    QTest::newRow("add, amount 12.5, expense") << E << kNew << B << amountOf(u"12.5"_s) << kBadAmount << kExpenseRefused
                                               << amountOf(u"12.5"_s) << amount << false << Record{};

    // Text that GBK cannot hold: the message names the character.
    QTest::newRow("emoji in the category, expense")
        << E << kNew << B << with(&EntryFields::category, u"零食🍪"_s)
        << u"“支出类别”："_s + gbk::unencodableMessage(0x1F36A) << kExpenseRefused
        << with(&EntryFields::category, u"零食🍪"_s) << int(EntryField::Category) << false << Record{};
    QTest::newRow("emoji in the date, income") << I << kNew << B << with(&EntryFields::date, u"2005😀"_s)
                                               << u"“收支日期”："_s + gbk::unencodableMessage(0x1F600) << none
                                               << with(&EntryFields::date, u"2005😀"_s) << date << false << Record{};
    // A pasted line break would split the record over more lines of the file.
    QTest::newRow("line break in the description, income")
        << I << kNew << B << with(&EntryFields::description, u"午饭\r\n晚饭"_s)
        << u"“收支说明”中含有换行符或其他控制字符，不能保存。请删除后再试。"_s << none
        << with(&EntryFields::description, u"午饭\r\n晚饭"_s) << int(EntryField::Description) << false << Record{};

    // Modifies of record 1 (income 200, expense 50).
    QTest::newRow("modify 50 to 80, expense")
        << E << 1 << B << amountOf(u"80"_s) << none << kExpenseModified << amountOf(u"80"_s) << kNoFocus << true
        << Record{u"20050312"_s, 80, u"工资"_s, u"三月"_s};
    // " 80 " is shown back exactly as typed, while 80 is stored.
    QTest::newRow("modify keeps the typed texts")
        << I << 1 << B << amountOf(u" 80 "_s) << none << kIncomeModified << amountOf(u" 80 "_s) << kNoFocus << true
        << Record{u"20050312"_s, 80, u"工资"_s, u"三月"_s};
    // A modify stores empty date, category and description, which an add would refuse.
    QTest::newRow("modify by Enter, income: empty texts are stored")
        << I << 1 << Enter << EntryFields{u""_s, u"5"_s, u""_s, u""_s} << none << kIncomeModified
        << EntryFields{u""_s, u"5"_s, u""_s, u""_s} << kNoFocus << true << Record{u""_s, 5, u""_s, u""_s};
    QTest::newRow("modify by Enter, expense: description defaulted")
        << E << 1 << Enter << EntryFields{u""_s, u"5"_s, u""_s, u""_s} << none << kExpenseModified
        << EntryFields{u""_s, u"5"_s, u""_s, u"无说明"_s} << kNoFocus << true << Record{u""_s, 5, u""_s, u"无说明"_s};
    // A modify stores 0 and -5, although an add refuses 0 and ignores -5.
    QTest::newRow("modify to 0 is stored")
        << E << 1 << B << amountOf(u"0"_s) << none << kExpenseModified << amountOf(u"0"_s) << kNoFocus << true
        << Record{u"20050312"_s, 0, u"工资"_s, u"三月"_s};
    QTest::newRow("modify to -5 is stored")
        << I << 1 << B << amountOf(u"-5"_s) << none << kIncomeModified << amountOf(u"-5"_s) << kNoFocus << true
        << Record{u"20050312"_s, -5, u"工资"_s, u"三月"_s};
    // An empty amount on a modify is reported as a bad amount, not as incomplete data.
    QTest::newRow("modify with an empty amount")
        << E << 1 << B << amountOf(u""_s) << kBadAmount << none << amountOf(u""_s) << amount << false << Record{};
    QTest::newRow("modify with 12.5") << I << 1 << B << amountOf(u"12.5"_s) << kBadAmount << none << amountOf(u"12.5"_s)
                                      << amount << false << Record{};
    QTest::newRow("modify with an emoji in the description")
        << E << 1 << B << with(&EntryFields::description, u"午饭😀"_s)
        << u"“支出说明”："_s + gbk::unencodableMessage(0x1F600) << none << with(&EntryFields::description, u"午饭😀"_s)
        << int(EntryField::Description) << false << Record{};
    // A TAB typed into the category is refused with the control-character message.
    QTest::newRow("modify with a tab in the category")
        << E << 1 << B << with(&EntryFields::category, u"餐\t饮"_s)
        << u"“支出类别”中含有换行符或其他控制字符，不能保存。请删除后再试。"_s << none
        << with(&EntryFields::category, u"餐\t饮"_s) << int(EntryField::Category) << false << Record{};
}

void TestRecordEditor::commit()
{
    QFETCH(Side, side);
    QFETCH(int, at);
    QFETCH(CommitBy, by);
    QFETCH(EntryFields, typed);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    QFETCH(EntryFields, after);
    QFETCH(int, focus);
    QFETCH(bool, stored);
    QFETCH(Record, record);

    LedgerStore store;
    // Both sides are filled, so the test can check that a commit on one side leaves the other
    // side's total alone.
    fill(store, Side::Income, 3);
    fill(store, Side::Expense, 3);
    const Side other = side == Side::Income ? Side::Expense : Side::Income;
    const qint64 otherTotal = store.table(other).total();
    SaveSpy spy{store, side};
    RecordEditor editor(side, store, spy.fn());
    // Record at is reached through first() and at calls to next(), the way a person would browse
    // to it.
    if (at != kNew) {
        editor.first();
        for (int i = 0; i < at; ++i)
            editor.next();
    }
    // Snapshots taken just before the commit, compared against what a refused or ignored commit
    // must leave.
    const int positionBefore = editor.position();
    const EntryMode modeBefore = editor.mode();
    const std::vector<Record> before = store.table(side).allRecords();
    const qint64 totalBefore = store.table(side).total();

    const EditorOutcome out = editor.commit(typed, by);

    QCOMPARE(out.message.value_or(QString()), message);
    QCOMPARE(out.hint.value_or(QString()), hint);
    QCOMPARE(out.show, after);
    // The outcome's focus is optional; no focus maps to kNoFocus, so it compares with the int
    // column.
    QCOMPARE(out.focus ? int(*out.focus) : kNoFocus, focus);
    QCOMPARE(out.stored, stored);

    const RecordTable& t = store.table(side);
    if (!stored) {
        QCOMPARE(t.allRecords(), before);
        QCOMPARE(t.total(), totalBefore);
        QCOMPARE(editor.position(), positionBefore);
        QCOMPARE(editor.mode(), modeBefore);
        QCOMPARE(spy.calls, 0);
    } else if (at == kNew) {
        QCOMPARE(t.count(), int(before.size()) + 1);
        QCOMPARE(t.record(t.count() - 1), record);
        QCOMPARE(t.total(), totalBefore + record.amount);
        QCOMPARE(editor.position(), t.count());
        QCOMPARE(editor.mode(), EntryMode::Add);
    } else {
        QCOMPARE(t.count(), int(before.size()));
        QCOMPARE(t.record(at), record);
        QCOMPARE(t.total(), totalBefore - before[size_t(at)].amount + record.amount);
        QCOMPARE(editor.position(), at);
        QCOMPARE(editor.mode(), EntryMode::Modify);
    }
    if (stored) {
        // One save, after the table and its count had changed.
        QCOMPARE(spy.calls, 1);
        QCOMPARE(spy.saved, t.allRecords());
    }
    // The running total must always equal a fresh sum of the records.
    QCOMPARE(t.total(), sumOf(t));
    QCOMPARE(store.table(other).total(), otherTotal);
    // remaining() is always the income total minus the expense total.
    QCOMPARE(store.remaining(), store.table(Side::Income).total() - store.table(Side::Expense).total());
}

void TestRecordEditor::totalsBeyond32Bits()
{
    LedgerStore store;
    SaveSpy spy{store, Side::Income};
    RecordEditor editor(Side::Income, store, spy.fn());
    const EntryFields big{u"20050312"_s, u"2147483647"_s, u"K"_s, u"SS"_s};
    // Two adds of 2147483647 bring the total to 4294967294, beyond int's range.
    QVERIFY(editor.commit(big, CommitBy::Button).stored);
    QVERIFY(editor.commit(big, CommitBy::Button).stored);
    QCOMPARE(store.table(Side::Income).total(), 4294967294LL);

    // Modifying the first down to the smallest amount: the total follows exactly.
    editor.first();
    // Record 0 becomes -2147483648, so the total is -2147483648 + 2147483647 = -1. With no
    // expenses, remaining() is -1 as well.
    QVERIFY(editor.commit({u"d"_s, u"-2147483648"_s, u"K"_s, u"SS"_s}, CommitBy::Button).stored);
    QCOMPARE(store.table(Side::Income).total(), -1LL);
    QCOMPARE(store.remaining(), -1LL);
}

void TestRecordEditor::failedSaveKeepsTheChange()
{
    LedgerStore store;
    // Two expense records with amounts 30 and 50, so the editor starts at position 2.
    fill(store, Side::Expense, 2);
    SaveSpy spy{store, Side::Expense};
    spy.failWith = u"磁盘已满"_s;
    RecordEditor editor(Side::Expense, store, spy.fn());

    // A failed add: kept in memory, the screen moves on, the reason replaces the success hint.
    EditorOutcome out = editor.commit({u"20050312"_s, u"120"_s, u"K"_s, u"SS"_s}, CommitBy::Button);
    QVERIFY(out.stored);
    QVERIFY(out.message && out.message->contains(u"磁盘已满"_s));
    QVERIFY(!out.hint);
    QCOMPARE(out.show, EntryFields{});
    QCOMPARE(editor.position(), 3);
    QCOMPARE(store.table(Side::Expense).count(), 3);

    // A failed modify likewise.
    editor.first();
    // Record 0 changes from 30 to 7 in memory despite the failed save.
    out = editor.commit({u"20050101"_s, u"7"_s, u"K"_s, u"SS"_s}, CommitBy::Button);
    QVERIFY(out.stored);
    QVERIFY(out.message && out.message->contains(u"磁盘已满"_s));
    QVERIFY(!out.hint);
    QCOMPARE(store.table(Side::Expense).amount(0), 7);

    // The next save that succeeds writes both changes.
    spy.failWith.reset();
    // newRecord leaves modify mode and returns to the new-record position, 3.
    editor.newRecord();
    out = editor.commit({u"20050313"_s, u"5"_s, u"K"_s, u"SS"_s}, CommitBy::Button);
    QVERIFY(!out.message);
    QCOMPARE(out.hint, kExpenseAdded);
    // Three saves in all; the last one writes all four records, 7, 50, 120 and 5, which total 182.
    QCOMPARE(spy.calls, 3);
    QCOMPARE(int(spy.saved.size()), 4);
    QCOMPARE(spy.saved[0].amount, 7);
    QCOMPARE(spy.saved[2].amount, 120);
    QCOMPARE(store.table(Side::Expense).total(), 7 + 50 + 120 + 5);
}

// Each row gives a table size near or beyond kLedgerSlots and operations after start(). It expects
// a position and mode, whether the last operation showed the table-full message, and the final
// count.
void TestRecordEditor::fullTable_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("position");
    QTest::addColumn<EntryMode>("mode");
    QTest::addColumn<bool>("refused"); // the last operation showed the table-full message
    QTest::addColumn<int>("countAfter");

    const int last = kLedgerSlots - 1;
    const EntryMode A = EntryMode::Add;
    const EntryMode M = EntryMode::Modify;
    // When the table is full, start() places the editor on the last slot in modify mode, not at a
    // new-record position.
    QTest::newRow("full table starts at its last record")
        << kLedgerSlots << QStringList() << last << M << false << kLedgerSlots;
    QTest::newRow("next at the last slot does nothing")
        << kLedgerSlots << QStringList{u"next"_s} << last << M << false << kLedgerSlots;
    QTest::newRow("new record on a full table is refused")
        << kLedgerSlots << QStringList{u"new"_s} << last << M << true << kLedgerSlots;
    QTest::newRow("previous still moves")
        << kLedgerSlots << QStringList{u"previous"_s} << last - 1 << M << false << kLedgerSlots;
    // With more records than slots, next still stops at kLedgerSlots - 1 and the extra records
    // stay.
    QTest::newRow("more records than slots: next stops at the last slot")
        << kLedgerSlots + 5 << QStringList{u"next"_s} << last << M << false << kLedgerSlots + 5;
    QTest::newRow("more records than slots: first")
        << kLedgerSlots + 5 << QStringList{u"first"_s} << 0 << M << false << kLedgerSlots + 5;
    // last is kLedgerSlots - 1 records, so one add fills the table and the editor moves to
    // position kLedgerSlots in add mode.
    QTest::newRow("the last free slot is filled")
        << last << QStringList{u"add"_s} << kLedgerSlots << A << false << kLedgerSlots;
    // A second add at the full position is refused and the count stays at kLedgerSlots.
    QTest::newRow("then an add is refused")
        << last << QStringList{u"add"_s, u"add"_s} << kLedgerSlots << A << true << kLedgerSlots;
    QTest::newRow("then new record is refused")
        << last << QStringList{u"add"_s, u"new"_s} << kLedgerSlots << A << true << kLedgerSlots;
    // Next at the full position clears the fields and stays put, without the full message.
    QTest::newRow("then next clears and stays")
        << last << QStringList{u"add"_s, u"next"_s} << kLedgerSlots << A << false << kLedgerSlots;
}

void TestRecordEditor::fullTable()
{
    QFETCH(int, count);
    QFETCH(QStringList, ops);
    QFETCH(int, position);
    QFETCH(EntryMode, mode);
    QFETCH(bool, refused);
    QFETCH(int, countAfter);

    LedgerStore store;
    RecordTable& t = store.table(Side::Income);
    // All records hold 2 except the last, which holds 9, so the start outcome shows a record that
    // differs from the others.
    std::vector<Record> records(size_t(count), Record{u"20050101"_s, 2, u"K"_s, u"SS"_s});
    records.back().amount = 9;
    t = RecordTable::fromRecords(records);
    SaveSpy spy{store, Side::Income};
    RecordEditor editor(Side::Income, store, spy.fn());
    EditorOutcome out = editor.start();
    for (const QString& op : ops)
        apply(editor, op, out);

    QCOMPARE(editor.position(), position);
    QCOMPARE(editor.mode(), mode);
    QCOMPARE(t.count(), countAfter);
    QCOMPARE(t.total(), sumOf(t));
    // A refusal is recognised by a message containing kLedgerSlots written as a number.
    const bool fullMessage = out.message && out.message->contains(QString::number(kLedgerSlots));
    QCOMPARE(fullMessage, refused);
    if (refused)
        QVERIFY(!out.stored);
    if (ops.isEmpty()) { // the start shows the last record of a full table, and says so in red
        QCOMPARE(out.show, fieldsOf(t.record(position)));
        QVERIFY(out.warning);
        QVERIFY(out.hint && out.hint->contains(u"存满"_s));
    }
}

// Through the real files: a save that fails keeps the record in memory, the next save
// writes it, and text GBK cannot hold never reaches the file.
void TestRecordEditor::savesThroughSession()
{
    QTemporaryDir dir;
    // The Session is rooted in a fresh temporary folder, so each run starts with no ledger files.
    Session session(dir.filePath(u"tallumo"_s));
    session.account().nameField = u"bob"_s;
    session.account().slotText = u"3"_s;
    // loadLedger returns a falsy value on success.
    QVERIFY(!session.loadLedger());
    // Each commit saves through the session's writer for the expense records, so the result lands
    // in real files.
    RecordEditor editor(Side::Expense, session.store(), [&] { return session.saveRecords(Side::Expense); });

    // The account folder cannot be made while "user" is a plain file.
    {
        QFile blocker(dir.filePath(u"user"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    // The save fails because of the blocking file, but the record stays in memory and the outcome
    // carries a message.
    EditorOutcome out = editor.commit({u"20020930"_s, u"35"_s, u"K"_s, u"S"_s}, CommitBy::Button);
    QVERIFY(out.stored);
    QVERIFY(out.message);

    // Without the blocker, the second commit's save writes both records, including the one whose
    // save failed.
    QVERIFY(QFile::remove(dir.filePath(u"user"_s)));
    out = editor.commit({u"20021001"_s, u"7"_s, u"交通"_s, u"公交"_s}, CommitBy::Button);
    QVERIFY(!out.message);
    const QString path = dir.filePath(u"user/user3/zc.ini"_s);
    // Each record takes four CRLF-terminated lines, the file ends with an empty line, and
    // everything is GBK. The first record's one-character description was stored as 无说明.
    const QByteArray expected =
        gbk::encode(u"20020930\r\n35\r\nK\r\n无说明\r\n20021001\r\n7\r\n交通\r\n公交\r\n\r\n"_s).value();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
    file.close();

    // A description GBK cannot hold is refused before any save, so the file keeps its earlier
    // bytes.
    out = editor.commit({u"20021002"_s, u"1"_s, u"K"_s, u"午饭😀"_s}, CommitBy::Button);
    QVERIFY(!out.stored);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);

    // Read back, the totals are those the editor kept.
    const LoadOutcome reread = loadLedger(session.ledgerDirectory());
    QCOMPARE(reread.store.table(Side::Expense).total(), session.store().table(Side::Expense).total());
    QCOMPARE(reread.store.table(Side::Expense).allRecords(), session.store().table(Side::Expense).allRecords());
}

// A modify rewrites only the fields the person changed: the others keep the bytes they
// were read with, whatever they hold.
void TestRecordEditor::modifyKeepsUntouchedLines()
{
    // At 40000 characters, this description is longer than 32767.
    const QByteArray longText(40000, 'x');
    // Three records: one amount written with a comma, one description ending in a byte that is not
    // GBK, and one very long description.
    const QByteArray file = "20050101\r\n1,000\r\nK\r\nS\r\n"
                            "20050102\r\n5\r\nK\r\nab\x81\r\n"
                            "20050103\r\n7\r\nK\r\n" +
                            longText + "\r\n\r\n";
    LedgerStore store;
    store.table(Side::Expense) = RecordTable::fromFileBytes(file);
    SaveSpy spy{store, Side::Expense};
    RecordEditor editor(Side::Expense, store, spy.fn());
    const RecordTable& t = store.table(Side::Expense);

    // Record 0: the amount "1,000" (read as 0) is shown as written and stays when only
    // the description changes.
    EditorOutcome out = editor.first();
    // The amount is shown as written in the file, even though it was read as 0.
    QCOMPARE(out.show->amount, u"1,000"_s);
    EntryFields typed = *out.show;
    typed.description = u"新说明"_s;
    out = editor.commit(typed, CommitBy::Button);
    QVERIFY(out.stored);
    // The amount line keeps "1,000", while the stored value stays 0.
    QCOMPARE(t.lineBytes(0, RecordField::Amount), QByteArrayView("1,000"));
    QCOMPARE(t.amount(0), 0);

    // Record 1: a byte that is no GBK stays when only the amount changes.
    out = editor.next();
    typed = *out.show;
    typed.amount = u"6"_s;
    out = editor.commit(typed, CommitBy::Button);
    QVERIFY(out.stored);
    // The description line keeps its 0x81 byte because only the amount changed.
    QCOMPARE(t.lineBytes(1, RecordField::Description), QByteArrayView("ab\x81"));
    QCOMPARE(t.amount(1), 6);

    // Editing that description keeps the replacement mark, which is refused without
    // showing it as if it had been typed.
    typed.description += u"!"_s;
    out = editor.commit(typed, CommitBy::Button);
    QVERIFY(!out.stored);
    QVERIFY(out.message);
    // The refusal message never quotes the U+FFFD that marks the foreign byte.
    QVERIFY(!out.message->contains(QChar(0xFFFD)));

    // Record 2: a description beyond 32767 characters is kept whole.
    out = editor.next();
    typed = *out.show;
    // The long description is shown in full, one character per byte of x.
    QCOMPARE(typed.description.size(), longText.size());
    typed.amount = u"8"_s;
    QVERIFY(editor.commit(typed, CommitBy::Button).stored);
    QCOMPARE(t.lineBytes(2, RecordField::Description), QByteArrayView(longText));
    // 0 from "1,000", plus 6, plus 8.
    QCOMPARE(t.total(), 0 + 6 + 8);

    // The expected file is the original with only the three changed lines replaced. Each search
    // string occurs first in the record meant to change.
    QByteArray expected = file;
    expected.replace("\r\nS\r\n", "\r\n" + gbk::encode(u"新说明"_s).value() + "\r\n");
    expected.replace("\r\n5\r\n", "\r\n6\r\n");
    expected.replace("\r\n7\r\n", "\r\n8\r\n");
    QCOMPARE(t.fileBytes(), expected);
}

// A control character read from a file shows as a space in a single-line field. A field
// the person leaves as shown keeps its stored bytes, and a listed category picked as
// shown is stored with the bytes the list holds, foreign bytes and all.
void TestRecordEditor::shownFieldsKeepTheirBytes()
{
    // TABs in the date and category, and a CR plus a byte that is not GBK in the description.
    const QByteArray file = "2005\t0101\r\n5\r\nK\tX\r\na\rb\x81\r\n\r\n";
    LedgerStore store;
    store.table(Side::Expense) = RecordTable::fromFileBytes(file);
    // The literal is split after \x1F because "\x1Fab" would be read as one longer hex escape. The
    // same split is used in the comparison further down.
    store.categorySource(Side::Expense) = parseCategoryBytes("ab\x81\r\nT\x1F"
                                                             "ab\r\n\r\n");
    store.categories(Side::Expense) = store.categorySource(Side::Expense).texts;
    SaveSpy spy{store, Side::Expense};
    RecordEditor editor(Side::Expense, store, spy.fn());
    const RecordTable& t = store.table(Side::Expense);

    EditorOutcome out = editor.first();
    // TAB and CR show as spaces, and the foreign byte shows as U+FFFD.
    QCOMPARE(*out.show, (EntryFields{u"2005 0101"_s, u"5"_s, u"K X"_s, u"a b\uFFFD"_s}));
    EntryFields typed = *out.show;
    typed.amount = u"6"_s;
    out = editor.commit(typed, CommitBy::Button);
    QVERIFY2(out.stored, qPrintable(out.message.value_or(QString())));
    // Only the amount line changes from 5 to 6; every other line keeps its bytes.
    QCOMPARE(t.fileBytes(), QByteArray(file).replace("\n5\r", "\n6\r"));

    // Picking a listed category, as the field shows it, for a modify and for an add.
    typed.category = u"T ab"_s;
    // "T ab" is the shown form of the listed entry, so the category line gets that entry's bytes,
    // including 0x1F.
    QVERIFY(editor.commit(typed, CommitBy::Button).stored);
    QCOMPARE(t.lineBytes(0, RecordField::Category), QByteArrayView("T\x1F"
                                                                   "ab"));
    // The description was left as shown, so it keeps its CR and foreign byte.
    QCOMPARE(t.lineBytes(0, RecordField::Description), QByteArrayView("a\rb\x81"));
    editor.newRecord();
    out = editor.commit({u"20050301"_s, u"7"_s, u"ab\uFFFD"_s, u"午饭"_s}, CommitBy::Button);
    QVERIFY2(out.stored, qPrintable(out.message.value_or(QString())));
    QCOMPARE(t.lineBytes(1, RecordField::Category), QByteArrayView("ab\x81"));
    // The modified record's 6 plus the new record's 7.
    QCOMPARE(t.total(), 13);
}

// QTEST_GUILESS_MAIN builds main() without a GUI application. The .moc include supplies the
// meta-object code for the Q_OBJECT class in this .cpp file.
QTEST_GUILESS_MAIN(TestRecordEditor)
#include "test_record_editor.moc"
