/*
 * Qt Test cases drive a CategoryList over a LedgerStore whose category list for one side is filled
 * with generated names, and check each CategoryOutcome it returns. Every case builds the list with
 * the store and a callback from SaveSpy, calls start(), replays named operations through apply,
 * and then compares the list's record number and mode with the fields of the last outcome. The
 * navigation rows check that browsing never saves or changes the list. The action rows call
 * action() with typed text and check the message, the status, the stored flag and that one save
 * follows each change. Further cases cover a failing save, a list filled to kLedgerSlots entries,
 * and categories whose original file bytes must survive a round trip through categoryFileBytes.
 */
#include "base/gbk.h"
#include "categories/category_list.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registering these enums as metatypes lets them be used as QTest data columns and read back with
// QFETCH.
Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(CategoryMode)
Q_DECLARE_METATYPE(CategoryFocus)

namespace {

// The status start() reports; only the "as created" row expects it, because every later operation
// replaces the status or leaves it absent.
const QString kStartStatus = u"修改或添加类别时，本软件将自动存盘"_s;
// Tests read markerTop through value_or(kNoMarker), so a row expecting no marker compares against
// this value.
constexpr int kNoMarker = -1;

// The fixture lists: C0, C1, … on the income side, K0, K1, … on the expense side.
QStringList fixtureList(Side side, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append((side == Side::Income ? u"C%1"_s : u"K%1"_s).arg(i));
    return list;
}

QString kindOf(Side side)
{
    // The side word is shared by captionOf and stateOf, so captions and state texts always name
    // the list's own side.
    return side == Side::Income ? u"收入"_s : u"支出"_s;
}

QString captionOf(Side side, CategoryMode mode)
{
    // The mode word, then the side word, then a fixed suffix. For example, (Expense, Add) gives
    // 添加支出类别, which tests expect as actionCaption whenever the list ends in add mode.
    return (mode == CategoryMode::Add ? u"添加"_s : u"修改"_s) + kindOf(side) + u"类别"_s;
}

QString stateOf(Side side, CategoryMode mode)
{
    // Wraps the caption in fixed text. For (Expense, Add) the result is exactly the status string
    // expected in the "click in add mode" row.
    return u"您目前正处于"_s + kindOf(side) + u"类别的“"_s + captionOf(side, mode) + u"”状态"_s;
}

// Stands in for CUNPAN / CUNPANa: counts the calls, remembers the list at the call, and
// fails with a reason while one is set.
struct SaveSpy
{
    // Only a reference to the store is kept, so the store must outlive the spy and every callback
    // made by fn().
    SaveSpy(const LedgerStore& s, Side d) : store(s), side(d) {}

    const LedgerStore& store;
    Side side;
    int calls = 0;
    QStringList saved;
    // While this holds a reason, each save reports it as a failure; reset() makes later saves
    // succeed.
    std::optional<QString> failWith;

    CategoryList::SaveFn fn()
    {
        // The callback captures this, so the spy must stay alive and in place for as long as the
        // CategoryList holds the callback. Each test declares the spy before the list for that
        // reason.
        return [this] {
            ++calls;
            // Copying the list at the moment of the call lets tests prove the save came after the
            // change, not before it.
            saved = store.categories(side);
            return failWith;
        };
    }
};

// Maps each operation name in a data row to a CategoryList call and overwrites out, so only the
// last operation's outcome gets checked. For an unknown name, QFAIL records the failure and
// returns from apply.
void apply(CategoryList& list, const QString& op, CategoryOutcome& out)
{
    if (op == u"first")
        out = list.first();
    else if (op == u"previous")
        out = list.previous();
    else if (op == u"next")
        out = list.next();
    else if (op == u"new")
        out = list.newCategory();
    else if (op == u"enter")
        out = list.enterPressed();
    else if (op == u"click")
        out = list.clicked();
    else if (op == u"opened")
        out = list.opened();
    else
        QFAIL(qPrintable(u"unknown operation "_s + op));
}

} // namespace

// Qt Test runs each private slot as a test function; a slot named X_data supplies the rows for
// slot X.
class TestCategoryList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void navigation_data();
    void navigation();
    void action_data();
    void action();
    void failedSaveKeepsTheChange();
    void fullList();
    void shownCategoryKeepsItsBytes();
};

