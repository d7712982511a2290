#include "base/clock.h"
#include "base/file_replace.h"
#include "base/gbk.h"
#include "base/numeric_value.h"
#include "base/text_lines.h"
#include "file_size_limit.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

class TestBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numericValue_data();
    void numericValue();
    void amountFromLine_data();
    void amountFromLine();
    void strictWholeAmount_data();
    void strictWholeAmount();
    void figureText();
    void lineSplitting();
    void gbkRoundTripAndRefusal();
    void gbkStraightToUtf8();
    void replaceFileKeepsOldFileOnFailure();
    void readOnlyFileIsNotReplaced();
    void replaceFileCreatesFolder();
    void shortWritesNeverReplaceAFile();
    void readingRefusesWhatIsNoFile();
    void reasonsAreChineseAndTrue();
    void clockTexts();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
};

void TestBase::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << u""_s << 0.0;
    QTest::newRow("plain") << u"120"_s << 120.0;
    QTest::newRow("negative") << u"-5"_s << -5.0;
    QTest::newRow("plus") << u"+7"_s << 7.0;
    QTest::newRow("spaces anywhere") << u" 1 2\t3\n"_s << 123.0;
    QTest::newRow("sign then space") << u"- 4"_s << -4.0;
    QTest::newRow("fraction") << u"12.5"_s << 12.5;
    QTest::newRow("second point stops") << u"1.2.3"_s << 1.2;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    QTest::newRow("negative exponent") << u"25E-1"_s << 2.5;
    QTest::newRow("bare exponent mark") << u"12e"_s << 12.0;
    QTest::newRow("trailing letters") << u"12abc"_s << 12.0;
    QTest::newRow("grouping stops") << u"1,000"_s << 1.0;
    QTest::newRow("letters") << u"abc"_s << 0.0;
    QTest::newRow("sign only") << u"-"_s << 0.0;
    QTest::newRow("full-width digits") << u"１２３"_s << 0.0;
    QTest::newRow("leading point") << u".5"_s << 0.5;
    QTest::newRow("plus minus") << u"+-5"_s << 0.0;
    QTest::newRow("plus minus, exponent") << u"+-1e3"_s << 0.0;
}

void TestBase::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(::numericValue(text), value);
}

void TestBase::amountFromLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("amount");
    QTest::newRow("plain") << u"35"_s << 35;
    QTest::newRow("negative") << u"-15"_s << -15;
    QTest::newRow("spaces") << u"  42 "_s << 42;
    QTest::newRow("half down to even") << u"12.5"_s << 12;
    QTest::newRow("half up to even") << u"13.5"_s << 14;
    QTest::newRow("negative half") << u"-2.5"_s << -2;
    QTest::newRow("exponent") << u"1.5e2"_s << 150;
    QTest::newRow("letters") << u"abc"_s << 0;
    QTest::newRow("trailing letters") << u"12abc"_s << 0;
    QTest::newRow("empty") << u""_s << 0;
    QTest::newRow("max") << u"2147483647"_s << 2147483647;
    QTest::newRow("min") << u"-2147483648"_s << int(-2147483648LL);
    QTest::newRow("above range") << u"2147483648"_s << 0;
    QTest::newRow("far above range") << u"99999999999999999999999"_s << 0;
    QTest::newRow("rounds out of range") << u"2147483647.5"_s << 0;
    QTest::newRow("many leading zeros") << u"00000000000000000000005"_s << 5;
    // One sign only: a plus before a minus is no number.
    QTest::newRow("plus minus") << u"+-5"_s << 0;
    QTest::newRow("plus minus, min") << u"+-2147483648"_s << 0;
    QTest::newRow("plus minus, exponent") << u"+-1e3"_s << 0;
    QTest::newRow("plus plus") << u"++5"_s << 0;
    QTest::newRow("plus, exponent") << u"+1e3"_s << 1000;
}

void TestBase::amountFromLine()
{
    QFETCH(QString, line);
    QFETCH(int, amount);
    QCOMPARE(::amountFromLine(line), amount);
}

