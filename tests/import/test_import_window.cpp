#include "program_fixture.h"
#include "test_bills.h"
#include "test_files.h"

#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "import/import_journal.h"
#include "import/import_window.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "ui/message_box.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace testbills;

namespace {

// An anonymous login with the starter categories and one expense record.
struct Fixture : ProgramFixture
{
    Fixture() : ProgramFixture(QDate(2026, 12, 1))
    {
        writeRecords(Side::Expense, {{u"20261101"_s, 5, u"交通"_s, u"地铁"_s}});
        startAndLogIn();
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    // The bill is read on a worker thread: waits until the preview shows it (or is
    // left empty).
    void openImport(const QString& path)
    {
        program->openImport(path);
        waitForPreview();
    }
    void waitForPreview()
    {
        QVERIFY(QTest::qWaitFor([this] { return !program->importWindow()->reading(); }, 30000));
    }
    QString writeBill(const QByteArray& bytes, const QString& name = u"bill.csv"_s)
    {
        const QString path = dir.filePath(u"bills/"_s + name);
        writeFileBytes(path, bytes);
        return path;
    }
    // Drops the file on the window as a file manager would.
    void drop(QWidget* window, const QString& path)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
        QCoreApplication::processEvents();
        waitForPreview();
    }
};

Payment pay(const QString& order, const QString& amount, const QString& category, const QString& direction = u"支出"_s)
{
    Payment p;
    p.order = order;
    p.amount = amount;
    p.category = category;
    p.direction = direction;
    p.counterparty = u"店"_s + order;
    return p;
}

const QList<Payment> kBill = {pay(u"W1"_s, u"12.40"_s, u"商户消费"_s), pay(u"W2"_s, u"3.30"_s, u"商户消费"_s),
                              pay(u"W3"_s, u"8.00"_s, u"扫二维码付款"_s),
                              pay(u"W4"_s, u"100.00"_s, u"转账"_s, u"收入"_s)};

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importButtonMovesNoDefinedControl();
    void dropChangeGroupAndConfirm();
    void cancelWritesNothing();
    void refusedFileAndFailedSave();
    void unfinishedImportIsFinishedAtStart();
    void rowsThatAreNotNewShowOneLine();
    void oneReadingAtATime();
    void ledgerChangedWhileReading();
    void rowsWithoutNumberAreLookedForInTheLedger();
};

void TestImportWindow::importButtonMovesNoDefinedControl()
{
    Fixture f;
    MainWindow* main = f.program->mainWindow();
    // The defined controls keep their places (twips / 15), and the button lies over none.
    const struct
    {
        const char16_t* name;
        QRect rect;
    } defined[] = {{u"Label2", {24, 61, 81, 65}},   {u"Label3", {112, 61, 81, 65}},   {u"Label4", {24, 128, 81, 65}},
                   {u"Label5", {112, 128, 81, 65}}, {u"Label6", {199, 58, 51, 43}},   {u"Label7", {200, 104, 51, 43}},
                   {u"Label8", {200, 150, 51, 43}}, {u"Picture1", {236, 14, 21, 22}}, {u"Label1", {32, 211, 209, 41}}};
    QWidget* button = control(main, u"ImportBill"_s);
    QVERIFY(main->rect().contains(button->geometry()));
    for (const auto& d : defined) {
        QWidget* w = control(main, QString::fromUtf16(d.name));
        QCOMPARE(w->geometry(), d.rect);
        QVERIFY(!w->geometry().intersects(button->geometry()));
    }
    // The button opens daoru after the file is picked; here it is given.
    f.openImport(f.writeBill(encodeAs(alipayComputerText(kBill), "GBK")));
    QVERIFY(f.program->importWindow()->isVisible());
    QCOMPARE(f.program->importWindow()->plan().format(), BillFormat::AlipayComputer);
}

