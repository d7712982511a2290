#include "shell/program_group.h"

#include "base/file_replace.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QStringList programManagerCommands(const QString& groupName, const QString& commandLine, const QString& itemTitle,
                                   int request)
{
    const QString create = u"[CreateGroup("_s + groupName + u")]"_s;
    if (request == kAddItemRequest) {
        return {create, u"[ReplaceItem("_s + itemTitle + u")]"_s,
                u"[AddItem("_s + commandLine + u","_s + itemTitle + u",,,)]"_s};
    }
    if (request == kShowGroupRequest)
        return {create, u"[ShowGroup("_s + groupName + u", 1)]"_s};
    return {};
}

QString desktopDataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::home().filePath(u".local/share"_s);
}

QString desktopExecArgument(const QString& argument)
{
    QString quoted = u"\""_s;
    for (QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';

    // The escapes of a string value come on top of the quoting.
    QString value;
    for (QChar c : quoted) {
        if (c == u'\\')
            value += u"\\\\"_s;
        else if (c == u'\n')
            value += u"\\n"_s;
        else if (c == u'\t')
            value += u"\\t"_s;
        else if (c == u'\r')
            value += u"\\r"_s;
        else
            value += c;
    }
    return value;
}

QString desktopEntryForExec(const QString& itemTitle, const QString& exec, bool withIcon)
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name="_s +
           itemTitle +
           u"\n"
           u"Name[zh_CN]=Tallumo软件\n"
           u"GenericName=现金记账\n"
           u"Comment=记录每一笔收入和支出，统计收支，简单实用的个人现金账本\n"
           u"Keywords=记账;账本;理财;收支;现金;ledger;money;finance;\n"
           u"Exec="_s +
           exec + u"\n"_s + (withIcon ? u"Icon=tallumo\n"_s : QString()) +
           u"Terminal=false\n"
           u"Categories=Office;Finance;\n"
           u"StartupWMClass=tallumo\n"_s;
}

QString desktopEntryText(const QString& itemTitle, const QString& programPath, bool withIcon)
{
    return desktopEntryForExec(itemTitle, desktopExecArgument(programPath), withIcon);
}

QString desktopEntryPath(const QString& dataHome)
{
    return QDir(dataHome).filePath(u"applications/tallumo.desktop"_s);
}

QString desktopIconPath(const QString& dataHome, int pixels)
{
    return QDir(dataHome).filePath(u"icons/hicolor/%1x%1/apps/tallumo.png"_s.arg(pixels));
}

namespace {

std::optional<QString> replaceWhenChanged(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo(path).isFile()) {
        const FileRead old = readWholeFile(path);
        if (!old.error && old.bytes == bytes)
            return std::nullopt;
    }
    return replaceFile(path, bytes);
}

} // namespace

std::optional<QString> writeDesktopEntry(const QString& dataHome, const QString& itemTitle, const QString& programPath,
                                         const IconPng& iconPng)
{
    // The icons first, so that the entry never names an icon that is not there. Icons
    // that cannot be written cost the entry its icon, not the entry itself.
    std::optional<QString> iconError;
    bool withIcon = false;
    for (int pixels : kDesktopIconSizes) {
        const QByteArray png = iconPng ? iconPng(pixels) : QByteArray();
        if (png.isEmpty())
            continue;
        const QString iconPath = desktopIconPath(dataHome, pixels);
        if (auto error = replaceWhenChanged(iconPath, png); error && !iconError)
            iconError = error;
        withIcon = withIcon || QFileInfo(iconPath).isFile();
    }
    if (auto error =
            replaceWhenChanged(desktopEntryPath(dataHome), desktopEntryText(itemTitle, programPath, withIcon).toUtf8()))
        return error;
    return iconError;
}

void MakeProgramGroup(const DesktopMenu& menu, const QString& groupName, const QString& commandLine,
                      const QString& itemTitle, int request)
{
    // A desktop menu has no groups of its own: the group is the entry's category, and
    // only the add-item request leaves a trace.
    Q_UNUSED(groupName);
    if (request != kAddItemRequest || menu.dataHome.isEmpty())
        return;
    // An entry must start a program: without the program's full path there is none.
    if (!QDir::isAbsolutePath(commandLine))
        return;
    // Silent on failure: the menu entry is a convenience, the program works without it.
    (void)writeDesktopEntry(menu.dataHome, itemTitle, commandLine, menu.iconPng);
}
