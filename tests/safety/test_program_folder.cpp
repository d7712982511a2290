// The real program started from a folder whose name the program cannot take as text.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace {

// Every entry below the folder, by its bytes.
QStringList entries(const fs::path& folder)
{
    QStringList names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        names.append(QString::fromLatin1(QByteArray::fromStdString(entry.path().string()).toHex()));
    names.sort();
    return names;
}

} // namespace

class TestProgramFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void folderNamedInGbkIsRefused();
};

// "记账" in GBK, as a Windows zip leaves it: the start says to rename the folder and
// writes nothing, neither there nor in the working folder, nor a desktop entry.
void TestProgramFolder::folderNamedInGbkIsRefused()
{
    QTemporaryDir base;
    QTemporaryDir working;
    QTemporaryDir dataHome;
    const fs::path folder = fs::path(QFile::encodeName(base.path()).toStdString()) / "\xBC\xC7\xD5\xCB";
    fs::create_directory(folder);
    const fs::path program = folder / "tallumo";
    fs::copy_file(QFile::encodeName(QStringLiteral(TALLUMO_PROGRAM)).toStdString(), program);
    fs::permissions(program, fs::perms::owner_all);
    // QProcess takes text; a link with a plain name starts the program at its true path.
    const QString link = base.filePath(u"start"_s);
    fs::create_symlink(program, QFile::encodeName(link).toStdString());
    const QStringList before = entries(folder);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"TALLUMO_MESSAGES_TO_STDERR"_s, u"1"_s);
    env.insert(u"TALLUMO_QUIT_AFTER_SHOWN"_s, u"1"_s);
    env.insert(u"XDG_DATA_HOME"_s, dataHome.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(working.path());
    process.start(link, {});
    QVERIFY(process.waitForFinished(60000));
    const QString messages = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(messages.contains(u"改名"_s), qPrintable(messages));
    QVERIFY2(messages.contains(u"/记账"_s), qPrintable(messages));
    QCOMPARE(entries(folder), before);
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(QDir(dataHome.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestProgramFolder)
#include "test_program_folder.moc"
