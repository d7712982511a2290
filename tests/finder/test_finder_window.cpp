#include "program_fixture.h"
#include "test_files.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "entry/entry_screen.h"
#include "export/export_runner.h"
#include "finder/finder_window.h"
#include "reports/statistics_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "ui/message_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// An anonymous login on a ledger of three income and three expense records.
struct Fixture : ProgramFixture
{
    Fixture() : ProgramFixture(QDate(2005, 3, 12))
    {
        writeRecords(Side::Income, {{u"20050101"_s, 500, u"工资"_s, u"一月工资"_s},
                                    {u"20050201"_s, 520, u"工资"_s, u"二月工资"_s},
                                    {u"20050220"_s, 90, u"兼职"_s, u"午饭时间的家教"_s}});
        writeRecords(Side::Expense, {{u"20050102"_s, 50, u"餐饮"_s, u"午饭"_s},
                                     {u"20050301"_s, 30, u"交通"_s, u"车费"_s},
                                     {u"20050302"_s, 12, u"餐饮"_s, u"午饭"_s}});
        startAndLogIn();
    }

    FinderWindow* finder() { return program->finderWindow(); }
    QString status() { return control<QLabel>(finder(), u"FindStatus"_s)->text(); }
    QTableView* list() { return control<QTableView>(finder(), u"FindList"_s); }
    int rows() { return list()->model()->rowCount(); }
    QString cell(int row, int column) { return list()->model()->index(row, column).data().toString(); }
    // Types into a field of the finder and presses Enter there.
    void search(const QString& field, const QString& text)
    {
        auto* edit = control<QLineEdit>(finder(), field);
        edit->clear();
        typeText(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

} // namespace

class TestFinderWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // FindExport writes exactly the matches to the chosen file and says so in FindStatus,
    // without touching a ledger file; FindImport asks for the bill import.
    void exportAndImportFromTheMatches()
    {
        Fixture f;
        f.open(Side::Income);
        QTest::keyClick(f.program->entryScreen(Side::Income), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(control<QComboBox>(f.finder(), u"FindSide"_s)->currentText(), u"收入"_s);
        control<QComboBox>(f.finder(), u"FindSide"_s)->setCurrentIndex(0);
        f.search(u"FindText"_s, u"午饭"_s);
        QCOMPARE(f.rows(), 3);
        const QByteArray ledgerBefore = fileBytes(f.dir.filePath(u"sz.ini"_s)) + fileBytes(f.dir.filePath(u"zc.ini"_s));

        const QString path = f.dir.filePath(u"午饭.csv"_s);
        setSaveDialogHook([path](const QString&) { return path; });
        QTest::mouseClick(control(f.finder(), u"FindExport"_s), Qt::LeftButton);
        setSaveDialogHook({});
        QVERIFY(QTest::qWaitFor([&] { return f.status().startsWith(u"已导出 3 条记录"_s); }, 20000));
        const QByteArray csv = fileBytes(path);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(csv.count("\r\n"), 4);
        for (const QString& line : {u"20050220,收入,90,兼职,午饭时间的家教\r\n"_s, u"20050102,支出,50,餐饮,午饭\r\n"_s,
                                    u"20050302,支出,12,餐饮,午饭\r\n"_s})
            QVERIFY2(csv.contains(line.toUtf8()), csv.constData());
        QCOMPARE(fileBytes(f.dir.filePath(u"sz.ini"_s)) + fileBytes(f.dir.filePath(u"zc.ini"_s)), ledgerBefore);

        // The program answers with a modal file dialog; here only the request is seen.
        QObject::disconnect(f.finder(), &FinderWindow::importRequested, f.program.get(), nullptr);
        QSignalSpy importAsked(f.finder(), &FinderWindow::importRequested);
        QTest::mouseClick(control(f.finder(), u"FindImport"_s), Qt::LeftButton);
        QCOMPARE(importAsked.count(), 1);
    }

    // Picture5 lies where no control of the entry screen lies, and opens the finder on the
    // screen's side with empty fields and every record of that side listed.
    void picture5OpensOnItsSide()
    {
        Fixture f;
        EntryScreen* expense = f.open(Side::Expense);
        QWidget* button = control(expense, u"Picture5"_s);
        const QList<QWidget*> others = expense->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* other : others) {
            if (other != button && other->isVisibleTo(expense))
                QVERIFY2(!other->geometry().intersects(button->geometry()), qPrintable(other->objectName()));
        }
        QTest::mouseClick(button, Qt::LeftButton);
        FinderWindow* finder = f.finder();
        QVERIFY(finder->isVisible());
        QCOMPARE(finder->objectName(), u"chazhao"_s);
        QCOMPARE(control<QComboBox>(finder, u"FindSide"_s)->currentText(), u"支出"_s);
        for (const QString& name : {u"FindText"_s, u"FindFrom"_s, u"FindTo"_s, u"FindMin"_s, u"FindMax"_s})
            QCOMPARE(control<QLineEdit>(finder, name)->text(), QString());
        QCOMPARE(f.rows(), 3);
        QCOMPARE(f.status(), u"找到 3 笔：支出 3 笔 92 元"_s);
        QCOMPARE(finder->matches().of(Side::Expense), (std::vector<int>{0, 1, 2}));
        // Against the main window's right edge, like the other screens.
        MainWindow* main = f.program->mainWindow();
        QCOMPARE(finder->pos(), QPoint(main->x() + main->width(), main->y()));
    }

    // Ctrl+F opens the finder from the main window (全部), and from the entry screens and
    // the statistics screen; Esc closes it, and it comes back with its fields and list.
    void ctrlFAndEsc()
    {
        Fixture f;
        MainWindow* main = f.program->mainWindow();
        activate(main);
        QTest::keyClick(main, Qt::Key_F, Qt::ControlModifier);
        FinderWindow* finder = f.finder();
        QVERIFY(finder->isVisible());
        QCOMPARE(control<QComboBox>(finder, u"FindSide"_s)->currentText(), u"全部"_s);
        QCOMPARE(f.rows(), 6);
        f.search(u"FindText"_s, u"午饭"_s);
        QCOMPARE(f.rows(), 3);
        QTest::keyClick(control(finder, u"FindText"_s), Qt::Key_Escape);
        QVERIFY(!finder->isVisible());

        EntryScreen* income = f.open(Side::Income);
        QTest::keyClick(control(income, u"Text2"_s), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(finder->isVisible());
        QCOMPARE(control<QLineEdit>(finder, u"FindText"_s)->text(), u"午饭"_s);
        QCOMPARE(f.rows(), 3);
        finder->hide();
        QTest::mouseClick(control(main, u"Label4"_s), Qt::LeftButton);
        QWidget* statistics = f.program->statisticsScreen();
        activate(statistics);
        QTest::keyClick(statistics, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(finder->isVisible());
    }

    // Text, dates and amounts through the real fields; typing alone searches after a
    // pause; a header click sorts.
    // The list shows fields as the entry screens do: a tab and a CR as a space, a byte
    // that is no text as the replacement mark. A year bound covers its real days only.
    void textsAndYearBoundsAsShown()
    {
        ProgramFixture f(QDate(2008, 3, 12));
        writeFileBytes(f.dir.filePath(u"sz.ini"_s), "20080000\r\n1\r\nK\r\nzero\r\n"
                                                    "20080101\r\n2\r\nK\tX\r\na\rb\xFF\r\n"
                                                    "20081231\r\n4\r\nK\r\nlast\r\n"
                                                    "20089999\r\n8\r\nK\r\nnine\r\n\r\n");
        f.startAndLogIn();
        f.program->openFinder(SideChoice::Both);
        FinderWindow* finder = f.program->finderWindow();
        for (const QString& field : {u"FindFrom"_s, u"FindTo"_s}) {
            auto* edit = control<QLineEdit>(finder, field);
            typeText(edit, u"2008"_s);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QAbstractItemModel* list = control<QTableView>(finder, u"FindList"_s)->model();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->index(0, 0).data().toString(), u"20080101"_s);
        QCOMPARE(list->index(0, 3).data().toString(), u"K X"_s);
        QCOMPARE(list->index(0, 4).data().toString(), u"a b\uFFFD"_s);
        QCOMPARE(list->index(1, 0).data().toString(), u"20081231"_s);
        // A word is found in a field that holds a tab.
        auto* words = control<QLineEdit>(finder, u"FindText"_s);
        typeText(words, u"x"_s);
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(list->rowCount(), 1);
    }

    void searchesThroughTheFields()
    {
        Fixture f;
        f.program->openFinder(SideChoice::Both);
        f.search(u"FindText"_s, u"午饭"_s);
        QCOMPARE(f.status(), u"找到 3 笔：收入 1 笔 90 元，支出 2 笔 62 元"_s);
        QCOMPARE(f.cell(0, 1), u"收入"_s);
        QCOMPARE(f.cell(0, 4), u"午饭时间的家教"_s);
        QCOMPARE(f.cell(2, 0), u"20050302"_s);
        QCOMPARE(f.cell(2, 5), u"2"_s);

        f.search(u"FindFrom"_s, u"200502"_s);
        QCOMPARE(f.status(), u"找到 2 笔：收入 1 笔 90 元，支出 1 笔 12 元"_s);
        f.search(u"FindMin"_s, u"50"_s);
        QCOMPARE(f.status(), u"找到 1 笔：收入 1 笔 90 元，支出 0 笔 0 元"_s);

        // Typing without Enter.
        for (const QString& name : {u"FindText"_s, u"FindFrom"_s, u"FindMin"_s})
            control<QLineEdit>(f.finder(), name)->clear();
        typeText(control(f.finder(), u"FindMax"_s), u"50"_s);
        QTRY_COMPARE(f.status(), u"找到 3 笔：收入 0 笔 0 元，支出 3 笔 92 元"_s);

        // Sorted by amount, from the largest.
        control<QLineEdit>(f.finder(), u"FindMax"_s)->clear();
        f.search(u"FindMax"_s, QString());
        QHeaderView* header = f.list()->horizontalHeader();
        const QPoint amountHeader(header->sectionViewportPosition(2) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, amountHeader);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, amountHeader);
        QStringList amounts;
        for (int row = 0; row < f.rows(); ++row)
            amounts.append(f.cell(row, 2));
        QCOMPARE(amounts, (QStringList{u"520"_s, u"500"_s, u"90"_s, u"50"_s, u"30"_s, u"12"_s}));

        // Date, side, amount and number sort both ways; equal values keep ledger order
        // (income first, then by number).
        const auto sideRank = [&](int row) { return f.cell(row, 1) == u"收入"_s ? 0 : 1; };
        for (int column : {0, 1, 2, 5}) {
            for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                header->setSortIndicator(column, order);
                for (int row = 1; row < f.rows(); ++row) {
                    const QString a = f.cell(row - 1, column);
                    const QString b = f.cell(row, column);
                    int c = column == 0   ? a.compare(b)
                            : column == 1 ? sideRank(row - 1) - sideRank(row)
                                          : (a.toLongLong() > b.toLongLong()) - (a.toLongLong() < b.toLongLong());
                    if (order == Qt::DescendingOrder)
                        c = -c;
                    QVERIFY2(c <= 0, qPrintable(u"column %1, row %2"_s.arg(column).arg(row)));
                    if (c == 0) {
                        const std::pair earlier{sideRank(row - 1), f.cell(row - 1, 5).toInt()};
                        QVERIFY2(earlier < std::pair(sideRank(row), f.cell(row, 5).toInt()),
                                 qPrintable(u"tie at column %1, row %2"_s.arg(column).arg(row)));
                    }
                }
            }
        }
        header->setSortIndicator(2, Qt::DescendingOrder);

        // Enter on the same fields searches again once the ledger has grown, also when
        // the finder was not told of the new record (as after a bill import).
        f.search(u"FindText"_s, u"午饭"_s);
        QCOMPARE(f.rows(), 3);
        RecordTable& expense = f.program->session().store().table(Side::Expense);
        QVERIFY(!expense.appendRecord({u"20050601"_s, 7, u"餐饮"_s, u"午饭"_s}));
        QTest::keyClick(control(f.finder(), u"FindText"_s), Qt::Key_Return);
        QCOMPARE(f.rows(), 4);
        QCOMPARE(f.status(), u"找到 4 笔：收入 1 笔 90 元，支出 3 笔 69 元"_s);
    }

    // A double-click on a row shows that record on its entry screen in modify mode; a
    // modify made there shows in the finder's list at once.
    void jumpThenModify()
    {
        Fixture f;
        f.program->openFinder(SideChoice::Both);
        f.search(u"FindText"_s, u"餐饮"_s);
        QCOMPARE(f.rows(), 2);
        QTableView* list = f.list();
        const QModelIndex second = list->model()->index(1, 3);
        // A double-click as the desktop delivers it: a click, then the second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());

        EntryScreen* expense = f.program->entryScreen(Side::Expense);
        QVERIFY(expense->isVisible());
        QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"2"_s);
        QCOMPARE(control<QPushButton>(expense, u"Command3"_s)->text(), u"修改该笔记录"_s);
        QCOMPARE(control<QLineEdit>(expense, u"Text5"_s)->text(), u"20050302"_s);
        QCOMPARE(control<QLineEdit>(expense, u"Text4"_s)->text(), u"12"_s);
        QCOMPARE(control<QComboBox>(expense, u"Combo2"_s)->currentText(), u"餐饮"_s);
        QCOMPARE(control<QLineEdit>(expense, u"Text6"_s)->text(), u"午饭"_s);
        QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"您正处于数据修改状态"_s);

