// The account editor Mima driven through its controls, on the offscreen platform.
#include "gui_support.h"

#include "accounts/account_editor_window.h"
#include "accounts/login_screen.h"
#include "app/program.h"
#include "base/gbk.h"
#include "entry/entry_screen.h"
#include "session/installation.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "test_files.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Password of the anonymous pair for every fixture; the installation, user.ini, the login and the
// editor's anonymous view all use it.
const QString kPassword = u"mirabolt"_s;

// An installation whose slots listed in `taken` hold name<k> / pass<k>; the rest are free.
AccountTable tableWith(std::initializer_list<int> taken)
{
    // Starts with the placeholder pair user<k>/no in every slot, so every slot not listed counts
    // as free.
    AccountTable table = freshAccountTable(kPassword);
    for (int k : taken) {
        table.names[size_t(k)] = u"name%1"_s.arg(k);
        table.passwords[size_t(k)] = u"pass%1"_s.arg(k);
    }
    return table;
}

// One installation in a temporary folder with a running Program; the text of every message box
// goes into messages instead of being shown.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    std::unique_ptr<Program> program;
    QStringList messages;

    explicit Fixture(const AccountTable& table)
    {
        // The installation is made first and user.ini is then overwritten with the test's table,
        // so the program starts on that table.
        ensureInstallation(dir.path(), kPassword);
        writeAccountFile(userIni(), table, kPassword);
        // The hook captures this; the destructor clears it so that no later message writes into a
        // destroyed fixture.
        setMessageHook([this](const QString& text) { messages.append(text); });
        start();
    }
    ~Fixture() { setMessageHook({}); }

    void start()
    {
        // The old Program is destroyed before the Session it was built on is replaced; the other
        // order would leave it referring to a destroyed Session.
        program.reset();
        // start can run a second time to act as a restart on the same files.
        session = std::make_unique<Session>(dir.filePath(u"tallumo"_s));
        program = std::make_unique<Program>(*session);
        program->start();
    }
    QString userIni() const { return dir.filePath(u"user.ini"_s); }

    void loginAnonymous()
    {
        LoginScreen* login = program->loginScreen();
        // Anonymous login: Label1, Label2 and then Picture1 of the login screen are clicked in
        // that order.
        QTest::mouseClick(login->findChild<QWidget*>(u"Label1"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Label2"_s), Qt::LeftButton);
        QTest::mouseClick(login->findChild<QWidget*>(u"Picture1"_s), Qt::LeftButton);
    }
    void loginAs(const QString& name, const QString& password)
    {
        LoginScreen* login = program->loginScreen();
        // Named login: the name goes into Text1, the password into Text2, then Picture2 is
        // clicked.
        typeText(login->findChild<QWidget*>(u"Text1"_s), name);
        typeText(login->findChild<QWidget*>(u"Text2"_s), password);
        QTest::mouseClick(login->findChild<QWidget*>(u"Picture2"_s), Qt::LeftButton);
    }
    // Label6 of the main window.
    AccountEditorWindow* openEditor()
    {
        // Label6 of the main window opens the editor; each call returns the same window object, as
        // anonymousView checks.
        QTest::mouseClick(program->mainWindow()->findChild<QWidget*>(u"Label6"_s), Qt::LeftButton);
        return program->accountEditor();
    }
    template <typename T = QWidget> T* control(const QString& name)
    {
        T* w = program->accountEditor()->findChild<T*>(name);
        // A control that is not found stops the run with its name instead of handing back a null
        // pointer.
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString text(const QString& name)
    {
        // Line edits give their text; any other name is read as a label.
        if (auto* field = program->accountEditor()->findChild<QLineEdit*>(name))
            return field->text();
        return control<QLabel>(name)->text();
    }
    void click(const QString& name) { QTest::mouseClick(control(name), Qt::LeftButton); }
    void confirm(const QString& name, const QString& password)
    {
        // Text3 is the name field, Text1 the password field, and Picture3 confirms.
        control<QLineEdit>(u"Text3"_s)->setText(name);
        control<QLineEdit>(u"Text1"_s)->setText(password);
        click(u"Picture3"_s);
    }
};

} // namespace

class TestAccountEditor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void anonymousView();
    void namedView();
    void newAccountTakesFirstFreeSlot();
    void allSlotsTaken();
    void refusedConfirms_data();
    void refusedConfirms();
    void storedConfirmRewritesUserIni();
    void failedWriteKeepsTheTable();
};