// Each row gives a side, the fixture size, the operations to run after start(), and the state
// expected after them: record number, mode, text, status, focus and marker.
void TestCategoryList::navigation_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("recordNumber");
    QTest::addColumn<CategoryMode>("mode");
    QTest::addColumn<QString>("text"); // "-": the text box is left as it is
    QTest::addColumn<QString>("status");
    QTest::addColumn<CategoryFocus>("focus");
    QTest::addColumn<int>("marker");

    const Side I = Side::Income;
    const Side E = Side::Expense;
    const CategoryMode A = CategoryMode::Add;
    const CategoryMode M = CategoryMode::Modify;
    const CategoryFocus stays = CategoryFocus::Stays;
    const CategoryFocus box = CategoryFocus::TextBox;
    const QString kept = u"-"_s;
    // A null QString; the test compares status.value_or(QString()), so an absent status matches
    // it.
    const QString none;

    // A new list sits at the add position, one past the last category, so the record number equals
    // the count.
    QTest::newRow("as created: add mode at the count")
        << I << 5 << QStringList() << 5 << A << u""_s << kStartStatus << stays << kNoMarker;
    // Income rows expect marker 920 and expense rows 2190; the "opened" row at record 1 is the
    // only one with a different value.
    QTest::newRow("first, income") << I << 5 << QStringList{u"first"_s} << 0 << M << u"C0"_s << stateOf(I, M) << stays
                                   << 920;
    QTest::newRow("first, expense") << E << 3 << QStringList{u"first"_s} << 0 << M << u"K0"_s << stateOf(E, M) << stays
                                    << 2190;
    QTest::newRow("next to the following category")
        << I << 5 << QStringList{u"first"_s, u"next"_s} << 1 << M << u"C1"_s << stateOf(I, M) << stays << 920;
    // At index 0, previous keeps the record number and produces no text and no status.
    QTest::newRow("previous at 0 moves only the marker")
        << I << 5 << QStringList{u"first"_s, u"previous"_s} << 0 << M << kept << none << stays << 920;
    // From the add position (3 of 3), previous lands on the last category, index 2, and switches
    // to modify mode.
    QTest::newRow("previous from add mode shows the last category")
        << E << 3 << QStringList{u"previous"_s} << 2 << M << u"K2"_s << stateOf(E, M) << stays << 2190;
    // Next from index 2 of 3 goes to 3, the count, which is the add position. The text box is
    // emptied and gets focus.
    QTest::newRow("next from the last category enters add mode")
        << E << 3 << QStringList{u"previous"_s, u"next"_s} << 3 << A << u""_s << stateOf(E, A) << box << 2190;
    QTest::newRow("next in add mode empties the text box again")
        << I << 5 << QStringList{u"next"_s} << 5 << A << u""_s << stateOf(I, A) << box << 920;
    QTest::newRow("new from modify mode")
        << E << 3 << QStringList{u"first"_s, u"new"_s} << 3 << A << u""_s << stateOf(E, A) << box << 2190;
    // With no categories, first has nothing to show and enters add mode at 0.
    QTest::newRow("first on an empty list enters add mode")
        << I << 0 << QStringList{u"first"_s} << 0 << A << u""_s << stateOf(I, A) << box << 920;
    QTest::newRow("previous on an empty list")
        << E << 0 << QStringList{u"previous"_s} << 0 << A << kept << none << stays << 2190;
    // Enter moves focus to the action button and produces no marker. The same status form is
    // expected in add and modify mode, only the side word changes.
    QTest::newRow("Enter in add mode") << E << 3 << QStringList{u"enter"_s} << 3 << A << kept
                                       << u"回车或点击按钮完成对支出类别的修改"_s << CategoryFocus::ActionButton
                                       << kNoMarker;
    QTest::newRow("Enter in modify mode, income")
        << I << 5 << QStringList{u"first"_s, u"enter"_s} << 0 << M << kept << u"回车或点击按钮完成对收入类别的修改"_s
        << CategoryFocus::ActionButton << kNoMarker;
    QTest::newRow("click in add mode") << E << 3 << QStringList{u"click"_s} << 3 << A << kept
                                       << u"您目前正处于支出类别的“添加支出类别”状态"_s << stays << 2190;
    QTest::newRow("click in modify mode") << I << 5 << QStringList{u"first"_s, u"click"_s} << 0 << M << kept
                                          << u"您目前正处于收入类别的“修改收入类别”状态"_s << stays << 920;
    // After first and next the list is at 1; opened keeps that position and returns marker 940.
    QTest::newRow("opened from the income screen keeps the position")
        << I << 5 << QStringList{u"first"_s, u"next"_s, u"opened"_s} << 1 << M << kept << none << box << 940;
    QTest::newRow("opened from the expense screen")
        << E << 3 << QStringList{u"opened"_s} << 3 << A << kept << none << box << 2190;
}

