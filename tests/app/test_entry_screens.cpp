#include "program_fixture.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "base/gbk.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "test_files.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// An anonymous login on an installation whose ledger holds one income record and
// two expense records, with the expense categories K1 and K2.
struct Fixture : ProgramFixture
{
    QStringList questions;
    bool stay = true; // the answer to a question: stay in the program, or exit anyway

    // prepare may change the files of the program directory before the program starts.
    explicit Fixture(const std::function<void(const QDir&)>& prepare = {}) : ProgramFixture(QDate(2005, 3, 12))
    {
        writeRecords(Side::Income, {{u"20050101"_s, 500, u"工资"_s, u"一月"_s}});
        writeRecords(Side::Expense, {{u"20050102"_s, 50, u"K1"_s, u"午饭"_s}, {u"20050103"_s, 30, u"K2"_s, u"车费"_s}});
        saveCategories(dir.path(), Side::Expense, {u"K1"_s, u"K2"_s});

        if (prepare)
            prepare(QDir(dir.path()));

        setQuestionHook([this](const QString& text) {
            questions.append(text);
            return stay;
        });
        startAndLogIn();
    }
    ~Fixture() { setQuestionHook({}); }

    QString summary() { return program->mainWindow()->findChild<QLabel*>(u"Label1"_s)->text(); }
    QString path(const QString& name) { return dir.filePath(name); }
};

// Types into whatever has the keyboard focus, then presses Enter.
void typeAndEnter(const QString& text)
{
    typeText(focused(), text);
    QTest::keyClick(focused(), Qt::Key_Return);
}

} // namespace

class TestEntryScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void incomeRecordByKeyboardAlone();
    void expenseEnterEndsWithEmptyDescriptionHint();
    void modifyChangesTheTotal();
    void refusedCommits_data();
    void refusedCommits();
    void failedSaveKeepsTheChange();
    void fieldHelpers();
    void closeAndReopenKeepState();
    void categoryEditorAddsAndRenames();
    void foreignFilesSurviveAnAdd();
    void failedSaveAtExit_data();
    void failedSaveAtExit();
    void loneLineFeedStaysInItsField();
    void readOnlyLedgerFileIsNotReplaced();
    void fullTableWarnsAndAsksBeforeReplacing();
};

void TestEntryScreens::incomeRecordByKeyboardAlone()
{
    Fixture f;
    EntryScreen* income = f.open(Side::Income);
    QCOMPARE(control<QLabel>(income, u"Label20"_s)->text(), u"1"_s);
    QCOMPARE(focused(), control(income, u"Text2"_s));
    typeAndEnter(u"20050312"_s);
    QCOMPARE(focused(), control(income, u"Text1"_s));
    typeAndEnter(u"120"_s);
    QCOMPARE(focused(), control(income, u"Combo1"_s));
    typeAndEnter(u"奖金"_s);
    QCOMPARE(focused(), control(income, u"Text3"_s));
    typeAndEnter(u"季度奖"_s);

    QCOMPARE(fileBytes(f.path(u"sz.ini"_s)),
             gbk::encode(u"20050101\r\n500\r\n工资\r\n一月\r\n20050312\r\n120\r\n奖金\r\n季度奖\r\n\r\n"_s).value());
    QCOMPARE(control<QLabel>(income, u"Label3"_s)->text(), u"数据添加完成"_s);
    QCOMPARE(control<QLabel>(income, u"Label20"_s)->text(), u"2"_s);
    QCOMPARE(control<QLineEdit>(income, u"Text2"_s)->text(), QString());
    QCOMPARE(control<QComboBox>(income, u"Combo1"_s)->currentText(), QString());
    QCOMPARE(focused(), control(income, u"Text2"_s));
    QCOMPARE(f.summary(),
             u"目前剩余金额：540元\r\n收支总金额：620元  收支总笔数：2\r\n支出总金额：80元  支出总笔数：2\r\n"_s);
    QVERIFY(f.messages.isEmpty());
}