void TestAccountEditor::anonymousView()
{
    Fixture f(tableWith({}));
    f.loginAnonymous();
    // The expense screen is open when the editor is first opened: the editor hides it.
    QTest::mouseClick(f.program->mainWindow()->findChild<QWidget*>(u"Label3"_s), Qt::LeftButton);
    QVERIFY(f.program->entryScreen(Side::Expense)->isVisible());

    AccountEditorWindow* editor = f.openEditor();
    QVERIFY(editor->isVisible());
    QVERIFY(!f.program->entryScreen(Side::Expense)->isVisible());
    QCOMPARE(editor->size(), QSize(373, 273));
    MainWindow* main = f.program->mainWindow();
    // The editor sits against the right edge of the main window, aligned with its top.
    QCOMPARE(editor->pos(), QPoint(main->x() + main->width(), main->y()));

    QCOMPARE(f.text(u"Label6"_s), u"当前用户：匿名登录用户"_s);
    QCOMPARE(f.text(u"Label5"_s), u"软件登录状态：匿名登录"_s);
    QCOMPARE(f.text(u"Text3"_s), u"user"_s);
    QCOMPARE(f.text(u"Text1"_s), kPassword);
    // Label1 shows the slot: 0 for the anonymous login, 6 after logging in to slot 6.
    QCOMPARE(f.text(u"Label1"_s), u"0"_s);
    // In the anonymous view the password field and confirm are locked; only the new-account button
    // works.
    QVERIFY(!f.control(u"Text1"_s)->isEnabled());
    QVERIFY(!f.control(u"Picture3"_s)->isEnabled());
    QVERIFY(f.control(u"Picture2"_s)->isEnabled());
    QCOMPARE(f.control<QLineEdit>(u"Text1"_s)->echoMode(), QLineEdit::Password);
    QCOMPARE(f.control(u"Label1"_s)->geometry(), QRect(240, 193, 25, 17));
    QCOMPARE(f.control(u"Picture2"_s)->geometry(), QRect(180, 107, 72, 16));
    for (const QString& name : {u"Picture1"_s, u"Picture2"_s, u"Picture3"_s})
        QCOMPARE(f.control(name)->cursor().shape(), Qt::BitmapCursor);

    // The button-image swap of the confirm button.
    auto* newButton = f.control<PictureButton>(u"Picture2"_s);
    // Comparing cache keys checks that the pixmap from the program's images is shown, not only one
    // that looks the same.
    QTest::mousePress(newButton, Qt::RightButton);
    QCOMPARE(newButton->shownPicture().cacheKey(), f.program->images().picture(Picture::NewUserPressed).cacheKey());
    QTest::mouseRelease(newButton, Qt::RightButton);
    QCOMPARE(newButton->shownPicture().cacheKey(), f.program->images().picture(Picture::NewUser).cacheKey());

    // Close only hides; the fields are kept for the next showing.
    f.control<QLineEdit>(u"Text3"_s)->setText(u"typed"_s);
    f.click(u"Picture1"_s);
    QVERIFY(!editor->isVisible());
    // Closing hides the window: reopening gives the same object with the typed name still there.
    QCOMPARE(f.openEditor(), editor);
    QVERIFY(editor->isVisible());
    QCOMPARE(f.text(u"Text3"_s), u"typed"_s);
    QVERIFY(f.messages.isEmpty());
}

void TestAccountEditor::namedView()
{
    Fixture f(tableWith({6}));
    // A named login to slot 6 fills the fields with that account and unlocks password and confirm.
    f.loginAs(u"name6"_s, u"pass6"_s);
    f.openEditor();
    QCOMPARE(f.text(u"Label6"_s), u"当前用户：name6"_s);
    QCOMPARE(f.text(u"Label5"_s), u"软件登录状态：用户登录"_s);
    QCOMPARE(f.text(u"Label1"_s), u"6"_s);
    QCOMPARE(f.text(u"Text3"_s), u"name6"_s);
    QCOMPARE(f.text(u"Text1"_s), u"pass6"_s);
    QVERIFY(f.control(u"Text1"_s)->isEnabled());
    QVERIFY(f.control(u"Picture3"_s)->isEnabled());
}

