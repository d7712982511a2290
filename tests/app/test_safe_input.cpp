// What a person types, pastes and clicks reaches the ledger exactly once and whole, and
// what the windows show can be read whole: pasted line breaks, long texts, double-clicks,
// empty account slots, the summary's digits, the message box and the entry fields' hints.
#include "gui_support.h"

#include "accounts/account_file.h"
#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/clock.h"
#include "base/gbk.h"
#include "categories/category_editor_window.h"
#include "entry/entry_screen.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "test_files.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/tight_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Every ledger and account file the tests write or compare is in GBK bytes, so the expected file
// contents all go through this encoder; value() unwraps its result, so each test text must be
// encodable.
QByteArray gbkBytes(const QString& text)
{
    return gbk::encode(text).value();
}

// An installation whose ledger holds one income record and two expense records, with
// the default category lists. The account file is the one given, or a fresh one.
struct Fixture
{
    // The installation folder. Members are destroyed in reverse order, so program goes first, then
    // session, and this folder with its files last.
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    // Declared after session so it is destroyed before it, because the Program is built on a
    // reference to *session.
    std::unique_ptr<Program> program;
    // What the program would have shown, collected by the message hook in the order it was raised.
    QStringList messages;

    // The clock, the account file and both ledgers are set up before the Session and the Program
    // exist, so the program reads them on start. Each ledger record is four lines (date, amount,
    // category, description) and the file ends with an empty line. The expense ledger holds 50 and
    // 30, a total of 80.
    explicit Fixture(const std::optional<QByteArray>& userIni = std::nullopt)
    {
        // Fixed at 2005-03-12, so the Today button fills in 20050312.
        Clock::setSource([] { return QDate(2005, 3, 12); });
        // Without userIni no account file is written at all, which is not the same as writing an
        // empty one.
        if (userIni)
            writeFileBytes(path(u"user.ini"_s), *userIni);
        writeFileBytes(path(u"sz.ini"_s), gbkBytes(u"20050101\r\n500\r\n工资\r\n一月\r\n\r\n"_s));
        writeFileBytes(path(u"zc.ini"_s),
                       gbkBytes(u"20050102\r\n50\r\n餐饮\r\n午饭\r\n20050103\r\n30\r\n交通\r\n车费\r\n\r\n"_s));
        // Installed before start() so messages raised while starting are caught too; the lambda
        // keeps this, so it must not outlive the fixture.
        setMessageHook([this](const QString& text) { messages.append(text); });
        session = std::make_unique<Session>(path(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
    }
    // Clears the hook that points at this fixture and the fixed clock, so neither outlasts it.
    ~Fixture()
    {
        setMessageHook({});
        Clock::setSource({});
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    LoginScreen* login() { return program->loginScreen(); }
    // Each test that needs the main window calls these three clicks in this order first; the entry
    // screens and the category editor are reached only after them.
    void anonymousLogin()
    {
        QTest::mouseClick(login()->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login()->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(login()->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
    }
    // Opens a screen from the main window, as a person clicks it.
    EntryScreen* open(Side side)
    {
        // On the main window, Label2 opens the income screen and Label3 the expense screen.
        MainWindow* main = program->mainWindow();
        QTest::mouseClick(main->findChild<QWidget*>(side == Side::Income ? u"Label2"_s : u"Label3"_s), Qt::LeftButton);
        EntryScreen* screen = program->entryScreen(side);
        // Activated so that the key events the tests send reach the screen's focus widget.
        activate(screen);
        return screen;
    }
    // The category editor, opened from the expense screen.
    CategoryEditorWindow* openCategoryEditor()
    {
        QTest::mouseClick(open(Side::Expense)->findChild<QWidget*>(u"Picture3"_s), Qt::LeftButton);
        CategoryEditorWindow* editor = program->categoryEditor();
        activate(editor);
        return editor;
    }
    // Reads the in-memory store, which the tests compare against the bytes saved in the ledger
    // files.
    const RecordTable& table(Side side) { return session->store().table(side); }
};

// A line edit by window and name; an editable list stands for its line edit.
QLineEdit* lineEditOf(QWidget* window, const QString& name)
{
    // qobject_cast gives null for a control that is neither a combo box nor a line edit, and so
    // does lineEditOf.
    QWidget* w = control(window, name);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

// A double-click as the windowing system delivers it: press, release, then the second
// press as a double-click event (on some systems preceded by a plain press), release.
void doubleClick(QWidget* w, bool secondPressFirst)
{
    // A complete first click always comes before the double-click event, whichever way the second
    // press arrives.
    QTest::mouseClick(w, Qt::LeftButton);
    if (secondPressFirst)
        QTest::mousePress(w, Qt::LeftButton);
    QTest::mouseDClick(w, Qt::LeftButton);
    QTest::mouseRelease(w, Qt::LeftButton);
}

// The three summary lines for the given totals and counts.
QString summaryOf(qint64 income, int incomeCount, qint64 expense, int expenseCount)
{
    // Totals are qint64 so that 11-digit sums fit, and the remaining line is income minus expense:
    // (3000, 1, 1500, 2) gives 1500, (0, 0, 98765432109, 100001) gives -98765432109. Every line
    // ends with \r\n, so splitting with SkipEmptyParts yields exactly three lines.
    return u"目前剩余金额：%1元\r\n收支总金额：%2元  收支总笔数：%3\r\n支出总金额：%4元  支出总笔数：%5\r\n"_s.arg(
        QString::number(income - expense), QString::number(income), QString::number(incomeCount),
        QString::number(expense), QString::number(expenseCount));
}

} // namespace

// Each slot builds its own Fixture. The clipboard and the message hook are process-wide, so a test
// that changes them sets them itself.
class TestSafeInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pasteTurnsLineBreaksIntoSpaces_data();
    void pasteTurnsLineBreaksIntoSpaces();
    void pastedDescriptionStaysOneRecord();
    void longTextsAreKeptWhole();
    void summaryShowsEveryLineWhole_data();
    void summaryShowsEveryLineWhole();
    void doubleClickRunsClickOnce_data();
    void doubleClickRunsClickOnce();
    void emptySlotNeverLogsIn_data();
    void emptySlotNeverLogsIn();
    void messageBoxReadsOkInPlainColours();
    void messageBoxWrapsLongPasswords();
    void pressedPictureStaysUntilRelease();
    void onlyAPickWritesTheCategoryHint();
    void enterInTheOpenListPicksAndMovesOn();
    void emptyDescriptionHintOnlyForCharacterKeys_data();
    void emptyDescriptionHintOnlyForCharacterKeys();
    void clickHintsOnlyFromTheLeftButton();
    void plusSignAndRangeOfAmounts();
};

// Field names repeat across windows (Text1 is on the income screen, the category editor and the
// login screen), so the window column chooses which one is meant.
void TestSafeInput::pasteTurnsLineBreaksIntoSpaces_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    for (const char* field : {"Text2", "Text1", "Combo1", "Text3"})
        QTest::addRow("income %s", field) << u"income"_s << QString::fromLatin1(field);
    for (const char* field : {"Text5", "Text4", "Combo2", "Text6"})
        QTest::addRow("expense %s", field) << u"expense"_s << QString::fromLatin1(field);
    for (const char* field : {"Text1", "Text3"})
        QTest::addRow("category editor %s", field) << u"categories"_s << QString::fromLatin1(field);
    for (const char* field : {"Text1", "Text2"})
        QTest::addRow("login %s", field) << u"login"_s << QString::fromLatin1(field);
}

void TestSafeInput::pasteTurnsLineBreaksIntoSpaces()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    Fixture f;
    QWidget* w = nullptr;
    // The login screen is tested before any login; every other window is reached only after an
    // anonymous login.
    if (window == u"login"_s) {
        w = f.login();
        activate(w);
    } else {
        f.anonymousLogin();
        if (window == u"categories"_s)
            w = f.openCategoryEditor();
        else
            w = f.open(window == u"income"_s ? Side::Income : Side::Expense);
    }
    QLineEdit* edit = lineEditOf(w, field);
    // A maximum length of INT_MAX means the edit puts no cap on the length of what is pasted.
    QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());

    edit->setText(u"前后"_s);
    edit->setCursorPosition(1);
    // CRLF, a lone CR, a lone LF, a tab and U+0001 each become one space. CRLF counts as a single
    // break, so the paste inserts the 12 characters "a b c d e f " at position 1.
    QGuiApplication::clipboard()->setText(u"a\r\nb\rc\nd\te\u0001f\r\n"_s);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), u"前a b c d e f 后"_s);
    // 1 before the paste plus 12 pasted characters gives 13.
    QCOMPARE(edit->cursorPosition(), 13);
    // Typing goes on where the paste ended.
    QTest::keyClicks(edit, u"x"_s);
    QCOMPARE(edit->text(), u"前a b c d e f x后"_s);
}