void TestBase::strictWholeAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("amount");
    QTest::newRow("plain") << u"120"_s << true << 120;
    QTest::newRow("negative") << u"-5"_s << true << -5;
    QTest::newRow("spaces around") << u" 8 "_s << true << 8;
    QTest::newRow("plus sign") << u"+120"_s << true << 120;
    QTest::newRow("max") << u"2147483647"_s << true << 2147483647;
    QTest::newRow("min") << u"-2147483648"_s << true << int(-2147483648LL);
    QTest::newRow("below min") << u"-2147483649"_s << false << 0;
    QTest::newRow("above max") << u"+2147483648"_s << false << 0;
    QTest::newRow("sign only") << u"+"_s << false << 0;
    QTest::newRow("two signs") << u"+-5"_s << false << 0;
    QTest::newRow("fraction") << u"12.5"_s << false << 0;
    QTest::newRow("trailing letters") << u"12abc"_s << false << 0;
    QTest::newRow("grouping") << u"1,000"_s << false << 0;
    QTest::newRow("too big") << u"99999999999"_s << false << 0;
    // Leading zeros, however many, are no reason to refuse: the file reader reads such a
    // line as the number it is.
    QTest::newRow("many leading zeros") << u"00000000000000000000005"_s << true << 5;
    QTest::newRow("leading zeros, negative") << u"-0000000000000000000002147483648"_s << true << int(-2147483648LL);
    QTest::newRow("leading zeros, above max") << u"+000000000000000000002147483648"_s << false << 0;
    QTest::newRow("zeros only") << u"0000000000000000000000"_s << true << 0;
    QTest::newRow("full-width") << u"１２"_s << false << 0;
    QTest::newRow("inner space") << u"1 2"_s << false << 0;
    QTest::newRow("empty") << u""_s << false << 0;
}

void TestBase::strictWholeAmount()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, amount);
    const auto got = ::strictWholeAmount(text);
    QCOMPARE(got.has_value(), accepted);
    if (accepted)
        QCOMPARE(*got, amount);
}

void TestBase::figureText()
{
    QCOMPARE(::figureText(1500), u"1500"_s);
    QCOMPARE(::figureText(-250), u"-250"_s);
    QCOMPARE(::figureText(1012.5), u"1012.5"_s);
    QCOMPARE(::figureText(0), u"0"_s);
}

void TestBase::lineSplitting()
{
    QCOMPARE(lines::split(u""_s).size(), 1);
    QCOMPARE(lines::split(u"a\r\n"_s).size(), 2);
    // A lone CR or LF is no line break.
    const auto parts = lines::split(u"a\rb\nc\r\nd"_s);
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0].toString(), u"a\rb\nc"_s);
    QCOMPARE(lines::TB_GetLine(u"x\r\ny\r\n"_s, 1), u"y"_s);
    QCOMPARE(lines::TB_GetLine(u"x\r\ny\r\n"_s, 2), u""_s);
    QCOMPARE(lines::TB_GetLine(u"x\r\ny\r\n"_s, 7), u""_s);
}

void TestBase::gbkRoundTripAndRefusal()
{
    const QString text = u"购物 20020930\r\n"_s;
    const auto bytes = gbk::encode(text);
    QVERIFY(bytes);
    QCOMPARE(bytes->toHex(), QByteArray("b9baceef2032303032303933300d0a"));
    QCOMPARE(gbk::decode(*bytes), text);

    const QString emoji = u"午饭😀"_s;
    QVERIFY(!gbk::encode(emoji));
    QCOMPARE(gbk::firstUnencodable(emoji), std::optional<char32_t>(0x1F600));
    const auto message = gbk::checkEncodable({u"ok"_s, emoji});
    QVERIFY(message);
    QVERIFY(message->contains(u"😀"_s));
    QVERIFY(message->contains(u"U+1F600"_s));
    QVERIFY(!gbk::checkEncodable({u"工资"_s}));
}

void TestBase::gbkStraightToUtf8()
{
    // The UTF-8 written straight from GBK bytes is the decoded text's, byte for byte,
    // also for bytes that are no GBK and a lead byte cut off at the end or before ASCII.
    const QByteArray cases[] = {
        "",
        "20050312",
        "a\tb\r,\"=",
        gbk::encode(u"工资 三月"_s).value(),
        "\xb9\xba\xce",
        "\xb9,\xba\"",
        "\x80\xff\x7f\x81\x30",
        "\xa1\x40\xfe\xfe",
        QByteArray("x\0y", 3),
    };
    for (const QByteArray& bytes : cases) {
        QByteArray out = "prefix";
        gbk::appendUtf8(bytes, out);
        QCOMPARE(out, "prefix" + gbk::decode(bytes).toUtf8());
    }
    // Every two-byte pair between ASCII, looked up or left to the codec, both ways.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x30; trail <= 0xFF; ++trail) {
            const QByteArray bytes = QByteArray("a") + char(lead) + char(trail) + 'b';
            const QString decoded = gbk::decode(bytes);
            QByteArray utf8;
            gbk::appendUtf8(bytes, utf8);
            QString text = u"x"_s;
            gbk::appendDecoded(bytes, text);
            if (utf8 != decoded.toUtf8() || text != u"x"_s + decoded)
                QFAIL(qPrintable(u"pair %1 %2"_s.arg(lead, 0, 16).arg(trail, 0, 16)));
        }
    }
}