void TestAccountEditor::newAccountTakesFirstFreeSlot()
{
    // Slots 1, 2 and 5 are taken, so the first free slot is 3, not 6.
    Fixture f(tableWith({1, 2, 5}));
    f.loginAnonymous();
    f.openEditor();
    f.click(u"Picture2"_s);
    QCOMPARE(f.messages, QStringList{u"已取得新的用户名称：user3，请修改密码并确认。"_s});
    QCOMPARE(f.text(u"Text3"_s), u"user3"_s);
    QCOMPARE(f.text(u"Text1"_s), u"no"_s);
    QVERIFY(f.control(u"Picture3"_s)->isEnabled());
    QVERIFY(f.control(u"Text1"_s)->isEnabled());
    // After a slot is taken, confirm is unlocked and the new-account button is locked.
    QVERIFY(!f.control(u"Picture2"_s)->isEnabled());
    // Only the slot changes to 3; the session still runs under the anonymous name.
    QCOMPARE(f.session->account().slotNumber, 3);
    // The current account itself does not change.
    QCOMPARE(f.session->account().name, u"匿名登录用户"_s);
}

void TestAccountEditor::allSlotsTaken()
{
    AccountTable table = tableWith({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    Fixture f(table);
    const QByteArray before = fileBytes(f.userIni());
    f.loginAs(u"name6"_s, u"pass6"_s);
    f.openEditor();
    f.click(u"Picture2"_s);
    QCOMPARE(f.messages, QStringList{u"您已使用或更改了19个用户的名称和密码，如需要更多的用户同时在一台机器上使用这一个"
                                     u"软件，请与作者联系！"_s});
    // With no free slot, the session's slot goes from 6 to 20, the new-account button stays
    // usable, and the fields keep name6.
    QCOMPARE(f.session->account().slotNumber, 20);
    QVERIFY(f.control(u"Picture2"_s)->isEnabled());
    QCOMPARE(f.text(u"Text3"_s), u"name6"_s);

    // The confirm button was usable after the named login: with slot 20 nothing is stored.
    f.messages.clear();
    // Confirm is still enabled from the named login, but slot 20 stores nothing: one message, and
    // both the table and the file bytes stay as they were.
    f.confirm(u"name6"_s, u"newpass6"_s);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY(f.messages[0].contains(u"没有保存"_s));
    QCOMPARE(f.session->accounts(), table);
    QCOMPARE(fileBytes(f.userIni()), before);
}

void TestAccountEditor::refusedConfirms_data()
{
    const QString badPassword = u"密码不可以是no或者为空，也不可以小于四个数字或字符，请重新输入！"_s;
    const QString badName = u"登陆名称不可以是no或者为空，也不可以小于四个数字或字符，请重新输入！"_s;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("messages"); // a leading "~" matches the start only
    QTest::addColumn<QString>("passwordAfter");
    QTest::addColumn<QString>("focus");

    QTest::newRow("three-character password")
        << u"小王的账本"_s << u"abc"_s << QStringList{badPassword} << QString() << u"Text1"_s;
    QTest::newRow("password no") << u"小王的账本"_s << u"no"_s << QStringList{badPassword} << QString() << u"Text1"_s;
    QTest::newRow("empty password") << u"小王的账本"_s << QString() << QStringList{badPassword} << QString()
                                    << u"Text1"_s;
    // A bad name also empties the password field and focuses it, as a bad password does.
    QTest::newRow("name no empties the password")
        << u"no"_s << u"pass1234"_s << QStringList{badName} << QString() << u"Text1"_s;
    QTest::newRow("three-character name")
        << u"abc"_s << u"pass1234"_s << QStringList{badName} << QString() << u"Text1"_s;
    // With both fields bad, the password message comes first, then the name message.
    QTest::newRow("both bad: both messages")
        << QString() << u"ab"_s << QStringList{badPassword, badName} << QString() << u"Text1"_s;
    // Scrambled, ā becomes a character GBK has no code for.
    QTest::newRow("character the file cannot hold")
        << u"wangā"_s << u"pass1234"_s << QStringList{u"~字符“ā”无法保存到用户文件中"_s} << u"pass1234"_s << u"Text3"_s;
}

void TestAccountEditor::refusedConfirms()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QStringList, messages);
    QFETCH(QString, passwordAfter);
    QFETCH(QString, focus);

    const AccountTable table = tableWith({1});
    Fixture f(table);
    const QByteArray before = fileBytes(f.userIni());
    f.loginAs(u"name1"_s, u"pass1"_s);
    AccountEditorWindow* editor = f.openEditor();
    // The editor must be the active window for QApplication::focusWidget to report its focus.
    QVERIFY(activate(editor));
    f.confirm(name, password);

    QCOMPARE(f.messages.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        // A leading ~ asks for a prefix match; any other message must match exactly.
        if (messages[i].startsWith(u'~'))
            QVERIFY2(f.messages[i].startsWith(messages[i].mid(1)), qPrintable(f.messages[i]));
        else
            QCOMPARE(f.messages[i], messages[i]);
    }
    QCOMPARE(f.text(u"Text1"_s), passwordAfter);
    QCOMPARE(QApplication::focusWidget(), f.control(focus));
    // A refused confirm leaves both the session's table and the file bytes untouched.
    QCOMPARE(f.session->accounts(), table);
    QCOMPARE(fileBytes(f.userIni()), before);
}