// A line break pasted into the description must not split the record. The category is left at its
// preset, so the saved record is the four lines date, 15, preset category, "午饭 咖啡".
void TestSafeInput::pastedDescriptionStaysOneRecord()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* expense = f.open(Side::Expense);
    typeText(control(expense, u"Text5"_s), u"20050314"_s);
    typeText(control(expense, u"Text4"_s), u"15"_s);
    QGuiApplication::clipboard()->setText(u"午饭\r\n咖啡"_s);
    QTest::keyClick(control(expense, u"Text6"_s), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(control(expense, u"Text6"_s), Qt::Key_Return);

    QVERIFY(f.messages.isEmpty());
    // Two expense records from the fixture plus the one just added.
    QCOMPARE(f.table(Side::Expense).count(), 3);
    QCOMPARE(f.table(Side::Expense).description(2), u"午饭 咖啡"_s);
    QCOMPARE(fileBytes(f.path(u"zc.ini"_s)),
             gbkBytes(u"20050102\r\n50\r\n餐饮\r\n午饭\r\n20050103\r\n30\r\n交通\r\n车费\r\n"
                      u"20050314\r\n15\r\n购物\r\n午饭 咖啡\r\n\r\n"_s));
}

// A 40000-character description and a 33000-character category go through the add button and are
// stored without being cut.
void TestSafeInput::longTextsAreKeptWhole()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* income = f.open(Side::Income);
    const QString description = QString(40000, u'长');
    control<QLineEdit>(income, u"Text2"_s)->setText(u"20050314"_s);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"70"_s);
    control<QComboBox>(income, u"Combo1"_s)->setEditText(QString(33000, u'类'));
    control<QLineEdit>(income, u"Text3"_s)->setText(description);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(f.table(Side::Income).count(), 2);
    QCOMPARE(f.table(Side::Income).category(1).size(), 33000);
    QCOMPARE(f.table(Side::Income).description(1), description);
}