// A file nobody may write is not replaced through its writable folder, also for the
// superuser, and the reason says it is read-only; a link to it is no way around that.
void TestBase::readOnlyFileIsNotReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sz.ini"_s);
    writeFileBytes(path, "old ledger\r\n");
    QVERIFY(QFile::link(path, dir.filePath(u"link.ini"_s)));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const QString& name : {path, dir.filePath(u"link.ini"_s)}) {
        const std::optional<QString> error = replaceFile(name, "new\r\n");
        QVERIFY(error);
        QVERIFY2(error->contains(u"只读"_s) && error->contains(u"sz.ini"_s), qPrintable(*error));
    }
    QCOMPARE(fileBytes(path), QByteArray("old ledger\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // Once it may be written again, it is replaced and keeps its mode.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QCOMPARE(replaceFile(path, "new\r\n"), std::nullopt);
    QCOMPARE(fileBytes(path), QByteArray("new\r\n"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::WriteOwner | QFile::WriteOther), QFile::WriteOwner);
}

void TestBase::replaceFileKeepsOldFileOnFailure()
{
    // The temporary file's name is longer than the file system allows, so the write
    // fails even for root; the old file must stay as it was.
    QTemporaryDir dir;
    const QString path = dir.filePath(QString(250, u'a'));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const auto error = replaceFile(path, "new contents");
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("old"));

    // A folder that cannot be created: its parent is a plain file.
    QVERIFY(replaceFile(dir.filePath(QString(250, u'a') + u"/x/y.ini"_s), "z"));
}

void TestBase::replaceFileCreatesFolder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user/user7/sz.ini"_s);
    QVERIFY(!replaceFile(path, "\r\n"));
    const FileRead read = readWholeFile(path);
    QVERIFY(!read.error);
    QCOMPARE(read.bytes, QByteArray("\r\n"));
    QCOMPARE(readWholeFile(dir.filePath(u"missing"_s)).bytes, QByteArray());
}

namespace {

// A device that takes only so many bytes, then fails like a full disk.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        if (m_room <= 0)
            return -1;
        const qint64 taken = qMin(len, m_room);
        m_room -= taken;
        return taken;
    }

private:
    qint64 m_room;
};

} // namespace