void TestImportWindow::dropChangeGroupAndConfirm()
{
    Fixture f;
    const QString bill = f.writeBill(withBom(encodeAs(weChatText(kBill), QStringConverter::Utf8)));
    f.drop(f.program->mainWindow(), bill);
    ImportWindow* window = f.program->importWindow();
    QVERIFY(window->isVisible());
    QVERIFY(control<QLabel>(window, u"ImportFormat"_s)->text().contains(u"微信支付账单"_s));
    auto* list = control<QTableView>(window, u"ImportList"_s);
    QAbstractItemModel* model = list->model();
    QCOMPARE(model->rowCount(), 4);

    // The group 商户消费 goes to 购物 at once; W3 is left out.
    QVERIFY(control<QCheckBox>(window, u"ImportSameGroup"_s)->isChecked());
    const int row1 = 0; // W1, the earliest... all share one time: bill order stays
    QCOMPARE(model->index(row1, 5).data().toString(), u"店W1 外卖订单 ￥12.40"_s);
    QVERIFY(model->setData(model->index(row1, ImportWindow::kCategoryColumn), u"购物"_s, Qt::EditRole));
    QCOMPARE(model->index(1, ImportWindow::kCategoryColumn).data().toString(), u"购物"_s);
    QCOMPARE(model->index(2, ImportWindow::kCategoryColumn).data().toString(), u"餐饮"_s);
    QVERIFY(model->setData(model->index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(control<QLabel>(window, u"ImportStatus"_s)->text().contains(u"支出 2 笔 ￥15.70（记 16 元）"_s));

    QTest::mouseClick(control(window, u"ImportConfirm"_s), Qt::LeftButton);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(u'\n')));
    QVERIFY(!window->isVisible());
    const RecordTable expense = RecordTable::fromFileBytes(fileBytes(f.file(u"zc.ini"_s)));
    QCOMPARE(expense.count(), 3);
    QCOMPARE(expense.record(1), (Record{u"20261103"_s, 12, u"购物"_s, u"店W1 外卖订单 ￥12.40"_s}));
    QCOMPARE(expense.record(2), (Record{u"20261103"_s, 4, u"购物"_s, u"店W2 外卖订单 ￥3.30"_s}));
    const RecordTable income = RecordTable::fromFileBytes(fileBytes(f.file(u"sz.ini"_s)));
    QCOMPARE(income.count(), 1);
    QCOMPARE(income.record(0), (Record{u"20261103"_s, 100, u"工资"_s, u"店W4 外卖订单 ￥100.00"_s}));
    QCOMPARE(fileBytes(f.file(ImportMemory::numbersFileName())), QByteArray("W1\r\nW2\r\nW4\r\n"));
    // The summary shows the new totals: 100 in, 5 + 16 out.
    QVERIFY(control<QLabel>(f.program->mainWindow(), u"Label1"_s)->text().contains(u"目前剩余金额：79元"_s));

    // The same bill again: the imported rows are 已导入 and unchecked, and the category
    // chosen for 商户消费 is remembered for W3's neighbours.
    f.openImport(bill);
    QCOMPARE(model->index(0, 6).data().toString(), u"已导入"_s);
    QCOMPARE(model->index(2, 6).data().toString(), u"新"_s);
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole), QVariant());
    QVERIFY(fileBytes(f.file(ImportMemory::categoriesFileName())).contains("商户消费\t购物"));
}

void TestImportWindow::cancelWritesNothing()
{
    Fixture f;
    const QStringList files = {u"sz.ini"_s, u"zc.ini"_s, u"szlb.ini"_s, u"zclb.ini"_s};
    QList<QByteArray> before;
    for (const QString& name : files)
        before.append(fileBytes(f.file(name)));
    f.openImport(f.writeBill(weChatXlsx(kBill), u"bill.xlsx"_s));
    ImportWindow* window = f.program->importWindow();
    QCOMPARE(window->plan().countIn(RowState::New), 4);
    QTest::mouseClick(control(window, u"ImportCancel"_s), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(fileBytes(f.file(files[i])), before[i]);
    QVERIFY(!QFile::exists(f.file(ImportMemory::numbersFileName())));
    QVERIFY(!QDir(f.dir.path()).exists(u"backup"_s));
}

void TestImportWindow::refusedFileAndFailedSave()
{
    Fixture f;
    f.openImport(f.writeBill("hello,world\n"));
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"微信支付"_s));
    f.messages.clear();

    // zc.ini cannot be replaced: the import says so and nothing counts as imported.
    f.openImport(f.writeBill(encodeAs(alipayPhoneText(kBill), "GB18030")));
    const QByteArray incomeBefore = fileBytes(f.file(u"sz.ini"_s));
    QFile::remove(f.file(u"zc.ini"_s));
    QVERIFY(QDir(f.dir.path()).mkpath(u"zc.ini/blocker"_s));
    ImportWindow* window = f.program->importWindow();
    QTest::mouseClick(control(window, u"ImportConfirm"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"没有导入"_s));
    QVERIFY(window->isVisible());
    QCOMPARE(f.session->store().table(Side::Expense).count(), 1);
    QCOMPARE(f.session->store().table(Side::Income).count(), 0);
    QCOMPARE(fileBytes(f.file(u"sz.ini"_s)), incomeBefore);
    QVERIFY(!QFile::exists(f.file(ImportMemory::numbersFileName())));
    QCOMPARE(window->plan().countIn(RowState::New), 4);
}

void TestImportWindow::unfinishedImportIsFinishedAtStart()
{
    // The last run was killed after zc.ini was replaced: the journal holds the import.
    ProgramFixture f(QDate(2026, 12, 1));
    const Record seed{u"20261101"_s, 5, u"交通"_s, u"地铁"_s};
    const Record in{u"20261103"_s, 100, u"工资"_s, u"店W4 ￥100.00"_s};
    const Record out{u"20261103"_s, 12, u"购物"_s, u"店W1 ￥12.40"_s};
    f.writeRecords(Side::Expense, {seed, out});
    ImportJournal journal;
    journal.sides[0] = {0, {in}};
    journal.sides[1] = {1, {out}};
    journal.numbers = {u"W1"_s, u"W4"_s};
    QVERIFY(!writeImportJournal(f.dir.path(), journal));
    f.startAndLogIn();
    QCOMPARE(f.messages.size(), 1); // told once
    QVERIFY2(f.messages[0].contains(u"收入 1 笔（补记 1 笔），支出 1 笔（补记 0 笔）"_s), qPrintable(f.messages[0]));
    QCOMPARE(RecordTable::fromFileBytes(fileBytes(f.dir.filePath(u"sz.ini"_s))).allRecords(), std::vector<Record>{in});
    QCOMPARE(RecordTable::fromFileBytes(fileBytes(f.dir.filePath(u"zc.ini"_s))).allRecords(),
             (std::vector<Record>{seed, out}));
    QCOMPARE(fileBytes(f.dir.filePath(ImportMemory::numbersFileName())), QByteArray("W1\r\nW4\r\n"));
    QVERIFY(!QFile::exists(f.dir.filePath(ImportJournal::fileName())));
    QVERIFY(control<QLabel>(f.program->mainWindow(), u"Label1"_s)->text().contains(u"目前剩余金额：83元"_s));
}