// Only the last row is too wide even at the smallest font; every other row must fit whole, up to
// 11-digit totals and 6-digit counts.
void TestSafeInput::summaryShowsEveryLineWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("elided");
    QTest::newRow("small") << summaryOf(3000, 1, 1500, 2) << false;
    QTest::newRow("1,851,000 in 1,500 records") << summaryOf(1851000, 1500, 1200, 2) << false;
    QTest::newRow("100,001 records each") << summaryOf(100001, 100001, 100001, 100001) << false;
    QTest::newRow("11-digit totals, 6-digit counts")
        << summaryOf(99999999999LL, 100001, 98765432109LL, 100001) << false;
    QTest::newRow("negative remaining") << summaryOf(0, 0, 98765432109LL, 100001) << false;
    // Wider than the label at its smallest font: cut with "…", whole in the tool tip.
    QTest::newRow("wider than the smallest font")
        << summaryOf(0, 0, 0, 0).replace(u"支出总笔数：0"_s, u"支出总笔数："_s + QString(40, u'9')) << true;
}

void TestSafeInput::summaryShowsEveryLineWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, elided);
    Fixture f;
    f.anonymousLogin();
    MainWindow* main = f.program->mainWindow();
    auto* label = control<TightLabel>(main, u"Label1"_s);
    main->showSummary(text);

    const QStringList lines = text.split(u"\r\n"_s, Qt::SkipEmptyParts);
    const QStringList shown = label->shownLines();
    QCOMPARE(shown.size(), 3);
    // The label may shrink its font to fit the text, but never below kMinimumPixelSize.
    QVERIFY(label->shownFont().pixelSize() >= TightLabel::kMinimumPixelSize);
    const QFontMetricsF metrics(label->shownFont());
    for (int i = 0; i < 3; ++i) {
        // Each shown line fits the label width whether it was elided or not.
        QVERIFY2(metrics.horizontalAdvance(shown[i]) <= label->width(), qPrintable(shown[i]));
        if (!elided)
            QCOMPARE(shown[i], lines[i]);
        else if (shown[i] != lines[i])
            QVERIFY(shown[i].endsWith(u"…"_s) && lines[i].startsWith(shown[i].chopped(1)));
    }
    // A row without elision must show every line unchanged, and the elided row must change at
    // least one line.
    QCOMPARE(shown != lines, elided);
    // The tool tip carries the whole text, joined with \n, only when something was cut.
    QCOMPARE(label->toolTip(), elided ? lines.join(u'\n') : QString());

    // The picture of the label has its three lines of ink.
    const QImage picture = label->grab().toImage();
    // The data tag becomes the file name: "1,851,000 in 1,500 records" turns into
    // summary_1851000_in_1500_records.png, saved beside the test binary for viewing and not
    // compared.
    QString name = QString::fromLatin1(QTest::currentDataTag()).remove(u',').replace(u' ', u'_');
    picture.save(QDir(QCoreApplication::applicationDirPath()).filePath(u"summary_"_s + name + u".png"_s));
    // Counts the rows that have at least one opaque dark pixel (alpha above 128, gray below 128);
    // the break stops at the first such pixel, so a row counts once.
    int inkedRows = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) > 128 && qGray(picture.pixel(x, y)) < 128) {
                ++inkedRows;
                break;
            }
        }
    }
    // Three lines of text should give at least half the smallest pixel size of inked rows each.
    QVERIFY(inkedRows >= 3 * TightLabel::kMinimumPixelSize / 2);
}

