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

QString desktopEntryText(const QString& itemTitle, const QString& programPath, bool withIcon)
{
    return u"[Desktop Entry]\n"
           u"Type=Application\n"
           u"Name="_s +
           itemTitle + u"\nExec="_s + desktopExecArgument(programPath) + u"\n"_s +
           (withIcon ? u"Icon=tallumo\n"_s : QString()) +
           u"Terminal=false\n"
           u"Categories=Office;Finance;\n"_s;
}

QString desktopEntryPath(const QString& dataHome)
{
    return QDir(dataHome).filePath(u"applications/tallumo.desktop"_s);
}

QString desktopIconPath(const QString& dataHome)
{
    return QDir(dataHome).filePath(u"icons/hicolor/64x64/apps/tallumo.png"_s);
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
                                         const QByteArray& iconPng)
{
    // The icon first, so that the entry never names an icon that is not there. An icon
    // that cannot be written costs the entry its icon, not the entry itself.
    const QString iconPath = desktopIconPath(dataHome);
    const std::optional<QString> iconError = replaceWhenChanged(iconPath, iconPng);
    const bool withIcon = QFileInfo(iconPath).isFile();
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