void TestEntryScreens::expenseEnterEndsWithEmptyDescriptionHint()
{
    Fixture f;
    EntryScreen* expense = f.open(Side::Expense);
    QCOMPARE(control<QComboBox>(expense, u"Combo2"_s)->currentText(), u"购物"_s);
    typeAndEnter(u"20050313"_s);
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"日期输入完毕，正处于对金额的输入状态"_s);
    typeAndEnter(u"15"_s);
    QTest::keyClick(focused(), Qt::Key_Return); // keeps 购物
    typeAndEnter(u"x"_s);                       // one character: the default applies
    QCOMPARE(fileBytes(f.path(u"zc.ini"_s)).right(25),
             gbk::encode(u"20050313\r\n15\r\n购物\r\n无说明\r\n\r\n"_s).value().right(25));
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"说明没内容，请您尽量输入说明"_s);
    QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"3"_s);
    QVERIFY(f.summary().contains(u"支出总金额：95元  支出总笔数：3"_s));
}

void TestEntryScreens::modifyChangesTheTotal()
{
    Fixture f;
    EntryScreen* expense = f.open(Side::Expense);
    QTest::mouseClick(control(expense, u"Command8"_s), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(expense, u"Text4"_s)->text(), u"50"_s);
    QCOMPARE(control<QPushButton>(expense, u"Command3"_s)->text(), u"修改该笔记录"_s);
    control<QLineEdit>(expense, u"Text4"_s)->setText(u"80"_s);
    QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"您已成功地修改了该笔数据"_s);
    QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"0"_s);
    QVERIFY(f.summary().startsWith(u"目前剩余金额：390元\r\n"_s));
    QVERIFY(f.summary().contains(u"支出总金额：110元  支出总笔数：2"_s));
    QVERIFY(fileBytes(f.path(u"zc.ini"_s)).startsWith(QByteArray("20050102\r\n80\r\n")));
}

void TestEntryScreens::refusedCommits_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("amount 0") << u"0"_s << u"说明"_s << u"数据未输全，不能添加！"_s;
    QTest::newRow("fraction") << u"12.5"_s << u"说明"_s << u"整数"_s;
    QTest::newRow("letters after digits") << u"12abc"_s << u"说明"_s << u"整数"_s;
    QTest::newRow("too big") << u"99999999999"_s << u"说明"_s << u"整数"_s;
    QTest::newRow("emoji") << u"12"_s << u"午饭😀"_s << u"😀"_s;
}

void TestEntryScreens::refusedCommits()
{
    QFETCH(QString, amount);
    QFETCH(QString, description);
    QFETCH(QString, messagePart);
    Fixture f;
    const QByteArray before = fileBytes(f.path(u"zc.ini"_s));
    const QString summaryBefore = f.summary();
    EntryScreen* expense = f.open(Side::Expense);
    control<QLineEdit>(expense, u"Text5"_s)->setText(u"20050314"_s);
    control<QLineEdit>(expense, u"Text4"_s)->setText(amount);
    control<QLineEdit>(expense, u"Text6"_s)->setText(description);
    QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(messagePart), qPrintable(f.messages[0]));
    QCOMPARE(fileBytes(f.path(u"zc.ini"_s)), before);
    QCOMPARE(f.summary(), summaryBefore);
    QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"2"_s);
}

void TestEntryScreens::failedSaveKeepsTheChange()
{
    Fixture f;
    EntryScreen* income = f.open(Side::Income);
    // sz.ini cannot be replaced while a folder stands in its place.
    QFile::remove(f.path(u"sz.ini"_s));
    QVERIFY(QDir(f.dir.path()).mkpath(u"sz.ini/blocker"_s));
    control<QLineEdit>(income, u"Text2"_s)->setText(u"20050315"_s);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"70"_s);
    control<QComboBox>(income, u"Combo1"_s)->setEditText(u"兼职"_s);
    control<QLineEdit>(income, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"sz.ini"_s));
    QVERIFY(control<QLabel>(income, u"Label3"_s)->text() != u"数据添加完成"_s);
    QVERIFY(f.summary().contains(u"收支总金额：570元  收支总笔数：2"_s));

    // Once the file can be written again, the next save writes both records.
    QVERIFY(QDir(f.path(u"sz.ini"_s)).removeRecursively());
    control<QLineEdit>(income, u"Text2"_s)->setText(u"20050316"_s);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"30"_s);
    control<QComboBox>(income, u"Combo1"_s)->setEditText(u"兼职"_s);
    control<QLineEdit>(income, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(RecordTable::fromFileBytes(fileBytes(f.path(u"sz.ini"_s))).count(), 3);
}