        control<QLineEdit>(expense, u"Text4"_s)->setText(u"15"_s);
        control<QLineEdit>(expense, u"Text6"_s)->setText(u"晚饭"_s);
        QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
        QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"您已成功地修改了该笔数据"_s);
        QCOMPARE(f.status(), u"找到 2 笔：收入 0 笔 0 元，支出 2 笔 65 元"_s);
        QCOMPARE(f.cell(1, 2), u"15"_s);
        QCOMPARE(f.cell(1, 4), u"晚饭"_s);

        // A changed text is searched as it now reads; an added record joins the list.
        f.search(u"FindText"_s, u"晚饭"_s);
        QCOMPARE(f.rows(), 1);
        QTest::mouseClick(control(expense, u"Command11"_s), Qt::LeftButton);
        control<QLineEdit>(expense, u"Text5"_s)->setText(u"20050305"_s);
        control<QLineEdit>(expense, u"Text4"_s)->setText(u"40"_s);
        control<QComboBox>(expense, u"Combo2"_s)->setEditText(u"餐饮"_s);
        control<QLineEdit>(expense, u"Text6"_s)->setText(u"晚饭聚餐"_s);
        QTest::mouseClick(control(expense, u"Picture4"_s), Qt::LeftButton);
        QCOMPARE(f.status(), u"找到 2 笔：收入 0 笔 0 元，支出 2 笔 55 元"_s);

        // Enter on a row jumps as well.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(control<QLabel>(expense, u"Label22"_s)->text(), u"3"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void badInput_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("date form") << u"FindFrom"_s << u"2005-03"_s << u"起始日期不对"_s;
        QTest::newRow("to date form") << u"FindTo"_s << u"03-12"_s << u"截止日期不对"_s;
        QTest::newRow("from after to") << u"FindTo"_s << u"2004"_s << u"起始日期晚于截止日期"_s;
        QTest::newRow("amount not whole") << u"FindMin"_s << u"12.5"_s << u"最小金额不对"_s;
        QTest::newRow("max amount") << u"FindMax"_s << u"一百"_s << u"最大金额不对"_s;
        QTest::newRow("minimum above maximum") << u"FindMax"_s << u"10"_s << u"最小金额大于最大金额"_s;
    }
    // Each bad field empties the list and says in the status line what is wrong, without
    // a message box; a pasted line break is a space, and very long words are searched.
    void badInput()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        Fixture f;
        f.program->openFinder(SideChoice::Both);
        control<QLineEdit>(f.finder(), u"FindFrom"_s)->setText(u"2005"_s);
        control<QLineEdit>(f.finder(), u"FindMin"_s)->setText(u"20"_s);
        f.search(field, text);
        QCOMPARE(f.rows(), 0);
        QVERIFY2(f.status().startsWith(problem), qPrintable(f.status()));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(f.finder()->matches().count() == 0);
    }

    void pastedLinesAndLongWords()
    {
        Fixture f;
        f.program->openFinder(SideChoice::Both);
        auto* words = control<QLineEdit>(f.finder(), u"FindText"_s);
        words->insert(u"午饭\r\n家教"_s);
        QCOMPARE(words->text(), u"午饭 家教"_s);
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(f.rows(), 1);
        words->setText(QString(100000, u'饭'));
        QTest::keyClick(words, Qt::Key_Return);
        QCOMPARE(f.rows(), 0);
        QCOMPARE(f.status(), u"找到 0 笔：收入 0 笔 0 元，支出 0 笔 0 元"_s);
    }
};

QTEST_MAIN(TestFinderWindow)
#include "test_finder_window.moc"
