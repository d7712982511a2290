#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The one codec of the program: every file is GBK (code page 936) text.
namespace gbk {

// Decodes GBK bytes. Bytes that are not valid GBK (0xFF among them) become U+FFFD.
QString decode(QByteArrayView bytes);

// Appends the text of GBK bytes to text, exactly the text decode() gives: for readers of
// many fields, such as the finder's text index.
void appendDecoded(QByteArrayView bytes, QString& text);

// Appends the UTF-8 text of GBK bytes to out, exactly the text decode() gives, without
// building a QString: for writers of UTF-8 files such as the spreadsheet export.
void appendUtf8(QByteArrayView bytes, QByteArray& out);

// Encodes text as GBK, or returns nothing when a character cannot be held.
std::optional<QByteArray> encode(QStringView text);

// The first character of the text that GBK cannot hold, as its full code point.
std::optional<char32_t> firstUnencodable(QStringView text);

// A message naming the character that GBK cannot hold, for a message box.
QString unencodableMessage(char32_t codePoint);

// Checks every text; returns the message for the first one that GBK cannot hold.
std::optional<QString> checkEncodable(std::initializer_list<QStringView> texts);

} // namespace gbk