void TestAccountEditor::storedConfirmRewritesUserIni()
{
    Fixture f(tableWith({1, 2}));
    f.loginAnonymous();
    f.openEditor();
    // Takes slot 3 first; that message is cleared so only the confirm's two messages are compared.
    f.click(u"Picture2"_s);
    f.messages.clear();
    f.confirm(u"小王的账本"_s, u"secret42"_s);
    QCOMPARE(f.messages, (QStringList{u"密码修改完成，目前密码为：secret42，已自动保存，不要忘记您输入的密码。"_s,
                                      u"建议重新启动该软件，让您使用新的用户名与密码登录。"_s}));

    // The file, decoded and unscrambled: the anonymous pair, then the 19 slots, and the
    // CR LF after the scrambled text.
    QString plain = u"user\r\nmirabolt\r\nname1\r\npass1\r\nname2\r\npass2\r\n小王的账本\r\nsecret42\r\n"_s;
    // Slots 4 to 19 keep their placeholders.
    for (int k = 4; k <= 19; ++k)
        plain += u"user%1\r\nno\r\n"_s.arg(k);
    const QByteArray bytes = fileBytes(f.userIni());
    QVERIFY(bytes.endsWith("\r\n"));
    // The closing CR LF lies outside the scrambled text, so it is chopped before decoding and
    // unscrambling.
    QCOMPARE(ScrambleText(gbk::decode(bytes.chopped(2)), kScrambleLowKey, kScrambleHighKey), plain);

    AccountTable expected = tableWith({1, 2});
    expected.names[3] = u"小王的账本"_s;
    expected.passwords[3] = u"secret42"_s;
    QCOMPARE(f.session->accounts(), expected);
    QCOMPARE(readAccountFile(f.userIni()).table, expected);
    // The running login is unchanged.
    QCOMPARE(f.session->account().name, u"匿名登录用户"_s);
    // The anonymous session keeps its ledger in the installation folder itself.
    QCOMPARE(f.session->ledgerDirectory(), f.dir.path());

    // A new start logs in with the new name and password, into slot 3's ledger.
    f.start();
    f.loginAs(u"小王的账本"_s, u"secret42"_s);
    QVERIFY(f.program->mainWindow()->isVisible());
    QCOMPARE(f.session->account().slotNumber, 3);
    QCOMPARE(QDir::cleanPath(f.session->ledgerDirectory()), QDir::cleanPath(f.dir.filePath(u"user/user3"_s)));
}

void TestAccountEditor::failedWriteKeepsTheTable()
{
    const AccountTable table = tableWith({});
    Fixture f(table);
    f.loginAnonymous();
    f.openEditor();
    f.click(u"Picture2"_s);
    // user.ini cannot be replaced: a folder stands in its place.
    QVERIFY(QFile::remove(f.userIni()));
    // A folder under the same name makes the write of user.ini fail.
    QVERIFY(QDir(f.dir.path()).mkdir(u"user.ini"_s));
    f.messages.clear();
    // One message names user.ini; taking the slot did not change the table and the failed confirm
    // does not either, and the folder is left in place.
    f.confirm(u"wangli"_s, u"pass1234"_s);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages[0].startsWith(u"用户文件无法保存，名称和密码没有改变。"_s), qPrintable(f.messages[0]));
    QVERIFY(f.messages[0].contains(u"user.ini"_s));
    QCOMPARE(f.session->accounts(), table);
    QVERIFY(QFileInfo(f.userIni()).isDir());
}

QTEST_MAIN(TestAccountEditor)
#include "test_account_editor.moc"