// A write that the disk takes only in part must fail, and the old file stay whole:
// sizes below and above the write buffer, where a late flush could hide the failure.
void TestBase::shortWritesNeverReplaceAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sz.ini"_s);
    QVERIFY(!replaceFile(path, "old ledger\r\n"));
    for (const qsizetype size : {qsizetype(6000), qsizetype(15000), qsizetype(300000)}) {
        std::optional<QString> error;
        {
            FileSizeLimit limit(4096);
            error = replaceFile(path, QByteArray(size, 'x'));
        }
        QVERIFY2(error, qPrintable(QString::number(size)));
        QVERIFY(error->contains(u"sz.ini"_s));
        QCOMPARE(fileBytes(path), QByteArray("old ledger\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"sz.ini"_s});
    }

    FailingDevice device(100);
    const auto reason = writeFully(device, QByteArray(4096, 'x'));
    QVERIFY(reason);
    QCOMPARE(*reason, u"磁盘空间已满"_s);
    FailingDevice roomy(8192);
    QVERIFY(!writeFully(roomy, QByteArray(4096, 'x')));
}

// Every reason a person reads is Chinese and names the true cause, whatever the system
// says: a file where a folder should be, a folder where a file should be, a name too long.
void TestBase::reasonsAreChineseAndTrue()
{
    const std::pair<int, QString> table[] = {
        {ENOSPC, u"磁盘空间已满"_s},
        {EISDIR, u"这是一个文件夹，不是文件"_s},
        {ENOTDIR, u"路径中有一个文件占了文件夹的位置"_s},
        {ENAMETOOLONG, u"文件名太长"_s},
        {ETXTBSY, u"文件正在被运行，不能写入"_s},
        {9999, u"未知错误（错误号 9999）"_s},
    };
    for (const auto& [err, text] : table)
        QCOMPARE(errnoText(err), text);

    QTemporaryDir dir;
    const QString plainFile = dir.filePath(u"notes"_s);
    writeFileBytes(plainFile, "a file, not a folder");
    QVERIFY(QDir().mkdir(dir.filePath(u"sz.ini"_s)));
    const std::pair<QString, QString> cases[] = {
        {plainFile + u"/sz.ini"_s, u"路径中有一个文件占了文件夹的位置"_s},
        {dir.filePath(u"sz.ini"_s), u"这是一个文件夹，不是文件"_s},
        {dir.filePath(QString(240, u'a')), u"文件名太长"_s},
    };
    for (const auto& [path, cause] : cases) {
        const std::optional<QString> error = replaceFile(path, "x");
        QVERIFY(error);
        QVERIFY2(error->contains(cause) && error->contains(QFileInfo(path).absolutePath()), qPrintable(*error));
    }
    QCOMPARE(fileBytes(plainFile), QByteArray("a file, not a folder"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{u"notes"_s, u"sz.ini"_s}));
}

// A pipe must not hang the reader, and only regular files are read.
void TestBase::readingRefusesWhatIsNoFile()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(u"user.ini"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    FileRead read = readWholeFile(fifo);
    QVERIFY(read.error);
    QVERIFY(read.error->contains(u"user.ini"_s));
    QVERIFY(readWholeFile(dir.path()).error);
    const QString link = dir.filePath(u"zero"_s);
    QVERIFY(QFile::link(u"/dev/zero"_s, link));
    QVERIFY(readWholeFile(link).error);
}

void TestBase::clockTexts()
{
    Clock::setSource([] { return QDate(2005, 1, 30); });
    QCOMPARE(Clock::dateText(Clock::today()), u"20050130"_s);
    QCOMPARE(Clock::longDateText(Clock::today()), u"2005年01月30日"_s);
    Clock::setSource({});
    QCOMPARE(Clock::today(), QDate::currentDate());
}

void TestBase::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("regular file") << u"regular"_s << false;
    QTest::newRow("link to a regular file") << u"link"_s << false;
    QTest::newRow("named pipe") << u"fifo"_s << true;
    QTest::newRow("link to /dev/zero") << u"zero"_s << true;
    QTest::newRow("folder") << u"folder"_s << true;
    QTest::newRow("one byte over the limit") << u"huge"_s << true;
}

// A pipe must be refused without waiting for a writer, a device without reading it,
// and a file over the limit without reading it; both the check by name and the opening
// reader say so, naming the file.
void TestBase::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sz.ini"_s);
    const QString target = dir.filePath(u"target"_s);
    QFile regular(kind == u"link"_s ? target : path);
    if (kind == u"regular"_s || kind == u"link"_s || kind == u"huge"_s) {
        QVERIFY(regular.open(QIODevice::WriteOnly));
        QVERIFY(regular.resize(kind == u"huge"_s ? kMaxReadBytes + 1 : 4)); // sparse: takes no disk
        regular.close();
    }
    if (kind == u"link"_s)
        QVERIFY(QFile::link(target, path));
    if (kind == u"zero"_s)
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    if (kind == u"fifo"_s)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    if (kind == u"folder"_s)
        QVERIFY(QDir(dir.path()).mkdir(u"sz.ini"_s));

    const std::optional<QString> byName = fileKindProblem(path);
    QFile file(path);
    const std::optional<QString> byOpening = openForReading(file);
    const FileRead whole = readWholeFile(path);
    QCOMPARE(bool(byName), refused);
    QCOMPARE(bool(byOpening), refused);
    QCOMPARE(bool(whole.error), refused);
    if (refused) {
        QVERIFY(byName->contains(path));
        QCOMPARE(*byOpening, *byName);
        QVERIFY(whole.bytes.isEmpty());
    } else {
        QCOMPARE(whole.bytes.size(), 4);
    }
    QVERIFY(!fileKindProblem(dir.filePath(u"missing"_s)));
}

QTEST_GUILESS_MAIN(TestBase)
#include "test_base.moc"