void TestCategoryList::navigation()
{
    QFETCH(Side, side);
    QFETCH(int, count);
    QFETCH(QStringList, ops);
    QFETCH(int, recordNumber);
    QFETCH(CategoryMode, mode);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(CategoryFocus, focus);
    QFETCH(int, marker);

    LedgerStore store;
    store.categories(side) = fixtureList(side, count);
    SaveSpy spy{store, side};
    CategoryList list(side, store, spy.fn());
    // start() produces the first outcome, so a row with no operations checks start() itself.
    CategoryOutcome out = list.start();
    for (const QString& op : ops)
        apply(list, op, out);

    QCOMPARE(list.recordNumber(), recordNumber);
    QCOMPARE(list.mode(), mode);
    QCOMPARE(out.recordNumber, recordNumber);
    QCOMPARE(out.actionCaption, captionOf(side, mode));
    // "-" means the outcome must carry no text at all, so the text box keeps what it holds. Any
    // other value, including an empty one, must be present and equal.
    if (text == u"-")
        QVERIFY(!out.text);
    else
        QCOMPARE(out.text, std::optional<QString>(text));
    QCOMPARE(out.status.value_or(QString()), status);
    QCOMPARE(out.focus, focus);
    QCOMPARE(out.markerTop.value_or(kNoMarker), marker);
    // Whatever the operations, browsing shows no message, stores nothing, never calls the save,
    // and leaves the list as the fixture built it.
    QVERIFY(!out.message);
    QVERIFY(!out.stored);
    QCOMPARE(spy.calls, 0);
    QCOMPARE(store.categories(side), fixtureList(side, count));
}

// Each row gives the setup, the operations before action(), the typed text, and the expected
// message, status, list, position, mode, whether the text is cleared, and the marker.
void TestCategoryList::action_data()
{
    QTest::addColumn<Side>("side");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("listAfter"); // empty: unchanged
    QTest::addColumn<int>("recordNumber");
    QTest::addColumn<CategoryMode>("mode");
    QTest::addColumn<bool>("clearsText");
    QTest::addColumn<int>("marker");

    const Side I = Side::Income;
    const Side E = Side::Expense;
    const CategoryMode A = CategoryMode::Add;
    const CategoryMode M = CategoryMode::Modify;
    const QString none;
    // An empty expected list marks a refused action; the test derives stored from it.
    const QStringList unchanged;
    // plus appends a name to a fixture; renamed replaces the entry at one index.
    const auto plus = [](Side side, int count, const QString& name) { return fixtureList(side, count) << name; };
    const auto renamed = [](Side side, int count, int at, const QString& name) {
        QStringList l = fixtureList(side, count);
        l[at] = name;
        return l;
    };

    // An add appends at the end and moves to the new add position: 5 categories become 6, and
    // record 6 stays in add mode with the text box cleared.
    QTest::newRow("add 交通 to 5 categories")
        << I << 5 << QStringList() << u"交通"_s << none << u"已完成对收入类别的添加"_s << plus(I, 5, u"交通"_s) << 6
        << A << true << kNoMarker;
    QTest::newRow("spaces only are a name") << E << 3 << QStringList() << u"  "_s << none << u"已完成对支出类别的添加"_s
                                            << plus(E, 3, u"  "_s) << 4 << A << true << kNoMarker;
    // Next at the add position stays there. Typing the existing name K1 appends a second K1, so
    // the list becomes K0, K1, K2, K1.
    QTest::newRow("duplicates are not checked")
        << E << 3 << QStringList{u"next"_s} << u"K1"_s << none << u"已完成对支出类别的添加"_s << plus(E, 3, u"K1"_s)
        << 4 << A << true << kNoMarker;
    QTest::newRow("empty list: first, then add")
        << E << 0 << QStringList{u"first"_s} << u"餐饮"_s << none << u"已完成对支出类别的添加"_s
        << QStringList{u"餐饮"_s} << 1 << A << true << kNoMarker;
    // A refused add keeps the list and the record number, reports a failure status, and still
    // returns the side's marker.
    QTest::newRow("add with an empty text box") << I << 5 << QStringList() << u""_s << u"数据未输全，不能添加！"_s
                                                << u"添加收入类别失败"_s << unchanged << 5 << A << false << 920;
    // The expected message is built from gbk::unencodableMessage, so the row follows that helper's
    // wording rather than repeating it.
    QTest::newRow("add text GBK cannot hold")
        << E << 3 << QStringList() << u"零食🍪"_s << u"“支出类别”："_s + gbk::unencodableMessage(0x1F36A)
        << u"添加支出类别失败"_s << unchanged << 3 << A << false << 2190;
    QTest::newRow("add a pasted line break") << E << 3 << QStringList() << u"零食\r\n饮料"_s
                                             << u"“支出类别”中含有换行符或其他控制字符，不能保存。请删除后再试。"_s
                                             << u"添加支出类别失败"_s << unchanged << 3 << A << false << 2190;
    // First, next, next reaches index 2. Action renames it in place, and the list stays in modify
    // mode at 2 without clearing the text.
    QTest::newRow("rename the third category")
        << I << 5 << QStringList{u"first"_s, u"next"_s, u"next"_s} << u"薪水"_s << none << u"已完成对收入类别的修改"_s
        << renamed(I, 5, 2, u"薪水"_s) << 2 << M << false << 920;
    QTest::newRow("rename the last category, expense")
        << E << 3 << QStringList{u"previous"_s} << u"其他"_s << none << u"已完成对支出类别的修改"_s
        << renamed(E, 3, 2, u"其他"_s) << 2 << M << false << 2190;
    // A rename to empty is refused; the position stays at 0 in modify mode.
    QTest::newRow("rename to empty") << E << 3 << QStringList{u"first"_s} << u""_s << u"数据未输全，不能修改！"_s
                                     << u"修改支出类别失败"_s << unchanged << 0 << M << false << 2190;
    QTest::newRow("rename to text GBK cannot hold")
        << I << 5 << QStringList{u"first"_s} << u"😀"_s << u"“收入类别”："_s + gbk::unencodableMessage(0x1F600)
        << u"修改收入类别失败"_s << unchanged << 0 << M << false << 920;
}

