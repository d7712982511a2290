/*
 * Reads and writes the installation's INI settings file in the program directory. `load` and
 * `loadDavSettings` start from the struct defaults, return them unchanged when the file is
 * missing, and override only keys whose stored values pass their checks. `saveDavSettings` does
 * not go through QSettings. It rebuilds the raw bytes so that only the [webdav] group is replaced
 * and every other line keeps its exact bytes, then hands the result to `replaceFile`. `iniValue`
 * quotes text values so that QSettings reads each one back as a single string.
 */
#include "session/settings.h"

#include "base/file_replace.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

InstallationSettings InstallationSettings::load(const QString& programDir)
{
    InstallationSettings settings;
    const QString path = QDir(programDir).filePath(fileName());
    if (!QFileInfo::exists(path))
        return settings;
    const QSettings file(path, QSettings::IniFormat);
    const QString password = file.value(u"anonymous/password"_s).toString();
    // A password containing a line break would corrupt the account file; keep the default then.
    if (!password.isEmpty() && !password.contains(u'\r') && !password.contains(u'\n'))
        settings.anonymousPassword = password;
    bool ok = false;
    const int days = file.value(u"backup/days"_s).toInt(&ok);
    // The value must parse as an integer and be zero or more. A missing, non-numeric or negative
    // value leaves the default of 30 in place, while 0 is taken as given.
    if (ok && days >= 0)
        settings.backupDays = days;
    return settings;
}

DavSettings loadDavSettings(const QString& programDir)
{
    DavSettings settings;
    const QString path = QDir(programDir).filePath(InstallationSettings::fileName());
    if (!QFileInfo::exists(path))
        return settings;
    const QSettings file(path, QSettings::IniFormat);
    // A key absent from the file keeps the struct's default. A key present with an empty value
    // gives an empty string, not the default.
    const auto text = [&](const QString& key, const QString& fallback) {
        const QVariant value = file.value(key);
        return value.isValid() ? value.toString() : fallback;
    };
    settings.url = text(u"webdav/url"_s, settings.url);
    settings.user = text(u"webdav/user"_s, settings.user);
    settings.folder = text(u"webdav/folder"_s, settings.folder);
    // Only the exact text "true" turns this on. A missing key, "1" or "TRUE" all read as false,
    // which matches the unquoted true/false that saveDavSettings writes.
    settings.autoBackup = file.value(u"webdav/auto"_s).toString() == u"true"_s;
    // A missing or malformed time gives an invalid QDateTime; a missing size reads as 0.
    settings.lastTime = QDateTime::fromString(file.value(u"webdav/lastTime"_s).toString(), Qt::ISODate);
    settings.lastSize = file.value(u"webdav/lastSize"_s).toLongLong();
    settings.lastOk = file.value(u"webdav/lastOk"_s).toString() == u"true"_s;
    settings.lastStatus = file.value(u"webdav/lastStatus"_s).toString();
    return settings;
}

namespace {

// A value as the settings reader reads it back: quoted, with backslash, quote and line
// breaks escaped, so that commas and semicolons stay text.
QByteArray iniValue(const QString& value)
{
    QByteArray out = "\"";
    // Works on UTF-8 bytes. Bytes of multi-byte characters are all 0x80 or above, so they never
    // match the escapes and pass through unchanged. Example: a"b becomes "a\"b".
    for (const char c : value.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        // Line breaks become the two characters \n or \r, so the value stays on one line of the
        // file.
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + '"';
}

} // namespace

std::optional<QString> saveDavSettings(const QString& programDir, const DavSettings& settings)
{
    const QString path = QDir(programDir).filePath(InstallationSettings::fileName());
    const FileRead read = readWholeFile(path);
    // A failed read returns its reason before anything is written, so the file is never replaced
    // with the [webdav] group alone.
    if (read.error)
        return read.error;
    QByteArray group = "[webdav]\n";
    group += "url=" + iniValue(settings.url) + '\n';
    group += "user=" + iniValue(settings.user) + '\n';
    group += "folder=" + iniValue(settings.folder) + '\n';
    // Booleans and the size are written unquoted; the text values go through iniValue.
    group += QByteArray("auto=") + (settings.autoBackup ? "true" : "false") + '\n';
    group += "lastTime=" + iniValue(settings.lastTime.toString(Qt::ISODate)) + '\n';
    group += "lastSize=" + QByteArray::number(settings.lastSize) + '\n';
    group += QByteArray("lastOk=") + (settings.lastOk ? "true" : "false") + '\n';
    group += "lastStatus=" + iniValue(settings.lastStatus) + '\n';

    // The group replaces the old [webdav] group where there is one, else it is added at
    // the end; the other lines are kept as they are.
    const QByteArray& bytes = read.bytes;
    QByteArray out;
    qsizetype at = 0;
    bool inGroup = false;
    bool placed = false;
    // Walks the file one line at a time, each line with its own terminator. A last line without a
    // newline runs to the end of the bytes.
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(at, end - at);
        const QByteArray trimmed = line.trimmed();
        // Any trimmed line starting with [ opens a group, and only [webdav] (in any letter case)
        // sets inGroup. Lines of that group, header included, are dropped. Example:
        // "[a]\nx=1\n[webdav]\nurl=\"u\"\n[b]\n" becomes "[a]\nx=1\n" + group + "[b]\n". Lines
        // before the first header are kept, because inGroup starts false.
        if (trimmed.startsWith('[')) {
            inGroup = trimmed.compare("[webdav]", Qt::CaseInsensitive) == 0;
            // A second [webdav] group is dropped too, without another copy being inserted.
            if (inGroup && !placed) {
                out += group;
                placed = true;
            }
        }
        if (!inGroup)
            out += line;
        at = end;
    }
    if (!placed) {
        // With no [webdav] group the new one is appended. A newline is added first when the last
        // kept line lacked one, so the header starts on a line of its own.
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += '\n';
        out += group;
    }
    return replaceFile(path, out);
}
