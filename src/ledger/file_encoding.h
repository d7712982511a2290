#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The ledger's files are GBK. These are the ways in and out of that encoding.

// How a text of a file's field becomes bytes: refused with a message naming the field
// when it holds a control character (it would break the line) or a character that GBK
// cannot hold.
std::optional<QString> encodeField(QStringView text, const QString& fieldName, QByteArray& bytes);

// A ledger file's bytes made ready for reading: a file saved as UTF-8 by another editor
// (one that starts with a UTF-8 byte-order mark, or is valid UTF-8 and cannot be read
// as GBK) is turned into GBK, line by line, and wasUtf8 says so; a line GBK cannot hold
// keeps its bytes. Any other file, also one that reads both ways, is taken as GBK, as it is.
struct PreparedBytes
{
    QByteArray bytes;
    bool wasUtf8 = false;
};
PreparedBytes prepareLedgerBytes(QByteArray bytes);

// Encodes the text as GBK and replaces the file atomically. Returns the reason on failure.
std::optional<QString> writeLedgerText(const QString& path, const QString& text);