void TestCategoryList::action()
{
    QFETCH(Side, side);
    QFETCH(int, count);
    QFETCH(QStringList, ops);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, status);
    QFETCH(QStringList, listAfter);
    QFETCH(int, recordNumber);
    QFETCH(CategoryMode, mode);
    QFETCH(bool, clearsText);
    QFETCH(int, marker);

    LedgerStore store;
    store.categories(side) = fixtureList(side, count);
    // Records that carry a category keep it whatever happens to the list.
    QVERIFY(!store.table(side).appendRecord({u"20050101"_s, 5, fixtureList(side, 5).value(2), u"SS"_s}));
    // Snapshot of the side's records, compared after the action.
    const std::vector<Record> records = store.table(side).allRecords();
    const Side other = side == Side::Income ? Side::Expense : Side::Income;
    // The other side gets a one-entry list, so the final check can show that action touches only
    // its own side.
    store.categories(other) = {u"X"_s};
    SaveSpy spy{store, side};
    CategoryList list(side, store, spy.fn());
    CategoryOutcome out = list.start();
    for (const QString& op : ops)
        apply(list, op, out);

    // action() receives the text box contents at the moment of the commit.
    out = list.action(typed);

    const bool stored = !listAfter.isEmpty();
    QCOMPARE(out.message.value_or(QString()), message);
    QCOMPARE(out.status.value_or(QString()), status);
    // stored is expected exactly when the row lists a changed list.
    QCOMPARE(out.stored, stored);
    QCOMPARE(store.categories(side), stored ? listAfter : fixtureList(side, count));
    QCOMPARE(list.recordNumber(), recordNumber);
    QCOMPARE(out.recordNumber, recordNumber);
    QCOMPARE(list.mode(), mode);
    QCOMPARE(out.actionCaption, captionOf(side, mode));
    // A cleared text box arrives as an empty string. Otherwise the outcome carries no text, so the
    // typed text stays visible.
    QCOMPARE(out.text, clearsText ? std::optional<QString>(QString()) : std::nullopt);
    // Focus returns to the text box in every row, success or refusal.
    QCOMPARE(out.focus, CategoryFocus::TextBox);
    QCOMPARE(out.markerTop.value_or(kNoMarker), marker);
    // One save per stored change, made after the list had changed.
    QCOMPARE(spy.calls, stored ? 1 : 0);
    // The copy taken during the save equals the final list, so the list was complete before
    // saving.
    if (stored)
        QCOMPARE(spy.saved, listAfter);
    QCOMPARE(store.table(side).allRecords(), records);
    QCOMPARE(store.categories(other), QStringList{u"X"_s});
}

