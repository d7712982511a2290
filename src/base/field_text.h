#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Every field of the program's files is one line: it may hold no CR, LF or other
// control character, or the lines after it would shift.
namespace fieldtext {

// True when the text holds a control character (CR, LF, tab, DEL, C1 controls, ...).
bool hasControlCharacter(QStringView text);

// The refusal for a field holding a control character, naming the field, or nothing.
std::optional<QString> controlCharacterMessage(QStringView text, const QString& fieldName);

// The text as a single-line field takes it when pasted: each line break (CR LF, CR or
// LF) and every other control character becomes one space.
QString singleLine(QStringView text);

} // namespace fieldtext
