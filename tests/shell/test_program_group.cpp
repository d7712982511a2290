// The program manager's command strings, the desktop entry and its writer, and the mini
// window's drag arithmetic.
#include "shell/mini_drag.h"
#include "shell/program_group.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The same bytes as the icon at every size.
IconPng png(const QByteArray& bytes)
{
    // The size argument is ignored, so every icon size receives the same bytes; the writer test
    // relies on this when it compares each size file against one value.
    return [bytes](int) { return bytes; };
}

} // namespace

class TestProgramGroup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandStrings();
    void execQuoting_data();
    void execQuoting();
    void dataHome();
    void writerReplacesAndFailsSilently();
    void dragArithmetic_data();
    void dragArithmetic();
};

void TestProgramGroup::commandStrings()
{
    const QString path = u"C:\\记账, 软件\\Tallumo软件.exe"_s;
    // The show-group request yields CreateGroup then ShowGroup with 1; the add-item request yields
    // CreateGroup, ReplaceItem and an AddItem whose trailing fields are empty.
    const QStringList both = programManagerCommands(u"Tallumo"_s, QString(), QString(), kShowGroupRequest) +
                             programManagerCommands(u"Tallumo"_s, path, u"Tallumo"_s, kAddItemRequest);
    // The path goes unchanged, without quotation marks.
    QCOMPARE(both, (QStringList{u"[CreateGroup(Tallumo)]"_s, u"[ShowGroup(Tallumo, 1)]"_s, u"[CreateGroup(Tallumo)]"_s,
                                u"[ReplaceItem(Tallumo)]"_s, u"[AddItem("_s + path + u",Tallumo,,,)]"_s}));
    // Any request code other than the two known ones produces no commands at all.
    QVERIFY(programManagerCommands(u"Tallumo"_s, path, u"Tallumo"_s, 3).isEmpty());
}

void TestProgramGroup::execQuoting_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    // Each row pairs a path with the expected Exec value. The path is always wrapped in double
    // quotes, and characters special inside them are escaped.
    QTest::newRow("plain") << u"/opt/tallumo/tallumo"_s << u"\"/opt/tallumo/tallumo\""_s;
    QTest::newRow("space and comma") << u"/home/a b/x,y/tallumo"_s << u"\"/home/a b/x,y/tallumo\""_s;
    QTest::newRow("Chinese folder") << u"/home/王/记账/tallumo"_s << u"\"/home/王/记账/tallumo\""_s;
    // A double quote becomes backslash-backslash-quote, so the escape survives the desktop-entry
    // string unescaping and a shell-style quote escape.
    QTest::newRow("double quote") << u"/a\"b/tallumo"_s << u"\"/a\\\\\"b/tallumo\""_s;
    QTest::newRow("dollar and backtick") << u"/a$b`c/tallumo"_s << u"\"/a\\\\$b\\\\`c/tallumo\""_s;
    QTest::newRow("backslash") << u"/a\\b/tallumo"_s << u"\"/a\\\\\\\\b/tallumo\""_s;
    // A percent sign is doubled, because a single percent starts a field code in an Exec line.
    QTest::newRow("percent") << u"/100%/tallumo"_s << u"\"/100%%/tallumo\""_s;
    // A line break becomes the two characters backslash and n, keeping the entry on one line.
    QTest::newRow("line break") << u"/a\nb/tallumo"_s << u"\"/a\\nb/tallumo\""_s;
    QTest::newRow("single quote and hash") << u"/it's #1/tallumo"_s << u"\"/it's #1/tallumo\""_s;
}

void TestProgramGroup::execQuoting()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(desktopExecArgument(path), exec);
    // The quoted value must appear as a whole line of its own in the full entry text.
    QVERIFY(desktopEntryText(u"Tallumo"_s, path).contains(u"\nExec="_s + exec + u"\n"_s));
}

void TestProgramGroup::dataHome()
{
    // The current value is saved and restored at the end, so later tests see the environment
    // unchanged.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/srv/data");
    QCOMPARE(desktopDataHome(), u"/srv/data"_s);
    // A relative or empty setting is ignored.
    for (const char* value : {"relative/data", ""}) {
        qputenv("XDG_DATA_HOME", value);
        // Both a relative path and an empty value fall back to the home folder's .local/share.
        QCOMPARE(desktopDataHome(), QDir::homePath() + u"/.local/share"_s);
    }
    qputenv("XDG_DATA_HOME", saved);
}