void TestCategoryList::failedSaveKeepsTheChange()
{
    LedgerStore store;
    // The list is used without start(), so action() works at the position a new list starts at,
    // the add position after K1.
    store.categories(Side::Expense) = {u"K1"_s};
    SaveSpy spy{store, Side::Expense};
    spy.failWith = u"磁盘已满"_s;
    CategoryList list(Side::Expense, store, spy.fn());

    // K2 is appended and the record number becomes 2, the new count.
    CategoryOutcome out = list.action(u"K2"_s);
    QVERIFY(out.stored); // the entry screen's choices are refilled all the same
    // The save's reason appears in the message, and no success status is given.
    QVERIFY(out.message && out.message->contains(u"磁盘已满"_s));
    QVERIFY(!out.status);
    QCOMPARE(out.recordNumber, 2);
    QCOMPARE(store.categories(Side::Expense), (QStringList{u"K1"_s, u"K2"_s}));

    // Once the failure is cleared, the next save writes the whole list, including K2 from the
    // failed save. That shows the earlier change was kept in memory.
    spy.failWith.reset();
    out = list.action(u"K3"_s);
    QVERIFY(!out.message);
    QCOMPARE(out.status, std::optional<QString>(u"已完成对支出类别的添加"_s));
    QCOMPARE(spy.saved, (QStringList{u"K1"_s, u"K2"_s, u"K3"_s}));
}

void TestCategoryList::fullList()
{
    LedgerStore store;
    // A reference into the store, so the checks see the same list the CategoryList changes.
    QStringList& categories = store.categories(Side::Income);
    // One entry short of kLedgerSlots, so exactly one more add fits.
    categories = fixtureList(Side::Income, kLedgerSlots - 1);
    SaveSpy spy{store, Side::Income};
    CategoryList list(Side::Income, store, spy.fn());

    // The last free position, 100000, takes a category.
    CategoryOutcome out = list.action(u"最后"_s);
    QVERIFY(out.stored);
    QCOMPARE(categories.size(), kLedgerSlots);
    QCOMPARE(out.recordNumber, kLedgerSlots);

    // Past it an add is refused and nothing is saved.
    out = list.action(u"多余"_s);
    QVERIFY(!out.stored);
    QCOMPARE(out.message, std::optional<QString>(u"收入类别已满100001个，不能再添加新类别。"_s));
    QCOMPARE(out.status, std::optional<QString>(u"添加收入类别失败"_s));
    QCOMPARE(categories.size(), kLedgerSlots);
    // The call count stays at 1 from the successful add; the refused add never saves.
    QCOMPARE(spy.calls, 1);

    // Browsing and renaming still work.
    out = list.previous();
    // Previous from the add position shows the last category, the one just added.
    QCOMPARE(out.text, std::optional<QString>(u"最后"_s));
    out = list.action(u"末尾"_s);
    QVERIFY(out.stored);
    QCOMPARE(categories.last(), u"末尾"_s);
    // Next from the last entry returns to the add position at kLedgerSlots even though the list is
    // full; only the add itself is refused.
    out = list.next();
    QCOMPARE(list.mode(), CategoryMode::Add);
    QCOMPARE(list.recordNumber(), kLedgerSlots);
}

// A category read with a TAB and a foreign byte shows them as a space and a mark. Saved
// again as shown, it keeps its bytes; only a category the person changed is encoded.
void TestCategoryList::shownCategoryKeepsItsBytes()
{
    LedgerStore store;
    // The parsed source keeps the bytes read from the file, and its texts are what the screen
    // shows.
    store.categorySource(Side::Income) = parseCategoryBytes("a\tb\x81\r\nC1\r\n\r\n");
    // The editable list starts equal to the source texts; categoryFileBytes compares the two to
    // decide which entries it must encode.
    store.categories(Side::Income) = store.categorySource(Side::Income).texts;
    SaveSpy spy{store, Side::Income};
    CategoryList list(Side::Income, store, spy.fn());
    CategoryOutcome out = list.first();
    // The shown text holds U+FFFD in place of the byte that was not GBK.
    QCOMPARE(out.text, u"a b\uFFFD"_s);
    // Committing the text exactly as shown must be stored with no message. That is why the shown
    // text has to map back to the source's bytes instead of being encoded.
    out = list.action(*out.text);
    QVERIFY2(out.stored && !out.message, qPrintable(out.message.value_or(QString())));
    // Next from index 0 moves to C1, which action() then renames to C2.
    out = list.next();
    QVERIFY(list.action(u"C2"_s).stored);
    QByteArray bytes;
    // categoryFileBytes reports a problem through its return value, so a falsy return means bytes
    // were produced.
    QVERIFY(!categoryFileBytes(store.categories(Side::Income), store.categorySource(Side::Income), bytes));
    // The untouched first entry keeps its original TAB and byte; only the renamed entry is encoded
    // anew.
    QCOMPARE(bytes, QByteArray("a\tb\x81\r\nC2\r\n\r\n"));
}

// QTEST_GUILESS_MAIN builds main() without a GUI application. The .moc include supplies the
// meta-object code that Q_OBJECT needs for a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCategoryList)
#include "test_category_list.moc"