// The two ways a second press can reach the widget.
void TestSafeInput::doubleClickRunsClickOnce_data()
{
    QTest::addColumn<bool>("secondPressFirst");
    QTest::newRow("double-click event for the second press") << false;
    QTest::newRow("press, then double-click event") << true;
}

// The result of one click is expected: the amount reads 100, one record is added, and the expense
// total becomes 50 + 30 + 100 = 180.
void TestSafeInput::doubleClickRunsClickOnce()
{
    QFETCH(bool, secondPressFirst);
    Fixture f;
    f.anonymousLogin();
    EntryScreen* expense = f.open(Side::Expense);
    auto* amount = control<QLineEdit>(expense, u"Text4"_s);
    amount->clear();
    doubleClick(control(expense, u"Label6"_s), secondPressFirst);
    QCOMPARE(amount->text(), u"100"_s);

    control<QLineEdit>(expense, u"Text5"_s)->setText(u"20050314"_s);
    control<QLineEdit>(expense, u"Text6"_s)->setText(u"晚饭"_s);
    doubleClick(control(expense, u"Picture4"_s), secondPressFirst);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(u'|')));
    QCOMPARE(f.table(Side::Expense).count(), 3);
    QCOMPARE(f.table(Side::Expense).amount(2), 100);
    QCOMPARE(control<QLabel>(expense, u"Label1"_s)->text(), u"您已成功地添加了该笔数据"_s);
    // After a successful add the description is emptied, ready for the next record.
    QCOMPARE(control<QLineEdit>(expense, u"Text6"_s)->text(), QString());
    QCOMPARE(f.session->store().total(Side::Expense), 180);

    // The login screen's hint: a double-click is its only action.
    Fixture g;
    // Picture4 on the login screen shows the hint label, and a double-click on that label must
    // hide it.
    QTest::mouseClick(control(g.login(), u"Picture4"_s), Qt::LeftButton);
    QVERIFY(control(g.login(), u"Label3"_s)->isVisible());
    doubleClick(control(g.login(), u"Label3"_s), secondPressFirst);
    QVERIFY(!control(g.login(), u"Label3"_s)->isVisible());
}

