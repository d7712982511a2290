/*
 * Tests the account store without any window: text scrambling, reading and writing the scrambled
 * GBK user.ini, the check that refuses characters the file cannot hold, the login check PANDR, and
 * AccountEditor's confirm and new-account steps. Most tests build an AccountTable, from
 * freshAccountTable with the anonymous password or by hand, and several write real files into a
 * QTemporaryDir so exact bytes can be compared. The plain text holds the anonymous pair on its
 * first two lines, then a name line and a password line for each of slots 1 to 19.
 */
#include "accounts/account_editor.h"
#include "accounts/account_file.h"
#include "accounts/login_check.h"
#include "base/gbk.h"
#include "base/text_lines.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAccounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scramble();
    void shortFileGivesEmptySlots();
    void writeThenReadRoundTrip();
    void refusesWhatTheFileCannotHold();
    void loginCheck_data();
    void loginCheck();
    void userLoginStaysEnabled();
    void editorRefusesControlCharacters();
    void otherSlotsKeepTheirBytes();
    void emptySlotsAreFree();
};

void TestAccounts::scramble()
{
    // The text mixes ASCII and CJK characters so both code ranges pass through the scramble.
    const QString text = u"mirabolt 购物"_s;
    const QString once = ScrambleText(text, kScrambleLowKey, kScrambleHighKey);
    QCOMPARE(once.size(), text.size());
    QCOMPARE(once[0].unicode(), char16_t(u'm' ^ 0x1D));
    // Only the low byte of each UTF-16 unit may change; the high byte, which carries most of each
    // CJK code, must stay as it was.
    for (qsizetype i = 0; i < text.size(); ++i)
        QCOMPARE(once[i].unicode() & 0xFF00, text[i].unicode() & 0xFF00);
    // Scrambling the scrambled text with the same two keys gives the original back, so one
    // function serves both reading and writing.
    QCOMPARE(ScrambleText(once, kScrambleLowKey, kScrambleHighKey), text);
}

void TestAccounts::shortFileGivesEmptySlots()
{
    // Plain lines 0 to 10: slot 5 gets its name but no password; slots 6..19 are empty.
    QString plain;
    for (int i = 0; i <= 10; ++i)
        plain += u"L%1"_s.arg(i) + (i < 10 ? u"\r\n"_s : QString());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Written the way the program writes: scrambled first, then encoded to GBK; value()
        // assumes this text encodes.
        f.write(gbk::encode(ScrambleText(plain, kScrambleLowKey, kScrambleHighKey)).value());
    }
    const AccountRead read = readAccountFile(path);
    QVERIFY(!read.error);
    QCOMPARE(read.table.names[5], u"L10"_s);
    // An absent password line reads as empty rather than as an error, and every later slot is
    // empty too.
    QCOMPARE(read.table.passwords[5], u""_s);
    QCOMPARE(read.table.passwords[4], u"L9"_s);
    QCOMPARE(read.table.names[6], u""_s);
    QCOMPARE(read.table.passwords[19], u""_s);

    // A missing file reads as an empty table.
    QCOMPARE(readAccountFile(dir.filePath(u"none.ini"_s)).table, AccountTable());
}

void TestAccounts::writeThenReadRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    // freshAccountTable puts the given password into the anonymous pair and the placeholder pair
    // user<k>/no into every slot.
    AccountTable table = freshAccountTable(u"mirabolt"_s);
    table.names[4] = u"张三"_s;
    table.passwords[4] = u"密码1234"_s;
    QVERIFY(!writeAccountFile(path, table, u"mirabolt"_s));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The CR LF that closes the file comes after the scrambled, encoded text, so it is chopped off
    // before decoding.
    QVERIFY(bytes.endsWith("\r\n"));
    // The anonymous password must not appear in clear in the stored bytes.
    QVERIFY(!bytes.contains("mirabolt"));
    const QString plain = ScrambleText(gbk::decode(bytes.chopped(2)), kScrambleLowKey, kScrambleHighKey);
    // 41 pieces: the anonymous pair, 19 slots of two lines each, and the empty piece after the
    // closing CR LF.
    QCOMPARE(lines::split(plain).size(), 41);
    QCOMPARE(lines::TB_GetLine(plain, 0), u"user"_s);
    QCOMPARE(lines::TB_GetLine(plain, 1), u"mirabolt"_s);
    QCOMPARE(lines::TB_GetLine(plain, 2), u"user1"_s);
    QCOMPARE(lines::TB_GetLine(plain, 3), u"no"_s);

    const AccountRead read = readAccountFile(path);
    // Every slot from 1 up must read back exactly, including the CJK name and password of slot 4.
    for (int k = 1; k < kAccountSlots; ++k) {
        QCOMPARE(read.table.names[size_t(k)], table.names[size_t(k)]);
        QCOMPARE(read.table.passwords[size_t(k)], table.passwords[size_t(k)]);
    }
    // Slot 5 still holds its placeholder user5/no and counts as free; slot 4, with a real pair,
    // does not.
    QVERIFY(!read.table.isFree(4));
    QVERIFY(read.table.isFree(5));
}

