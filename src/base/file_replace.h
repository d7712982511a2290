#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one file replacer: writes the bytes to a temporary file in the same folder,
// flushes it to disk and renames it over the old file. The old file stays whole until
// the new one is complete. Creates the folder when it is missing.
// Returns nothing on success, else the reason in words a person can read.
std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes);

// Reads a whole file. A missing file reads as empty; any other failure gives the reason.
struct FileRead
{
    QByteArray bytes;
    std::optional<QString> error;
};
FileRead readWholeFile(const QString& path);