void TestSafeInput::emptySlotNeverLogsIn_data()
{
    QTest::addColumn<QByteArray>("userIni");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("empty file, empty fields") << QByteArray() << QString() << QString();
    // Plain lines 0 to 10: slot 5 has the name L10 and no password; 6 to 19 are empty.
    QString plain;
    for (int i = 0; i <= 10; ++i)
        plain += u"L%1"_s.arg(i) + (i < 10 ? u"\r\n"_s : QString());
    const QByteArray shortFile = gbkBytes(ScrambleText(plain, kScrambleLowKey, kScrambleHighKey));
    QTest::newRow("short file, empty fields") << shortFile << QString() << QString();
    QTest::newRow("short file, name without password") << shortFile << u"L10"_s << QString();
    // L9 is the name-side text only, so it is typed here as a password with no name.
    QTest::newRow("short file, password of an empty name") << shortFile << QString() << u"L9"_s;
}

void TestSafeInput::emptySlotNeverLogsIn()
{
    QFETCH(QByteArray, userIni);
    QFETCH(QString, name);
    QFETCH(QString, password);
    Fixture f(userIni);
    auto* nameField = control<QLineEdit>(f.login(), u"Text1"_s);
    auto* passwordField = control<QLineEdit>(f.login(), u"Text2"_s);
    // Each field is checked at a key release: type a letter, take it back.
    typeText(nameField, name + u"x"_s);
    QTest::keyClick(nameField, Qt::Key_Backspace);
    typeText(passwordField, password + u"x"_s);
    QTest::keyClick(passwordField, Qt::Key_Backspace);
    QCOMPARE(nameField->text(), name);
    QCOMPARE(passwordField->text(), password);
    // None of the empty-slot cases may enable Picture2 or pick a slot, and the name field stays
    // usable.
    QVERIFY(!control(f.login(), u"Picture2"_s)->isEnabled());
    QCOMPARE(f.session->account().slotNumber, kNoSlot);
    QVERIFY(nameField->isEnabled());
}

void TestSafeInput::messageBoxReadsOkInPlainColours()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* expense = f.open(Side::Expense);
    // With the hook removed, showMessage opens a real modal box and blocks until it is closed.
    setMessageHook({});
    QString buttonText;
    bool buttonHasIcon = true;
    QMessageBox::Icon icon = QMessageBox::Warning;
    QColor textColour;
    int buttonCount = 0;
    // A zero timer runs inside the box's own event loop. It records the button, icon and text
    // colour, then clicks the first button to end the box. A failed QVERIFY here records the
    // failure and leaves only the lambda.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        buttonCount = int(box->buttons().size());
        buttonText = box->buttons().value(0)->text();
        buttonHasIcon = !box->buttons().value(0)->icon().isNull();
        icon = box->icon();
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        label->ensurePolished();
        textColour = label->palette().color(QPalette::WindowText);
        QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
    });
    showMessage(u"数据未输全，不能添加！"_s, expense);
    QCOMPARE(buttonCount, 1);
    QCOMPARE(buttonText, u"确定"_s);
    QVERIFY(!buttonHasIcon);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(textColour.isValid());
    // The text colour is checked to be neither the pure dark green (0, 128, 0) nor any colour with
    // a green component of 100 or more.
    QVERIFY(textColour != QColor(0, 128, 0));
    QVERIFY(textColour.green() < 100);
}