void TestProgramGroup::writerReplacesAndFailsSilently()
{
    QTemporaryDir dir;
    const QString home = dir.filePath(u"data"_s);
    // Without a program's full path an entry would start nothing: none is written.
    for (const QString& nothing : {QString(), u"tallumo"_s})
        MakeProgramGroup({home, png("icon-0")}, u"Tallumo"_s, nothing, u"Tallumo"_s, kAddItemRequest);
    // Neither an empty path nor a bare program name creates even the data folder.
    QVERIFY(!QFileInfo::exists(home));
    // A false result means success here; the entry is first written with /old/tallumo and icon-1,
    // so the next call must replace both.
    QVERIFY(!writeDesktopEntry(home, u"Tallumo"_s, u"/old/tallumo"_s, png("icon-1")));
    MakeProgramGroup({home, png("icon-2")}, u"Tallumo"_s, u"/new place/tallumo"_s, u"Tallumo"_s, kAddItemRequest);
    // The show-group request and an unknown one write nothing.
    MakeProgramGroup({home, png("icon-3")}, u"Tallumo"_s, u"/other/tallumo"_s, u"Tallumo"_s, kShowGroupRequest);
    // These two calls use other paths and icon bytes; the checks below show they left the icon-2
    // entry untouched.
    MakeProgramGroup({home, png("icon-3")}, u"Tallumo"_s, u"/other/tallumo"_s, u"Tallumo"_s, 3);

    // Exactly one file exists in applications, so replacing the entry leaves no second or
    // temporary file.
    QCOMPARE(QDir(home + u"/applications"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"tallumo.desktop"_s});
    QFile entry(desktopEntryPath(home));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QCOMPARE(entry.readAll(), desktopEntryText(u"Tallumo"_s, u"/new place/tallumo"_s).toUtf8());
    for (int pixels : kDesktopIconSizes) {
        QFile icon(desktopIconPath(home, pixels));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QCOMPARE(icon.readAll(), QByteArray("icon-2"));
    }

    // A data folder that is a file: the writer gives the reason, the routine stays silent.
    const QString blocked = dir.filePath(u"blocked"_s);
    QFile block(blocked);
    QVERIFY(block.open(QIODevice::WriteOnly));
    block.close();
    // A true result carries the failure, because "blocked" is a file and no folder can be made
    // below it.
    QVERIFY(writeDesktopEntry(blocked, u"Tallumo"_s, u"/x/tallumo"_s, png("icon")));
    MakeProgramGroup({blocked, png("icon")}, u"Tallumo"_s, u"/x/tallumo"_s, u"Tallumo"_s, kAddItemRequest);
    // The silent routine also leaves the blocking file in place.
    QVERIFY(QFileInfo(blocked).isFile());

    // An icon folder that cannot be made costs the entry its icon, not the entry.
    const QString noIcons = dir.filePath(u"no-icons"_s);
    QVERIFY(QDir(noIcons).mkpath(u"."_s));
    QFile iconsBlock(noIcons + u"/icons"_s);
    QVERIFY(iconsBlock.open(QIODevice::WriteOnly));
    iconsBlock.close();
    MakeProgramGroup({noIcons, png("icon")}, u"Tallumo"_s, u"/x/tallumo"_s, u"Tallumo"_s, kAddItemRequest);
    QFile noIconEntry(desktopEntryPath(noIcons));
    QVERIFY(noIconEntry.open(QIODevice::ReadOnly));
    const QByteArray written = noIconEntry.readAll();
    // The third argument false gives the entry text without an icon line.
    QCOMPARE(written, desktopEntryText(u"Tallumo"_s, u"/x/tallumo"_s, false).toUtf8());
    QVERIFY(!written.contains("Icon="));
}

void TestProgramGroup::dragArithmetic_data()
{
    QTest::addColumn<double>("pressX");
    QTest::addColumn<double>("pressY");
    QTest::addColumn<double>("frameWidth");    // outer width - client width, twips
    QTest::addColumn<double>("captionHeight"); // outer height - client height, twips
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPointF>("position");
    // Each row sets the press offset, the extra frame and caption sizes in twips, the pointer in
    // pixels and the expected window position in twips. With no frame: pointer (500, 300) times 15
    // gives (7500, 4500), minus the press (600, 200), gives (6900, 4300).
    QTest::newRow("no frame") << 600.0 << 200.0 << 0.0 << 0.0 << QPoint(500, 300) << QPointF(6900, 4300);
    // With everything zero the window lands at the origin.
    QTest::newRow("press at the corner") << 0.0 << 0.0 << 0.0 << 0.0 << QPoint(0, 0) << QPointF(0, 0);
    // Frames of 60 twips each side and a caption: b = 60.
    QTest::newRow("framed") << 600.0 << 200.0 << 120.0 << 420.0 << QPoint(500, 300) << QPointF(6840, 3940);
    // 90.5 rounds half to even (90), halved: 45; 91.5 rounds to 92, halved: 46.
    QTest::newRow("half to even down") << 0.0 << 0.0 << 90.5 << 90.5 << QPoint(10, 10) << QPointF(105, 104.5);
    // With 91.5: x = 150 - 46 = 104, and y = 150 - (91.5 - 46) = 104.5.
    QTest::newRow("half to even up") << 0.0 << 0.0 << 91.5 << 91.5 << QPoint(10, 10) << QPointF(104, 104.5);
    // With 45, halving drops the remainder to give 22: x = 150 - 22 = 128, y = 150 - (45 - 22) =
    // 127.
    QTest::newRow("odd frame drops the remainder") << 0.0 << 0.0 << 45.0 << 45.0 << QPoint(10, 10) << QPointF(128, 127);
}

void TestProgramGroup::dragArithmetic()
{
    QFETCH(double, pressX);
    QFETCH(double, pressY);
    QFETCH(double, frameWidth);
    QFETCH(double, captionHeight);
    QFETCH(QPoint, pointer);
    QFETCH(QPointF, position);
    // Outer and client sizes are passed in pairs, width then height. Only their differences
    // matter: b is half the width difference, and the caption is the height difference minus b. In
    // the framed row, b is 60 and the caption is 420 - 60 = 360, so y = 4500 - 200 - 360 = 3940.
    const MiniGrab grab = miniGrabOffset(pressX, pressY, 3825 + frameWidth, 3825, 450 + captionHeight, 450);
    // The 15.0 is twips per pixel, which turns the pointer into twips before the grab offset is
    // taken off.
    QCOMPARE(miniDragPosition(pointer, grab, 15.0), position);
}

QTEST_MAIN(TestProgramGroup)
#include "test_program_group.moc"