void TestAccounts::refusesWhatTheFileCannotHold()
{
    // accountTextProblem returns nothing for storable text and a message otherwise: TAB and line
    // breaks would shift the line layout, and the message for the emoji names that character.
    QVERIFY(!accountTextProblem(u"李四abc"_s));
    QVERIFY(accountTextProblem(u"a\tb"_s));
    QVERIFY(accountTextProblem(u"a\r\nb"_s));
    const auto emoji = accountTextProblem(u"x😀"_s);
    QVERIFY(emoji);
    QVERIFY(emoji->contains(u"😀"_s));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    AccountTable table = freshAccountTable(u"mirabolt"_s);
    // One LF in one password makes the whole write fail; a returned value from writeAccountFile
    // means failure, an empty one success.
    table.passwords[2] = u"pw\nx"_s;
    QVERIFY(writeAccountFile(path, table, u"mirabolt"_s));
    // A refused write leaves no file behind, not even a partial one.
    QVERIFY(!QFile::exists(path));
}

void TestAccounts::loginCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("anonymousVisible");
    QTest::addColumn<bool>("fieldsEnabled");
    QTest::addColumn<bool>("userLogin");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("accountName");
    // The anonymous pair shows the anonymous button, keeps the fields disabled, and sets slot 20,
    // here meaning no slot, with the anonymous display name.
    QTest::newRow("anonymous pair") << u"user"_s << u"mirabolt"_s << true << false << false << 20 << u"匿名登录用户"_s;
    QTest::newRow("slot 3") << u"N"_s << u"P3"_s << false << false << true << 3 << u"N"_s;
    // Slots 4 and 9 hold the same pair; the lower slot wins.
    QTest::newRow("same pair in 4 and 9 takes 4") << u"twin"_s << u"pw"_s << false << false << true << 4 << u"twin"_s;
    // A free slot's placeholder pair never logs in, and a failed check leaves the fields enabled
    // for another try.
    QTest::newRow("free slot refused with no") << u"user5"_s << u"no"_s << false << true << false << 20 << u""_s;
    QTest::newRow("case-sensitive") << u"n"_s << u"P3"_s << false << true << false << 20 << u""_s;
    QTest::newRow("wrong password") << u"N"_s << u"P"_s << false << true << false << 20 << u""_s;
    // The name user alone does not make the anonymous pair: with slot 7's own password it is an
    // ordinary login.
    QTest::newRow("account named user") << u"user"_s << u"secret"_s << false << false << true << 7 << u"user"_s;
}

void TestAccounts::loginCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, anonymousVisible);
    QFETCH(bool, fieldsEnabled);
    QFETCH(bool, userLogin);
    QFETCH(int, slot);
    QFETCH(QString, accountName);

    AccountTable table = freshAccountTable(u"mirabolt"_s);
    table.names[3] = u"N"_s;
    table.passwords[3] = u"P3"_s;
    for (int s : {4, 9}) {
        table.names[size_t(s)] = u"twin"_s;
        table.passwords[size_t(s)] = u"pw"_s;
    }
    table.names[7] = u"user"_s;
    table.passwords[7] = u"secret"_s;

    LoginView view;
    CurrentAccount account;
    // PANDR returns nothing; it writes its outcome into both view and account.
    PANDR(name, password, table, u"mirabolt"_s, view, account);
    QCOMPARE(view.anonymousButtonVisible, anonymousVisible);
    QCOMPARE(view.fieldsEnabled, fieldsEnabled);
    QCOMPARE(view.userLoginEnabled, userLogin);
    QCOMPARE(account.slotNumber, slot);
    QCOMPARE(account.name, accountName);
    // slotText is the decimal slot number after a match; after a failed check it is not compared
    // here.
    if (userLogin)
        QCOMPARE(account.slotText, QString::number(slot));
}

void TestAccounts::userLoginStaysEnabled()
{
    AccountTable table = freshAccountTable(u"mirabolt"_s);
    table.names[2] = u"amy"_s;
    table.passwords[2] = u"1234"_s;
    LoginView view;
    CurrentAccount account;
    PANDR(u"amy"_s, u"1234"_s, table, u"mirabolt"_s, view, account);
    QVERIFY(view.userLoginEnabled);
    // This check fails on the password: the slot goes back to 20, but userLoginEnabled, once set,
    // is not cleared.
    PANDR(u"amy"_s, u"12345"_s, table, u"mirabolt"_s, view, account);
    QVERIFY(view.userLoginEnabled);
    QCOMPARE(account.slotNumber, 20);
    QCOMPARE(account.slotText, u"2"_s); // kept from the last match
}