void TestImportWindow::rowsThatAreNotNewShowOneLine()
{
    Fixture f;
    Payment odd = pay(u"N1"_s, u"1234.50"_s, u"商户消费"_s);
    odd.goods = u"两件\n\t商品\x01"_s;
    odd.status = u"交易关闭"_s;
    Payment big = pay(u"N2"_s, u"123456.78"_s, u"商户消费"_s);
    f.openImport(f.writeBill(encodeAs(weChatText({odd, big}), QStringConverter::Utf8)));
    auto* list = control<QTableView>(f.program->importWindow(), u"ImportList"_s);
    QAbstractItemModel* model = list->model();
    QCOMPARE(model->index(0, 5).data().toString(), u"店N1 两件 商品"_s);
    // An amount is shown whole, and its tool tip gives it too.
    for (int row : {0, 1}) {
        const QModelIndex amount = model->index(row, 3);
        const QString text = amount.data().toString();
        QVERIFY(list->fontMetrics().horizontalAdvance(text) + 8 <= list->columnWidth(3));
        QVERIFY2(amount.data(Qt::ToolTipRole).toString().contains(row == 0 ? u"￥1234.50"_s : u"￥123456.78"_s),
                 qPrintable(amount.data(Qt::ToolTipRole).toString()));
    }
}

void TestImportWindow::oneReadingAtATime()
{
    Fixture f;
    const QString first = f.writeBill(weChatXlsx(kBill), u"first.xlsx"_s);
    const QString second = f.writeBill(encodeAs(alipayPhoneText({kBill[0]}), "GB18030"), u"second.csv"_s);
    f.program->openImport(first);
    ImportWindow* window = f.program->importWindow();
    QVERIFY(window->reading());
    // While a bill is read nothing can be confirmed and no second bill is taken.
    QVERIFY(!control(window, u"ImportConfirm"_s)->isEnabled());
    QVERIFY(!window->openBill(second));
    window->confirm();
    QCOMPARE(f.session->store().table(Side::Expense).count(), 1);
    // 取消 drops the bill being read: the next bill opened is the one shown, and the
    // dropped one is never shown, also when its reading ends after the next began.
    QSignalSpy shown(window, &ImportWindow::billShown);
    QTest::mouseClick(control(window, u"ImportCancel"_s), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    f.openImport(second);
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(window->plan().format(), BillFormat::AlipayPhone);
    QCOMPARE(window->plan().size(), 1);
    QVERIFY(control(window, u"ImportConfirm"_s)->isEnabled());
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(u'\n')));
}

// The preview is made on the worker against copies of the ledger: a category added while
// the bill is read is in the preview that is shown.
void TestImportWindow::ledgerChangedWhileReading()
{
    Fixture f;
    f.program->openImport(f.writeBill(weChatXlsx(kBill), u"bill.xlsx"_s));
    ImportWindow* window = f.program->importWindow();
    QVERIFY(window->reading());
    f.session->store().categories(Side::Expense).append(u"扫二维码付款"_s);
    f.waitForPreview();
    QCOMPARE(window->plan().size(), 4);
    QCOMPARE(window->plan().rows()[2].bill.billCategory().toString(), u"扫二维码付款"_s);
    QCOMPARE(window->plan().rows()[2].category, u"扫二维码付款"_s);
}

// A row without an order number is looked for in the ledger by its date and description:
// the window copies the tables for the plan once the bill shows it needs them.
void TestImportWindow::rowsWithoutNumberAreLookedForInTheLedger()
{
    Fixture f;
    QVERIFY(
        !f.session->store().table(Side::Expense).appendRecord({u"20261103"_s, 5, u"餐饮"_s, u"店 外卖订单 ￥5.00"_s}));
    const QList<Payment> bill = {pay(QString(), u"5.00"_s, u"商户消费"_s), pay(QString(), u"6.00"_s, u"商户消费"_s)};
    f.openImport(f.writeBill(encodeAs(weChatText(bill), QStringConverter::Utf8)));
    QAbstractItemModel* model = control<QTableView>(f.program->importWindow(), u"ImportList"_s)->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 6).data().toString(), u"已导入"_s);
    QCOMPARE(model->index(1, 6).data().toString(), u"新"_s);
}

QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
