#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// Lines of the program's files: split only at CR LF; a lone CR or LF is no break.
// The text after the last CR LF is a line too, so "" has one line and "a\r\n" has two.
namespace lines {

inline constexpr QLatin1String crlf("\r\n");

QList<QStringView> split(QStringView text);

// TB_GetLine: line n (from 0) of a multi-line text; empty when there is no such line.
QString TB_GetLine(QStringView text, qsizetype n);

} // namespace lines