// A hand-edited user.ini: a TAB in the name of slot 3 and a byte that is no GBK in the
// password of slot 4. A change to slot 2 is stored, and every other line is written back
// with the bytes it was read with.
void TestAccounts::otherSlotsKeepTheirBytes()
{
    AccountTable written = freshAccountTable(u"mirabolt"_s);
    written.names[3] = u"tab\tname"_s;
    written.passwords[4] = u"SECRET"_s;
    // Builds the file by hand in the program's layout: anonymous pair, then each slot's two lines,
    // scrambled, GBK-encoded and closed by CR LF.
    QStringList plain{u"user"_s, u"mirabolt"_s};
    for (int k = 1; k < kAccountSlots; ++k)
        plain << written.names[size_t(k)] << written.passwords[size_t(k)];
    QByteArray file =
        gbk::encode(ScrambleText(plain.join(lines::crlf) + lines::crlf, kScrambleLowKey, kScrambleHighKey)).value() +
        "\r\n";
    // The test takes SECRET scrambled with a high key of 0 as the bytes that appear in the file,
    // and puts 0xFF right after them.
    const QByteArray scrambledSecret = gbk::encode(ScrambleText(u"SECRET"_s, kScrambleLowKey, 0)).value();
    file.replace(scrambledSecret, scrambledSecret + "\xFF");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.ini"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }

    AccountTable table = readAccountFile(path).table;
    // The TAB read from the file is kept in the table even though accountTextProblem refuses a TAB
    // in typed input.
    QCOMPARE(table.names[3], u"tab\tname"_s);
    CurrentAccount account;
    account.slotNumber = 2;
    // The save callback writes the live table, so the editor's change to slot 2 reaches the file.
    AccountEditor editor(table, account, [&] { return writeAccountFile(path, table, u"mirabolt"_s); });
    const AccountEditorOutcome out = editor.confirm(u"wangli"_s, u"pass1234"_s);
    QVERIFY2(out.stored, qPrintable(out.messages.join(u'\n')));

    // Expected result: the hand-made bytes with only slot 2's two scrambled lines swapped; slot
    // 3's TAB and slot 4's 0xFF must come back byte for byte.
    const QByteArray oldSlot2 = gbk::encode(ScrambleText(u"user2\r\nno\r\n"_s, kScrambleLowKey, 0)).value();
    const QByteArray newSlot2 = gbk::encode(ScrambleText(u"wangli\r\npass1234\r\n"_s, kScrambleLowKey, 0)).value();
    // Without this check, a failed search would make the replace below change nothing and weaken
    // the final comparison.
    QVERIFY(file.contains(oldSlot2));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(file).replace(oldSlot2, newSlot2));
}

// An empty or short user.ini leaves slots with neither name nor password: those are free,
// and the new-account step takes the first of them with a placeholder name.
void TestAccounts::emptySlotsAreFree()
{
    AccountTable table; // as an empty file reads
    table.names[1] = u"amy"_s;
    table.passwords[1] = u"1234"_s;
    table.names[2] = u"bob"_s; // a name without a password is no free slot
    CurrentAccount account;
    // A save callback that reports success without writing anything.
    AccountEditor editor(table, account, [] { return std::optional<QString>(); });
    const AccountEditorOutcome out = editor.newAccount();
    QVERIFY(out.slotTaken);
    QCOMPARE(account.slotNumber, 3);
    QCOMPARE(out.name, u"user3"_s);
    QCOMPARE(out.password, u"no"_s);
    QCOMPARE(out.messages, QStringList{u"已取得新的用户名称：user3，请修改密码并确认。"_s});
}

// Runs without a GUI platform; these tests create no widgets.
QTEST_GUILESS_MAIN(TestAccounts)
// A line break in a name or password would shift every later slot of user.ini: the
// editor refuses it, naming the field, before anything is stored.
void TestAccounts::editorRefusesControlCharacters()
{
    AccountTable table = freshAccountTable(u"mirabolt"_s);
    const AccountTable before = table;
    CurrentAccount account;
    account.slotNumber = 1;
    int saves = 0;
    // Counts save calls; a refused confirm must never reach the save step.
    AccountEditor editor(table, account, [&] {
        ++saves;
        return std::optional<QString>();
    });
    const std::pair<QString, QString> cases[] = {{u"wang\r\nli"_s, u"pass1234"_s}, {u"wangli"_s, u"pass\t1234"_s}};
    for (const auto& [name, password] : cases) {
        const AccountEditorOutcome out = editor.confirm(name, password);
        QVERIFY(!out.stored);
        QCOMPARE(out.messages.size(), 1);
        // The line break in the name and the TAB in the password each give exactly one message,
        // which mentions line breaks (换行符).
        QVERIFY2(out.messages[0].contains(u"换行符"_s), qPrintable(out.messages[0]));
    }
    QCOMPARE(saves, 0);
    // The table is unchanged, so no part of a refused name or password is kept.
    QCOMPARE(table, before);
}

#include "test_accounts.moc"