void TestEntryScreens::fieldHelpers()
{
    Fixture f;
    EntryScreen* income = f.open(Side::Income);
    auto* date = control<QLineEdit>(income, u"Text2"_s);
    // The R key, released in the date field, leaves today's date and nothing else.
    typeText(date, u"2005abc"_s);
    QTest::keyClick(date, Qt::Key_R, Qt::ShiftModifier);
    QCOMPARE(date->text(), u"20050312"_s);
    date->setText(u"1999"_s);
    QTest::mouseClick(control(income, u"Picture2"_s), Qt::LeftButton);
    QCOMPARE(date->text(), u"20050312"_s);
    QCOMPARE(focused(), date);

    // Step labels add to the numeric value of the amount.
    auto* amount = control<QLineEdit>(income, u"Text1"_s);
    struct Step
    {
        QString before, label, after;
    };
    const Step steps[] = {{u""_s, u"Label4"_s, u"1"_s},
                          {u"abc"_s, u"Label5"_s, u"10"_s},
                          {u"-5"_s, u"Label4"_s, u"-4"_s},
                          {u"12.5"_s, u"Label7"_s, u"1012.5"_s}};
    for (const Step& s : steps) {
        amount->setText(s.before);
        QTest::mouseClick(control(income, s.label), Qt::LeftButton);
        QCOMPARE(amount->text(), s.after);
    }

    // Click hints on the income screen; none on the expense screen's amount field.
    QTest::mouseClick(amount, Qt::LeftButton);
    QCOMPARE(control<QLabel>(income, u"Label3"_s)->text(), u"千万不要使用全角输入金额"_s);
    EntryScreen* expense = f.open(Side::Expense);
    const QString hint = control<QLabel>(expense, u"Label1"_s)->text();
    QTest::mouseClick(control(expense, u"Text4"_s), Qt::LeftButton);
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), hint);

    // Picking a category from the list writes its hint; typing one does not.
    auto* combo = control<QComboBox>(expense, u"Combo2"_s);
    QCOMPARE(combo->count(), 2);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"您选择的支出类型为：%1。"_s.arg(combo->currentText()));
}

void TestEntryScreens::closeAndReopenKeepState()
{
    Fixture f;
    EntryScreen* expense = f.open(Side::Expense);
    QTest::mouseClick(control(expense, u"Command8"_s), Qt::LeftButton);
    QTest::mouseClick(control(expense, u"Command10"_s), Qt::LeftButton);
    QTest::mouseClick(control(expense, u"Picture1"_s), Qt::LeftButton);
    QVERIFY(!expense->isVisible());
    f.open(Side::Expense);
    QVERIFY(expense->isVisible());
    QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"1"_s);
    QCOMPARE(control<QLineEdit>(expense, u"Text6"_s)->text(), u"车费"_s);
    // The pair main window + screen is centred, the screen against the main window.
    MainWindow* main = f.program->mainWindow();
    QCOMPARE(expense->x(), main->x() + main->width());
    QCOMPARE(expense->y(), main->y());
    // Opening the income screen hides nothing else but places it the same way.
    EntryScreen* income = f.open(Side::Income);
    QCOMPARE(income->x(), main->x() + main->width());
    for (const QString& name : {u"Picture1"_s, u"Picture2"_s, u"Picture3"_s, u"Label4"_s, u"Label7"_s})
        QCOMPARE(control(income, name)->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(control(income, u"Picture4"_s)->cursor().shape(), Qt::ArrowCursor);
}

