#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The requests of MakeProgramGroup.
inline constexpr int kAddItemRequest = 1;
inline constexpr int kShowGroupRequest = 2;

// The program manager's command strings for one request: CreateGroup and ShowGroup for
// the show-group request, CreateGroup, ReplaceItem and AddItem for the add-item request,
// none for any other. The command line goes in unchanged, without quotation marks.
QStringList programManagerCommands(const QString& groupName, const QString& commandLine, const QString& itemTitle,
                                   int request);

// Where the desktop menu of this user lives: $XDG_DATA_HOME when it is an absolute path,
// else ~/.local/share.
QString desktopDataHome();

// One argument of a desktop entry's Exec key: always quoted, with ", `, $ and \ escaped
// inside the quotes, % doubled, and then the escapes of a string value applied (so a
// backslash is written four times).
QString desktopExecArgument(const QString& argument);

// The sizes of the program's icon in the desktop's hicolor theme, in pixels: the package
// installs these, and a portable copy writes the same.
inline constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};

// The program's icon as PNG bytes of pixels x pixels; empty bytes write no icon.
using IconPng = std::function<QByteArray(int pixels)>;

// The desktop entry that starts the program with the given Exec value, already in the
// entry's form (the package's entry names the program on the path, a portable copy's its
// full path); withIcon names the icon. Every other field is the same for both.
QString desktopEntryForExec(const QString& itemTitle, const QString& exec, bool withIcon = true);
// The desktop entry that starts the program at programPath.
QString desktopEntryText(const QString& itemTitle, const QString& programPath, bool withIcon = true);

// Where the desktop entry and its icon of one size go under a data folder.
QString desktopEntryPath(const QString& dataHome);
QString desktopIconPath(const QString& dataHome, int pixels = 64);

// Writes the icon at every size and the desktop entry, each replaced atomically; a file
// that already holds the same bytes is left alone. When no icon can be put in place the
// entry is written without one. Returns the reason of a failure (the entry's first).
std::optional<QString> writeDesktopEntry(const QString& dataHome, const QString& itemTitle, const QString& programPath,
                                         const IconPng& iconPng);

// What carries the program group on this desktop: the menu's data folder and the icon.
struct DesktopMenu
{
    QString dataHome;
    IconPng iconPng;
};

// MakeProgramGroup: makes sure the desktop menu has one item that starts the program.
// There is no program manager to talk to here: the add-item request writes (or
// replaces) the desktop entry named after the program, the show-group request has
// nothing to show. A command line that is not a full path starts nothing, so no entry is
// written for it. Never reports anything and never waits.
void MakeProgramGroup(const DesktopMenu& menu, const QString& groupName, const QString& commandLine,
                      const QString& itemTitle, int request);