// The message after a stored password holds the password whole. A long one has no place
// to break a line; the box still wraps it within the screen, so all of it can be read.
void TestSafeInput::messageBoxWrapsLongPasswords()
{
    setMessageHook({});
    // 300 letters with no break point, then one closing character that proves the end of the text
    // was kept.
    const QString password = QString(300, u'p') + u"尾"_s;
    QRect screen;
    QRect boxFrame;
    int labelWidth = 0;
    int widthTheTextNeeds = 0;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        screen = box->screen()->availableGeometry();
        boxFrame = box->frameGeometry();
        auto* label = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        labelWidth = label->width();
        widthTheTextNeeds = label->minimumSizeHint().width();
        QVERIFY(label->text().contains(u"尾"_s));
        QTest::mouseClick(box->buttons().value(0), Qt::LeftButton);
    });
    showMessage(u"密码修改完成，目前密码为："_s + password + u"，已自动保存，不要忘记您输入的密码。"_s);
    // The whole box frame lies within the screen's available area, and the label is at least as
    // wide as its text needs.
    QVERIFY(screen.contains(boxFrame));
    QVERIFY2(widthTheTextNeeds <= labelWidth, qPrintable(u"%1 > %2"_s.arg(widthTheTextNeeds).arg(labelWidth)));
}