void TestEntryScreens::categoryEditorAddsAndRenames()
{
    Fixture f;
    EntryScreen* expense = f.open(Side::Expense);
    QTest::mouseClick(control(expense, u"Picture3"_s), Qt::LeftButton);
    CategoryEditorWindow* editor = f.program->categoryEditor();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->x(), expense->x());
    QVERIFY(activate(editor));
    QCOMPARE(focused(), control(editor, u"Text1"_s));
    QCOMPARE(control(editor, u"Shape1"_s)->y(), 146); // 2190 twips
    QCOMPARE(control<QLabel>(editor, u"Label3"_s)->text(), u"2"_s);

    // Add: type, Enter to the button, Enter to press it.
    typeAndEnter(u"交通"_s);
    QCOMPARE(focused(), control(editor, u"Command1"_s));
    QCOMPARE(control<QLabel>(editor, u"Label6"_s)->text(), u"回车或点击按钮完成对支出类别的修改"_s);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(control<QLabel>(editor, u"Label6"_s)->text(), u"已完成对支出类别的添加"_s);
    QCOMPARE(fileBytes(f.path(u"zclb.ini"_s)), gbk::encode(u"K1\r\nK2\r\n交通\r\n\r\n"_s).value());
    auto* combo = control<QComboBox>(expense, u"Combo2"_s);
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), u"交通"_s);
    QCOMPARE(combo->currentText(), u"购物"_s); // what was typed stays

    // Rename the first category.
    QTest::mouseClick(control(editor, u"Command3"_s), Qt::LeftButton);
    auto* text = control<QLineEdit>(editor, u"Text1"_s);
    QCOMPARE(text->text(), u"K1"_s);
    text->setText(u"餐饮"_s);
    QTest::mouseClick(control(editor, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(fileBytes(f.path(u"zclb.ini"_s)), gbk::encode(u"餐饮\r\nK2\r\n交通\r\n\r\n"_s).value());
    QCOMPARE(combo->itemText(0), u"餐饮"_s);
    // Records that carry the old name keep it.
    QVERIFY(fileBytes(f.path(u"zc.ini"_s)).contains("K1"));

    // The income screen opens the editor on the income list.
    EntryScreen* income = f.open(Side::Income);
    QTest::mouseClick(control(income, u"Picture3"_s), Qt::LeftButton);
    QVERIFY(activate(editor));
    QCOMPARE(focused(), control(editor, u"Text3"_s));
    QCOMPARE(control(editor, u"Shape1"_s)->y(), 63); // 940 twips
}

// Files edited elsewhere: LF line ends, a hand-written amount and a byte that is no GBK
// in the income file, the expense file saved as UTF-8. Nothing of them is misread or
// lost when a record is added through the screen.
void TestEntryScreens::foreignFilesSurviveAnAdd()
{
    const QByteArray income = "20050101\n1,000\nK\nab\x81\n20050102\n300\nK\nS\n\n";
    Fixture f([&](const QDir& dir) {
        QFile sz(dir.filePath(u"sz.ini"_s));
        QVERIFY(sz.open(QIODevice::WriteOnly));
        sz.write(income);
        QFile zc(dir.filePath(u"zc.ini"_s));
        QVERIFY(zc.open(QIODevice::WriteOnly));
        zc.write(u"20050102\r\n50\r\n餐饮费\r\n午饭\r\n\r\n"_s.toUtf8());
    });
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"zc.ini"_s));
    QVERIFY(f.summary().contains(u"收支总金额：300元  收支总笔数：2"_s));
    QVERIFY(f.summary().contains(u"支出总金额：50元"_s));

    EntryScreen* screen = f.open(Side::Income);
    control<QLineEdit>(screen, u"Text2"_s)->setText(u"20050316"_s);
    control<QLineEdit>(screen, u"Text1"_s)->setText(u"30"_s);
    control<QComboBox>(screen, u"Combo1"_s)->setEditText(u"兼职"_s);
    control<QLineEdit>(screen, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(screen, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(control<QLabel>(screen, u"Label3"_s)->text(), u"数据添加完成"_s);
    QByteArray expected = income;
    expected.chop(1);
    expected.replace("\n", "\r\n");
    expected += gbk::encode(u"20050316\r\n30\r\n兼职\r\n家教\r\n\r\n"_s).value();
    QCOMPARE(fileBytes(f.path(u"sz.ini"_s)), expected);
    QVERIFY(f.summary().contains(u"收支总金额：330元  收支总笔数：3"_s));
}

void TestEntryScreens::failedSaveAtExit_data()
{
    QTest::addColumn<bool>("byDesktop"); // the desktop closes the last window, or Label8
    QTest::addColumn<bool>("stillBlocked");
    QTest::addColumn<bool>("stay");
    QTest::newRow("exit area, saves now") << false << false << false;
    QTest::newRow("desktop, saves now") << true << false << false;
    QTest::newRow("exit area, fails again, stay") << false << true << true;
    QTest::newRow("exit area, fails again, exit anyway") << false << true << false;
    QTest::newRow("desktop, fails again, stay") << true << true << true;
    QTest::newRow("desktop, fails again, exit anyway") << true << true << false;
}

// A change whose save failed is saved once more at exit. Only when that fails too is the
// person asked, told what would be lost, and may stay in the program.
void TestEntryScreens::failedSaveAtExit()
{
    QFETCH(bool, byDesktop);
    QFETCH(bool, stillBlocked);
    QFETCH(bool, stay);
    Fixture f;
    f.stay = stay;
    EntryScreen* income = f.open(Side::Income);
    QFile::remove(f.path(u"sz.ini"_s));
    QVERIFY(QDir(f.dir.path()).mkpath(u"sz.ini/blocker"_s));
    control<QLineEdit>(income, u"Text2"_s)->setText(u"20050315"_s);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"70"_s);
    control<QComboBox>(income, u"Combo1"_s)->setEditText(u"兼职"_s);
    control<QLineEdit>(income, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    if (!stillBlocked)
        QVERIFY(QDir(f.path(u"sz.ini"_s)).removeRecursively());

    MainWindow* main = f.program->mainWindow();
    QSignalSpy ended(f.program.get(), &Program::ended);
    if (byDesktop) {
        QTest::mouseClick(control(income, u"Picture1"_s), Qt::LeftButton); // hides the screen
        QVERIFY(!income->isVisible());
        main->close();
    } else {
        QTest::mouseClick(control(main, u"Label8"_s), Qt::LeftButton);
    }

    const bool leaves = !stillBlocked || !stay;
    if (byDesktop)
        QCOMPARE(main->isVisible(), !leaves);
    else
        QCOMPARE(ended.count(), leaves ? 1 : 0);
    QCOMPARE(f.questions.size(), stillBlocked ? 1 : 0);
    if (stillBlocked) {
        QVERIFY2(f.questions[0].contains(u"收入记录（sz.ini）"_s), qPrintable(f.questions[0]));
        QVERIFY(f.questions[0].contains(u"文件夹"_s) || f.questions[0].contains(u"sz.ini"_s));
    } else {
        const LoadOutcome saved = loadLedger(f.dir.path());
        QVERIFY(!saved.error);
        QCOMPARE(saved.store.table(Side::Income).count(), 2);
        QCOMPARE(saved.store.table(Side::Income).description(1), u"家教"_s);
    }
    QCOMPARE(f.messages.size(), 1);
}

// A CR LF file whose description holds a lone LF: the LF is part of the field, not a
// line break. Two records, read as two, with their totals; the field shows the LF as a
// space, and the next add writes the file back with the LF where it was.
void TestEntryScreens::loneLineFeedStaysInItsField()
{
    const QByteArray income = "20050101\r\n500\r\nK\r\nline1\nline2\r\n20050901\r\n400\r\nK\r\nS\r\n\r\n";
    Fixture f([&](const QDir& dir) { writeFileBytes(dir.filePath(u"sz.ini"_s), income); });
    QVERIFY(f.summary().contains(u"收支总金额：900元  收支总笔数：2"_s));
    EntryScreen* screen = f.open(Side::Income);
    QCOMPARE(control<QLabel>(screen, u"Label20"_s)->text(), u"2"_s);
    QTest::mouseClick(control(screen, u"Command4"_s), Qt::LeftButton);
    QCOMPARE(control<QLineEdit>(screen, u"Text3"_s)->text(), u"line1 line2"_s);
    QCOMPARE(control<QLineEdit>(screen, u"Text1"_s)->text(), u"500"_s);

    QTest::mouseClick(control(screen, u"Command7"_s), Qt::LeftButton);
    control<QLineEdit>(screen, u"Text2"_s)->setText(u"20050316"_s);
    control<QLineEdit>(screen, u"Text1"_s)->setText(u"30"_s);
    control<QComboBox>(screen, u"Combo1"_s)->setEditText(u"K"_s);
    control<QLineEdit>(screen, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(screen, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(control<QLabel>(screen, u"Label3"_s)->text(), u"数据添加完成"_s);
    QCOMPARE(fileBytes(f.path(u"sz.ini"_s)),
             income.chopped(2) + gbk::encode(u"20050316\r\n30\r\nK\r\n家教\r\n\r\n"_s).value());
    QVERIFY(f.summary().contains(u"收支总金额：930元  收支总笔数：3"_s));

    // Modifying the record with the LF but not its description keeps the LF.
    QTest::mouseClick(control(screen, u"Command4"_s), Qt::LeftButton);
    control<QLineEdit>(screen, u"Text1"_s)->setText(u"501"_s);
    QTest::mouseClick(control(screen, u"Picture4"_s), Qt::LeftButton);
    QVERIFY(fileBytes(f.path(u"sz.ini"_s)).startsWith("20050101\r\n501\r\nK\r\nline1\nline2\r\n20050901\r\n"));
    QVERIFY(f.messages.isEmpty());
}

// A ledger file nobody may write (mode 0444 in a writable folder) is not replaced: the
// add fails with the reason, also for the superuser, and nothing is taken for stored.
void TestEntryScreens::readOnlyLedgerFileIsNotReplaced()
{
    Fixture f;
    const QByteArray before = fileBytes(f.path(u"sz.ini"_s));
    QVERIFY(QFile::setPermissions(f.path(u"sz.ini"_s), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EntryScreen* income = f.open(Side::Income);
    control<QLineEdit>(income, u"Text2"_s)->setText(u"20050315"_s);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"70"_s);
    control<QComboBox>(income, u"Combo1"_s)->setEditText(u"兼职"_s);
    control<QLineEdit>(income, u"Text3"_s)->setText(u"家教"_s);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"只读"_s));
    QVERIFY(f.messages[0].contains(u"sz.ini"_s));
    QVERIFY(control<QLabel>(income, u"Label3"_s)->text() != u"数据添加完成"_s);
    QCOMPARE(fileBytes(f.path(u"sz.ini"_s)), before);
    QCOMPARE(QFileInfo(f.path(u"sz.ini"_s)).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
             QFileDevice::Permissions());
}

// A full table opens on its last record with a red warning, and the first Enter chain
// asks before it replaces that record.
void TestEntryScreens::fullTableWarnsAndAsksBeforeReplacing()
{
    QByteArray full;
    for (int i = 0; i < kLedgerSlots; ++i)
        full += "20050101\r\n1\r\nK\r\nS" + QByteArray::number(i) + "\r\n";
    full += "\r\n";
    Fixture f([&](const QDir& dir) { writeFileBytes(dir.filePath(u"sz.ini"_s), full); });
    EntryScreen* income = f.open(Side::Income);
    auto* hint = control<QLabel>(income, u"Label3"_s);
    QCOMPARE(control<QLabel>(income, u"Label20"_s)->text(), u"100000"_s);
    QCOMPARE(control<QPushButton>(income, u"Command2"_s)->text(), u"修改该笔记录"_s);
    QCOMPARE(hint->text(), u"本表已存满，现显示最后一笔记录，只能修改"_s);
    QCOMPARE(hint->palette().color(hint->foregroundRole()), QColor(255, 0, 0));

    // Typing a new record by habit: the person is asked, and keeping the record stores nothing.
    auto typeRecord = [&] {
        QLineEdit* date = control<QLineEdit>(income, u"Text2"_s);
        date->setFocus();
        date->clear();
        typeAndEnter(u"20050312"_s);
        control<QLineEdit>(income, u"Text1"_s)->clear();
        typeAndEnter(u"120"_s);
        control<QComboBox>(income, u"Combo1"_s)->setEditText(QString());
        typeAndEnter(u"奖金"_s);
        control<QLineEdit>(income, u"Text3"_s)->clear();
        typeAndEnter(u"季度奖"_s);
    };
    f.stay = true; // the first answer: do not replace
    typeRecord();
    QCOMPARE(f.questions.size(), 1);
    QVERIFY(f.questions[0].contains(u"100000"_s));
    QCOMPARE(fileBytes(f.path(u"sz.ini"_s)), full);

    f.stay = false; // replace
    typeRecord();
    QCOMPARE(f.questions.size(), 2);
    QCOMPARE(hint->text(), u"数据修改完成"_s);
    QVERIFY(hint->palette().color(hint->foregroundRole()) != QColor(255, 0, 0));
    QVERIFY(
        fileBytes(f.path(u"sz.ini"_s)).endsWith(gbk::encode(u"20050312\r\n120\r\n奖金\r\n季度奖\r\n\r\n"_s).value()));

    // Confirmed once, the next Enter chain replaces without asking.
    typeRecord();
    QCOMPARE(f.questions.size(), 2);
    QVERIFY(f.messages.isEmpty());
}

QTEST_MAIN(TestEntryScreens)
#include "test_entry_screens.moc"
