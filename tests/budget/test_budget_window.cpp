#include "program_fixture.h"
#include "test_files.h"

#include "base/gbk.h"
#include "budget/budget_window.h"
#include "reports/statistics_screen.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

QByteArray gbkOf(const QString& text)
{
    return *gbk::encode(text);
}

// An anonymous login on the 12th of March 2026 with a few expenses of February and March.
struct Fixture : ProgramFixture
{
    explicit Fixture(const QByteArray& budgetFile = {}) : ProgramFixture(QDate(2026, 3, 12))
    {
        writeRecords(Side::Expense, {{u"20260301"_s, 50, u"餐饮"_s, u"午饭"_s},
                                     {u"20260305"_s, 30, u"交通"_s, u"车费"_s},
                                     {u"20260210"_s, 999, u"餐饮"_s, u"聚餐"_s},
                                     {u"202603"_s, 7, u"餐饮"_s, u"日期不全"_s},
                                     {u"20260306"_s, 11, u"旧类别"_s, u"不在列表中"_s}});
        if (!budgetFile.isEmpty())
            writeFileBytes(dir.filePath(u"yusuan.ini"_s), budgetFile);
        startAndLogIn();
    }

    BudgetWindow* budget() { return program->budgetWindow(); }
    QTableView* list() { return control<QTableView>(budget(), u"BudgetList"_s); }
    QString status() { return control<QLabel>(budget(), u"BudgetStatus"_s)->text(); }
    int rowOf(const QString& category)
    {
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            if (list()->model()->index(r, 0).data().toString() == category)
                return r;
        }
        return -1;
    }
    QString cell(const QString& category, int column)
    {
        return list()->model()->index(rowOf(category), column).data().toString();
    }
    // A double-click on the category's budget, the text typed, Enter.
    void typeBudget(const QString& category, const QString& text)
    {
        const QModelIndex index = list()->model()->index(rowOf(category), 1);
        const QPoint at = list()->visualRect(index).center();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
        auto* edit = control<QLineEdit>(budget(), u"BudgetEdit"_s);
        QVERIFY(edit->isVisible());
        edit->selectAll();
        typeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

} // namespace

class TestBudgetWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // yusuan opens from the 预算 button and with Ctrl+B on the main window, the entry
    // screens and the statistics screen, against the main window's right edge; Esc and
    // its arrow hide it. The month's list sums the month's records by category.
    void opensBesideTheMainWindow()
    {
        Fixture f;
        MainWindow* main = f.program->mainWindow();
        QTest::mouseClick(control(main, u"BudgetButton"_s), Qt::LeftButton);
        BudgetWindow* budget = f.budget();
        QVERIFY(budget->isVisible());
        QCOMPARE(budget->x(), main->x() + main->width());
        QCOMPARE(budget->y(), main->y());
        QCOMPARE(control<QLabel>(budget, u"BudgetMonth"_s)->text(), u"2026年03月"_s);
        QCOMPARE(f.cell(u"餐饮"_s, 2), u"50"_s);
        QCOMPARE(f.cell(u"交通"_s, 2), u"30"_s);
        QCOMPARE(f.cell(u"其他类别"_s, 2), u"11"_s);
        QCOMPARE(f.cell(u"合计"_s, 2), u"91"_s);
        QCOMPARE(f.rowOf(u"合计"_s), f.list()->model()->rowCount() - 1);

        activate(budget);
        QTest::keyClick(budget, Qt::Key_Escape);
        QVERIFY(!budget->isVisible());
        const QList<QWidget*> windows{main, f.open(Side::Expense), f.open(Side::Income), f.program->statisticsScreen()};
        for (QWidget* window : windows) {
            window->show();
            activate(window);
            QTest::keyClick(window, Qt::Key_B, Qt::ControlModifier);
            QVERIFY2(budget->isVisible(), qPrintable(window->objectName()));
            QTest::mouseClick(control(budget, u"Picture1"_s), Qt::LeftButton);
            QVERIFY(!budget->isVisible());
        }
        QVERIFY(f.messages.isEmpty());
    }

    // A budget typed into the list: a wrong input is named in BudgetStatus with a red
    // frame and no message box, nothing written; a whole number is saved as one line,
    // holds in April and not in February; the whole month's budget is a line of its own.
    void settingABudget()
    {
        Fixture f;
        f.program->openBudget();
        const QString path = f.dir.filePath(u"yusuan.ini"_s);
        auto* edit = control<QLineEdit>(f.budget(), u"BudgetEdit"_s);
        for (const QString& wrong : {u"12.5"_s, u"-3"_s, u"2147483648"_s}) {
            f.typeBudget(u"餐饮"_s, wrong);
            QVERIFY(edit->isVisible());
            QVERIFY(edit->property("bad").toBool());
            QVERIFY(f.status().startsWith(u"预算"_s));
            QTest::keyClick(edit, Qt::Key_Escape);
            QVERIFY(!edit->isVisible());
            QVERIFY(f.budget()->isVisible());
        }
        QVERIFY(!QFile::exists(path));

        f.typeBudget(u"餐饮"_s, u"500"_s);
        QVERIFY(!edit->isVisible());
        QCOMPARE(f.status(), u"已保存：从2026年03月起，餐饮每月预算 500 元。"_s);
        QCOMPARE(fileBytes(path), "202603\t" + gbkOf(u"餐饮"_s) + "\t500\r\n");
        QCOMPARE(f.rowOf(u"餐饮"_s), 0);
        QCOMPARE(f.cell(u"餐饮"_s, 3), u"450"_s);
        f.typeBudget(u"交通"_s, u"20"_s);
        QCOMPARE(f.cell(u"交通"_s, 3), u"超支 10 元"_s);
        QCOMPARE(f.list()->model()->index(f.rowOf(u"交通"_s), 3).data(Qt::ForegroundRole).value<QColor>(),
                 QColor(0xc0, 0x39, 0x2b));
        QCOMPARE(f.cell(u"合计"_s, 1), u"520"_s);

        auto* whole = control<QLineEdit>(f.budget(), u"BudgetTotal"_s);
        whole->setText(u"3000"_s);
        QTest::keyClick(whole, Qt::Key_Return);
        QVERIFY(fileBytes(path).endsWith("\r\n202603\t3000\r\n"));
        QCOMPARE(control<QLabel>(f.budget(), u"BudgetTotalLeft"_s)->text(), u"剩余 2909 元"_s);

        QTest::mouseClick(control(f.budget(), u"BudgetNext"_s), Qt::LeftButton);
        QCOMPARE(f.cell(u"餐饮"_s, 1), u"500"_s);
        QCOMPARE(whole->text(), u"3000"_s);
        QTest::mouseClick(control(f.budget(), u"BudgetPrev"_s), Qt::LeftButton);
        QTest::mouseClick(control(f.budget(), u"BudgetPrev"_s), Qt::LeftButton);
        QCOMPARE(control<QLabel>(f.budget(), u"BudgetMonth"_s)->text(), u"2026年02月"_s);
        QCOMPARE(f.cell(u"餐饮"_s, 1), QString());
        QCOMPARE(f.cell(u"餐饮"_s, 2), u"999"_s);
        QCOMPARE(whole->text(), QString());

        // The year: ten months of 500 from March on.
        QTest::mouseClick(control(f.budget(), u"BudgetViewSwitch"_s), Qt::LeftButton);
        auto* year = control<QTableView>(f.budget(), u"BudgetYear"_s);
        QVERIFY(year->isVisible());
        QVERIFY(!f.list()->isVisible());
        QCOMPARE(year->model()->index(0, 0).data().toString(), u"餐饮"_s);
        QCOMPARE(year->model()->index(0, 1).data().toString(), u"5000"_s);
        QCOMPARE(year->model()->index(0, 2).data().toString(), u"1049"_s);
        QVERIFY(f.messages.isEmpty());

        // A save that fails says so in BudgetStatus; the change is kept for the next save.
        QTest::mouseClick(control(f.budget(), u"BudgetViewSwitch"_s), Qt::LeftButton);
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(f.dir.path()).mkpath(u"yusuan.ini/blocker"_s));
        f.typeBudget(u"住房"_s, u"900"_s);
        QVERIFY2(f.status().startsWith(u"存盘失败"_s), qPrintable(f.status()));
        QVERIFY(f.session->hasUnsavedChanges());
        QCOMPARE(f.cell(u"住房"_s, 1), u"900"_s);
    }

    // After an add or a modify in a category with a budget for the record's month, the
    // expense screen says what is left in a line of its own; the defined controls keep
    // their places and pixels, and the hint line says what it always says.
    void expenseScreenLine()
    {
        Fixture f("202603\t" + gbkOf(u"餐饮"_s) + "\t100\r\n");
        EntryScreen* expense = f.open(Side::Expense);
        auto* line = control<QLabel>(expense, u"BudgetLine"_s);
        QVERIFY(!line->isVisible());
        const auto add = [&](const QString& date, const QString& amount, const QString& category) {
            control<QLineEdit>(expense, u"Text5"_s)->setText(date);
            control<QLineEdit>(expense, u"Text4"_s)->setText(amount);
            control<QComboBox>(expense, u"Combo2"_s)->setEditText(category);
            control<QLineEdit>(expense, u"Text6"_s)->setText(u"饭"_s);
            QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
        };
        add(u"20260312"_s, u"30"_s, u"餐饮"_s);
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), u"本月餐饮预算剩余 20 元"_s);
        QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), entryTexts(Side::Expense).addedHint);
        add(u"20260313"_s, u"40"_s, u"餐饮"_s);
        QCOMPARE(line->text(), u"本月餐饮已超预算 20 元"_s);
        QVERIFY(line->property("over").toBool());

        // The line covers nothing: every other control lies clear of it, and the screen
        // with the line hidden differs from it only inside the line.
        const QRect place = line->geometry();
        for (QWidget* w : expense->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w != line && w->isVisible())
                QVERIFY2(!w->geometry().intersects(place), qPrintable(w->objectName()));
        }
        const QImage with = expense->grab().toImage();
        line->hide();
        const QImage without = expense->grab().toImage();
        line->show();
        QCOMPARE(with.size(), without.size());
        const qreal ratio = with.devicePixelRatio();
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (!place.contains(QPoint(int(x / ratio), int(y / ratio))) && with.pixel(x, y) != without.pixel(x, y))
                    QFAIL(qPrintable(u"pixel %1,%2 changed"_s.arg(x).arg(y)));
            }
        }

        // A modify of the first record (the 50 of March 1st) to 10: 40 yuan less spent.
        QTest::mouseClick(control(expense, u"Command8"_s), Qt::LeftButton);
        control<QLineEdit>(expense, u"Text4"_s)->setText(u"10"_s);
        QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
        QCOMPARE(line->text(), u"本月餐饮预算剩余 20 元"_s);
        QVERIFY(!line->property("over").toBool());
        // A record of another month names its month; a category without a budget hides it.
        QTest::mouseClick(control(expense, u"Command11"_s), Qt::LeftButton);
        add(u"20260415"_s, u"5"_s, u"餐饮"_s);
        QCOMPARE(line->text(), u"2026年04月餐饮预算剩余 95 元"_s);
        add(u"20260312"_s, u"5"_s, u"交通"_s);
        QVERIFY(!line->isVisible());
        QVERIFY(f.messages.isEmpty());

        // The budget window counts the same.
        f.program->openBudget();
        QCOMPARE(f.cell(u"餐饮"_s, 2), u"80"_s);
        QCOMPARE(f.cell(u"餐饮"_s, 3), u"20"_s);
    }

    // A damaged budget file is told once at the login and stays as it was; the program
    // works and saves records.
    void damagedFileNeverStopsTheProgram()
    {
        const QByteArray damaged = "202603\t" + gbkOf(u"餐饮"_s) + "\t5x\r\n\xff\xff\r\n";
        Fixture f(damaged);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(f.messages.front().contains(u"yusuan.ini"_s));
        EntryScreen* expense = f.open(Side::Expense);
        control<QLineEdit>(expense, u"Text5"_s)->setText(u"20260312"_s);
        control<QLineEdit>(expense, u"Text4"_s)->setText(u"8"_s);
        control<QComboBox>(expense, u"Combo2"_s)->setEditText(u"餐饮"_s);
        control<QLineEdit>(expense, u"Text6"_s)->setText(u"饭"_s);
        QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
        QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), entryTexts(Side::Expense).addedHint);
        QCOMPARE(f.session->store().table(Side::Expense).count(), 6);
        QCOMPARE(fileBytes(f.dir.filePath(u"yusuan.ini"_s)), damaged);
        QCOMPARE(f.messages.size(), 1);
    }
};

QTEST_MAIN(TestBudgetWindow)
#include "test_budget_window.moc"