void TestSafeInput::pressedPictureStaysUntilRelease()
{
    Fixture f;
    f.anonymousLogin();
    MainWindow* main = f.program->mainWindow();
    auto* mini = control<PictureButton>(main, u"Picture1"_s);
    // cacheKey identifies each pixmap, so the comparisons tell which picture the button shows.
    const qint64 normal = f.program->images().picture(Picture::Shrink).cacheKey();
    const qint64 pressed = f.program->images().picture(Picture::ShrinkPressed).cacheKey();
    QSignalSpy clicks(mini, &PictureButton::clicked);
    QTest::mousePress(mini, Qt::LeftButton);
    QCOMPARE(mini->shownPicture().cacheKey(), pressed);
    // Moving the pointer off the button, close by or far away, keeps the pressed picture for as
    // long as the button is held.
    QTest::mouseMove(mini, QPoint(-30, 40));
    QCOMPARE(mini->shownPicture().cacheKey(), pressed);
    QTest::mouseMove(mini, QPoint(200, 200));
    QCOMPARE(mini->shownPicture().cacheKey(), pressed);
    // Released off the button: the picture comes back and no click is emitted.
    QTest::mouseRelease(mini, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(mini->shownPicture().cacheKey(), normal);
    QCOMPARE(clicks.count(), 0);

    // Off the button and back again before the release: that is a click.
    EntryScreen* income = f.open(Side::Income);
    auto* today = control<PictureButton>(income, u"Picture2"_s);
    QTest::mousePress(today, Qt::LeftButton);
    QTest::mouseMove(today, QPoint(-30, -30));
    QCOMPARE(today->shownPicture().cacheKey(), f.program->images().picture(Picture::TodayPressed).cacheKey());
    QTest::mouseMove(today, QPoint(5, 5));
    QTest::mouseRelease(today, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(today->shownPicture().cacheKey(), f.program->images().picture(Picture::Today).cacheKey());
    // The Today button writes the fixed clock's date, 2005-03-12, into the date field.
    QCOMPARE(control<QLineEdit>(income, u"Text2"_s)->text(), u"20050312"_s);
}

void TestSafeInput::onlyAPickWritesTheCategoryHint()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* expense = f.open(Side::Expense);
    auto* combo = control<QComboBox>(expense, u"Combo2"_s);
    auto* hint = control<QLabel>(expense, u"Label1"_s);
    QCOMPARE(combo->currentText(), u"购物"_s);
    // A value above 0 means the preset is not the list's first entry, so the picks that follow are
    // real changes.
    QVERIFY(combo->findText(u"购物"_s) > 0);

    // The keyboard-only flow over the preset 购物.
    typeText(focused(), u"20050314"_s);
    QTest::keyClick(focused(), Qt::Key_Return);
    typeText(focused(), u"15"_s);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(focused(), combo);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCOMPARE(focused(), control(expense, u"Text6"_s));
    // Passing over the preset with Return leaves the amount-entry hint; no category hint is
    // written.
    QCOMPARE(hint->text(), u"日期输入完毕，正处于对金额的输入状态"_s);

    // A list entry typed by hand, then the field is left by a click elsewhere.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    combo->lineEdit()->selectAll();
    typeText(combo->lineEdit(), u"交通"_s);
    control(expense, u"Text6"_s)->setFocus();
    QCOMPARE(combo->currentText(), u"交通"_s);
    QCOMPARE(hint->text(), u"日期输入完毕，正处于对金额的输入状态"_s);

    // Picking with the arrow keys writes the hint.
    combo->setFocus();
    // The Down key changes the current item, and that pick writes the category hint with the new
    // text.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    QCOMPARE(hint->text(), u"您选择的支出类型为：%1。"_s.arg(combo->currentText()));
}

void TestSafeInput::enterInTheOpenListPicksAndMovesOn()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* income = f.open(Side::Income);
    auto* combo = control<QComboBox>(income, u"Combo1"_s);
    // At least two entries are needed so that row 1 is a real pick.
    QVERIFY(combo->count() >= 2);
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(combo->model()->index(1, 0));
    // Return in the open list takes row 1, closes the list and moves the focus on to the
    // description field.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), combo->itemText(1));
    QCOMPARE(control<QLabel>(income, u"Label3"_s)->text(), u"您选择的收入类型为：%1。"_s.arg(combo->itemText(1)));
    // The focus within the screen (the test platform gives no window back the activation
    // a closed popup had).
    QCOMPARE(income->focusWidget(), control(income, u"Text3"_s));

    // A later pick with the arrow keys writes its hint and leaves the focus where it is.
    combo->setFocus();
    // Up selects row 0: the hint follows the pick and the focus stays on the list.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
    QCOMPARE(control<QLabel>(income, u"Label3"_s)->text(), u"您选择的收入类型为：%1。"_s.arg(combo->itemText(0)));
    QCOMPARE(income->focusWidget(), combo);
}

// Keys that produce a character, Backspace included, write the empty-description hint; modifier,
// arrow, Tab and function keys leave the hint line unchanged.
void TestSafeInput::emptyDescriptionHintOnlyForCharacterKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("hint");
    QTest::newRow("Shift") << int(Qt::Key_Shift) << false;
    QTest::newRow("Ctrl") << int(Qt::Key_Control) << false;
    QTest::newRow("Left") << int(Qt::Key_Left) << false;
    QTest::newRow("Down") << int(Qt::Key_Down) << false;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
    QTest::newRow("F1") << int(Qt::Key_F1) << false;
    QTest::newRow("letter") << int(Qt::Key_A) << true;
    QTest::newRow("digit") << int(Qt::Key_5) << true;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << true;
}

