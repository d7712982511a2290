#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// The desktop entry that starts the program at programPath; withIcon names the icon.
QString desktopEntryText(const QString& itemTitle, const QString& programPath, bool withIcon = true);

// Where the desktop entry and its icon go under a data folder.
QString desktopEntryPath(const QString& dataHome);
QString desktopIconPath(const QString& dataHome);

// Writes the icon and the desktop entry, each replaced atomically; a file that already
// holds the same bytes is left alone. When no icon can be put in place the entry is
// written without one. Returns the reason of a failure (the entry's first).
std::optional<QString> writeDesktopEntry(const QString& dataHome, const QString& itemTitle, const QString& programPath,
                                         const QByteArray& iconPng);

// What carries the program group on this desktop: the menu's data folder and the icon.
struct DesktopMenu
{
    QString dataHome;
    QByteArray iconPng;
};

// MakeProgramGroup: makes sure the desktop menu has one item that starts the program.
// There is no program manager to talk to here: the add-item request writes (or
// replaces) the desktop entry named after the program, the show-group request has
// nothing to show. A command line that is not a full path starts nothing, so no entry is
// written for it. Never reports anything and never waits.
void MakeProgramGroup(const DesktopMenu& menu, const QString& groupName, const QString& commandLine,
                      const QString& itemTitle, int request);