void TestSafeInput::emptyDescriptionHintOnlyForCharacterKeys()
{
    QFETCH(int, key);
    QFETCH(bool, hint);
    Fixture f;
    f.anonymousLogin();
    EntryScreen* expense = f.open(Side::Expense);
    auto* description = control<QLineEdit>(expense, u"Text6"_s);
    auto* hintLine = control<QLabel>(expense, u"Label1"_s);
    // The description starts empty and focused for every row.
    description->clear();
    description->setFocus();
    const QString before = hintLine->text();
    QTest::keyClick(description, Qt::Key(key));
    QCOMPARE(hintLine->text(), hint ? u"说明没内容，请您尽量输入说明"_s : before);
}

void TestSafeInput::clickHintsOnlyFromTheLeftButton()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* income = f.open(Side::Income);
    auto* hint = control<QLabel>(income, u"Label3"_s);
    const QString before = hint->text();
    // Right and middle clicks on each of the three fields must leave the hint untouched.
    for (const QString& field : {u"Text2"_s, u"Text1"_s, u"Text3"_s}) {
        QTest::mouseClick(control(income, field), Qt::RightButton);
        QTest::mouseClick(control(income, field), Qt::MiddleButton);
        QCOMPARE(hint->text(), before);
    }
    // Only a left click writes a hint; on the date field it is the hint for a missing date.
    QTest::mouseClick(control(income, u"Text2"_s), Qt::LeftButton);
    QCOMPARE(hint->text(), u"您没有输入日期"_s);

    CategoryEditorWindow* editor = f.openCategoryEditor();
    auto* status = control<QLabel>(editor, u"Label6"_s);
    const QString statusBefore = status->text();
    // The category editor's status line follows the same rule: a right click leaves it and a left
    // click changes it.
    QTest::mouseClick(control(editor, u"Text3"_s), Qt::RightButton);
    QCOMPARE(status->text(), statusBefore);
    QTest::mouseClick(control(editor, u"Text3"_s), Qt::LeftButton);
    QVERIFY(status->text() != statusBefore);
}

void TestSafeInput::plusSignAndRangeOfAmounts()
{
    Fixture f;
    f.anonymousLogin();
    EntryScreen* income = f.open(Side::Income);
    // Fills every income field with valid values except the amount, then clicks add, so the amount
    // alone decides the outcome.
    auto fill = [&](const QString& amount) {
        control<QLineEdit>(income, u"Text2"_s)->setText(u"20050314"_s);
        control<QLineEdit>(income, u"Text1"_s)->setText(amount);
        control<QComboBox>(income, u"Combo1"_s)->setEditText(u"奖金"_s);
        control<QLineEdit>(income, u"Text3"_s)->setText(u"季度奖"_s);
        QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    };
    // A leading plus sign is accepted and stored as 120.
    fill(u"+120"_s);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join(u'|')));
    QCOMPARE(f.table(Side::Income).count(), 2);
    QCOMPARE(f.table(Side::Income).amount(1), 120);
    QVERIFY(fileBytes(f.path(u"sz.ini"_s)).contains("20050314\r\n120\r\n"));

    // Out of range, in add mode above and in modify mode below the range.
    f.messages.clear();
    // 2147483648 is one above INT_MAX: a single message naming the range, and no record added.
    fill(u"2147483648"_s);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(u"-2147483648到2147483647"_s), qPrintable(f.messages[0]));
    QCOMPARE(f.table(Side::Income).count(), 2);
    f.messages.clear();
    // Command4 puts the screen into modify mode; -2147483649, one below INT_MIN, is rejected, and
    // the first record keeps its 500.
    QTest::mouseClick(control(income, u"Command4"_s), Qt::LeftButton);
    control<QLineEdit>(income, u"Text1"_s)->setText(u"-2147483649"_s);
    QTest::mouseClick(control(income, u"Picture4"_s), Qt::LeftButton);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].contains(u"-2147483648到2147483647"_s), qPrintable(f.messages[0]));
    QCOMPARE(f.table(Side::Income).amount(0), 500);
}

// Builds the application object the widgets need and runs each private slot in turn, each _data
// slot feeding rows to its test.
QTEST_MAIN(TestSafeInput)
#include "test_safe_input.moc"
